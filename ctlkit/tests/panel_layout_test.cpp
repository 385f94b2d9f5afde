// The composed background: the picture stretched at its stretch point, left unscaled when it is
// larger or the window is huge, a look written from its cut-out list, and the rendered face with
// its margin band, colour source and inset area.
#include <gtest/gtest.h>

#include <functional>

#include "look_pictures.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "panel_fixture.h"
#include "win/user_constants.h"

namespace {

using namespace panel_test;

// Every pixel of the background pictures differs from its neighbours.
COLORREF Pattern(LONG x, LONG y) { return RGB(x & 0xFF, y & 0xFF, 7 + 40 * (x >> 8) + 3 * (y >> 8)); }
// A COLORREF keeps red in its low byte, while PixelOf gives red in the high one, so the channels
// are reordered here. Pattern(13, 17) is RGB(13, 17, 7), which is 0x07110D as a COLORREF and
// 0x0D1107 as a pixel.
std::uint32_t PatternPixel(LONG x, LONG y) {
  const COLORREF c = Pattern(x, y);
  return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// A panel with one child in a host of the given client size.
struct PanelInHost {
  // The child goes in before PutInWindow, since a panel already in a window refuses new controls
  // with E_FAIL. The checks are EXPECT because gtest's ASSERT macros return from the function and
  // cannot be used in a constructor.
  PanelInHost(int width, int height) : panel(MakePanel()), child(MakeChild()), host(width, height) {
    EXPECT_EQ(panel->AddControl(child.get(), 0), S_OK);
    EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  }
  // The body runs before the members are destroyed, so the panel leaves the window while the host
  // still has it. The members then end in reverse order: host, child, panel.
  ~PanelInHost() { panel->RemoveFromWindow(); }
  PanelPtr panel;
  ControlPtr child;
  Host host;
};

// Pixels are appended row by row from y = 0, so pixel (x, y) ends up at index y * width + x, the
// layout that save_png and the golden comparison get.
norv::desktop::Image ImageOf(const Dib& dib) {
  norv::desktop::Image image;
  image.width = dib.GetWidth();
  image.height = dib.Rows();
  for (LONG y = 0; y < image.height; ++y)
    for (LONG x = 0; x < image.width; ++x) image.pixels.push_back(PixelOf(dib, x, y));
  return image;
}

TEST(PanelLayout, StretchesTheBackgroundAtItsStretchPoint) {
  Pictures pictures;
  struct Case {
    const char* name;
    SIZE picture, client;
    std::int32_t stretch_x, stretch_y;
    SIZE composite;
    // This maps backwards, from a composite position to the picture, so a repeated column or row
    // is many positions giving one source pixel.
    std::function<POINT(LONG x, LONG y)> source;  // the picture's pixel that lands at (x, y)
  };
  // The screen's width is asked for rather than assumed, so the last case is twice the screen wide
  // on any desktop.
  const LONG screen = GetSystemMetrics(SM_CXSCREEN);
  // A stretch point of 0 means the middle. For 200 columns shown in 300 the point is 100: columns
  // 0 to 99 stay, column 99 fills 100 to 199, and 200 onwards shows the picture from column 100.
  // Rows work alike: 50 rows in 80 split at 25, row 24 fills 25 to 54, and row 55 shows row 25.
  // The column repeated is the one just before the stretch point, so point (30, 10) repeats column
  // 29 and row 9.
  const Case cases[] = {
      {"200 x 100 in 300 x 100: column 99 repeats", {200, 100}, {300, 100}, 0, 0, {300, 100},
       [](LONG x, LONG y) { return POINT{x < 100 ? x : x < 200 ? 99 : x - 100, y}; }},
      {"a stretch column of twice the width counts as 0", {200, 100}, {300, 100}, 400, 0, {300, 100},
       [](LONG x, LONG y) { return POINT{x < 100 ? x : x < 200 ? 99 : x - 100, y}; }},
      {"stretch column 50", {200, 100}, {300, 100}, 50, 0, {300, 100},
       [](LONG x, LONG y) { return POINT{x < 50 ? x : x < 150 ? 49 : x - 100, y}; }},
      {"100 x 50 in 100 x 80: row 24 repeats", {100, 50}, {100, 80}, 0, 0, {100, 80},
       [](LONG x, LONG y) { return POINT{x, y < 25 ? y : y < 55 ? 24 : y - 30}; }},
      {"both ways, stretch point (30, 10)", {60, 40}, {90, 50}, 30, 10, {90, 50},
       [](LONG x, LONG y) { return POINT{x < 30 ? x : x < 60 ? 29 : x - 30, y < 10 ? y : y < 20 ? 9 : y - 10}; }},
      {"a background larger than the client is not scaled down", {300, 200}, {200, 100}, 0, 0, {300, 200},
       [](LONG x, LONG y) { return POINT{x, y}; }},
      {"a client twice the screen wide is never stretched", {200, 100}, {2 * screen, 100}, 0, 0, {200, 100},
       [](LONG x, LONG y) { return POINT{x, y}; }},
  };
  for (const Case& c : cases) {
    PanelInHost scene(c.client.cx, c.client.cy);
    // The stretch point is set before the background, because the loop calls no Layout of its own
    // and checks the composite that SetBackground leaves.
    scene.panel->properties().stretchX = c.stretch_x;
    scene.panel->properties().stretchY = c.stretch_y;
    ASSERT_EQ(scene.panel->SetBackground(pictures.Make(c.picture.cx, c.picture.cy, Pattern)), S_OK) << c.name;
    const Dib* composite = scene.panel->composite();
    ASSERT_NE(composite, nullptr) << c.name;
    ASSERT_EQ(composite->GetBitCount(), 24) << c.name;
    // The size checks are fatal because the loops below read pixels over the expected size and
    // would leave a smaller composite.
    ASSERT_EQ(composite->GetWidth(), c.composite.cx) << c.name;
    ASSERT_EQ(composite->Rows(), c.composite.cy) << c.name;
    long wrong = 0;
    for (LONG y = 0; y < c.composite.cy; ++y)
      for (LONG x = 0; x < c.composite.cx; ++x) {
        const POINT from = c.source(x, y);
        // The post-increment runs for mismatches alone, thanks to the short circuit, so wrong
        // counts them all while just the first one is reported. A shifted picture gives one
        // position to look at, not thousands of failures.
        if (PixelOf(*composite, x, y) != PatternPixel(from.x, from.y) && wrong++ == 0)
          ADD_FAILURE() << c.name << ": first wrong pixel at (" << x << ", " << y << ")";
      }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(PanelLayout, TakesPicturesOfOtherFormatsAt24Bits) {
  Pictures pictures;
  PanelInHost scene(40, 30);
  // The picture has the client's size, so no stretching is involved and a pixel keeps its
  // position. What is tested is the conversion from 32 bits with alpha.
  ASSERT_EQ(scene.panel->SetBackground(pictures.Make(40, 30, Pattern, ctlkit::kBitmapAlpha32)), S_OK);
  const Dib* composite = scene.panel->composite();
  ASSERT_NE(composite, nullptr);
  EXPECT_EQ(PixelOf(*composite, 13, 17), PatternPixel(13, 17));
  // A null picture is refused with an error instead of being taken as a request to clear the
  // background.
  EXPECT_EQ(scene.panel->SetBackground(nullptr), E_INVALIDARG);
}

TEST(PanelLayout, ALookFromItsCutOutsEqualsItsPicture) {
  Pictures pictures;
  ASSERT_TRUE(norv::test::have_tool("compare"));
  PanelInHost scene(160, 120);  // larger than the pictures: a look is never stretched
  IPixvertImage* background = pictures.Make(120, 80, Pattern);
  IPixvertImage* look = pictures.Make(120, 80, [](LONG x, LONG y) {
    // The look differs from the background in a disc of radius 20 around (60, 40) and in a block
    // at the top right, columns 101 to 119 and rows 0 to 9. The two separate areas, one of them
    // touching the picture's edges, exercise the cut-out list more than a single rectangle would.
    const bool lit = (x - 60) * (x - 60) + (y - 40) * (y - 40) < 400 || (x > 100 && y < 10);
    return lit ? RGB(255, 200, 0) : Pattern(x, y);
  });
  ASSERT_EQ(scene.panel->SetBackground(background), S_OK);
  // The value travels in the pointer parameter itself: the cast passes the number 2, not the
  // address of one.
  ASSERT_EQ(scene.panel->SetPanelValue(ctlkit::kPanelValueLookCount, 0, reinterpret_cast<void*>(2)), S_OK);
  ASSERT_EQ(scene.panel->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(1)), S_OK);
  // SetBackground acts on the look that is selected. Look 1 was chosen just before, so this
  // picture becomes that look's and the one set earlier stays as the background.
  ASSERT_EQ(scene.panel->SetBackground(look), S_OK);
  ASSERT_NE(scene.panel->look_cutouts(1), nullptr);
  // An empty list would mean that no difference between the two pictures was recorded, and the
  // composite could not show the lit areas from it.
  EXPECT_GT(scene.panel->look_cutouts(1)->entries().size(), 0u);

  const auto folder = norv::test::fresh_dir("look");
  const auto shown = folder / "composite.png";
  const auto wanted = folder / "look.png";
  ASSERT_TRUE(norv::desktop::save_png(ImageOf(*scene.panel->composite()), shown));
  SNorvBitMap* map = nullptr;
  look->GetSNorvBitMap(&map);
  // The expected image is read back from the picture's own header and bits, so both PNG files go
  // through the same ImageOf and save_png and differ just where the pixels do.
  ASSERT_TRUE(norv::desktop::save_png(ImageOf(Dib(reinterpret_cast<BITMAPINFO*>(map->header), map->bits)), wanted));
  // The AE metric counts differing pixels without tolerance, and null: discards the difference
  // image. The tool exits with 0 when the pictures match.
  EXPECT_EQ(norv::test::run_tool({"compare", "-metric", "AE", shown.string(), wanted.string(), "null:"}), 0);

  // Look 0 is the background again.
  ASSERT_EQ(scene.panel->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(0)), S_OK);
  EXPECT_EQ(PixelOf(*scene.panel->composite(), 30, 20), PatternPixel(30, 20));
}

TEST(PanelLayout, ANewBackgroundKeepsTheLooks) {
  Pictures pictures;
  PanelInHost scene(80, 60);
  // The dot covers columns and rows 10 to 19, so (15, 15) below lies inside it and (40, 40)
  // outside.
  auto dot = [](LONG x, LONG y) { return x >= 10 && x < 20 && y >= 10 && y < 20; };
  ASSERT_EQ(scene.panel->SetBackground(pictures.Make(80, 60, Pattern)), S_OK);
  ASSERT_EQ(scene.panel->SetPanelValue(ctlkit::kPanelValueLookCount, 0, reinterpret_cast<void*>(2)), S_OK);
  ASSERT_EQ(scene.panel->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(1)), S_OK);
  ASSERT_EQ(scene.panel->SetBackground(pictures.Make(80, 60, [&](LONG x, LONG y) {
    return dot(x, y) ? RGB(0, 0, 255) : Pattern(x, y);
  })), S_OK);
  // The background changes while look 0 is shown; look 1 still shows its dot over the old one.
  ASSERT_EQ(scene.panel->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(0)), S_OK);
  // Look 0 is selected here, so this replaces the background itself while look 1 is not on show.
  ASSERT_EQ(scene.panel->SetBackground(pictures.Make(80, 60, [](LONG, LONG) { return RGB(9, 9, 9); })), S_OK);
  ASSERT_EQ(scene.panel->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(1)), S_OK);
  const Dib* composite = scene.panel->composite();
  // PixelOf puts blue in the low byte, so RGB(0, 0, 255) reads 0x0000FF.
  EXPECT_EQ(PixelOf(*composite, 15, 15), 0x0000FFu);
  // Outside its dot the look still shows the first background, not the new grey 9, 9, 9: a look
  // keeps what it was made over.
  EXPECT_EQ(PixelOf(*composite, 40, 40), PatternPixel(40, 40));
}

// The face of a panel without a background, drawn into the composite.
const Dib& Face(PanelInHost& scene, const std::function<void(ctlkit::PanelProperties&)>& set) {
  set(scene.panel->properties());
  // The properties are plain fields written through a reference, which redraws nothing, so Layout
  // has to follow. The returned composite belongs to the scene's panel, and the scene must outlive
  // it.
  scene.panel->Layout();
  return *scene.panel->composite();
}

TEST(PanelLayout, RendersAFaceInsideTheMarginBand) {
  PanelInHost scene(120, 80);
  const Dib& face = Face(scene, [](ctlkit::PanelProperties& p) { p.marginColour = RGB(10, 20, 30); });
  ASSERT_EQ(face.GetWidth(), 120);
  const std::uint32_t margin = 0x0A141E;
  long margin_pixels = 0;
  for (LONG y = 0; y < 80; ++y)
    for (LONG x = 0; x < 120; ++x) {
      // The band is the default outerMargin of 5 on each side: in a face of 120 x 80 that is
      // columns 0 to 4 and 115 to 119, rows 0 to 4 and 75 to 79.
      const bool band = x < 5 || y < 5 || x >= 115 || y >= 75;
      if (band) {
        EXPECT_EQ(PixelOf(face, x, y), margin) << x << ", " << y;
      } else if (PixelOf(face, x, y) == margin) {
        // Margin-coloured pixels inside the band are tolerated up to 400, one square of the
        // default bevelWidth of 10 for each of the four corners.
        ++margin_pixels;
      }
    }
  // Inside the outer margin only the bevel's rounded-off corners may show the band.
  EXPECT_LT(margin_pixels, 4 * 10 * 10);
  EXPECT_NE(PixelOf(face, 60, 40), margin);
  EXPECT_NE(PixelOf(face, 7, 40), margin) << "the bevel lies over the band's inner part";
}

TEST(PanelLayout, AnInsetAreaOfNoWidthLeavesThePlainFace) {
  PanelInHost plain(150, 100);
  PanelInHost inset(150, 100);
  const Dib& a = Face(plain, [](ctlkit::PanelProperties&) {});
  const Dib& b = Face(inset, [](ctlkit::PanelProperties& p) {
    // A width of 0 is enough to drop the inset although the height and the colour are set, so both
    // faces must agree in every pixel.
    p.insetWidth = 0;
    p.insetHeight = 60;
    p.insetX = 20;
    p.insetY = 20;
    p.insetColour = RGB(0, 0, 200);
  });
  EXPECT_EQ(ImageOf(a).pixels, ImageOf(b).pixels);
}

TEST(PanelLayout, InsetFacesMatchTheirGoldens) {
  struct Case {
    const char* name;
    SIZE client;
    std::function<void(ctlkit::PanelProperties&)> set;
  };
  // The inset areas differ in how they meet the client's edge. The first ends at column 40 + 120 =
  // 160 of 200 and keeps clear, the second ends at 40 + 160 = 200 on the right edge, and the third
  // at row 60 + 80 = 140 on the bottom edge.
  const Case cases[] = {
      {"panel_face_plain", {160, 100}, [](ctlkit::PanelProperties& p) { p.marginColour = RGB(40, 40, 40); }},
      {"panel_face_inset_inside", {200, 140},
       [](ctlkit::PanelProperties& p) {
         p.insetX = 40;
         p.insetY = 35;
         p.insetWidth = 120;
         p.insetHeight = 70;
         p.insetRadius = 12;
         p.insetBevel = 4;
       }},
      {"panel_face_inset_to_the_right_edge", {200, 140},
       [](ctlkit::PanelProperties& p) {
         p.insetX = 40;
         p.insetY = 35;
         p.insetWidth = 160;
         p.insetHeight = 70;
         p.insetRadius = 12;
         p.insetBevel = 4;
       }},
      {"panel_face_inset_across_the_bottom", {200, 140},
       [](ctlkit::PanelProperties& p) {
         p.insetX = 30;
         p.insetY = 60;
         p.insetWidth = 120;
         p.insetHeight = 80;
         p.insetRadius = 10;
         p.insetBevel = 5;
       }},
  };
  for (const Case& c : cases) {
    PanelInHost scene(c.client.cx, c.client.cy);
    const Dib& face = Face(scene, c.set);
    const norv::desktop::Image image = ImageOf(face);
    // The case's name is also the golden's file name, so renaming a case means renaming its
    // picture.
    EXPECT_TRUE(norv::test::matches_golden(image.pixels, image.width, image.height,
                                           std::string("ctlkit/tests/data/") + c.name + ".png"))
        << c.name;
  }
}

TEST(PanelLayout, AColourSourceTexturesTheFace) {
  PanelInHost scene(100, 70);
  auto source = std::make_unique<Dib>(100, 70);
  // Red grows with x up to 198 and blue with y up to 207, so no channel overflows a byte. Between
  // x = 30 and x = 70 on one row just red changes, from 60 to 140, which ties a difference in the
  // face to the source.
  for (LONG y = 0; y < 70; ++y)
    for (LONG x = 0; x < 100; ++x) source->SetPixel(int(x), int(y), RGB(x * 2, 100, y * 3));
  // The panel takes ownership, and source is empty after the move.
  scene.panel->SetColourSource(std::move(source));
  const Dib& face = Face(scene, [](ctlkit::PanelProperties& p) { p.marginColour = RGB(1, 2, 3); });
  // Column 2 lies in the margin band, which keeps its own colour: the source textures the face
  // inside it.
  EXPECT_EQ(PixelOf(face, 2, 30), 0x010203u);
  // The middle shows the source lit flat: its colours, in its order.
  EXPECT_NE(PixelOf(face, 30, 35), PixelOf(face, 70, 35));
  EXPECT_NE(PixelOf(face, 50, 35), 0x010203u);
}

}  // namespace

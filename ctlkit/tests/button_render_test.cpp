// What a button looks like in each state: the look engine's face with its glow and bulb, face
// pictures given by the host, and named pictures of its panel, over the backdrop; compared with
// reviewed golden pictures and checked where the state decides which picture shows.
#include <gtest/gtest.h>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "ctlkit/bitmap.h"
#include "ctlkit/classes.h"
#include "norv/test_support.h"

namespace {

using button_test::ControlPtr;
using button_test::FaceOver;
using button_test::MakeControl;
using norv::desktop::Image;

struct State {
  const char* name;
  DWORD bits;
};
// The order here is the left-to-right order of the faces in the golden sheets, so adding or moving
// a state changes the three sheets built by Faces.
constexpr State kStates[] = {{"up", 0},
                             {"excited", ctlkit::kStateHighlighted},
                             {"down", ctlkit::kStateOn},
                             {"ghosted", ctlkit::kStateGhosted}};

// The faces of the four states side by side, each over the backdrop at (20, 20).
Image Faces(INorvControl* button) {
  std::vector<Image> faces;
  for (const State& state : kStates) {
    // The mask names all three bits while the first argument gives their new values, so each pass
    // also clears what the pass before it set: "down" turns kStateOn on and kStateHighlighted,
    // left by "excited", off.
    button->SetState(state.bits, ctlkit::kStateOn | ctlkit::kStateHighlighted | ctlkit::kStateGhosted);
    faces.push_back(FaceOver(button, 20, 20));
  }
  // The button goes back to up, so that a caller can go on painting it without inheriting the
  // ghosted bit of the last pass.
  button->SetState(0, ctlkit::kStateOn | ctlkit::kStateHighlighted | ctlkit::kStateGhosted);
  return button_test::SideBySide(faces);
}

// Integer division picks the pixel, so a 40 x 30 face is read at (20, 15).
std::uint32_t Centre(const Image& image) { return image.at(image.width / 2, image.height / 2); }

// Full alpha blends at 255/256: within 2 of each channel.
::testing::AssertionResult Near(std::uint32_t seen, std::uint32_t wanted) {
  // The shifts cover the three colour channels; the top byte is not compared.
  for (int shift : {0, 8, 16}) {
    // The channels are made signed before they are subtracted, because an unsigned difference
    // below zero would wrap to a huge value and fail the check for a pixel just slightly darker
    // than wanted.
    const int a = int((seen >> shift) & 0xFF), b = int((wanted >> shift) & 0xFF);
    if (a - b > 2 || b - a > 2) return ::testing::AssertionFailure() << std::hex << seen << " is not " << wanted;
  }
  return ::testing::AssertionSuccess();
}

TEST(ButtonRender, LookEngineFacesInEveryState) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  ControlPtr button = MakeControl(CLSID_NorvButton);
  button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Play"));
  button->SetAttribute(ctlkit::kAttrBorderX, 8);
  button->SetAttribute(ctlkit::kAttrBorderY, 4);
  button->SetAttribute(ctlkit::kAttrGlowSpill, 2);
  // This sheet is taken before any style is changed, and Faces leaves the button up, so both
  // variants below are painted in the up state.
  const Image plain = Faces(button.get());
  EXPECT_TRUE(norv::test::matches_golden(plain.pixels, plain.width, plain.height,
                                         "ctlkit/tests/data/button/look_faces.png"));

  // Sunken bevels, and a bevel without a face.
  button->SetAttribute(ctlkit::kAttrStyleFlags, ctlkit::kStyleSunken);
  const Image sunken = FaceOver(button.get(), 20, 20);
  // The sunken style is cleared first, so that the second variant differs from the plain up face
  // by kAttrNoFace alone.
  button->SetAttribute(ctlkit::kAttrStyleFlags, 0);
  button->SetAttribute(ctlkit::kAttrNoFace, 1);
  const Image faceless = FaceOver(button.get(), 20, 20);
  const Image variants = button_test::SideBySide({sunken, faceless});
  EXPECT_TRUE(norv::test::matches_golden(variants.pixels, variants.width, variants.height,
                                         "ctlkit/tests/data/button/look_variants.png"));
}

TEST(ButtonRender, FacePicturesByState) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  panel_test::Pictures pictures;
  // Three clearly different colours let the one pixel at the centre tell which index of the array
  // was shown.
  IUnknown* faces[3] = {button_test::Disc(pictures, 40, 30, RGB(220, 40, 40)),
                        button_test::Disc(pictures, 40, 30, RGB(40, 80, 220)),
                        button_test::Disc(pictures, 40, 30, RGB(240, 220, 40))};
  ControlPtr button = MakeControl(CLSID_NorvButton);
  button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Hi"));
  ASSERT_EQ(button->SetPictures(ctlkit::kFacePictures, 3, faces), S_OK);

  // Down shows picture 0, excited picture 2, up and ghosted picture 1; no text over them.
  struct Case {
    DWORD bits;
    std::uint32_t centre;
  };
  // The wanted values are written as 0xRRGGBB, the order of the captured pixels, while RGB() puts
  // red in the low byte: RGB(40, 80, 220) is therefore expected as 0x2850DC.
  const Case cases[] = {{0, 0x2850DC}, {ctlkit::kStateHighlighted, 0xF0DC28}, {ctlkit::kStateOn, 0xDC2828},
                        {ctlkit::kStateGhosted, 0x2850DC}};
  for (const Case& c : cases) {
    button->SetState(c.bits, ctlkit::kStateOn | ctlkit::kStateHighlighted | ctlkit::kStateGhosted);
    const Image face = FaceOver(button.get(), 20, 20);
    // The face is exactly as wide as the 40 pixel picture, although the button also has a text.
    EXPECT_EQ(face.width, 40);
    EXPECT_TRUE(Near(Centre(face), c.centre)) << std::hex << c.bits;
  }
  // Text is turned on only after the centre checks, since letters drawn over the disc could cover
  // the pixel they read.
  button->SetAttribute(ctlkit::kAttrTextOverPictures, 1);
  const Image sheet = Faces(button.get());
  EXPECT_TRUE(norv::test::matches_golden(sheet.pixels, sheet.width, sheet.height,
                                         "ctlkit/tests/data/button/face_pictures.png"));
}

TEST(ButtonRender, NamedPicturesOfThePanelByState) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  panel_test::Pictures pictures;
  control_test::FakePanel panel(0, 0, 10, 10);
  // The down picture is a compact picture, the others picture objects.
  INorvBitmap* compact = nullptr;
  // The new object comes back with a reference that this raw pointer owns, so the test has to
  // release it itself at the end.
  ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvBitmap, IID_INorvBitmap, reinterpret_cast<void**>(&compact)), S_OK);
  ASSERT_EQ(compact->SetFromDib(button_test::Disc(pictures, 36, 36, RGB(200, 30, 160))), S_OK);
  panel.site.objects["up.png"].picture = button_test::Disc(pictures, 36, 36, RGB(30, 160, 200));
  panel.site.objects["excited.png"].picture = button_test::Disc(pictures, 36, 36, RGB(250, 250, 120));
  // The compact picture goes into the entry's bitmap field and the others into picture, so the
  // down state exercises the second kind of named object.
  panel.site.objects["down.cbm"].bitmap = compact;
  panel.site.objects["ghosted.png"].picture = button_test::Disc(pictures, 36, 36, RGB(128, 128, 128));
  panel.site.objects["ring.png"].picture = button_test::Ring(pictures, 24, 24);

  ControlPtr button = MakeControl(CLSID_NorvButton);
  auto* base = button_test::As<ctlkit::NorvControl>(button);
  panel.AddControl(button.get(), 0);
  const std::pair<std::int32_t, const char*> named[] = {{ctlkit::kPictureUp, "up.png"},
                                                        {ctlkit::kPictureExcited, "excited.png"},
                                                        {ctlkit::kPictureDown, "down.cbm"},
                                                        {ctlkit::kPictureGhosted, "ghosted.png"},
                                                        {ctlkit::kPictureContent, "ring.png"}};
  // Each name must match a key filled in panel.site.objects above, as that site is what the button
  // is given to find its pictures by name.
  for (const auto& [kind, name] : named) base->pictures().Attach(kind, name, &panel.site);

  SIZE size{};
  ASSERT_EQ(button->GetSize(ctlkit::kSizePreferred, &size), S_OK);
  EXPECT_EQ(size.cx, 36 + 2 * 3);  // the up picture and the edge on both sides
  EXPECT_EQ(button->GetSize(ctlkit::kSizeMinimum, &size), S_OK);
  // The minimum leaves out the edge that the preferred width counts: 36 against 42.
  EXPECT_EQ(size.cx, 36);
  const Image sheet = Faces(button.get());
  EXPECT_TRUE(norv::test::matches_golden(sheet.pixels, sheet.width, sheet.height,
                                         "ctlkit/tests/data/button/named_pictures.png"));
  // The button lets go of the panel while both still exist, before the locals are destroyed in
  // reverse order of their declaration.
  base->SetAttribute(ctlkit::kAttrPanel, 0);
  compact->Release();
}

}  // namespace

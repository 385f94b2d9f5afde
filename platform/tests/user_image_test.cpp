// Icons, cursors and bitmaps: the stock icons, a module's resources, .ico, .cur and .bmp files,
// drawing icons in each mode, and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gdi_test_util.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "user/images/icon_objects.h"
#include "user/images/resource_images.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
namespace images = norv::platform::images;

// Both folders come from macros that must be defined by the build. Being at namespace scope, these
// strings can be used inside the lambdas below without a capture, which keeps those lambdas
// convertible to plain function pointers.
const std::string kIcons = NORV_TEST_ICONS_DIR;
const std::string kKernelFixtures = NORV_KERNEL_FIXTURES_DIR;

// A path that can't be opened gives an empty vector, not an error, so a test that does arithmetic
// on the result must check its size first.
std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that dies at the end of the statement, so the bytes are flushed and
// the file is closed before the caller passes its path to LoadImageA.
void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The GDI tests' canvas (a 32-bit top-down DIB section in a memory DC), filled and read as
// colour references.
class Canvas : public gdi_test::Canvas {
 public:
  // A COLORREF keeps red in its low byte, while the base canvas takes 0x00RRGGBB, so red and blue
  // change places here. RGB(0x10, 0x20, 0x30) is the COLORREF 0x00302010 and goes to the base as
  // 0x00102030.
  Canvas(int width, int height, COLORREF fill)
      : gdi_test::Canvas(width, height, std::uint32_t(GetRValue(fill)) << 16 | std::uint32_t(GetGValue(fill)) << 8 |
                                            GetBValue(fill)) {}
  // This method hides the base member of the same name, so the base's handle has to be reached by
  // its qualified name.
  HDC dc() const { return gdi_test::Canvas::dc; }
  // Undoes the constructor's swap and drops the top byte, so whatever drawing leaves in the alpha
  // byte can't upset a comparison with RGB().
  COLORREF at(int x, int y) const {
    std::uint32_t v = gdi_test::Canvas::at(x, y);
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

::testing::AssertionResult near_colour(COLORREF actual, COLORREF expected, int tolerance = 8) {
  // Compares channel by channel, because a difference of the whole numbers would weigh one channel
  // far above another. With the default tolerance an expected 0xFF accepts 0xF7, which is 8 away,
  // and refuses 0xF6.
  for (int shift : {0, 8, 16}) {
    int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "colour %06X, expected %06X", unsigned(actual), unsigned(expected));
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(UserImages, StockIconsAreSharedAndDrawTheLayersSet) {
  struct Case {
    LPCSTR id;
    POINT inside;     // a point of the picture's main colour, in 32 x 32 pixels
    COLORREF colour;
  };
  const Case cases[] = {
      {IDI_APPLICATION, {16, 20}, RGB(0xF2, 0xF2, 0xF2)},
      {IDI_HAND, {16, 4}, RGB(0xDE, 0x2E, 0x2E)},
      {IDI_QUESTION, {6, 16}, RGB(0x3A, 0x72, 0xD8)},
      {IDI_EXCLAMATION, {8, 26}, RGB(0xFF, 0xD2, 0x1F)},
      {IDI_ASTERISK, {6, 16}, RGB(0x3A, 0x72, 0xD8)},
      {IDI_WINLOGO, {16, 20}, RGB(0xF2, 0xF2, 0xF2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stock icon " << reinterpret_cast<ULONG_PTR>(c.id));
    // A null module asks for the system's stock icons. The second load must give the same handle,
    // which shows that the icon is shared and not made anew.
    HICON icon = LoadIconA(nullptr, c.id);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, c.id), icon);
    EXPECT_TRUE(DestroyIcon(icon));  // shared: it stays
    Canvas canvas(40, 40, RGB(0, 128, 0));
    // Drawing comes after DestroyIcon on purpose: DestroyIcon reports success for a shared icon,
    // and only a working draw shows that the handle is still live.
    ASSERT_TRUE(DrawIcon(canvas.dc(), 4, 4, icon));
    EXPECT_EQ(canvas.at(4, 4), RGB(0, 128, 0));  // the corner is clear
    // The sample points count from the icon's corner, so the drawing origin of 4 is added:
    // IDI_HAND's (16, 4) is read at (20, 8) on the canvas. The tolerance is for the picture's
    // colour only; the clear corner above must match exactly.
    EXPECT_TRUE(near_colour(canvas.at(4 + c.inside.x, 4 + c.inside.y), c.colour));
  }
  // A number outside the stock set gives null and not some fallback icon.
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(32600)), nullptr);
}

TEST(UserImages, EveryBuiltinIconIsThereAtEachSize) {
  // The loop runs up to the enumeration's `count`, so an icon added before that enumerator is
  // tested here without a change, provided the values stay contiguous from zero.
  for (int i = 0; i < int(images::BuiltinIcon::count); ++i) {
    for (int size : {16, 24, 32, 48}) {
      SCOPED_TRACE(testing::Message() << "icon " << i << " at " << size);
      auto image = images::builtin_icon(images::BuiltinIcon(i), size, size);
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(image->width, size);
      EXPECT_EQ(image->height, size);
      EXPECT_TRUE(image->has_alpha);
      // Drawn, not empty: some pixel is covered and the corner is not.
      EXPECT_EQ(image->colour[0] >> 24, 0u);
      // The top byte of each colour entry is its alpha: 0 is clear and 0xFF is fully covered.
      // Looking for one opaque pixel keeps the test independent of the picture's shape.
      EXPECT_TRUE(std::any_of(image->colour.begin(), image->colour.end(), [](auto c) { return (c >> 24) == 0xFF; }));
    }
  }
}

TEST(UserImages, IconsFromResourcesAndFilesComeAtTheSizeAsked) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since none of the loaders below captures anything. Each
    // takes the same size and flags, so one loop can compare resources with files.
    HANDLE (*load)(int width, int height, UINT flags);
    int width, height;
    UINT flags;
    int expected;  // side of the icon made
  };
  auto from_resource = [](int w, int h, UINT flags) -> HANDLE {
    return LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(500), IMAGE_ICON, w, h, flags);
  };
  auto from_named_resource = [](int w, int h, UINT flags) -> HANDLE {
    return LoadImageA(GetModuleHandleA(nullptr), "halves", IMAGE_ICON, w, h, flags);
  };
  // With LR_LOADFROMFILE the name is a path and the module is null. The joined string lives until
  // the return expression has been evaluated, so its pointer is valid for the whole call.
  auto from_file = [](int w, int h, UINT flags) -> HANDLE {
    return LoadImageA(nullptr, (kIcons + "/halves.ico").c_str(), IMAGE_ICON, w, h, flags | LR_LOADFROMFILE);
  };
  // A size of zero is resolved in two ways: with LR_DEFAULTSIZE it becomes the system's icon size,
  // without it the loader picks one of the file's own sizes. Both come to 32 here. The 24 and 64
  // cases have to be made by scaling.
  const Case cases[] = {
      {"resource at the default size", from_resource, 0, 0, LR_DEFAULTSIZE, 32},
      {"resource, small", from_resource, 16, 16, 0, 16},
      {"resource by name, large", from_named_resource, 48, 48, 0, 48},
      {"resource scaled between sizes", from_resource, 24, 24, 0, 24},
      {"file, own size nearest the system's", from_file, 0, 0, 0, 32},
      {"file, small", from_file, 16, 16, 0, 16},
      {"file scaled up", from_file, 64, 64, 0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto icon = static_cast<HICON>(c.load(c.width, c.height, c.flags));
    ASSERT_NE(icon, nullptr);
    auto image = images::icon_lookup(icon);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.expected);
    EXPECT_EQ(image->height, c.expected);
    // Drawn at its own size: red on the left, blue on the right, the border clear.
    Canvas canvas(c.expected + 8, c.expected + 8, RGB(255, 255, 255));
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size. The canvas is 8
    // pixels larger than the icon, which leaves a margin of 4 on each side.
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // The samples sit in the middle of each half, away from the border and the seam. For a
    // 32-pixel icon the quarter is 8 and the middle row 20, so red is read at x = 12 and blue at x
    // = 28.
    int quarter = c.expected / 4, middle = 4 + c.expected / 2;
    EXPECT_TRUE(near_colour(canvas.at(4 + quarter, middle), RGB(255, 0, 0)));
    EXPECT_TRUE(near_colour(canvas.at(4 + 3 * quarter, middle), RGB(0, 0, 255)));
    EXPECT_EQ(canvas.at(4, 4), RGB(255, 255, 255));
    EXPECT_TRUE(DestroyIcon(icon));
    // Icons loaded without LR_SHARED belong to the caller: the first DestroyIcon frees the handle,
    // and a second one must fail with its own error code.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
  }
  // Shared resource icons are one handle.
  HANDLE shared = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(500), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
  EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(500), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED),
            shared);
  EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(500)), shared);
}

TEST(UserImages, CursorsFromResourcesAndFilesKeepTheirHotSpot) {
  HANDLE from_file = LoadImageA(nullptr, (kKernelFixtures + "/pointer.cur").c_str(), IMAGE_CURSOR, 0, 0,
                                LR_LOADFROMFILE);
  // The resource has to hold the same picture as the file, since one loop checks both against the
  // same pixels and hot spot.
  HANDLE from_resource = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(600), IMAGE_CURSOR, 0, 0, 0);
  for (HANDLE cursor : {from_file, from_resource}) {
    ASSERT_NE(cursor, nullptr);
    auto form = images::icon_cursor_form(static_cast<HCURSOR>(cursor));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->width, 16);
    EXPECT_EQ(form->hotspot.x, 3);
    EXPECT_EQ(form->hotspot.y, 5);
    // The pixels are 0xAARRGGBB, sixteen to a row from the top, so `7 * 16` is the first pixel of
    // row 7. Black and clear differ only in the alpha byte, which is why whole values are
    // compared.
    EXPECT_EQ(form->argb[0], 0xFF000000u);                      // black
    EXPECT_EQ(form->argb[1], 0u);                               // clear
    EXPECT_EQ(form->argb[7 * 16], 0xFFFFFFFFu);                 // white
    SetCursor(static_cast<HCURSOR>(cursor));
    EXPECT_EQ(GetCursor(), cursor);
    // The cursor is still the current one when it is destroyed. The call must succeed all the
    // same, and the lookup afterwards shows that the handle's entry is gone.
    EXPECT_TRUE(DestroyCursor(static_cast<HCURSOR>(cursor)));
    EXPECT_EQ(images::icon_lookup(static_cast<HICON>(cursor)), nullptr);
  }
  // Clears the current cursor, so that the thread isn't left pointing at the one just destroyed.
  SetCursor(nullptr);
  // The stock cursors answer for a null instance.
  EXPECT_EQ(LoadImageA(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0, LR_SHARED), LoadCursorA(nullptr, IDC_ARROW));
}

TEST(UserImages, DrawModesCombineMaskAndColourAsTheFlagsSay) {
  // The one-bit cursor: (0,0) black over a clear mask, (0,7) white, (1,0) transparent, (7,0)
  // inverting.
  auto cursor = static_cast<HICON>(LoadImageA(nullptr, (kKernelFixtures + "/pointer.cur").c_str(), IMAGE_CURSOR, 0, 0,
                                              LR_LOADFROMFILE));
  ASSERT_NE(cursor, nullptr);
  // Inverting takes each channel's complement: 0x20 becomes 0xDF, 0x40 becomes 0xBF and 0x80
  // becomes 0x7F. The background has three different channels, so swapped ones would show.
  const COLORREF back = RGB(0x20, 0x40, 0x80), inverted = RGB(0xDF, 0xBF, 0x7F);
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  struct Case {
    UINT flags;
    COLORREF black_pixel, white_pixel, clear_pixel, inverting_pixel;
  };
  // The mask is ANDed with the background and the colour is then XORed in. DI_MASK shows the mask
  // alone, black where the picture covers and white elsewhere. DI_IMAGE shows the colour alone, so
  // a clear pixel comes out black and an inverting one white.
  const Case cases[] = {
      {DI_NORMAL, black, white, back, inverted},
      {DI_MASK, black, black, white, white},
      {DI_IMAGE, black, white, black, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags);
    // Each mode gets a fresh canvas, as clear and inverting pixels depend on what was there before
    // the draw.
    Canvas canvas(20, 20, back);
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 2, 2, cursor, 0, 0, 0, nullptr, c.flags));
    EXPECT_EQ(canvas.at(2, 2), c.black_pixel);
    // The picture is drawn at (2, 2), so its pixel (0, 7) is read at (2, 9), and in the same way
    // (1, 0) at (3, 2) and (7, 0) at (9, 2).
    EXPECT_EQ(canvas.at(2, 9), c.white_pixel);
    EXPECT_EQ(canvas.at(3, 2), c.clear_pixel);
    EXPECT_EQ(canvas.at(9, 2), c.inverting_pixel);
    EXPECT_EQ(canvas.at(1, 1), back);  // outside the picture
  }
  // No mode: refused.
  Canvas canvas(20, 20, back);
  EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, cursor, 0, 0, 0, nullptr, 0));
  EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, nullptr));
  DestroyCursor(cursor);
}

TEST(UserImages, DrawingStretchesFillsFirstAndFollowsTheMapping) {
  // Loaded at 16 x 16, which is not the system's icon size. The blocks below can therefore tell
  // the icon's own size, a stretched size and the system's size apart.
  auto icon = static_cast<HICON>(LoadImageA(nullptr, (kIcons + "/halves.ico").c_str(), IMAGE_ICON, 16, 16,
                                            LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  {
    // Stretched to 64 x 32: the halves stay halves.
    Canvas canvas(70, 40, RGB(255, 255, 255));
    // The samples at x = 16 and x = 48 are the middles of the two 32-pixel halves. The one at x =
    // 66 lies just past the 64 asked for and must stay white.
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 64, 32, 0, nullptr, DI_NORMAL));
    EXPECT_TRUE(near_colour(canvas.at(16, 16), RGB(255, 0, 0)));
    EXPECT_TRUE(near_colour(canvas.at(48, 16), RGB(0, 0, 255)));
    EXPECT_EQ(canvas.at(66, 16), RGB(255, 255, 255));
  }
  {
    // The flicker-free brush fills the rectangle, and the clear border shows it.
    Canvas canvas(20, 20, RGB(255, 255, 255));
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    // With a brush the icon's whole rectangle is painted before the picture goes on, so a clear
    // pixel shows the brush and not the canvas. Pixel (1, 1) is outside the rectangle that starts
    // at (2, 2) and keeps its white.
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 2, 2, icon, 0, 0, 0, green, DI_NORMAL));
    DeleteObject(green);
    EXPECT_EQ(canvas.at(2, 2), RGB(0, 255, 0));
    EXPECT_EQ(canvas.at(1, 1), RGB(255, 255, 255));
  }
  {
    // A moved viewport moves the icon.
    Canvas canvas(40, 40, RGB(255, 255, 255));
    SetViewportOrgEx(canvas.dc(), 10, 10, nullptr);
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // With the origin moved by 10, this is the icon's own pixel (4, 8): a quarter across and
    // halfway down, so in the red half.
    EXPECT_TRUE(near_colour(canvas.at(14, 18), RGB(255, 0, 0)));
    EXPECT_EQ(canvas.at(5, 5), RGB(255, 255, 255));
  }
  {
    // DrawIcon takes the system's icon size.
    Canvas canvas(40, 40, RGB(255, 255, 255));
    // DrawIcon takes no size and scales the 16-pixel icon up to 32. The sample at x = 28 would
    // still be white if the icon were drawn at its own size.
    ASSERT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
    EXPECT_TRUE(near_colour(canvas.at(28, 16), RGB(0, 0, 255)));
  }
  DestroyIcon(icon);
}

TEST(UserImages, BitmapsFromResourcesAndFiles) {
  // tiny.bmp: blue and white above red and green.
  struct Case {
    const char* what;
    HANDLE bitmap;
    int width, height;
    bool dib_section;
  };
  const std::string file = kKernelFixtures + "/tiny.bmp";
  HINSTANCE self = GetModuleHandleA(nullptr);
  // The bitmaps are all loaded while this table is being built, before the first check runs. Each
  // pass of the loop then deletes its own.
  const Case cases[] = {
      {"LoadBitmapA by number", LoadBitmapA(self, MAKEINTRESOURCEA(700)), 2, 2, false},
      {"LoadBitmapA by name", LoadBitmapA(self, "tiny"), 2, 2, false},
      {"resource as a DIB section", LoadImageA(self, MAKEINTRESOURCEA(700), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), 2,
       2, true},
      {"file", LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), 2, 2, false},
      {"file as a DIB section", LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION),
       2, 2, true},
      {"file scaled", LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 4, 6, LR_LOADFROMFILE), 4, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(c.bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    DIBSECTION section{};
    // GetObjectA fills a DIBSECTION only for a bitmap that is a DIB section. For another bitmap it
    // returns the size of a BITMAP even though the buffer is larger, so the returned size tells
    // the two kinds apart.
    EXPECT_EQ(GetObjectA(c.bitmap, sizeof section, &section) == int(sizeof section), c.dib_section);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, c.bitmap);
    // Only the four corners are read, through the expected size, so the same checks serve the 2 x
    // 2 bitmaps and the one scaled to 4 x 6.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, c.width - 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 0, c.height - 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, c.width - 1, c.height - 1), RGB(0, 255, 0));
    // The bitmap has to be out of the DC before it is deleted, because a GDI object must not be
    // deleted while it is selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(c.bitmap);
  }
}

// A .bmp file of one row of `colours` at `bits` a pixel; at 4 and 8 bits the colours are its
// colour table and the row their indices in order.
std::vector<std::uint8_t> one_row_bmp(const std::vector<COLORREF>& colours, int bits) {
  const auto width = std::uint32_t(colours.size());
  const std::uint32_t table = bits <= 8 ? 4 * width : 0;
  // Rows are padded to a multiple of four bytes. Five pixels need 20 bits at 4 bits each and take
  // 4 bytes, 40 bits at 8 and take 8, and 120 bits at 24 and take 16.
  const std::uint32_t stride = (width * std::uint32_t(bits) + 31) / 32 * 4;
  std::vector<std::uint8_t> file;
  // Writes the low `count` bytes of a value, lowest first, which is the byte order of every number
  // in a .bmp file.
  auto put = [&](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) file.push_back(std::uint8_t(value >> (8 * i)));
  };
  // Moves red from the low byte up to the third, so that writing the value lowest byte first gives
  // blue, green, red, as the format stores them.
  auto rgb = [](COLORREF c) {
    return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c);
  };
  put('B' | 'M' << 8, 2);
  put(14 + 40 + table + stride, 4);
  put(0, 4);
  // Where the row starts: past the 14-byte file header, the 40-byte info header and the colour
  // table. For five colours at 8 bits that is 74, and the whole file is 82 bytes long.
  put(14 + 40 + table, 4);
  for (std::uint32_t field : {40u, width, 1u}) put(field, 4);
  put(1, 2);
  put(std::uint32_t(bits), 2);
  // The fifth value is the number of colours in the table. It has to be given, because zero would
  // mean a full table of 16 or 256 entries and the table here holds only as many as there are
  // pixels.
  for (std::uint32_t field : {0u /* BI_RGB */, stride, 0u, 0u, bits <= 8 ? width : 0u, 0u}) put(field, 4);
  if (bits <= 8)
    for (COLORREF c : colours) put(rgb(c), 4);
  const std::size_t row_at = file.size();
  for (std::uint32_t i = 0; i < width; ++i) {
    // At 4 bits two pixels share a byte, the left one in the high half. Five pixels give 0x01,
    // 0x23, 0x40.
    if (bits == 4 && i % 2 == 1) file.back() |= std::uint8_t(i);
    else if (bits == 4) file.push_back(std::uint8_t(i << 4));
    else if (bits == 8) file.push_back(std::uint8_t(i));
    else put(rgb(colours[i]), 3);
  }
  file.resize(row_at + stride, 0);
  return file;
}

TEST(UserImages, MappedThreeDimensionalColoursTakeTheSystemsLook) {
  // The three greys of a bitmap's colour table become the system's shadow, face and light
  // colours; other colours, a grey off by one, and pixels without a colour table stay.
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW),
                 light = GetSysColor(COLOR_3DLIGHT);
  ASSERT_NE(face, RGB(192, 192, 192)) << "the face colour must differ from the grey it replaces";
  ASSERT_NE(light, RGB(223, 223, 223)) << "the light colour must differ from the grey it replaces";
  // The fourth colour is one step away from a mapped grey, so a match with any tolerance would be
  // caught. The order matters, since entry x of this list is also pixel x of the row.
  const std::vector<COLORREF> colours = {RGB(192, 192, 192), RGB(128, 128, 128), RGB(223, 223, 223),
                                         RGB(192, 192, 193), RGB(10, 20, 30)};
  const std::vector<COLORREF> mapped = {face, shadow, light, RGB(192, 192, 193), RGB(10, 20, 30)};
  fs::path folder = norv::test::fresh_dir("mapped-colours");
  struct Case {
    int bits;
    UINT flags;
    // A reference to one of the two lists above, which outlive the table of cases.
    const std::vector<COLORREF>& expected;
  };
  // The case without the flag shows that the flag causes the mapping. The 24-bit case has no
  // colour table, so the flag must leave it alone.
  const Case cases[] = {
      {4, LR_LOADMAP3DCOLORS, mapped},
      {8, LR_LOADMAP3DCOLORS, mapped},
      {8, LR_LOADMAP3DCOLORS | LR_CREATEDIBSECTION, mapped},
      {8, 0, colours},
      {24, LR_LOADMAP3DCOLORS, colours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, flags 0x" << std::hex << c.flags);
    fs::path file = folder / ("greys" + std::to_string(c.bits) + ".bmp");
    write_bytes(file, one_row_bmp(colours, c.bits));
    HANDLE bitmap = LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | c.flags);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (std::size_t x = 0; x < colours.size(); ++x) EXPECT_EQ(GetPixel(dc, int(x), 0), c.expected[x]) << "pixel " << x;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

// An icon image of 2 x 2 pixels at `bits` a pixel: top-left red, top-right green, bottom-left
// blue, bottom-right under the mask (its colour white, so drawn it inverts).
std::vector<std::uint8_t> two_by_two(int bits) {
  // The layout is that of a picture inside an icon: info header, colour table, colour rows, mask
  // rows, with no .bmp file header in front.
  std::vector<std::uint8_t> dib;
  auto put = [&](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) dib.push_back(std::uint8_t(value >> (8 * i)));
  };
  put(40, 4);
  put(2, 4);
  put(4, 4);  // twice the height: colour rows over mask rows
  put(1, 2);
  put(std::uint32_t(bits), 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  // Colours in palette order: red, green, blue, white.
  const std::uint32_t colours[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  // The colours-used field was written as zero, which stands for a full table, so 16 or 256
  // entries have to follow. Those after the first four are black and unused.
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); ++i) put(i < 4 ? colours[i] : 0, 4);
  // Rows bottom-up: blue, white; then red, green. Each row padded to four bytes.
  const int rows[2][2] = {{2, 3}, {0, 1}};
  for (const auto& row : rows) {
    std::vector<std::uint8_t> line;
    for (int x = 0; x < 2; ++x) {
      int index = row[x];
      switch (bits) {
        case 1: break;
        // Both pixels fit in one byte, left in the high half: 0x23 for the bottom row and 0x01 for
        // the top one.
        case 4: if (x == 0) line.push_back(std::uint8_t(index << 4)); else line.back() |= std::uint8_t(index); break;
        case 8: line.push_back(std::uint8_t(index)); break;
        case 16: {
          std::uint32_t c = colours[index];
          // Keeps the top five bits of each channel, red highest. Red 0x00FF0000 becomes 0x7C00,
          // green 0x03E0, blue 0x001F and white 0x7FFF.
          std::uint32_t v = ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
          line.push_back(std::uint8_t(v));
          line.push_back(std::uint8_t(v >> 8));
          break;
        }
        default:
          // At 32 bits this also writes the colour's top byte, which is zero. With no alpha in the
          // picture, the decoder has to report `has_alpha` as false and go by the mask.
          for (int k = 0; k < bits / 8; ++k) line.push_back(std::uint8_t(colours[index] >> (8 * k)));
      }
    }
    line.resize((line.size() + 3) / 4 * 4, 0);
    dib.insert(dib.end(), line.begin(), line.end());
  }
  // Mask rows bottom-up: the bottom-right pixel is masked.
  put(0x40, 4);
  put(0x00, 4);
  return dib;
}

TEST(UserImages, IconPicturesOfEveryDepthDecodeAlike) {
  for (int bits : {4, 8, 16, 24, 32}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    auto image = images::decode_icon_dib(two_by_two(bits));
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, 2);
    ASSERT_EQ(image->height, 2);
    EXPECT_FALSE(image->has_alpha);
    EXPECT_EQ(image->colour[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image->colour[1] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(image->colour[2] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(image->colour[3] & 0xFFFFFF, 0xFFFFFFu);
    // The decoder gives one byte a pixel with the top row first, so the masked bottom-right pixel,
    // stored in the first mask row, ends up last.
    EXPECT_EQ(image->mask, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    // Drawn, the masked white pixel inverts what is under it.
    HICON icon = images::insert_icon(*image, false);
    Canvas canvas(4, 4, RGB(0x10, 0x20, 0x30));
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.at(1, 1), RGB(255, 0, 0));
    // The icon is drawn at (1, 1), so its pixel (1, 1) lands here, and each channel is the
    // background's complement: 0x10 gives 0xEF, 0x20 gives 0xDF, 0x30 gives 0xCF.
    EXPECT_EQ(canvas.at(2, 2), RGB(0xEF, 0xDF, 0xCF));
    DestroyIcon(icon);
  }
  // Refused: compressed, an absurd size, no mask.
  std::vector<std::uint8_t> compressed = two_by_two(8);
  // Byte 16 is the low byte of the header's compression field, where zero means uncompressed.
  compressed[16] = 1;
  EXPECT_FALSE(images::decode_icon_dib(compressed).has_value());
  std::vector<std::uint8_t> wide = two_by_two(8);
  // Byte 5 is the second byte of the width, so the 2 becomes 2 + 0x10 * 256.
  wide[5] = 0x10;  // 4098 pixels wide
  EXPECT_FALSE(images::decode_icon_dib(wide).has_value());
  std::vector<std::uint8_t> maskless = two_by_two(24);
  // The last 8 bytes are the two padded mask rows, so cutting them leaves the header and colours
  // whole.
  maskless.resize(maskless.size() - 8);
  EXPECT_FALSE(images::decode_icon_dib(maskless).has_value());
}

TEST(UserImages, MissingAndDamagedPicturesAreRefused) {
  fs::path folder = norv::test::fresh_dir("damaged-images");
  std::vector<std::uint8_t> icon = read_bytes(kIcons + "/halves.ico");
  std::vector<std::uint8_t> bitmap = read_bytes(kKernelFixtures + "/tiny.bmp");
  // Stops here if the fixture is missing or short, because the cases below step 20 bytes in from
  // its start and 100 back from its end.
  ASSERT_GT(icon.size(), 100u);
  // Takes the bytes by value, so each case damages its own copy. `at` throws if an offset lies
  // outside the file.
  auto changed = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    UINT type;
    // The cases that damage only the first picture ask for its size, 16, so that the loader picks
    // that picture and not one of the sound ones.
    int size = 0;
  };
  // The first picture of the icon file (16 x 16) starts after the three directory entries.
  const std::size_t first_picture = 6 + 3 * 16;
  // The offsets are those of the formats. In an icon picture, +14 is the bit depth and +9 the
  // second byte of the doubled height, where 0x02 adds 512. In a .bmp file, 10 is the offset of
  // the rows and 28 the bit depth.
  const Case cases[] = {
      {"icon cut inside its directory", std::vector<std::uint8_t>(icon.begin(), icon.begin() + 20), IMAGE_ICON},
      {"icon cut inside its pictures", std::vector<std::uint8_t>(icon.begin(), icon.end() - 100), IMAGE_ICON},
      {"a cursor read as an icon", read_bytes(kKernelFixtures + "/pointer.cur"), IMAGE_ICON},
      {"icon with a picture of no bit depth", changed(icon, first_picture + 14, 0), IMAGE_ICON, 16},
      {"icon with a picture of 300 rows", changed(icon, first_picture + 9, 0x02), IMAGE_ICON, 16},
      {"empty file", {}, IMAGE_ICON},
      {"bitmap cut inside its rows", std::vector<std::uint8_t>(bitmap.begin(), bitmap.end() - 4), IMAGE_BITMAP},
      {"bitmap whose rows start past its end", changed(bitmap, 10, 0xF0), IMAGE_BITMAP},
      {"bitmap of 7 bits a pixel", changed(bitmap, 28, 7), IMAGE_BITMAP},
      {"no bitmap at all", icon, IMAGE_BITMAP},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path file = folder / ("case" + std::to_string(n++));
    write_bytes(file, c.bytes);
    // Clears the last error, so that a code left by the previous case can't pass for this one's.
    SetLastError(0);
    EXPECT_EQ(LoadImageA(nullptr, file.c_str(), c.type, c.size, c.size, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
  SetLastError(0);
  EXPECT_EQ(LoadImageA(nullptr, (folder / "missing.ico").c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(999), IMAGE_ICON, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // The type is not an image type and the file doesn't exist either. The error expected is the one
  // for the parameter, so the type has to be refused before the file is looked for.
  EXPECT_EQ(LoadImageA(nullptr, "x", 7, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A dialog's icon static (SS_ICON, its text naming the icon "#500") draws the icon at the icon
// size, never the text of its name.
TEST(UserImages, AnIconStaticOfADialogDrawsTheIconItNames) {
  // A dialog procedure that returns FALSE leaves each message to the default dialog handling, so
  // the picture can come only from the control itself.
  HWND about = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(800), nullptr,
                                  [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(about, nullptr);
  ShowWindow(about, SW_SHOW);
  // The controls paint when their messages are handled, so the queue has to be drained before the
  // window is captured.
  norv::desktop::run_until_idle();
  HWND icon = nullptr;
  // Finds the icon's control as the child whose id is not 801. If several such children existed,
  // the last one would be taken.
  for (HWND child = GetWindow(about, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) != 801) icon = child;
  ASSERT_NE(icon, nullptr);
  RECT place{}, frame{};
  GetWindowRect(icon, &place);
  GetWindowRect(about, &frame);
  EXPECT_EQ(place.right - place.left, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(place.bottom - place.top, GetSystemMetrics(SM_CYICON));
  const norv::desktop::Image picture = norv::desktop::capture_window(about);
  // Both rectangles are in screen coordinates. Their difference is the control's place within the
  // captured picture of the whole window.
  const int x = place.left - frame.left, y = place.top - frame.top;
  const int side = GetSystemMetrics(SM_CXICON);
  // The left half red, the right half blue, inside the icon's clear border.
  EXPECT_EQ(picture.at(x + side / 4, y + side / 2) & 0xFFFFFF, 0xFF0000u);
  // The capture's pixels are 0x00RRGGBB, unlike a COLORREF, so blue is 0x0000FF here. With a side
  // of 32 the samples lie 8 and 24 pixels across and 16 down.
  EXPECT_EQ(picture.at(x + side * 3 / 4, y + side / 2) & 0xFFFFFF, 0x0000FFu);
  DestroyWindow(about);
}

}  // namespace

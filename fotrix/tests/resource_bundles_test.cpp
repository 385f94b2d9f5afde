// The control's resource library holds every text and rectangle the control reads from it, and
// the control's own bundle (attached to this test program as it is to the control) its own
// texts, dialogs, pictures, icon and cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dialog_template_reader.h"
#include "fotrix_test_support.h"
#include "resourcelib/resource_library.h"
#include "norv/desktop_test.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/user.h"

namespace {

using fotrix::ResourceLibrary;

// The numbers of the library's texts, as ranges.
const std::vector<std::pair<UINT, UINT>> kLibraryTexts = {
    {1, 1}, {9, 36}, {38, 49}, {51, 60}, {62, 76}, {80, 85}, {91, 106}, {109, 109}, {113, 122}, {370, 377}};

// Both ends of a range belong to it. A missing number gives null and stops the test at once, while
// an empty text is noted and the loop goes on to the next.
TEST(ResourceBundles, TheLibraryHoldsEveryTextTheControlReads) {
  ResourceLibrary library(fotrix::test::ResourceLibraryPath().c_str(), nullptr);
  ASSERT_NE(library.module(), nullptr);
  for (const auto& [first, last] : kLibraryTexts) {
    for (UINT id = first; id <= last; ++id) {
      const char* text = library.LoadText(id);
      ASSERT_NE(text, nullptr) << "text " << id;
      EXPECT_NE(std::string(text), "") << "text " << id;
    }
  }
}

// Texts the control formats or splits: each must take exactly the arguments it is given.
TEST(ResourceBundles, FormatsTakeTheirArguments) {
  ResourceLibrary library(fotrix::test::ResourceLibraryPath().c_str(), nullptr);
  struct Case {
    UINT id;
    const char* conversion;  // the one conversion the text holds, or null for none
  };
  const Case cases[] = {
      {33, "%d"},  {91, "%s"},  {94, "%d"},  {101, "%d"}, {114, "%d"},
      {34, nullptr}, {109, nullptr}, {102, nullptr}, {103, nullptr}, {104, nullptr},
  };
  for (const Case& c : cases) {
    // Copied into a string because the next LoadText overwrites the buffer. Null becomes an empty
    // text first, as std::string can't be built from null.
    const std::string text = library.LoadText(c.id) ? library.LoadText(c.id) : "";
    const auto first = text.find('%');
    if (c.conversion == nullptr) {
      EXPECT_EQ(first, std::string::npos) << "text " << c.id << ": " << text;
      continue;
    }
    ASSERT_NE(first, std::string::npos) << "text " << c.id;
    // The conversion must match in kind as well as in number: a "%s" where the control passes a
    // number would make the formatting read that number as an address.
    EXPECT_EQ(text.substr(first, 2), c.conversion) << "text " << c.id << ": " << text;
    // A second percent sign of any kind is refused, "%%" included. One more conversion would read
    // an argument that was never passed.
    EXPECT_EQ(text.find('%', first + 1), std::string::npos) << "text " << c.id << ": " << text;
  }
  // The set-up files' filter: pairs of text and pattern, ended by an empty pair.
  const std::string filter = library.LoadText(32);
  // The bars on both sides show that the pattern is an entry of its own, not a part of the text
  // shown to the user.
  EXPECT_NE(filter.find("|*.ss|"), std::string::npos) << filter;
  // The first bar closes the last pattern and the second stands for the empty pair that ends the
  // list.
  EXPECT_EQ(filter.substr(filter.size() - 2), "||") << filter;
}

TEST(ResourceBundles, TheLibraryHoldsBothLayoutRectangles) {
  ResourceLibrary library(fotrix::test::ResourceLibraryPath().c_str(), nullptr);
  for (UINT id : {fotrix::kStatusViewRect, fotrix::kPowerPreviewRect}) {
    // Starts as zeros, and LoadRect also writes zeros for an id the library lacks, so a missing
    // rectangle fails the two size checks below.
    RECT rect{};
    library.LoadRect(id, &rect);
    EXPECT_GT(rect.right - rect.left, 0) << id;
    EXPECT_GT(rect.bottom - rect.top, 0) << id;
    // Both sit inside the 630 x 341 panel beside their labels.
    EXPECT_LE(rect.right, 630) << id;
    EXPECT_LE(rect.bottom, 341) << id;
  }
}

// ---- The control's own bundle ----------------------------------------------------------

std::span<const std::uint8_t> OwnResource(UINT id, LPCSTR type) {
  // A null name gives the module of the running program, which is where the bundle is attached
  // here.
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  // Callers tell a missing resource by the empty span.
  if (found == nullptr) return {};
  // The span points straight into the module's loaded resource. Nothing is copied and nothing has
  // to be freed, and the bytes stay valid as long as the module is loaded.
  return {static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found))), SizeofResource(module, found)};
}

TEST(ResourceBundles, TheControlHoldsItsOwnTexts) {
  struct Case {
    UINT id;
    const char* text;
  };
  const Case cases[] = {
      {3, "Fotrix Property Page"},
      {4, "Fotrix Save Property Page"},
      {5, "Fotrix Adjust Property Page"},
      {6, "Acquire"},
      {7, "Adjust"},
      {8, "Save"},
      {9, "Power Preview"},
      {10, "Fotrix Miscellaneous Property Page"},
      {11, "Misc"},
      {33, "Fotrix"},
      {34, "The file \"FotrixRC.dll\" could not be found.  Please reinstall the Fotrix software."},
      {35, "The file Fotrix.pnl was not found.  Please reinstall the Fotrix software."},
      {36, "Error"},
  };
  HMODULE module = GetModuleHandleA(nullptr);
  char text[256];
  for (const Case& c : cases) {
    // LoadStringA returns the number of characters copied, which is 0 for a missing text, so the
    // comparison never reads an old buffer.
    ASSERT_GT(LoadStringA(module, c.id, text, sizeof text), 0) << "own text " << c.id;
    EXPECT_STREQ(text, c.text) << "own text " << c.id;
  }
  ASSERT_GT(LoadStringA(module, 2, text, sizeof text), 0);
  // rfind with position 0 can only match at the start, so this is a prefix test: whatever follows
  // "Fotrix 4.0" is left open.
  EXPECT_EQ(std::string(text).rfind("Fotrix 4.0", 0), 0u) << text;
}

// The version dialog lists the control by its original file name and version and takes its
// build from the private build when the product version's third part is 1.
TEST(ResourceBundles, TheControlCarriesItsVersion) {
  char path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  const DWORD size = GetFileVersionInfoSizeA(path, nullptr);
  ASSERT_GT(size, 0u) << path;
  // VerQueryValueA hands out pointers into this block, so it has to outlive fixed, text and
  // file_version.
  std::vector<std::uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // The high word is the major and the low word the minor number: 0x00040000 is 4.0.
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00040000u);
  // The third part is the high word of the lower half; it must be 1 for the private build below to
  // be used.
  EXPECT_EQ(HIWORD(fixed->dwProductVersionLS), 1u);
  struct Case {
    const char* path;
    const char* text;
  };
  for (const Case& c : {Case{"\\StringFileInfo\\040904b0\\OriginalFilename", "FOTRIX.OCX"},
                        Case{"\\StringFileInfo\\040904b0\\PrivateBuild", "1"}}) {
    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), c.path, reinterpret_cast<void**>(&text), &length)) << c.path;
    EXPECT_STREQ(text, c.text) << c.path;
  }
  char* file_version = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion",
                             reinterpret_cast<void**>(&file_version), &length));
  EXPECT_EQ(std::string(file_version).rfind("4.0", 0), 0u) << file_version;
}

// Each row names the controls that must be present, with their window class. Further controls in a
// template are not refused, so a label can be added without touching the table. Dialog and control
// numbers are separate: 213 is a dialog here and also an edit of dialog 103.
TEST(ResourceBundles, TheControlHoldsEveryDialogWithItsControls) {
  // Dialog templates store the predefined window classes as these atoms. Push buttons, check
  // boxes, radio buttons and group boxes share 0x80 and differ only in style, which this test
  // doesn't look at.
  constexpr std::uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kList = 0x83, kCombo = 0x85;
  struct Item {
    std::uint16_t id, atom;
  };
  struct Case {
    UINT id;
    const char* caption;  // null: set when the dialog opens
    int width, height;    // 0: the size is the layout's choice
    std::vector<Item> items;
  };
  const std::vector<Item> colour_edits = {{211, kEdit}, {212, kEdit}, {213, kEdit}, {214, kEdit}, {215, kEdit},
                                          {216, kEdit}, {217, kEdit}, {218, kEdit}, {219, kEdit}};
  std::vector<Item> adjust = {{210, kCombo}, {220, kEdit}, {221, kEdit}, {222, kEdit}, {223, kEdit}, {224, kEdit},
                              {204, kEdit},  {205, kEdit}, {209, kButton}, {202, kCombo}, {207, kEdit}, {208, kButton}};
  // Must come before the table below, which takes a copy of the list: 12 controls and 9 colour
  // edits make 21.
  adjust.insert(adjust.end(), colour_edits.begin(), colour_edits.end());
  const Case cases[] = {
      {1, "About Fotrix Control", 0, 0, {{1, kButton}}},
      {100, nullptr, 250, 110,
       {{227, kButton}, {226, kButton}, {229, kButton}, {230, kCombo}, {225, kCombo}, {228, kEdit}, {231, kEdit}}},
      {103, nullptr, 250, 110, adjust},
      {102, nullptr, 250, 110, {{203, kEdit}, {206, kEdit}, {201, kCombo}}},
      {274, nullptr, 250, 110,
       {{276, kButton}, {277, kButton}, {280, kEdit}, {281, kEdit}, {282, kCombo}, {278, kCombo}, {279, kCombo}}},
      {213, nullptr, 135, 80,
       {{237, kButton}, {205, kEdit}, {204, kEdit}, {261, kStatic}, {262, kStatic}, {1, kButton}, {2, kButton}}},
      {251, "Fotrix", 187, 97, {{245, kStatic}, {251, kList}, {253, kButton}, {1, kButton}}},
      {255, nullptr, 0, 0,
       {{254, kButton}, {255, kButton}, {256, kButton}, {257, kButton}, {259, kButton}, {258, kEdit}, {1, kButton},
        {2, kButton}}},
      {259, "Fotrix", 187, 89, {{263, kStatic}, {264, kStatic}, {1, kButton}}},
      {260, "Fotrix Video Snapshot", 206, 194,
       {{265, kStatic}, {270, kStatic}, {268, kStatic}, {267, kStatic}, {269, kStatic}, {271, kStatic}, {1, kButton}}},
      {282, nullptr, 272, 20, {{285, kButton}}},
  };
  for (const Case& c : cases) {
    const auto bytes = OwnResource(c.id, RT_DIALOG);
    ASSERT_FALSE(bytes.empty()) << "dialog " << c.id;
    // The reader gives no value for a template it can't read, which is reported apart from a
    // missing one.
    const auto dialog = fotrix::test::TemplateReader(bytes).Read();
    ASSERT_TRUE(dialog.has_value()) << "dialog " << c.id;
    if (c.caption != nullptr) {
      EXPECT_EQ(dialog->caption, c.caption) << "dialog " << c.id;
    }
    // The width alone decides whether the size is checked, so a row leaves both numbers at 0 or
    // gives both.
    if (c.width != 0) {
      EXPECT_EQ(dialog->width, c.width) << "dialog " << c.id;
      EXPECT_EQ(dialog->height, c.height) << "dialog " << c.id;
    }
    for (const Item& item : c.items) {
      const auto* found = dialog->Find(item.id);
      ASSERT_NE(found, nullptr) << "dialog " << c.id << " control " << item.id;
      EXPECT_EQ(found->class_atom, item.atom) << "dialog " << c.id << " control " << item.id;
    }
  }
}

TEST(ResourceBundles, DialogsThePartsShapeKeepTheirShape) {
  // The window style bits WS_CHILD and WS_VISIBLE and the dialog style DS_CONTROL, written out for
  // comparison with the styles stored in the templates.
  constexpr std::uint32_t kChild = 0x40000000, kVisible = 0x10000000, kControl = 0x400;
  // The property pages are child pages; the Save As dialog's part is a control-parent child.
  for (UINT id : {100u, 102u, 103u, 274u, 282u}) {
    const auto dialog = fotrix::test::TemplateReader(OwnResource(id, RT_DIALOG)).Read();
    ASSERT_TRUE(dialog.has_value()) << id;
    // These dialogs are shown inside another window; without the child bit they would open as
    // windows of their own.
    EXPECT_TRUE(dialog->style & kChild) << id;
  }
  const auto part = fotrix::test::TemplateReader(OwnResource(282, RT_DIALOG)).Read();
  // This style lets the Tab key move through the part's controls together with those of the dialog
  // around it.
  EXPECT_TRUE(part->style & kControl);
  // "Advanced..." sits at the part's right edge.
  EXPECT_EQ(part->Find(285)->text, "Advanced...");
  // The Adjust page's colour values are hidden, as is the bit depth that mirrors its list.
  const auto adjust = fotrix::test::TemplateReader(OwnResource(103, RT_DIALOG)).Read();
  // The controls stay in the template, so their values can still be set and read by number while
  // the user sees none of them.
  for (std::uint16_t id : {211, 212, 213, 214, 215, 216, 217, 218, 219, 207})
    EXPECT_FALSE(adjust->Find(id)->style & kVisible) << id;
  // The about box shows the control's icon.
  const auto about = fotrix::test::TemplateReader(OwnResource(1, RT_DIALOG)).Read();
  bool icon = false;
  // A static whose text is "#" and a number takes the resource of that number as its picture; 247
  // is the icon that the module must hold.
  for (const auto& item : about->items) icon = icon || item.text == "#247";
  EXPECT_TRUE(icon);
  const auto acquire = fotrix::test::TemplateReader(OwnResource(100, RT_DIALOG)).Read();
  bool group = false;
  // Looked up by its text, so the number of the group box is left open.
  for (const auto& item : acquire->items) group = group || item.text == "Input Video Source";
  EXPECT_TRUE(group);
}

TEST(ResourceBundles, TheControlHoldsItsPicturesIconAndCursor) {
  struct Case {
    UINT id;
    int width, height;  // 0: the picture's size is the drawing's choice
  };
  const Case cases[] = {{135, 16, 14}, {136, 16, 14}, {137, 16, 14}, {261, 0, 0},    {262, 16, 14}, {263, 16, 14},
                        {264, 16, 14}, {265, 16, 14}, {266, 16, 14}, {267, 16, 14}, {268, 16, 14}, {280, 32, 116},
                        {283, 16, 14}, {284, 16, 14}, {285, 16, 14}, {1002, 16, 14}};
  for (const Case& c : cases) {
    const auto bytes = OwnResource(c.id, RT_BITMAP);
    // A bitmap resource begins with its 40-byte info header, without the file header that a .bmp
    // file has. Anything shorter would make the copy below read past the end.
    ASSERT_GE(bytes.size(), 40u) << "bitmap " << c.id;
    BITMAPINFOHEADER header;
    // Copied out because resource bytes needn't be aligned for the structure.
    std::memcpy(&header, bytes.data(), sizeof header);
    // At 24 bits and without compression there is no need for a colour table, so the size check
    // below counts the pixels from byte 40.
    EXPECT_EQ(header.biBitCount, 24) << "bitmap " << c.id;
    EXPECT_EQ(header.biCompression, DWORD(BI_RGB)) << "bitmap " << c.id;
    // Rows are padded to a multiple of 4 bytes. A 16 x 14 picture has rows of 48 bytes, so it
    // needs at least 40 + 48 * 14 = 712 bytes. The height is taken without its sign, since a
    // negative one only means that rows run from the top.
    EXPECT_GE(bytes.size(), 40u + std::size_t((header.biWidth * 3 + 3) / 4 * 4) * std::size_t(std::abs(header.biHeight)))
        << "bitmap " << c.id;
    if (c.width != 0) {
      EXPECT_EQ(header.biWidth, c.width) << "bitmap " << c.id;
      EXPECT_EQ(std::abs(header.biHeight), c.height) << "bitmap " << c.id;
    }
  }
  HMODULE module = GetModuleHandleA(nullptr);
  EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(247)), nullptr);
  EXPECT_NE(LoadCursorA(module, MAKEINTRESOURCEA(253)), nullptr);
}

// The about box shows the control's icon where its template names it ("#247", an icon static),
// never the name as text: the static's pixels are the icon's, drawn on the dialog's face.
TEST(ResourceBundles, TheAboutBoxShowsTheControlsIcon) {
  HMODULE module = GetModuleHandleA(nullptr);
  // Opened without a modal loop, so the test goes on while the box is up. The procedure answers
  // FALSE to every message and leaves all of them to the default handling, so the icon must come
  // from the template alone.
  HWND about = CreateDialogParamA(module, MAKEINTRESOURCEA(1), nullptr,
                                  [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(about, nullptr);
  ShowWindow(about, SW_SHOW);
  // Lets the box paint itself before it is captured.
  norv::desktop::run_until_idle();
  HWND icon_static = nullptr;
  // Found by its static type, not by a number; the type bits are masked out because other style
  // bits share the same value.
  for (HWND child = GetWindow(about, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon_static = child;
  ASSERT_NE(icon_static, nullptr);
  const int side = GetSystemMetrics(SM_CXICON);
  RECT place{}, frame{};
  GetWindowRect(icon_static, &place);
  GetWindowRect(about, &frame);
  // An icon static takes the size of its icon, whatever size the template gives it.
  EXPECT_EQ(place.right - place.left, side);
  const norv::desktop::Image shown = norv::desktop::capture_window(about);

  // The icon alone on the face colour.
  BITMAPINFO info{};
  // The negative height puts the top row first, and 32 bits a pixel need no row padding, so the
  // pixel (x, y) is simply bits[y * side + x].
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The former bitmap is kept, because the canvas can't be deleted while it is still selected into
  // the context.
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, side, side};
  HBRUSH face_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &all, face_brush);
  DeleteObject(face_brush);
  // The zero width and height together with DI_DEFAULTSIZE ask for the system's icon size, which
  // is the side of the canvas.
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, LoadIconA(module, MAKEINTRESOURCEA(247)), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE));
  long differing = 0, coloured = 0;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF keeps red in its lowest byte, a 32-bit pixel keeps blue there, so the colour is put
  // together anew: red 0x10, green 0x20 and blue 0x30 are the COLORREF 0x302010 but the pixel
  // 0x102030.
  const std::uint32_t face_pixel = std::uint32_t(GetRValue(face)) << 16 | std::uint32_t(GetGValue(face)) << 8 | GetBValue(face);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // The top byte is dropped on both sides, as it is no part of the colour.
      const std::uint32_t wanted = static_cast<const std::uint32_t*>(bits)[y * side + x] & 0xFFFFFF;
      // Both window rectangles are in screen coordinates; their difference is the static's place
      // within the captured window, whose picture starts at the outer corner of the frame.
      const std::uint32_t got = shown.at(place.left - frame.left + x, place.top - frame.top + y) & 0xFFFFFF;
      differing += wanted != got;
      coloured += wanted != face_pixel;
    }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  // Guards the comparison below: an empty icon would match an empty static. With a side of 32,
  // more than 1024 / 8 = 128 pixels must differ from the face colour.
  EXPECT_GT(coloured, side * side / 8) << "the icon has a picture";
  EXPECT_EQ(differing, 0);
  DestroyWindow(about);
}

}  // namespace

// The full-screen picture window on the headless 1024 x 768 true-colour desktop: where a picture
// lands, the line-by-line display and its progress line, what hides the window, the UI frame it
// hides and restores, and the palette it leaves alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fotrix_test_support.h"
#include "test_pictures.h"
#include "view/full_screen_picture_window.h"
#include "win/gdi_window.h"
#include "win/module.h"
#include "win/user_constants.h"

namespace fotrix {
namespace {

using test::MakePicture;
using test::PaletteWitness;
using test::PatternAt;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Reads back from the window's own device context in client coordinates, the ones origin() is
// compared in, so a test sees what was really drawn and not what was asked for.
COLORREF PixelOf(HWND window, int x, int y) {
  const HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

// A COLORREF keeps red in its low byte, so the digits read blue, green, red: RGB(0x40, 100, 4)
// prints as 046440. Comparing text makes a failed check readable.
std::string Hex(COLORREF colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", unsigned(colour));
  return text;
}

class FullScreenPictureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library comes first because the window is built with a bare pointer to it, and it must
    // outlive the window.
    resources_ = std::make_unique<ResourceLibrary>(test::ResourceLibraryPath().c_str(), nullptr);
    palette_ = MakeSmallPalette();
    screen_ = std::make_unique<FullScreenPictureWindow>(resources_.get(), palette_);
    ASSERT_NE(screen_->window(), nullptr);
  }
  void TearDown() override {
    // The window was handed the palette's handle, so it goes before the palette is deleted. The
    // frame exists only in tests that called MakeUiFrame, hence the null check.
    screen_.reset();
    if (frame_ != nullptr) DestroyWindow(frame_);
    DeleteObject(palette_);
  }

  static HPALETTE MakeSmallPalette() {
    // LOGPALETTE already holds one entry, so room for 15 more makes the 16 that palNumEntries
    // announces.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 15 * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = 16;
    for (int at = 0; at < 16; ++at) palette->palPalEntry[at] = {BYTE(at * 16), BYTE(255 - at * 16), 0x80, 0};
    return CreatePalette(palette);
  }

  // A stand-in for the control's UI frame, shown.
  void MakeUiFrame() {
    // A window class can be registered under one name only once per module, so the static runs
    // this a single time in the process and keeps the result for later calls.
    static const bool registered = [] {
      WNDCLASSA window_class{};
      window_class.lpfnWndProc = DefWindowProcA;
      window_class.hInstance = GetModuleHandleA(nullptr);
      window_class.lpszClassName = kUiFrameClass;
      return RegisterClassA(&window_class) != 0;
    }();
    ASSERT_TRUE(registered);
    frame_ = CreateWindowExA(0, kUiFrameClass, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame_, nullptr);
  }

  // SendMessageA returns only after the window has handled the message, so a test may check the
  // outcome on its next line.
  void Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) { SendMessageA(screen_->window(), message, wparam, lparam); }
  bool Shown() const { return IsWindowVisible(screen_->window()) != FALSE; }

  std::unique_ptr<ResourceLibrary> resources_;
  HPALETTE palette_ = nullptr;
  std::unique_ptr<FullScreenPictureWindow> screen_;
  HWND frame_ = nullptr;
};

TEST_F(FullScreenPictureWindowTest, CoversTheScreenHiddenAndTopMostWithTheLibrarysTitle) {
  const HWND window = screen_->window();
  EXPECT_FALSE(Shown());
  RECT bounds{};
  GetWindowRect(window, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, kScreenWidth);
  EXPECT_EQ(bounds.bottom, kScreenHeight);
  EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & LONG(WS_EX_TOPMOST), 0);
  // WS_POPUP is the top bit, which makes the LONG negative; the cast keeps the comparison
  // unsigned.
  EXPECT_NE(DWORD(GetWindowLongA(window, GWL_STYLE)) & WS_POPUP, 0u);
  char title[64] = {};
  GetWindowTextA(window, title, sizeof title);
  const char* expected = resources_->LoadText(113);
  ASSERT_NE(expected, nullptr);
  EXPECT_STREQ(title, expected);
}

// Pictures are centred; one larger than the screen starts at its top-left corner and is cut at
// the screen's edges rather than shrunk.
TEST_F(FullScreenPictureWindowTest, DrawsPicturesCentredOrFromTheirTopLeftCornerAndCutsThem) {
  struct Case {
    const char* name;
    int width, height;
    POINT origin;
  };
  // A free margin is halved: (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334. Where the picture
  // exceeds the screen the margin would be negative, and the origin is 0 instead; each axis is
  // treated on its own, so "wider" still gets (768 - 300) / 2 = 234.
  const Case cases[] = {
      {"smaller", 200, 100, {412, 334}},
      {"wider", 1100, 300, {0, 234}},
      {"larger", 1100, 900, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IPicture* picture = MakePicture(c.width, c.height);
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(screen_->ShowPicture(picture, c.width, c.height, false));
    // The test gives up its reference before anything is repainted, so the window has to hold one
    // of its own for the drawing below.
    picture->Release();
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(screen_->done());
    EXPECT_EQ(screen_->origin().x, c.origin.x);
    EXPECT_EQ(screen_->origin().y, c.origin.y);
    // Forces a whole repaint at once; without it the pixels could be read before the paint message
    // was handled.
    InvalidateRect(screen_->window(), nullptr, TRUE);
    UpdateWindow(screen_->window());
    // The last visible column and row: for "wider" these are min(0 + 1100, 1024) - 1 = 1023 and
    // min(234 + 300, 768) - 1 = 533. The pattern is then checked at unscaled offsets, which a
    // shrunk picture would fail.
    const int right = std::min<int>(c.origin.x + c.width, kScreenWidth) - 1;
    const int bottom = std::min<int>(c.origin.y + c.height, kScreenHeight) - 1;
    const POINT corners[] = {{c.origin.x, c.origin.y}, {right, c.origin.y}, {c.origin.x, bottom}, {right, bottom}};
    for (const POINT& at : corners)
      EXPECT_EQ(Hex(PixelOf(screen_->window(), at.x, at.y)), Hex(PatternAt(at.x - c.origin.x, at.y - c.origin.y)))
          << at.x << ", " << at.y;
    // Only a picture with a left margin has a pixel beside it to check; the surround is black.
    if (c.origin.x > 0) {
      EXPECT_EQ(PixelOf(screen_->window(), c.origin.x - 1, c.origin.y), RGB(0, 0, 0));
    }
    Send(WM_KEYDOWN, 'A');
    EXPECT_FALSE(Shown());
  }
}

TEST_F(FullScreenPictureWindowTest, DrawsLineByLineWithAProgressLineUnderTheLastRow) {
  constexpr int kWidth = 64, kHeight = 3;
  screen_->BeginPicture(kWidth, kHeight);
  ShowWindow(screen_->window(), SW_SHOW);
  // Gets the pending paint over with before the first row, so that it cannot come later and mix
  // with the rows.
  UpdateWindow(screen_->window());
  const POINT origin = screen_->origin();
  EXPECT_EQ(origin.x, (kScreenWidth - kWidth) / 2);
  EXPECT_EQ(origin.y, (kScreenHeight - kHeight) / 2);
  // Rows as the device hands them: blue, green, red.
  std::vector<BYTE> row(std::size_t(kWidth) * 3);
  for (int line = 0; line < kHeight; ++line) {
    SCOPED_TRACE(line);
    for (int x = 0; x < kWidth; ++x) {
      row[std::size_t(x) * 3] = BYTE(x * 4);
      row[std::size_t(x) * 3 + 1] = BYTE(line * 100);
      row[std::size_t(x) * 3 + 2] = 0x40;
    }
    // No UpdateWindow follows: the row must be on the window when DrawLine returns.
    screen_->DrawLine(line, row.data());
    for (int x : {0, 31, kWidth - 1})
      EXPECT_EQ(Hex(PixelOf(screen_->window(), origin.x + x, origin.y + line)), Hex(RGB(0x40, line * 100, x * 4))) << x;
    // White marks the row still to come, and the next DrawLine covers it. Under the last row there
    // is none, so the background stays black.
    const COLORREF below = PixelOf(screen_->window(), origin.x + 10, origin.y + line + 1);
    EXPECT_EQ(Hex(below), Hex(line + 1 < kHeight ? RGB(255, 255, 255) : RGB(0, 0, 0)));
    EXPECT_EQ(screen_->done(), line + 1 == kHeight);
  }
}

// Before the last line arrived only a right click hides the window; afterwards keys and left
// clicks do too.
TEST_F(FullScreenPictureWindowTest, HidesOnKeysAndClicksOnlyOnceThePictureIsComplete) {
  struct Case {
    const char* name;
    int lines_drawn;
    UINT message;
    bool hidden;
  };
  // The picture has 4 rows, so 4 lines drawn means complete and anything less means still drawing.
  const Case cases[] = {
      {"key down while drawing", 2, WM_KEYDOWN, false},
      {"key up while drawing", 2, WM_KEYUP, false},
      {"left click while drawing", 0, WM_LBUTTONDOWN, false},
      {"right click while drawing", 1, WM_RBUTTONDOWN, true},
      {"key down when complete", 4, WM_KEYDOWN, true},
      {"key up when complete", 4, WM_KEYUP, true},
      {"left click when complete", 4, WM_LBUTTONDOWN, true},
      {"right click when complete", 4, WM_RBUTTONDOWN, true},
  };
  const std::vector<BYTE> row(3 * 16, 0x7F);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts a new, incomplete picture; the previous case left the window with a completed one.
    screen_->BeginPicture(16, 4);
    ShowWindow(screen_->window(), SW_SHOW);
    for (int line = 0; line < c.lines_drawn; ++line) screen_->DrawLine(line, row.data());
    Send(c.message, 'K');
    EXPECT_EQ(Shown(), !c.hidden);
    ShowWindow(screen_->window(), SW_HIDE);
    // Hiding completes the picture.
    EXPECT_TRUE(screen_->done());
  }
}

TEST_F(FullScreenPictureWindowTest, HidesTheUiFrameWhileShownAndRestoresItWhenAsked) {
  MakeUiFrame();
  IPicture* picture = MakePicture(32, 32);
  ASSERT_NE(picture, nullptr);
  for (bool restore : {true, false}) {
    SCOPED_TRACE(restore ? "restore" : "keep hidden");
    // The round before may have left the frame hidden, and each round must start with it visible.
    ShowWindow(frame_, SW_SHOW);
    ASSERT_TRUE(screen_->ShowPicture(picture, 32, 32, restore));
    EXPECT_FALSE(IsWindowVisible(frame_));
    EXPECT_EQ(GetFocus(), screen_->window());
    Send(WM_RBUTTONDOWN);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(IsWindowVisible(frame_) != FALSE, restore);
  }
  picture->Release();
}

TEST_F(FullScreenPictureWindowTest, IgnoresCloseAndHidesWhenTheApplicationIsDeactivated) {
  IPicture* picture = MakePicture(8, 8);
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(screen_->ShowPicture(picture, 8, 8, false));
  picture->Release();
  // By default this command leads to WM_CLOSE, which destroys the window; here it must neither
  // destroy nor hide it.
  Send(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(IsWindow(screen_->window()));
  EXPECT_TRUE(Shown());
  Send(WM_ACTIVATEAPP, TRUE);
  EXPECT_TRUE(Shown());
  Send(WM_ACTIVATEAPP, FALSE);
  EXPECT_FALSE(Shown());
}

TEST_F(FullScreenPictureWindowTest, ShowsOnlyBitmapPictures) {
  PICTDESC description{};
  description.cbSizeofstruct = sizeof description;
  // A valid picture object without a bitmap, so the refusal rests on its type and not on a null
  // pointer.
  description.picType = PICTYPE_NONE;
  IPicture* empty = nullptr;
  ASSERT_EQ(OleCreatePictureIndirect(&description, IID_IPicture, TRUE, reinterpret_cast<void**>(&empty)), S_OK);
  EXPECT_FALSE(screen_->ShowPicture(empty, 10, 10, false));
  EXPECT_FALSE(screen_->ShowPicture(nullptr, 10, 10, false));
  EXPECT_FALSE(Shown());
  empty->Release();
}

TEST_F(FullScreenPictureWindowTest, SelectsNoPaletteOnATrueColourDesktop) {
  IPicture* picture = MakePicture(16, 16);
  ASSERT_NE(picture, nullptr);
  PaletteWitness witness(picture);
  ASSERT_TRUE(screen_->ShowPicture(&witness, 16, 16, false));
  InvalidateRect(screen_->window(), nullptr, TRUE);
  UpdateWindow(screen_->window());
  EXPECT_EQ(witness.renders, 1);
  EXPECT_NE(witness.seen, palette_);
  // A fresh device context has the stock palette selected, so finding it during the render shows
  // that no other was put in.
  EXPECT_EQ(witness.seen, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  // The witness lives on the stack, and the window would otherwise still point to it when TearDown
  // destroys the window.
  screen_->SetPicture(nullptr);
  picture->Release();
}

}  // namespace
}  // namespace fotrix

// Showing a kept picture in a window again: whatever has reached the window's pixels since the
// last Show (drawing through any DC, a present, an erase, scrolling, a child moved or hidden, the
// window resized), the window ends up as a whole copy would leave it; and what nothing reached
// is not copied again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/window_picture.h"
#include "user/write_journal.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;

// A 24-bit bottom-up DIB, each pixel a colour of its own for the seed.
struct Picture {
  BITMAPINFO info{};
  std::vector<BYTE> bits;
  Picture(int width, int height, int seed) {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    paint(seed);
  }
  void paint(int seed) {
    const int stride = (int(info.bmiHeader.biWidth) * 3 + 3) & ~3;
    bits.assign(std::size_t(stride) * std::size_t(info.bmiHeader.biHeight), 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
      bits[i] = static_cast<BYTE>(i * 13 + i / 191 + std::size_t(seed) * 71);
  }
};

void show(norv::WindowPicture& shown, HWND hwnd, const Picture& picture, bool unchanged) {
  HDC dc = GetDC(hwnd);
  shown.Show(dc, 0, 0, &picture.info, picture.bits.data(), unchanged);
  ReleaseDC(hwnd, dc);
}

void copy_whole(HWND hwnd, const Picture& picture) {
  HDC dc = GetDC(hwnd);
  SetDIBitsToDevice(dc, 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, picture.bits.data(), &picture.info, DIB_RGB_COLORS);
  ReleaseDC(hwnd, dc);
}

void fill(HWND hwnd, RECT area, int stock_brush) {
  HDC dc = GetDC(hwnd);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(stock_brush)));
  ReleaseDC(hwnd, dc);
}

struct Windows {
  HWND top = nullptr;
  HWND child = nullptr;  // at (40, 30), 16 x 12, drawn black
};

LRESULT CALLBACK child_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

Windows make_windows() {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "WindowPictureTop";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    RegisterClassA(&wc);
    wc.lpfnWndProc = child_proc;
    wc.lpszClassName = "WindowPictureChild";
    RegisterClassA(&wc);
    return true;
  }();
  (void)registered;
  Windows w;
  w.top = CreateWindowExA(0, "WindowPictureTop", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, kWidth, kHeight,
                          nullptr, nullptr, nullptr, nullptr);
  w.child = CreateWindowExA(0, "WindowPictureChild", "", WS_CHILD | WS_VISIBLE, 40, 30, 16, 12, w.top, nullptr, nullptr,
                            nullptr);
  norv::desktop::run_until_idle();
  return w;
}

struct Route {
  std::string name;
  std::function<void(const Windows&)> reach;
};

// Every way into a window's pixels, and ways that change which of them a Show reaches.
const std::vector<Route>& routes() {
  static const std::vector<Route> all{
      {"nothing", [](const Windows&) {}},
      {"a fill through a client DC",
       [](const Windows& w) {
         fill(w.top, RECT{5, 5, 20, 15}, BLACK_BRUSH);
       }},
      {"a fill clipped by the DC",
       [](const Windows& w) {
         HDC dc = GetDC(w.top);
         IntersectClipRect(dc, 2, 2, 9, 30);
         RECT whole{0, 0, kWidth, kHeight};
         FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
         ReleaseDC(w.top, dc);
       }},
      {"a present through a window DC",
       [](const Windows& w) {
         const Picture frame(20, 10, 9);
         HDC dc = GetWindowDC(w.top);
         SetDIBitsToDevice(dc, 30, 3, 20, 10, 0, 0, 0, 10, frame.bits.data(), &frame.info, DIB_RGB_COLORS);
         ReleaseDC(w.top, dc);
       }},
      {"a copy from a memory DC and a pattern",
       [](const Windows& w) {
         HDC dc = GetDC(w.top);
         HDC memory = CreateCompatibleDC(dc);
         HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
         HGDIOBJ previous = SelectObject(memory, bitmap);
         PatBlt(memory, 0, 0, 8, 8, BLACKNESS);
         BitBlt(dc, 50, 1, 8, 8, memory, 0, 0, SRCCOPY);
         PatBlt(dc, 1, 40, 6, 6, DSTINVERT);
         SelectObject(memory, previous);
         DeleteObject(bitmap);
         DeleteDC(memory);
         ReleaseDC(w.top, dc);
       }},
      {"text",
       [](const Windows& w) {
         HDC dc = GetDC(w.top);
         TextOutA(dc, 3, 20, "Mix", 3);
         ReleaseDC(w.top, dc);
       }},
      {"an erase while painting",
       [](const Windows& w) {
         RECT part{10, 25, 30, 40};
         InvalidateRect(w.top, &part, TRUE);
         norv::desktop::run_until_idle();
       }},
      {"a scroll",
       [](const Windows& w) {
         RECT area{0, 0, 30, 20};
         ScrollWindowEx(w.top, 3, 2, &area, &area, nullptr, nullptr, 0);
       }},
      {"a child drawn into",
       [](const Windows& w) {
         fill(w.child, RECT{0, 0, 4, 4}, WHITE_BRUSH);
       }},
      {"a child hidden", [](const Windows& w) { ShowWindow(w.child, SW_HIDE); }},
      {"a child moved",
       [](const Windows& w) {
         SetWindowPos(w.child, nullptr, 2, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
         norv::desktop::run_until_idle();
       }},
      {"the window moved",
       [](const Windows& w) { SetWindowPos(w.top, nullptr, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"the window shrunk and grown again",
       [](const Windows& w) {
         SetWindowPos(w.top, nullptr, 0, 0, kWidth / 2, kHeight / 2, SWP_NOMOVE | SWP_NOZORDER);
         norv::desktop::run_until_idle();
         SetWindowPos(w.top, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
         norv::desktop::run_until_idle();
       }},
      {"many writes",
       [](const Windows& w) {
         for (int i = 0; i < 100; ++i) fill(w.top, RECT{i % 60, i % 44, i % 60 + 2, i % 44 + 2}, BLACK_BRUSH);
       }},
  };
  return all;
}

TEST(WindowPicture, ShowingAgainLeavesTheWindowAsAWholeCopyWould) {
  for (const Route& route : routes()) {
    SCOPED_TRACE(route.name);
    const Windows w = make_windows();
    const Picture picture(kWidth, kHeight, 1);
    norv::WindowPicture shown;
    show(shown, w.top, picture, false);
    route.reach(w);
    show(shown, w.top, picture, true);
    const norv::desktop::Image again = norv::desktop::capture_window(w.top);
    // Shown once more through the same DC, and then copied whole.
    show(shown, w.top, picture, true);
    EXPECT_EQ(norv::desktop::capture_window(w.top).pixels, again.pixels);
    copy_whole(w.top, picture);
    EXPECT_EQ(norv::desktop::capture_window(w.top).pixels, again.pixels);
    DestroyWindow(w.top);
  }
}

// Where nothing has reached the window since the last Show, the picture is not copied again:
// a picture changed behind the Show's back stays unseen there, and shows where the window was
// drawn over, where it is copied.
TEST(WindowPicture, CopiesOnlyWhatWasDrawnOver) {
  const Windows w = make_windows();
  Picture picture(kWidth, kHeight, 1);
  norv::WindowPicture shown;
  show(shown, w.top, picture, false);
  const norv::desktop::Image first = norv::desktop::capture_window(w.top);
  const RECT drawn{5, 5, 20, 15};
  HDC dc = GetDC(w.top);
  PatBlt(dc, drawn.left, drawn.top, drawn.right - drawn.left, drawn.bottom - drawn.top, BLACKNESS);
  ReleaseDC(w.top, dc);
  picture.paint(2);
  show(shown, w.top, picture, true);
  const norv::desktop::Image mixed = norv::desktop::capture_window(w.top);
  copy_whole(w.top, picture);
  const norv::desktop::Image second = norv::desktop::capture_window(w.top);
  int copied = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const POINT p{x, y};
      const bool covered = x >= 40 && x < 56 && y >= 30 && y < 42;  // the child
      if (covered) continue;
      const std::uint32_t expected = PtInRect(&drawn, p) ? second.at(x, y) : first.at(x, y);
      EXPECT_EQ(mixed.at(x, y), expected) << x << "," << y;
      copied += PtInRect(&drawn, p) && second.at(x, y) != first.at(x, y);
    }
  EXPECT_GT(copied, 0);
  // Told that the picture changed, the Show copies all of it.
  picture.paint(3);
  show(shown, w.top, picture, false);
  const norv::desktop::Image third = norv::desktop::capture_window(w.top);
  copy_whole(w.top, picture);
  EXPECT_EQ(norv::desktop::capture_window(w.top).pixels, third.pixels);
  DestroyWindow(w.top);
}

// Drawing from another thread falls before or after a Show, never between what the Show reads
// of the writes and where it notes its own end: once both are done, one more Show leaves the
// window as a whole copy would.
TEST(WindowPictureThreads, DrawingFromAnotherThreadWhileShowsGoOnLeavesNothingStale) {
  const Windows w = make_windows();
  const Picture picture(kWidth, kHeight, 1);
  norv::WindowPicture shown;
  show(shown, w.top, picture, false);
  std::thread drawer([&] {
    for (int i = 0; i < 300; ++i) {
      HDC dc = GetDC(w.top);
      PatBlt(dc, (i * 7) % 50, (i * 5) % 40, 9, 7, i % 2 != 0 ? BLACKNESS : WHITENESS);
      ReleaseDC(w.top, dc);
    }
  });
  for (int i = 0; i < 300; ++i) show(shown, w.top, picture, true);
  drawer.join();
  show(shown, w.top, picture, true);
  const norv::desktop::Image again = norv::desktop::capture_window(w.top);
  copy_whole(w.top, picture);
  EXPECT_EQ(norv::desktop::capture_window(w.top).pixels, again.pixels);
  DestroyWindow(w.top);
}

TEST(WriteJournal, AnswersWithWhatWasWrittenSinceAMarkWhileItHoldsIt) {
  using norv::platform::user::WriteJournal;
  WriteJournal journal;
  const std::uint64_t start = journal.mark();
  journal.note(RECT{0, 0, 10, 10});
  journal.note(RECT{5, 5, 5, 9});  // empty: no write
  const std::uint64_t after_first = journal.mark();
  journal.note(RECT{20, 0, 30, 10});
  journal.note(RECT{0, 0, 10, 10});  // the first again: renews it
  ASSERT_TRUE(journal.since(after_first).has_value());
  EXPECT_EQ(journal.since(after_first)->size(), 2u);
  EXPECT_EQ(journal.since(start)->size(), 2u);
  journal.note(RECT{2, 2, 4, 4});  // inside the first, but written alone
  EXPECT_EQ(journal.since(journal.mark() - 1)->size(), 1u);
  EXPECT_TRUE(journal.since(journal.mark())->empty());
  EXPECT_FALSE(journal.since(journal.mark() + 1).has_value());
  // Past its bound the oldest writes go, and marks before them get no answer.
  const std::uint64_t before_many = journal.mark();
  for (int i = 0; i < int(WriteJournal::kEntries) + 1; ++i) journal.note(RECT{100 + i, 0, 101 + i, 1});
  EXPECT_FALSE(journal.since(start).has_value());
  EXPECT_FALSE(journal.since(before_many).has_value());
  const std::uint64_t recent = journal.mark() - 3;
  ASSERT_TRUE(journal.since(recent).has_value());
  EXPECT_EQ(journal.since(recent)->size(), 3u);
}

}  // namespace

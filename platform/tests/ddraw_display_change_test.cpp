// WM_DISPLAYCHANGE: top-level windows hear of every switch of the display mode (its bits per
// pixel and size), and of the desktop's own mode when a play mode (exclusive full screen) ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "win/ddraw.h"
#include "win/user.h"

namespace {

// Takes a DirectDraw object through a table of mode changes and compares the messages its windows
// receive with an expected log. The window procedure appends to one shared list, which is emptied
// once window creation has settled; the steps then run, pending messages are delivered, and only
// then is the list read. The clock variable is set during static initialization, so it is in place
// before the test bodies run.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

struct Heard {
  HWND hwnd;
  WPARAM depth;
  int width, height;
  bool operator==(const Heard&) const = default;
};

std::vector<Heard>& heard() {
  static std::vector<Heard> log;
  return log;
}

LRESULT CALLBACK listening(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The depth travels in wparam, and the size is packed into lparam with the width in the low word
  // and the height in the high one.
  if (message == WM_DISPLAYCHANGE) heard().push_back({hwnd, wparam, LOWORD(lparam), HIWORD(lparam)});
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

using Step = std::function<void(IDirectDraw*&)>;

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::vector<int>> expected;  // {depth, width, height} heard by each top-level window
};

void exclusive(IDirectDraw*& d) { EXPECT_EQ(d->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK); }
void normal(IDirectDraw*& d) { EXPECT_EQ(d->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL), DD_OK); }
// The numbers are captured by value, because the step runs long after this call has returned.
Step mode(DWORD width, DWORD height, DWORD depth) {
  return [=](IDirectDraw*& d) { EXPECT_EQ(d->SetDisplayMode(width, height, depth), DD_OK); };
}
void restore(IDirectDraw*& d) { EXPECT_EQ(d->RestoreDisplayMode(), DD_OK); }
// Clearing the caller's pointer through the reference makes the test skip its own final Release,
// which would otherwise be one too many.
void release(IDirectDraw*& d) {
  d->Release();
  d = nullptr;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DisplayChange : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayChange, TopLevelWindowsHearIt) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = listening;
  wc.lpszClassName = "Listening";
  RegisterClassA(&wc);
  HWND shown = CreateWindowExA(0, "Listening", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Never shown, yet it must hear the same messages as the visible window; the child below must
  // hear none.
  HWND hidden = CreateWindowExA(0, "Listening", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "Listening", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, shown, nullptr, nullptr, nullptr);
  norv::desktop::run_until_idle();
  heard().clear();

  IDirectDraw* ddraw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
  for (const Step& step : GetParam().steps) step(ddraw);
  if (ddraw) ddraw->Release();
  norv::desktop::run_until_idle();

  std::vector<Heard> expected;
  for (HWND window : {shown, hidden})
    for (const auto& e : GetParam().expected) expected.push_back({window, WPARAM(e[0]), e[1], e[2]});
  std::vector<Heard> got = heard();
  // Messages to the two windows may interleave. The stable sort puts those of the shown window
  // first and keeps the order within each window, which is the order that gets checked.
  std::stable_sort(got.begin(), got.end(), [&](const Heard& a, const Heard& b) { return a.hwnd == shown && b.hwnd != shown; });
  EXPECT_EQ(got, expected);
  for (const Heard& h : heard()) EXPECT_NE(h.hwnd, child);
  DestroyWindow(shown);
  DestroyWindow(hidden);
}

// The desktop is 1024 by 768 at 32 bits. Setting the mode already in force is silent, so
// SwitchAndRestore asks for 640 by 480 twice and hears it once. The return to the desktop is also
// heard once, whether restoring, leaving exclusive mode or the release brings it about.
INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayChange,
    ::testing::Values(
        Case{"SwitchAndRestore", {exclusive, mode(640, 480, 8), mode(640, 480, 8), restore, normal},
             {{8, 640, 480}, {32, 1024, 768}}},
        Case{"SwitchesBetweenModes", {exclusive, mode(640, 480, 8), mode(640, 480, 16), restore},
             {{8, 640, 480}, {16, 640, 480}, {32, 1024, 768}}},
        Case{"FifteenBitColourIsSixteenBitsAPixel", {exclusive, mode(640, 480, 15), restore},
             {{16, 640, 480}, {32, 1024, 768}}},
        Case{"PlayModeEndsWithoutRestoring", {exclusive, mode(640, 480, 16), release}, {{16, 640, 480}, {32, 1024, 768}}},
        Case{"PlayModeWithoutASwitch", {exclusive, normal}, {{32, 1024, 768}}},
        Case{"TheDesktopsOwnModeIsNoSwitch", {exclusive, mode(1024, 768, 32), restore}, {{32, 1024, 768}}},
        Case{"NoPlayModeNoMessage", {normal}, {}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace

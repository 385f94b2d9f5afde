// The idle hook: a test acts for the user in a control's own modal loop (a GetMessage loop run
// by a window procedure, as the controls' popup menus and message boxes run theirs), nested
// loops included, and a loop that nothing can reach any more ends instead of hanging the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "user_test_support.h"
#include "win/kernel.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/wait.h"

namespace {

constexpr int kRowHeight = 20;
constexpr int kRows = 3;
constexpr UINT kOpenPopup = WM_USER + 1;  // wParam: the popup's screen x; lParam: what ends it
constexpr UINT kWorkerDone = WM_USER + 2;

// What ends a popup besides a click on a row.
enum Ends : LPARAM { kEscape = 1, kCancelMode = 2, kQuit = 4 };
constexpr int kCancelled = -1, kQuitSeen = -2;

struct PopupState {
  LPARAM ends = 0;
  int result = kCancelled;
  bool done = false;
};

// A control's popup: rows of 20 pixels; a click on a row chooses it. The window's procedure
// only records; the loop in run_popup decides.
LRESULT CALLBACK popup_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<PopupState*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
  if (state) {
    if (message == WM_LBUTTONDOWN) {
      state->result = GET_Y_LPARAM(lparam) / kRowHeight;
      state->done = true;
      return 0;
    }
    if ((message == WM_KEYDOWN && wparam == WPARAM(VK_ESCAPE) && (state->ends & kEscape)) ||
        (message == WM_CANCELMODE && (state->ends & kCancelMode))) {
      state->done = true;
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The control's own modal loop: GetMessage until a row is chosen or something in `ends` ends it.
// A loop that does not end on WM_QUIT goes on looking.
int run_popup(HWND owner, int x, LPARAM ends) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = popup_proc;
    wc.lpszClassName = "IdlePopup";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    return RegisterClassA(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  PopupState state;
  state.ends = ends;
  HWND popup = CreateWindowExA(WS_EX_TOPMOST, "IdlePopup", "", WS_POPUP | WS_VISIBLE, x, 100, 80, kRows * kRowHeight,
                               owner, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(popup, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  SetCapture(popup);
  SetFocus(popup);
  MSG msg;
  while (!state.done) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 && (ends & kQuit)) {
      PostQuitMessage(int(msg.wParam));  // for the loop outside
      state.result = kQuitSeen;
      break;
    }
    if (got <= 0) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (GetCapture() == popup) ReleaseCapture();
  DestroyWindow(popup);
  return state.result;
}

HWND popup_at(int x) {
  HWND under = WindowFromPoint(POINT{x + 5, 105});
  char name[32] = {};
  GetClassNameA(under, name, int(sizeof name));
  return std::string(name) == "IdlePopup" ? under : nullptr;
}

// Where a row of the popup at x lies on the screen.
POINT row_point(int x, int row) { return POINT{x + 10, 100 + row * kRowHeight + kRowHeight / 2}; }

class IdleLoops : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = user_test::make_popup(0, 0, 400, 300);
    norv::desktop::run_until_idle();
  }
  void TearDown() override {
    norv::desktop::set_idle_hook({});
    DestroyWindow(owner_);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Opens a popup from inside the owner's window procedure, as a control does on a click.
  int open_popup(int x, LPARAM ends = 0) {
    user_test::handlers()[owner_] = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == kOpenPopup) return run_popup(owner_, int(w), l);
      return DefWindowProcA(h, m, w, l);
    };
    return int(SendMessageA(owner_, kOpenPopup, WPARAM(x), ends));
  }
  HWND owner_ = nullptr;
};

TEST_F(IdleLoops, TheHookChoosesInAControlsOwnPopupLoop) {
  std::vector<norv::desktop::IdleLoop> seen;
  norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop& loop) {
    seen.push_back(loop);
    POINT row = row_point(50, 2);
    if (popup_at(50) && seen.size() == 1) norv::desktop::click(row.x, row.y);
  });
  EXPECT_EQ(open_popup(50), 2);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].depth, 1);
  EXPECT_EQ(seen[0].thread_id, GetCurrentThreadId());
}

// The hook is the one object that was set: what it keeps in itself lasts from call to call, and
// it may remove itself while it runs.
TEST_F(IdleLoops, TheHookKeepsItsOwnStateAndMayRemoveItself) {
  std::vector<int> calls;
  norv::desktop::set_idle_hook([&calls, count = 0](const norv::desktop::IdleLoop&) mutable {
    calls.push_back(++count);
    POINT row = row_point(50, 1);
    if (count == 1) norv::desktop::click(row.x, row.y);
    if (count == 1) norv::desktop::set_idle_hook({});
  });
  EXPECT_EQ(open_popup(50), 1);
  EXPECT_EQ(calls, std::vector<int>{1});
  norv::desktop::set_idle_hook([&calls, count = 0](const norv::desktop::IdleLoop&) mutable {
    calls.push_back(++count);
    POINT row = row_point(50, 3);
    // A move on the first call, a click on the second: a hook that forgot its count would move
    // the pointer forever.
    if (count == 1) norv::desktop::mouse_move(row.x, row.y);
    if (count == 2) norv::desktop::click(row.x, row.y);
  });
  EXPECT_EQ(open_popup(50), 3);
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 2}));
}

TEST_F(IdleLoops, NestedLoopsAreAnsweredInnermostFirst) {
  // The hook of the outer loop opens an inner popup from the owner's procedure (as a choice in
  // a menu opens a submenu); the hook answers the inner loop, then chooses in the outer one.
  std::vector<int> depths;
  int inner_result = 0;
  norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop& loop) {
    depths.push_back(loop.depth);
    if (loop.depth == 2) {
      POINT row = row_point(200, 1);
      norv::desktop::click(row.x, row.y);
      return;
    }
    inner_result = int(SendMessageA(owner_, kOpenPopup, 200, 0));
    POINT row = row_point(50, 0);
    norv::desktop::click(row.x, row.y);
  });
  EXPECT_EQ(open_popup(50), 0);
  EXPECT_EQ(inner_result, 1);
  EXPECT_EQ(depths, (std::vector<int>{1, 2}));
}

struct UnansweredCase {
  const char* name;
  LPARAM ends;
  int result;
  std::vector<std::string> steps;  // what the layer wrote, in order
};

void PrintTo(const UnansweredCase& c, std::ostream* out) { *out << c.name; }

class Unanswered : public IdleLoops, public ::testing::WithParamInterface<UnansweredCase> {};

std::vector<std::string> step_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.starts_with("norv: a message loop")) lines.push_back(line.substr(line.rfind(':') + 2));
    start = end + 1;
  }
  return lines;
}

TEST_P(Unanswered, ALoopNothingReachesEndsAsAUserWouldEndIt) {
  const UnansweredCase& c = GetParam();
  int calls = 0;
  norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop&) { ++calls; });
  testing::internal::CaptureStderr();
  int result = open_popup(50, c.ends);
  std::vector<std::string> steps = step_lines(testing::internal::GetCapturedStderr());
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(steps, c.steps);
  EXPECT_GE(calls, int(c.steps.size()));  // the hook was asked before each step
  MSG msg;
  EXPECT_EQ(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, result == kQuitSeen);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Unanswered,
    ::testing::Values(UnansweredCase{"Escape", kEscape | kCancelMode | kQuit, kCancelled, {"Escape pressed"}},
                      UnansweredCase{"CancelMode", kCancelMode | kQuit, kCancelled,
                                     {"Escape pressed", "WM_CANCELMODE sent"}},
                      UnansweredCase{"Quit", kQuit, kQuitSeen, {"Escape pressed", "WM_CANCELMODE sent", "WM_QUIT posted"}}),
    [](const ::testing::TestParamInfo<UnansweredCase>& param) { return std::string(param.param.name); });

TEST_F(IdleLoops, ALoopThatOutlastsEveryStepStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        norv::desktop::set_idle_hook([](const norv::desktop::IdleLoop&) {});
        open_popup(50, 0);
      },
      "can never end");
}

TEST_F(IdleLoops, TimersAndOtherThreadsAreWaitedFor) {
  // A hook that does nothing: the loop still gets its timer and what another thread posts later,
  // because until then something can still reach it.
  norv::desktop::set_idle_hook([](const norv::desktop::IdleLoop&) {});
  testing::internal::CaptureStderr();
  HWND owner = owner_;
  user_test::handlers()[owner_] = [owner](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != kOpenPopup) return DefWindowProcA(h, m, w, l);
    SetTimer(owner, 9, 300, nullptr);
    HANDLE worker = CreateThread(
        nullptr, 0,
        [](LPVOID target) -> DWORD {
          Sleep(700);
          PostMessageA(static_cast<HWND>(target), kWorkerDone, 0, 0);
          return 0;
        },
        owner, 0, nullptr);
    std::vector<UINT> got;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_TIMER && msg.wParam == 9) {
        got.push_back(WM_TIMER);
        KillTimer(owner, 9);
      }
      if (msg.message == kWorkerDone) {
        got.push_back(kWorkerDone);
        break;
      }
      DispatchMessageA(&msg);
    }
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    return got == std::vector<UINT>{WM_TIMER, kWorkerDone} ? 1 : 0;
  };
  EXPECT_EQ(SendMessageA(owner_, kOpenPopup, 0, 0), 1);
  EXPECT_EQ(step_lines(testing::internal::GetCapturedStderr()), std::vector<std::string>{});
}

}  // namespace

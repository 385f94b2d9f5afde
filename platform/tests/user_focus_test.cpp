// Focus, activation and capture belong to each thread; the foreground window to the desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "user_test_support.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace {

using namespace user_test;
using namespace norv::desktop;

// What the main test thread asks the worker's window to do on the worker's own thread.
enum : UINT {
  kAskFocus = WM_USER + 1,
  kAskActive,
  kAskCapture,
  kDoSetFocus,
  kDoSetCapture,
};

std::atomic<HWND> g_worker_window{nullptr};
std::atomic<int> g_worker_keys{0};
std::atomic<int> g_worker_activations{0};
std::atomic<bool> g_wrong_thread{false};

LRESULT CALLBACK worker_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case kAskFocus: return reinterpret_cast<LRESULT>(GetFocus());
    case kAskActive: return reinterpret_cast<LRESULT>(GetActiveWindow());
    case kAskCapture: return reinterpret_cast<LRESULT>(GetCapture());
    case kDoSetFocus: return reinterpret_cast<LRESULT>(SetFocus(reinterpret_cast<HWND>(w)));
    case kDoSetCapture: return reinterpret_cast<LRESULT>(SetCapture(reinterpret_cast<HWND>(w)));
    case WM_KEYDOWN: ++g_worker_keys; break;
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE) ++g_worker_activations;
      break;
    default: break;
  }
  return DefWindowProcA(h, m, w, l);
}

// A thread with one visible window, pumping until `stop` is set.
DWORD WINAPI worker_thread(LPVOID stop) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = worker_proc;
  wc.lpszClassName = "FocusWorker";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "FocusWorker", "", WS_POPUP | WS_VISIBLE, 300, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
  g_worker_window = h;
  HANDLE event = static_cast<HANDLE>(stop);
  MSG msg;
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  DestroyWindow(h);
  return 0;
}

HWND ask(UINT what, HWND arg = nullptr) {
  return reinterpret_cast<HWND>(SendMessageA(g_worker_window, what, reinterpret_cast<WPARAM>(arg), 0));
}

// Pumps this thread until `done` holds (the worker pumps on its own).
template <class Pred>
bool pump_until(Pred done) {
  for (int i = 0; i < 2000; ++i) {
    run_until_idle();
    if (done()) return true;
    Sleep(1);
  }
  return false;
}

TEST(UserFocus, EachThreadKeepsItsOwnFocusActiveAndCapture) {
  const DWORD main_thread = GetCurrentThreadId();
  HWND mine = make_popup(0, 0, 100, 100);
  handlers()[mine] = [main_thread](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Every message of this window, activation included, reaches it on the thread that made it.
    if (GetCurrentThreadId() != main_thread) g_wrong_thread = true;
    return DefWindowProcA(h, m, w, l);
  };
  SetFocus(mine);
  run_until_idle();
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, worker_thread, stop, 0, nullptr);
  while (!g_worker_window) Sleep(1);
  HWND theirs = g_worker_window;

  // Shown in a background thread, the worker's window is active there, not in the foreground.
  EXPECT_EQ(GetForegroundWindow(), mine);
  EXPECT_EQ(GetActiveWindow(), mine);
  EXPECT_EQ(GetFocus(), mine);
  EXPECT_EQ(ask(kAskActive), theirs);
  EXPECT_EQ(ask(kAskFocus), theirs);

  // Another thread's window can't take this thread's focus, activation or capture.
  SetLastError(0);
  EXPECT_EQ(SetFocus(theirs), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetActiveWindow(theirs), nullptr);
  EXPECT_EQ(SetCapture(theirs), nullptr);
  EXPECT_EQ(GetFocus(), mine);
  EXPECT_EQ(GetActiveWindow(), mine);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(ask(kAskFocus), theirs);
  EXPECT_EQ(ask(kDoSetFocus, mine), nullptr);  // nor the other way round
  EXPECT_EQ(GetFocus(), mine);

  // Keys go to the foreground thread's focus.
  received().clear();
  key_press('A');
  ASSERT_TRUE(pump_until([&] { return !messages_of(mine, WM_KEYUP).empty(); }));
  EXPECT_EQ(messages_of(mine, WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(g_worker_keys, 0);

  // A click makes the worker's window the foreground: this thread loses its active and focus
  // windows (with the messages for it), the worker keeps its own.
  received().clear();
  click(320, 20);
  ASSERT_TRUE(pump_until([&] { return GetForegroundWindow() == theirs && !messages_of(mine, WM_KILLFOCUS).empty(); }));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(LOWORD(messages_of(mine, WM_ACTIVATE).at(0).wparam), WA_INACTIVE);
  EXPECT_EQ(ask(kAskActive), theirs);
  EXPECT_EQ(ask(kAskFocus), theirs);
  key_press('B');
  ASSERT_TRUE(pump_until([&] { return g_worker_keys == 1; }));
  EXPECT_TRUE(messages_of(mine, WM_KEYDOWN).empty());

  // Capture is the worker's own.
  EXPECT_EQ(ask(kDoSetCapture, theirs), nullptr);
  EXPECT_EQ(ask(kAskCapture), theirs);
  EXPECT_EQ(GetCapture(), nullptr);

  // Taking the foreground back activates this thread's window here and deactivates the worker's.
  int worker_activations = g_worker_activations;
  received().clear();
  EXPECT_TRUE(SetForegroundWindow(mine));
  EXPECT_EQ(GetForegroundWindow(), mine);
  EXPECT_EQ(GetActiveWindow(), mine);
  EXPECT_EQ(GetFocus(), mine);
  EXPECT_EQ(messages_of(mine, WM_SETFOCUS).size(), 1u);
  EXPECT_EQ(ask(kAskActive), nullptr);
  EXPECT_EQ(ask(kAskFocus), nullptr);
  EXPECT_EQ(g_worker_activations, worker_activations);

  SetEvent(stop);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(stop);
  EXPECT_FALSE(g_wrong_thread);
  // The worker's window went with its thread; the foreground is still this thread's.
  EXPECT_EQ(GetForegroundWindow(), mine);
}

// A full-screen picture is a topmost popup made over the desktop; hiding it while it holds the
// foreground hands activation back to the program's own window and never to the desktop, which
// would have put the desktop among its own children and sent every later message fetch round it.
TEST(UserFocus, HidingAPopupMadeOverTheDesktopActivatesTheWindowBelowIt) {
  HWND below = make_popup(0, 0, 100, 100);
  HWND over = CreateWindowExA(WS_EX_TOPMOST, register_recorder(), "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                              GetDesktopWindow(), nullptr, nullptr, nullptr);
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(GetWindow(over, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(over), nullptr);
  ASSERT_TRUE(SetForegroundWindow(over));

  ShowWindow(over, SW_HIDE);
  EXPECT_EQ(GetForegroundWindow(), below);
  EXPECT_EQ(GetActiveWindow(), below);
  std::vector<HWND> order;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
  EXPECT_EQ(order, (std::vector<HWND>{over, below}));

  // The desktop itself can be neither activated nor made the foreground.
  EXPECT_EQ(SetActiveWindow(GetDesktopWindow()), nullptr);
  EXPECT_FALSE(SetForegroundWindow(GetDesktopWindow()));
  EXPECT_EQ(GetForegroundWindow(), below);

  // Painting still finds its windows: the one shown again repaints.
  received().clear();
  ShowWindow(over, SW_SHOWNA);
  run_until_idle();
  EXPECT_FALSE(messages_of(over, WM_PAINT).empty());
}

// A window that takes no focus of its own when it becomes active (it answers WM_ACTIVATE itself,
// as the picture program's main window does) gets back the focus it had when a modal dialog it
// owns, or a popup of its own that took the activation, goes away: keys reach it as keys again,
// not as system keys of a window without the focus.
TEST(UserFocus, AWindowGetsBackTheFocusItHadWhenWhatTookTheActivationGoesAway) {
  const struct {
    const char* what;
    bool in_child;                   // the focus was in a child of the window
    std::function<void(HWND)> take;  // takes the activation away and gives it back
  } kCases[] = {
      {"a message box", false,
       [](HWND owner) {
         norv::desktop::set_modal_dialog_hook([](HWND) { norv::desktop::key_press(VK_RETURN); });
         EXPECT_EQ(MessageBoxA(owner, "Delete it?", "Bin", MB_YESNO), IDYES);
         norv::desktop::set_modal_dialog_hook({});
       }},
      {"a message box, over a child with the focus", true,
       [](HWND owner) {
         norv::desktop::set_modal_dialog_hook([](HWND) { norv::desktop::key_press(VK_ESCAPE); });
         EXPECT_EQ(MessageBoxA(owner, "Stop?", "Search", MB_OKCANCEL), IDCANCEL);
         norv::desktop::set_modal_dialog_hook({});
       }},
      {"a full-screen popup of its own", false,
       [](HWND) {
         HWND view = CreateWindowExA(0, register_recorder(), "view", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                     nullptr, nullptr);
         ShowWindow(view, SW_SHOW);
         SetFocus(view);
         EXPECT_EQ(GetActiveWindow(), view);
         DestroyWindow(view);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    HWND window = make_popup(0, 0, 200, 100);
    HWND child = make_child(window, 1, 10, 10, 50, 20);
    for (HWND h : {window, child}) {
      handlers()[h] = [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
        return message == WM_ACTIVATE ? 0 : DefWindowProcA(hwnd, message, wparam, lparam);
      };
    }
    ASSERT_TRUE(SetForegroundWindow(window));
    HWND focus = c.in_child ? child : window;
    SetFocus(focus);
    ASSERT_EQ(GetFocus(), focus);

    c.take(window);
    run_until_idle();
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), focus);
    received().clear();
    norv::desktop::key_press(VK_DELETE);
    run_until_idle();
    EXPECT_EQ(messages_of(focus, WM_KEYDOWN).size(), 1u);
    EXPECT_TRUE(messages_of(window, WM_SYSKEYDOWN).empty());
    handlers().erase(window);
    handlers().erase(child);
    DestroyWindow(window);
    run_until_idle();
  }
}

// A window whose procedure hands every message to another window's procedure with that window's
// handle, as a full-screen window passes its messages to its owner's.
std::atomic<HWND> g_handed_to{nullptr};
std::atomic<WNDPROC> g_handed_proc{nullptr};
LRESULT CALLBACK handing_proc(HWND, UINT m, WPARAM w, LPARAM l) {
  return CallWindowProcA(g_handed_proc.load(), g_handed_to.load(), m, w, l);
}

// The focus of an activation goes to the window activated: a window that hands its activation
// on to its owner's procedure keeps the foreground it was given.
TEST(UserFocus, AnActivationHandedToAnotherWindowsProcedureLeavesTheActivationWhereItIs) {
  HWND owner = make_popup(0, 0, 100, 100);
  ASSERT_TRUE(SetForegroundWindow(owner));
  run_until_idle();
  g_handed_to = owner;
  g_handed_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner, GWL_WNDPROC));
  WNDCLASSA wc{};
  wc.lpfnWndProc = handing_proc;
  wc.lpszClassName = "HandingOn";
  RegisterClassA(&wc);
  HWND screen = CreateWindowExA(WS_EX_TOPMOST, "HandingOn", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, owner,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(SetForegroundWindow(screen));
  run_until_idle();
  EXPECT_EQ(GetForegroundWindow(), screen);
  EXPECT_EQ(GetActiveWindow(), screen);
  // The owner's own activation still gives it the focus.
  ASSERT_TRUE(SetForegroundWindow(owner));
  run_until_idle();
  EXPECT_EQ(GetForegroundWindow(), owner);
  EXPECT_EQ(GetFocus(), owner);
  DestroyWindow(screen);
}

}  // namespace

// Messages: posting, retrieving with filters, sending between threads, timers, accelerators.
#include <gtest/gtest.h>

#include <atomic>

#include "user_test_support.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace {

using namespace user_test;

TEST(UserMessage, PostAndPeekWithFilters) {
  HWND a = make_popup(0, 0, 10, 10);
  HWND b = make_popup(0, 0, 10, 10);
  norv::desktop::run_until_idle();
  ASSERT_TRUE(PostMessageA(a, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessageA(b, WM_USER + 2, 2, 0));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 3, 3, 0));  // a thread message
  MSG msg;
  // Window filter: only b's message.
  ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_FALSE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
  // Range filter, without removing.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 3u);
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 1u);
  EXPECT_EQ(msg.hwnd, a);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(UserMessage, PostingToDeadOrForeignTargetsFails) {
  HWND h = make_popup(0, 0, 10, 10);
  ASSERT_TRUE(PostMessageA(h, WM_USER, 0, 0));
  DestroyWindow(h);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));  // went with the window

  struct Case {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"destroyed window", [&] { return PostMessageA(h, WM_USER, 0, 0); }, ERROR_INVALID_WINDOW_HANDLE},
      {"made-up window", [] { return PostMessageA(reinterpret_cast<HWND>(0x4444), WM_USER, 0, 0); },
       ERROR_INVALID_WINDOW_HANDLE},
      {"thread without queue", [] { return PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0); }, ERROR_INVALID_THREAD_ID},
      {"send to destroyed", [&] { return BOOL(SendMessageA(h, WM_USER, 0, 0)); }, ERROR_INVALID_WINDOW_HANDLE},
      {"send to null", [] { return BOOL(SendMessageA(nullptr, WM_USER, 0, 0)); }, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // A thread whose queue is gone: its id no longer takes messages.
  static DWORD worker_id;
  HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    worker_id = GetCurrentThreadId();
    return 0;
  }, nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessageA(worker_id, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  // Posting with no window goes to the calling thread.
  EXPECT_TRUE(PostMessageA(nullptr, WM_USER + 9, 0, 0));
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 9u);
}

TEST(UserMessage, QuitEndsGetMessageAfterPostedMessages) {
  PostMessageA(nullptr, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG msg;
  EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

// Two threads, each with a window, send to each other in the middle of handling a send: neither
// blocks, because a thread waiting for a reply answers what is sent to it.
TEST(UserMessage, SendMessageBetweenThreadsDoesNotDeadlock) {
  static HWND main_window;
  static std::atomic<HWND> worker_window{nullptr};
  main_window = make_popup(0, 0, 10, 10);
  handlers()[main_window] = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 1) return LRESULT(w * 10);
    return DefWindowProcA(h, m, w, l);
  };
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, [](LPVOID param) -> DWORD {
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // Handling the main thread's send, call back into the main thread.
      if (m == WM_USER + 2) return SendMessageA(main_window, WM_USER + 1, w + 1, 0) + 1;
      return DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "Worker";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, "Worker", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(GetWindowThreadProcessId(h, nullptr), 0u);
    worker_window = h;
    MSG msg;
    while (WaitForSingleObject(static_cast<HANDLE>(param), 0) != WAIT_OBJECT_0) {
      DWORD r = MsgWaitForMultipleObjects(1, reinterpret_cast<HANDLE*>(&param), FALSE, INFINITE, QS_ALLINPUT);
      if (r == WAIT_OBJECT_0) break;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    DestroyWindow(h);
    return 0;
  }, done, 0, nullptr);
  while (!worker_window) Sleep(1);
  EXPECT_NE(GetWindowThreadProcessId(worker_window, nullptr), GetCurrentThreadId());
  // 4 -> worker sends 5 back -> main answers 50 -> worker answers 51.
  EXPECT_EQ(SendMessageA(worker_window, WM_USER + 2, 4, 0), 51);
  // Posting to another thread's window from here works too.
  EXPECT_TRUE(PostMessageA(worker_window, WM_USER + 3, 0, 0));
  SetEvent(done);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  CloseHandle(done);
  // The worker's window went with its thread: sending to it fails rather than hangs.
  EXPECT_EQ(SendMessageA(worker_window, WM_USER + 2, 0, 0), 0);
}

TEST(UserMessage, TimersFireOnTheVirtualClock) {
  HWND h = make_popup(0, 0, 10, 10);
  norv::desktop::run_until_idle();
  DWORD start = GetTickCount();
  ASSERT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
  static std::vector<DWORD> proc_ticks;
  UINT_PTR thread_timer = SetTimer(nullptr, 0, 250, [](HWND, UINT, UINT_PTR, DWORD time) { proc_ticks.push_back(time); });
  ASSERT_NE(thread_timer, 0u);
  std::vector<DWORD> window_ticks;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_TIMER && msg.hwnd == h) {
      EXPECT_EQ(msg.wParam, 7u);
      window_ticks.push_back(msg.time - start);
    }
    DispatchMessageA(&msg);
    if (window_ticks.size() == 5) break;
  }
  EXPECT_EQ(window_ticks, (std::vector<DWORD>{100, 200, 300, 400, 500}));
  ASSERT_GE(proc_ticks.size(), 1u);
  EXPECT_EQ(proc_ticks[0] - start, 250u);
  EXPECT_TRUE(KillTimer(h, 7));
  EXPECT_FALSE(KillTimer(h, 7));
  EXPECT_TRUE(KillTimer(nullptr, thread_timer));
  // Destroying a window removes its timers.
  SetTimer(h, 8, 10, nullptr);
  DestroyWindow(h);
  Sleep(50);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST(UserMessage, AcceleratorsTurnKeysIntoCommands) {
  HWND top = make_popup(0, 0, 100, 100);
  HWND child = make_child(top, 1, 0, 0, 10, 10);
  SetFocus(child);
  ACCEL table[] = {{FVIRTKEY | FCONTROL, 'S', 100}, {FVIRTKEY, VK_F1 + 4, 101}, {0, 'q', 102}};
  HACCEL accel = CreateAcceleratorTableA(table, 3);
  ASSERT_NE(accel, nullptr);
  norv::desktop::run_until_idle();
  received().clear();
  using namespace norv::desktop;
  key_down(VK_CONTROL);
  key_press('S');
  key_up(VK_CONTROL);
  key_press('S');          // without Ctrl: no command
  key_press(VK_F1 + 4);    // F5
  key_press('Q');          // WM_CHAR 'q'
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The key goes to the focused child; the command goes to the window the loop names.
    if (TranslateAcceleratorA(top, accel, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  std::vector<WPARAM> commands;
  for (const Received& r : messages_of(top, WM_COMMAND)) commands.push_back(r.wparam);
  EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(100, 1), MAKEWPARAM(101, 1), MAKEWPARAM(102, 1)}));
  // The plain 'S' reached the child as a key and a character.
  auto chars = messages_of(child, WM_CHAR);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wparam, WPARAM('s'));
  EXPECT_EQ(CopyAcceleratorTableA(accel, nullptr, 0), 3);
  EXPECT_TRUE(DestroyAcceleratorTable(accel));
}

TEST(UserMessage, AcceleratorTablesLoadFromResources) {
  HACCEL accel = LoadAcceleratorsA(nullptr, "mainaccel");  // names match ignoring case
  ASSERT_NE(accel, nullptr);
  ACCEL got[4]{};
  ASSERT_EQ(CopyAcceleratorTableA(accel, got, 4), 2);
  // The resource's end-of-table flag is not one of the entry's own.
  EXPECT_EQ(got[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(got[0].key, 'S');
  EXPECT_EQ(got[0].cmd, 100);
  EXPECT_EQ(got[1].fVirt, FVIRTKEY);
  EXPECT_EQ(got[1].key, VK_F1 + 4);
  EXPECT_EQ(got[1].cmd, 101);
  EXPECT_TRUE(DestroyAcceleratorTable(accel));
  SetLastError(0);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, "NoSuchTable"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace

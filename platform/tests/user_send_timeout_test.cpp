// SendMessageTimeoutA: an answering thread answers within the time; a thread that reads no
// messages makes the call give up, and the withdrawn message never runs afterwards. On the virtual
// clock, so that the times are exact however busy the machine is.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "win/errors.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_send.h"
#include "win/wait.h"

namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

std::atomic<HWND> g_worker_window{nullptr};
std::atomic<int> g_handled{0};

struct Worker {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);   // start reading messages
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
};

DWORD WINAPI WorkerMain(LPVOID param) {
  auto* worker = static_cast<Worker*>(param);
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 5) {
      ++g_handled;
      return LRESULT(w + 1);
    }
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "SendTimeoutWorker";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "SendTimeoutWorker", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_worker_window = h;
  WaitForSingleObject(worker->go, INFINITE);
  MSG msg;
  while (WaitForSingleObject(worker->stop, 0) != WAIT_OBJECT_0) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  DestroyWindow(h);
  return 0;
}

TEST(UserSendTimeout, AnswersInTimeOrGivesUpAndWithdrawsTheMessage) {
  ASSERT_TRUE(g_virtual);
  Worker worker;
  worker.thread = CreateThread(nullptr, 0, WorkerMain, &worker, 0, nullptr);
  while (!g_worker_window) Sleep(1);

  // The worker reads nothing yet: the call gives up after its time.
  DWORD_PTR answer = 77;
  SetLastError(0);
  const DWORD start = GetTickCount();
  EXPECT_EQ(SendMessageTimeoutA(g_worker_window, WM_USER + 5, 1, 0, SMTO_NORMAL, 200, &answer), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(GetTickCount() - start, 200u);
  EXPECT_EQ(answer, 77u);

  // Reading again, the worker never sees the withdrawn message, and answers the next one.
  SetEvent(worker.go);
  EXPECT_NE(SendMessageTimeoutA(g_worker_window, WM_USER + 5, 41, 0, SMTO_NORMAL, 5000, &answer), 0);
  EXPECT_EQ(answer, 42u);
  EXPECT_EQ(g_handled.load(), 1);

  // A window of the calling thread answers at once; a window that is gone fails.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "SendTimeoutLocal";
  RegisterClassA(&wc);
  HWND local = CreateWindowExA(0, "SendTimeoutLocal", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(SendMessageTimeoutA(local, WM_NULL, 0, 0, SMTO_NORMAL, 0, &answer), 0);
  DestroyWindow(local);
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutA(local, WM_NULL, 0, 0, SMTO_NORMAL, 10, &answer), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  SetEvent(worker.stop);
  WaitForSingleObject(worker.thread, INFINITE);
  CloseHandle(worker.thread);
  CloseHandle(worker.go);
  CloseHandle(worker.stop);
}

}  // namespace

// Ending a control's window from a thread other than its own: the owning thread closes it when it
// reads its messages; when it does not, the caller gives up after a bounded time instead of
// hanging, and the window stays whole. On the virtual clock, so that the times are exact however
// busy the machine is.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "control_fixture.h"
#include "norv/desktop_test.h"
#include "win/errors.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace {

using control_test::Backdrop;
using control_test::TestControl;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

struct Owner {
  TestControl* control = nullptr;
  bool pumps_at_once = true;
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE pump = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<HWND> window{nullptr};
  ~Owner() {
    CloseHandle(ready);
    CloseHandle(pump);
    CloseHandle(stop);
  }
};

DWORD WINAPI OwnerThread(LPVOID param) {
  auto* owner = static_cast<Owner*>(param);
  {
    Backdrop backdrop(0, 0, 100, 80);
    owner->control->CreateWindow(backdrop.hwnd, 10, 10);
    owner->window = owner->control->window();
    SetEvent(owner->ready);
    if (!owner->pumps_at_once) WaitForSingleObject(owner->pump, INFINITE);
    MSG msg;
    while (WaitForSingleObject(owner->stop, 0) != WAIT_OBJECT_0) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(5);
    }
  }  // the backdrop takes a control window that is still there with it
  return 0;
}

TEST(ControlDestroy, FromAnotherThreadClosesTheWindowOrGivesUpInBoundedTime) {
  ASSERT_TRUE(g_virtual);
  struct Case {
    const char* name;
    bool pumps;
    HRESULT expected;
    bool window_gone;
  };
  const Case cases[] = {
      {"owner reads its messages", true, S_OK, true},
      {"owner does not", false, HRESULT_FROM_WIN32(ERROR_TIMEOUT), false},
  };
  for (const Case& c : cases) {
    Owner owner;
    owner.control = TestControl::Make();
    owner.pumps_at_once = c.pumps;
    HANDLE thread = CreateThread(nullptr, 0, OwnerThread, &owner, 0, nullptr);
    WaitForSingleObject(owner.ready, INFINITE);
    HWND hwnd = owner.window;
    ASSERT_NE(hwnd, nullptr) << c.name;

    const DWORD start = GetTickCount();
    EXPECT_EQ(owner.control->DestroyWindow(), c.expected) << c.name;
    const DWORD waited = GetTickCount() - start;
    // A pumping owner answers within its next round of messages; one that does not is given up
    // on when the time is out.
    if (c.pumps) {
      EXPECT_LE(waited, 5u) << c.name;
    } else {
      EXPECT_EQ(waited, ctlkit::kCrossThreadDestroyTimeout) << c.name;
    }
    EXPECT_EQ(!IsWindow(hwnd), c.window_gone) << c.name;
    EXPECT_EQ(owner.control->window() == nullptr, c.window_gone) << c.name;

    // The owner reads its messages again (ten rounds of them): the given-up close never arrives
    // late.
    SetEvent(owner.pump);
    Sleep(50);
    EXPECT_EQ(!IsWindow(hwnd), c.window_gone) << c.name;
    SetEvent(owner.stop);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_FALSE(IsWindow(hwnd)) << c.name;
    EXPECT_EQ(owner.control->window(), nullptr) << c.name;
    EXPECT_EQ(owner.control->Release(), 0u) << c.name;  // the window gave its reference back
  }
}

}  // namespace

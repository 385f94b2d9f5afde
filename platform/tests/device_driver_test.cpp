// Devices of user-space drivers behind "\\.\NAMEn": finding the driver, buffered and direct
// requests, requests that stay pending on overlapped and plain handles, CancelIo, and closing a
// handle with a request pending.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "norv/device_driver_test.h"
#include "win/file.h"
#include "win/ioctl.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/wait.h"

namespace {

using norv::driver::Completion;
using norv::driver::Device;
using norv::driver::Request;

// The transfer method sits in a control code's low two bits. The buffered codes end in 0, and
// kFillDirect ends in 3, so its request carries the caller's own pointer.
constexpr DWORD kEcho = CTL_CODE(0x8000, 0x900, METHOD_BUFFERED, FILE_ANY_ACCESS);
constexpr DWORD kFillDirect = CTL_CODE(0x8000, 0x901, METHOD_NEITHER, FILE_ANY_ACCESS);
constexpr DWORD kWaitBuffered = CTL_CODE(0x8000, 0x902, METHOD_BUFFERED, FILE_ANY_ACCESS);
// control() has no case for this code, so it reaches the default branch and comes back as
// ERROR_INVALID_FUNCTION.
constexpr DWORD kFail = CTL_CODE(0x8000, 0x903, METHOD_BUFFERED, FILE_ANY_ACCESS);

// Echoes, fills, fails, or keeps a request pending until the test releases it (with a DWORD
// written to its output) or it is cancelled.
class FakeDriver final : public norv::driver::Driver {
 public:
  class FakeDevice final : public Device {
   public:
    explicit FakeDevice(FakeDriver& driver) : driver_(driver) {}
    DWORD control(const Request& request, DWORD& transferred, Completion& completion) override {
      switch (request.code) {
        case kEcho:
          // Copies the smaller of the two sizes, so neither buffer is overrun: 6 bytes of input
          // into a 4-byte output moves 4 and reports 4.
          std::memcpy(request.output, request.input, std::min(request.input_size, request.output_size));
          transferred = std::min(request.input_size, request.output_size);
          return ERROR_SUCCESS;
        case kFillDirect:
          std::memset(request.output, 0x5A, request.output_size);
          transferred = request.output_size;
          return ERROR_SUCCESS;
        // The entry is stored before the event is set, so a thread woken by pending_event finds it
        // in the list. The guard is held until the return, after which release() may complete the
        // request even before the caller has seen ERROR_IO_PENDING.
        case kWaitBuffered: {
          std::lock_guard guard(driver_.lock);
          driver_.waiting.push_back({&completion, request.output});
          SetEvent(driver_.pending_event);
          return ERROR_IO_PENDING;
        }
        default: return ERROR_INVALID_FUNCTION;
      }
    }
    // Takes the whole list in one swap under the lock, then completes each entry with the lock
    // released. The mutex is not recursive, so a completion that led back into the driver would
    // deadlock if it were still held.
    void cancel_all() override {
      ++driver_.cancels;
      std::vector<FakeDriver::Waiting> ending;
      {
        std::lock_guard guard(driver_.lock);
        ending.swap(driver_.waiting);
      }
      for (auto& w : ending) w.completion->complete(ERROR_OPERATION_ABORTED, 0);
    }

   private:
    FakeDriver& driver_;
  };

  DWORD open(int unit, std::unique_ptr<Device>& device) override {
    // Units 0 to 2 exist. A refused unit returns before opened_unit is written, so the field keeps
    // the value the test put there.
    if (unit > 2) return ERROR_FILE_NOT_FOUND;
    opened_unit = unit;
    device = std::make_unique<FakeDevice>(*this);
    return ERROR_SUCCESS;
  }
  // Ends the first pending request with `value` as its output.
  void release(DWORD value) {
    Waiting w{};
    {
      std::lock_guard guard(lock);
      ASSERT_FALSE(waiting.empty());
      w = waiting.front();
      waiting.erase(waiting.begin());
    }
    // The value must be in the output before complete() is called, since a buffered output is
    // copied back to the caller as the request ends.
    std::memcpy(w.output, &value, sizeof value);
    w.completion->complete(ERROR_SUCCESS, sizeof value);
  }

  // Both pointers are borrowed from the request and are used no later than the call to complete().
  struct Waiting {
    Completion* completion;
    BYTE* output;
  };
  std::mutex lock;
  std::vector<Waiting> waiting;
  // Auto-reset and initially unset. A set that comes before the wait is remembered, so the waiting
  // thread cannot miss a request that was queued first.
  HANDLE pending_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> cancels{0};
  std::atomic<int> opened_unit{-1};
};

class DeviceDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { norv::driver::serve_for_testing("Fake", &driver_); }
  // The registered pointer refers to a fixture member, so it is replaced before the fixture is
  // destroyed.
  void TearDown() override { norv::driver::serve_for_testing("Fake", nullptr); }
  HANDLE open(const char* name, DWORD flags) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags | FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  FakeDriver driver_;
};

// The name matches without regard to case, and the digits after it give the unit, with none
// meaning unit 0.
TEST_F(DeviceDriverTest, ADeviceNameReachesItsServicesDriver) {
  const struct {
    const char* name;
    DWORD error;
    int unit;
  } cases[] = {
      {"\\\\.\\Fake2", ERROR_SUCCESS, 2},   {"\\\\.\\fake", ERROR_SUCCESS, 0},
      {"\\\\.\\Fake7", ERROR_FILE_NOT_FOUND, -1},  // the driver has no such unit
      {"\\\\.\\Other1", ERROR_FILE_NOT_FOUND, -1},  // no service of that name
  };
  for (const auto& c : cases) {
    // Reset for each case, so a unit left at -1 shows that no open succeeded in the driver, rather
    // than showing the previous case's unit.
    driver_.opened_unit = -1;
    HANDLE device = open(c.name, 0);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_NE(device, INVALID_HANDLE_VALUE) << c.name;
      CloseHandle(device);
    } else {
      EXPECT_EQ(device, INVALID_HANDLE_VALUE) << c.name;
      EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_EQ(driver_.opened_unit.load(), c.unit) << c.name;
  }
}

TEST_F(DeviceDriverTest, AServiceKeyWhoseModuleIsNoDriverFindsNothing) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Missing", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char path[] = "C:\\NOWHERE\\missing.so";
  // The size counts the terminating NUL, which a REG_SZ value includes.
  ASSERT_EQ(RegSetValueExA(key, "ImagePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(open("\\\\.\\Missing1", FILE_FLAG_OVERLAPPED), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(DeviceDriverTest, RequestsThatEndAtOnce) {
  for (DWORD flags : {DWORD(0), FILE_FLAG_OVERLAPPED}) {
    HANDLE device = open("\\\\.\\Fake1", flags);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The same steps run on both kinds of handle; the plain one passes no OVERLAPPED and skips the
    // checks on the event.
    OVERLAPPED* with = flags ? &overlapped : nullptr;
    char in[] = "hello", out[16] = {};
    DWORD returned = 0;
    // Buffered: the output arrives through the layer's buffer, cut to the output's size.
    ASSERT_TRUE(DeviceIoControl(device, kEcho, in, sizeof in, out, 4, &returned, with)) << flags;
    EXPECT_EQ(returned, 4u);
    EXPECT_EQ(std::string(out, 4), "hell");
    if (with) {
      // A zero timeout only samples the event: a request that ends at once must still signal it
      // and leave its byte count for GetOverlappedResult.
      EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
      DWORD again = 0;
      EXPECT_TRUE(GetOverlappedResult(device, with, &again, FALSE));
      EXPECT_EQ(again, 4u);
    }
    // Direct: the driver writes the caller's buffer.
    BYTE direct[8] = {};
    ASSERT_TRUE(DeviceIoControl(device, kFillDirect, nullptr, 0, direct, sizeof direct, &returned, with));
    EXPECT_EQ(direct[7], 0x5A);
    // A request the driver refuses.
    EXPECT_FALSE(DeviceIoControl(device, kFail, nullptr, 0, nullptr, 0, &returned, with));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    CloseHandle(overlapped.hEvent);
    CloseHandle(device);
  }
  // An overlapped handle wants an OVERLAPPED.
  HANDLE device = open("\\\\.\\Fake1", FILE_FLAG_OVERLAPPED);
  DWORD returned = 0;
  // The driver would answer this code with success, so ERROR_INVALID_PARAMETER has to come from
  // the layer's own check of the missing OVERLAPPED.
  EXPECT_FALSE(DeviceIoControl(device, kFillDirect, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(device);
}

TEST_F(DeviceDriverTest, APendingRequestEndsWhenTheDriverCompletesIt) {
  HANDLE device = open("\\\\.\\Fake1", FILE_FLAG_OVERLAPPED);
  OVERLAPPED overlapped{};
  // Created already signalled, so the timeout below proves that starting the request reset it.
  overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  DWORD out = 0, returned = 0;
  EXPECT_FALSE(DeviceIoControl(device, kWaitBuffered, nullptr, 0, &out, sizeof out, &returned, &overlapped));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_TIMEOUT) << "reset while pending";
  // Without waiting, a request still pending reports ERROR_IO_INCOMPLETE; the later call passes
  // TRUE and blocks until the end.
  EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &returned, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
  driver_.release(0x00030001);
  ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &returned, TRUE));
  EXPECT_EQ(returned, 4u);
  EXPECT_EQ(out, 0x00030001u) << "the buffered output copied back as it ended";
  EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
  CloseHandle(overlapped.hEvent);
  CloseHandle(device);
}

// Waits for a request on a second thread and keeps the error it ended with; error stays 0 if the
// request succeeds. It lives on the test's stack, so the thread must be joined before it goes out
// of scope.
struct Waiter {
  HANDLE device;
  OVERLAPPED* overlapped;
  std::atomic<DWORD> error{0};
  static DWORD run(LPVOID self) {
    auto* w = static_cast<Waiter*>(self);
    DWORD returned = 0;
    if (!GetOverlappedResult(w->device, w->overlapped, &returned, TRUE)) w->error = GetLastError();
    return 0;
  }
};

// Each round leaves one request pending and ends it from this thread, first with CancelIo, then by
// closing the handle. Both must reach the driver's cancel_all(), which empties the waiting list.
TEST_F(DeviceDriverTest, CancelIoAndClosingEndWhatIsPending) {
  for (bool close : {false, true}) {
    HANDLE device = open("\\\\.\\Fake1", FILE_FLAG_OVERLAPPED);
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD out = 0, returned = 0;
    ASSERT_FALSE(DeviceIoControl(device, kWaitBuffered, nullptr, 0, &out, sizeof out, &returned, &overlapped));
    // Another thread waits for the request while this one ends it.
    Waiter waiter{device, &overlapped};
    HANDLE thread = CreateThread(nullptr, 0, Waiter::run, &waiter, 0, nullptr);
    if (close) {
      CloseHandle(device);
    } else {
      EXPECT_TRUE(CancelIo(device));
    }
    // Joining first makes the waiter's error final before it is read.
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    if (!close) {
      EXPECT_EQ(waiter.error.load(), ERROR_OPERATION_ABORTED);
      // The outcome can be asked for again after the waiter has had it, and gives the same error.
      EXPECT_FALSE(GetOverlappedResult(device, &overlapped, &returned, TRUE));
      EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
      CloseHandle(device);
    } else {
      // The waiter either saw the request aborted or the handle already closed.
      EXPECT_TRUE(waiter.error.load() == ERROR_OPERATION_ABORTED || waiter.error.load() == ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(overlapped.Internal, ERROR_OPERATION_ABORTED);
    EXPECT_TRUE(driver_.waiting.empty());
    CloseHandle(overlapped.hEvent);
  }
}

// With no OVERLAPPED, DeviceIoControl does not return until the request ends, so the release has
// to come from another thread, started beforehand. It waits on pending_event, since release()
// fails on an empty list.
TEST_F(DeviceDriverTest, APlainHandleWaitsForItsRequest) {
  HANDLE device = open("\\\\.\\Fake1", 0);
  struct Releaser {
    FakeDriver* driver;
    static DWORD run(LPVOID self) {
      auto* r = static_cast<Releaser*>(self);
      WaitForSingleObject(r->driver->pending_event, INFINITE);
      r->driver->release(42);
      return 0;
    }
  } releaser{&driver_};
  HANDLE thread = CreateThread(nullptr, 0, Releaser::run, &releaser, 0, nullptr);
  DWORD out = 0, returned = 0;
  ASSERT_TRUE(DeviceIoControl(device, kWaitBuffered, nullptr, 0, &out, sizeof out, &returned, nullptr));
  EXPECT_EQ(out, 42u);
  EXPECT_EQ(returned, 4u);
  // The thread uses releaser and driver_, so it must finish before the test returns and they are
  // destroyed.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(device);
}

}  // namespace

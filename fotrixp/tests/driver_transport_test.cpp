// The Windows NT transport against a scripted driver behind "\\.\FtxTHPn": opening over the
// ports, the version check, the requests of power and locking, the preview statuses, the event
// thread's events, and closing with the event wait pending.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device_fixture.h"
#include "norv/device_driver_test.h"
#include "norv/parport_test.h"
#include "transport/driver_requests.h"
#include "transport/driver_transport.h"
#include "win/memory.h"

namespace fotrixp::test {
namespace {

// Waits for the driver run on the virtual clock; chosen before the clock is first read.
const bool g_virtual_clock = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using norv::driver::Completion;
using norv::driver::Request;

// A driver whose answers the test sets: its version, the units where a camera answers, the
// preview statuses to give in turn, and events to complete the pending wait with.
class ScriptedDriver final : public norv::driver::Driver {
 public:
  // Stands for one opened unit. It keeps only its unit number; script, request log and pending
  // wait live in the shared ScriptedDriver, so a test can read them whichever unit the transport
  // opened.
  class Device final : public norv::driver::Device {
   public:
    Device(ScriptedDriver& driver, int unit) : driver_(driver), unit_(unit) {}
    DWORD control(const Request& request, DWORD& transferred, Completion& completion) override {
      driver_.record(request.code);
      // Writes the value only when the output buffer can hold a DWORD. With a smaller one nothing
      // is written and transferred stays as it was, yet the request still succeeds.
      auto answer = [&](DWORD value) {
        if (request.output_size >= sizeof value) {
          std::memcpy(request.output, &value, sizeof value);
          transferred = sizeof value;
        }
        return DWORD(ERROR_SUCCESS);
      };
      switch (request.code) {
        case IOCTL_FTX_GET_VERSION: return answer(driver_.version);
        case IOCTL_FTX_LOCK_PORT: return answer(1);
        // With camera_unit 2, unit 1 answers 0 and unit 2 answers 1, which is how a search from
        // port 0 passes LPT1 and ends at 2.
        case IOCTL_FTX_DETECT: return answer(unit_ == driver_.camera_unit ? 1 : 0);
        case IOCTL_FTX_POWER_ON:
        case IOCTL_FTX_SET_POWER_MODE: return answer(1);
        case IOCTL_FTX_READ_GREY_PREVIEW: return answer(driver_.next_status());
        case IOCTL_FTX_WAIT_EVENT: {
          // The queue check and the storing of the wait share one lock, so send() cannot queue an
          // event between them and leave the wait pending beside it.
          std::lock_guard guard(driver_.lock);
          if (!driver_.events.empty()) {
            const DWORD event = driver_.events.front();
            driver_.events.pop_front();
            return answer(event);
          }
          // Only the addresses are kept, so the completion and its output buffer must stay valid
          // until end_wait() takes them. There is a single slot for all units.
          driver_.wait = {&completion, request.output};
          return ERROR_IO_PENDING;
        }
        case IOCTL_FTX_DETACH:
          // The wait is completed before the detach request itself returns. With answers_detach
          // false the request still succeeds but the wait stays pending, leaving cancel_all() to
          // end it. The mutex must not be held here, since end_wait() takes it.
          if (driver_.answers_detach) driver_.end_wait(kFtxEventStop, ERROR_SUCCESS);
          return ERROR_SUCCESS;
        // Succeeds without touching the output or transferred, so the caller keeps whatever it had
        // put in its buffer.
        default: return ERROR_SUCCESS;
      }
    }
    void cancel_all() override { driver_.end_wait(0, ERROR_OPERATION_ABORTED); }

   private:
    ScriptedDriver& driver_;
    int unit_;
  };

  // Units 1 to 3 exist whether or not a camera answers there. That separates "no such device"
  // (port 5) from "device without a camera" (port 2 while the camera is at 1).
  DWORD open(int unit, std::unique_ptr<norv::driver::Device>& device) override {
    if (unit < 1 || unit > 3) return ERROR_FILE_NOT_FOUND;
    device = std::make_unique<Device>(*this, unit);
    return ERROR_SUCCESS;
  }

  // Completes the pending wait with `event`, or keeps it for the next wait.
  void send(DWORD event) {
    {
      std::lock_guard guard(lock);
      if (!wait.completion) {
        events.push_back(event);
        return;
      }
    }
    // Called after the guard's scope has closed, because end_wait() locks the same non-recursive
    // mutex.
    end_wait(event, ERROR_SUCCESS);
  }
  void end_wait(DWORD event, DWORD error) {
    Wait ending;
    {
      std::lock_guard guard(lock);
      // Taking the wait out and clearing the slot in one locked step means a completion is used
      // once, even if a detach and a cancel both try to end it.
      ending = std::exchange(wait, Wait{});
    }
    if (!ending.completion) return;
    // The event is stored before complete() is called, since the waiter may read the buffer as
    // soon as it wakes. The lock is already released, so a following wait request can take it.
    std::memcpy(ending.output, &event, sizeof event);
    ending.completion->complete(error, error == ERROR_SUCCESS ? sizeof event : 0);
  }
  DWORD next_status() {
    std::lock_guard guard(lock);
    // An exhausted script gives 0, the same status as an ordinary frame.
    if (statuses.empty()) return 0;
    const DWORD status = statuses.front();
    statuses.pop_front();
    return status;
  }
  void record(DWORD code) {
    std::lock_guard guard(lock);
    requests.push_back(code);
  }
  // Counts since the driver was built. The log is not cleared, so requests made by Open() are
  // included in a test's totals.
  std::size_t count(DWORD code) {
    std::lock_guard guard(lock);
    return std::size_t(std::count(requests.begin(), requests.end(), code));
  }
  bool waiting() {
    std::lock_guard guard(lock);
    return wait.completion != nullptr;
  }

  // A null completion means that no wait is pending; waiting(), send() and end_wait() all rely on
  // this.
  struct Wait {
    Completion* completion = nullptr;
    BYTE* output = nullptr;
  };
  // These three are atomic because tests change them without the lock while requests may read them
  // on another thread. The containers and the wait below are guarded by lock instead.
  std::atomic<DWORD> version{0x00030001};
  std::atomic<int> camera_unit{1};
  std::atomic<bool> answers_detach{true};
  std::mutex lock;
  std::deque<DWORD> statuses;
  std::deque<DWORD> events;
  std::vector<DWORD> requests;
  Wait wait;
};

class DriverTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual_clock);
    norv::parport::choose_for_testing("sim:camera=0,ports=3");
    norv::driver::serve_for_testing("FtxTHP", &driver_);
    device_->AdviseDirect(&sink_);
  }
  // Unhooks the sink and the driver while both still exist, as the device and the driver registry
  // were given plain pointers to them.
  void TearDown() override {
    device_->AdviseDirect(nullptr);
    norv::driver::serve_for_testing("FtxTHP", nullptr);
  }
  std::size_t heard(const std::string& name, LONG_PTR first) {
    std::size_t n = 0;
    for (const Heard& h : sink_.heard()) n += h.name == name && h.first == first;
    return n;
  }

  // Declared first and so destroyed last, after the device and the sink.
  ScriptedDriver driver_;
  DeviceHolder device_;
  RecordingSink sink_;
};

TEST_F(DriverTransportTest, OpenFindsTheUnitWhereTheCameraAnswers) {
  // The version rows show that the high word must be 3 while the low word is free: 0x00030000 and
  // 0x0003FFFF open, 0x00020009 and 0x00040000 do not. A refused version or a missing unit raises
  // no Error event; each port without a camera raises one.
  const struct {
    WORD port;
    int camera_unit;
    DWORD version;
    WORD found;
    int error;
    std::size_t no_transport_errors;
  } cases[] = {
      {0, 2, 0x00030001, 2, DriverTransport::kOpened, 1},    // LPT1 answers no camera
      {1, 1, 0x00030000, 1, DriverTransport::kOpened, 0},
      {1, 1, 0x0003FFFF, 1, DriverTransport::kOpened, 0},
      {1, 1, 0x00040000, 0, DriverTransport::kWrongVersion, 0},
      {1, 1, 0x00020009, 0, DriverTransport::kWrongVersion, 0},
      {2, 1, 0x00030001, 0, DriverTransport::kNoCamera, 1},
      {5, 1, 0x00030001, 0, DriverTransport::kNoDevice, 0},  // the driver has no such unit
  };
  for (const auto& c : cases) {
    const std::string label = "port " + std::to_string(c.port) + " version " + std::to_string(c.version);
    driver_.camera_unit = c.camera_unit;
    driver_.version = c.version;
    sink_.clear();
    // Scoped to the iteration, so its event wait has ended before the next case changes the
    // script.
    DriverTransport transport(*device_);
    EXPECT_EQ(transport.Open(c.port), c.found) << label;
    EXPECT_EQ(transport.last_open_error(), c.error) << label;
    std::size_t errors = 0;
    for (const Heard& h : sink_.heard()) {
      if (h.name != "Error") continue;
      EXPECT_EQ(HRESULT(h.first), FTX_E_NOTRANSPORT) << label;
      EXPECT_EQ(h.second, 201) << label;
      ++errors;
    }
    EXPECT_EQ(errors, c.no_transport_errors) << label;
    // The event thread waits while the driver is open, and only then.
    EXPECT_EQ(driver_.waiting(), c.found != 0) << label;
  }
  EXPECT_FALSE(driver_.waiting()) << "closed with the transport";
}

TEST_F(DriverTransportTest, TheEventThreadHandsTheCamerasEventsToTheSinks) {
  DriverTransport transport(*device_);
  ASSERT_EQ(transport.Open(1), 1);
  // Waits until the event thread's request is pending, then clears what opening reported, so that
  // only the sent events are compared.
  pump_until([&] { return driver_.waiting(); });
  sink_.clear();
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  sink_.on_event = [&](const Heard& h) {
    if (h.name == "BatteryLowChanged" && !h.first) SetEvent(done);
  };
  // Events sent faster than the thread asks again are queued in order. 9 goes last because it
  // yields BatteryLowChanged(0), the one event that sets done; 8 yields BatteryLowChanged(1) and
  // does not.
  for (DWORD event : {1u, 3u, 7u, 5u, 6u, 4u, 8u, 2u, 9u}) driver_.send(event);
  ASSERT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
  std::vector<std::string> seen;
  for (const Heard& h : sink_.heard()) seen.push_back(h.name + "(" + std::to_string(h.first) + ")");
  // Event 7 means nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"PowerChanged(1)", "VideoAvailChanged(1)", "VideoHotChanged(1)",
                                            "VideoHotChanged(0)", "VideoAvailChanged(0)", "BatteryLowChanged(1)",
                                            "PowerChanged(0)", "BatteryLowChanged(0)"}));
  CloseHandle(done);
}

TEST_F(DriverTransportTest, ClosingEndsTheEventWaitEvenWhenTheDriverIgnoresDetach) {
  for (bool answers : {true, false}) {
    // In the false pass the detach request leaves the wait pending, so closing has to cancel the
    // request to get its thread back.
    driver_.answers_detach = answers;
    {
      DriverTransport transport(*device_);
      ASSERT_EQ(transport.Open(1), 1);
      pump_until([&] { return driver_.waiting(); });
    }
    EXPECT_FALSE(driver_.waiting()) << answers;
  }
}

TEST_F(DriverTransportTest, PreviewStatusesReportNoVideoOnceAndFramesAfterIt) {
  HGLOBAL dib = nullptr;
  ASSERT_EQ(device_->AllocGreyPreviewBuffer(&dib), S_OK);
  ASSERT_EQ(device_->SetPreviewBuffer(dib), S_OK);
  DriverTransport transport(*device_);
  ASSERT_EQ(transport.Open(1), 1);
  ASSERT_TRUE(transport.AttachPreviewBuffer());
  sink_.on_event = [&](const Heard& h) {
    if (h.name == "PreviewAvailable") transport.SignalFrameDone();
  };
  sink_.clear();
  {
    std::lock_guard guard(driver_.lock);
    // Traced: the first 0x68090011 gives VideoAvailChanged(0) and the second is silent; 0 gives
    // VideoAvailChanged(1) and a frame; 0x68090012 gives VideoHotChanged(1) and a frame, then a
    // frame alone; 0 gives VideoHotChanged(0) and a frame; 0x80004005 is returned with no event.
    // That makes four frames.
    driver_.statuses = {0x68090011, 0x68090011, 0, 0x68090012, 0x68090012, 0, 0x80004005};
  }
  // 0x68090012 comes back as S_OK because a frame was still delivered, whereas 0x68090011 is
  // passed through to the caller.
  const HRESULT expected[] = {0x68090011, 0x68090011, S_OK, S_OK, S_OK, S_OK, HRESULT(0x80004005)};
  for (HRESULT want : expected) EXPECT_EQ(transport.ReadPreviewFrame(), want);
  std::vector<std::string> seen;
  // Runs of frames are folded into one entry, so the list checks where the state changes fall and
  // the count below checks the number of frames.
  for (const Heard& h : sink_.heard())
    if (h.name != "PreviewAvailable" || seen.empty() || seen.back() != "frame")
      seen.push_back(h.name == "PreviewAvailable" ? "frame" : h.name + "(" + std::to_string(h.first) + ")");
  EXPECT_EQ(seen, (std::vector<std::string>{"VideoAvailChanged(0)", "VideoAvailChanged(1)", "frame",
                                            "VideoHotChanged(1)", "frame", "VideoHotChanged(0)", "frame"}));
  EXPECT_EQ(heard("PreviewAvailable", LONG_PTR(dib)), 4u);
  // The device drops the buffer and the transport attaches again, now with none, before the block
  // is freed.
  device_->SetPreviewBuffer(nullptr);
  transport.AttachPreviewBuffer();
  device_->FreePreviewBuffer(dib);
}

TEST_F(DriverTransportTest, PowerAndLockingAreRequestsToTheDriver) {
  DriverTransport transport(*device_);
  ASSERT_EQ(transport.Open(1), 1);
  // Found: the camera is left off.
  EXPECT_EQ(driver_.count(IOCTL_FTX_POWER_OFF), 1u);
  // Locking nests. The second LockPort() sends nothing, so the total is 2 with the one from
  // Open(). The first UnlockPort() sends nothing either, leaving Open()'s single unlock, and the
  // second brings the count to 2.
  ASSERT_TRUE(transport.LockPort());
  ASSERT_TRUE(transport.LockPort());
  EXPECT_EQ(driver_.count(IOCTL_FTX_LOCK_PORT), 2u) << "one at open, one now";
  transport.UnlockPort();
  EXPECT_EQ(driver_.count(IOCTL_FTX_UNLOCK_PORT), 1u);
  transport.UnlockPort();
  EXPECT_EQ(driver_.count(IOCTL_FTX_UNLOCK_PORT), 2u);
  EXPECT_TRUE(transport.SetPower(TRUE, 2));
  EXPECT_EQ(driver_.count(IOCTL_FTX_SET_POWER_MODE), 1u);
  transport.Cancel();
  EXPECT_EQ(driver_.count(IOCTL_FTX_CANCEL), 1u);
  // A request that writes no output leaves the preset value.
  EXPECT_EQ(transport.GetLineLength(), 1135);
}

}  // namespace
}  // namespace fotrixp::test

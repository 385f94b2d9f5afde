// The camera's Windows NT driver, in user space: the requests of "\\.\FtxTHPn" served by the
// port protocol of the direct port transport on LPT n's registers. A unit's port is the driver's
// while it is locked; the camera's events (power, battery) wait for the transport's event
// request, which DETACH ends. While the port is locked and the camera on, the battery is polled
// every two seconds between requests.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "norv/device_driver.h"
#include "transport/port_lines.h"

namespace ftxthp {

inline constexpr DWORD kDriverVersion = 0x00030001;
inline constexpr DWORD kBatteryPollMs = 2000;

// One printer port and the camera on it, shared by the handles opened on its unit.
class CameraUnit {
 public:
  explicit CameraUnit(int number);
  ~CameraUnit();
  CameraUnit(const CameraUnit&) = delete;
  CameraUnit& operator=(const CameraUnit&) = delete;

  // Runs one request that ends at once: the error, with `transferred` set.
  DWORD run(const norv::driver::Request& request, DWORD& transferred);
  // The event wait: ends at once with a queued event, else stays pending for the next one.
  DWORD wait_event(const norv::driver::Request& request, DWORD& transferred, norv::driver::Completion& completion);
  // Ends the event wait with the stop event (or has the next wait end so).
  void detach();
  // Ends the pending event wait as cancelled.
  void cancel_wait();
  void cancel_preview() { cancel_.store(true); }

 private:
  void post(DWORD event);
  static DWORD WINAPI battery_poll_thread(void* unit);
  // Reads the battery unless a request holds the port (a field read keeps its status held).
  void poll_battery();
  bool lock_port();
  void unlock_port();
  DWORD power_mode(DWORD mode);
  DWORD grey_preview(BYTE* dib, DWORD size);
  DWORD colour_preview(BYTE* block, DWORD size);
  // Whether the camera answers a field strobe (the preview's test of a video signal).
  bool field_answers();

  const int number_;
  std::mutex lock_;  // one request at a time on the port
  fotrixp::PortLines lines_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  // The battery poll runs while the port is locked; `stop_poll_` ends it.
  HANDLE poll_thread_ = nullptr;
  HANDLE stop_poll_ = nullptr;
  std::atomic<bool> cancel_{false};
  bool hot_ = false;

  std::mutex events_lock_;
  std::deque<DWORD> events_;
  norv::driver::Completion* waiting_ = nullptr;
  BYTE* waiting_output_ = nullptr;
};

class CameraDriver final : public norv::driver::Driver {
 public:
  DWORD open(int unit, std::unique_ptr<norv::driver::Device>& device) override;

 private:
  std::mutex lock_;
  std::map<int, std::shared_ptr<CameraUnit>> units_;
};

}  // namespace ftxthp

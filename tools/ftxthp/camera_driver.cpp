/*
 * Serves device requests for a camera on a printer port. CameraDriver::open gives each handle a
 * CameraDevice, and handles on the same number share one CameraUnit. A handle passes cancel, event
 * wait and detach straight to the unit; other requests go through run(), which holds lock_ until
 * the request ends, so that their port traffic is not interleaved. Events go the other way:
 * callbacks on lines_ call post(), which completes the parked wait or queues the event. post()
 * takes only events_lock_, so a request that already holds lock_ can reach it.
 */
#include "camera_driver.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "transport/driver_requests.h"
#include "transport/grey_preview.h"
#include "transport/preview_buffer.h"
#include "win/bitmap.h"
#include "win/file.h"
#include "win/thread.h"
#include "win/wait.h"

namespace ftxthp {
namespace {

using norv::driver::Completion;
using norv::driver::Request;
using namespace fotrixp;

constexpr DWORD kColourBlockBytes = DWORD(FotrixPreviewBuffer::kScratchBytes);

DWORD answer(const Request& request, DWORD& transferred, const void* value, DWORD size) {
  if (request.output_size < size) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(request.output, value, size);
  transferred = size;
  return ERROR_SUCCESS;
}

DWORD answer32(const Request& request, DWORD& transferred, DWORD value) {
  return answer(request, transferred, &value, sizeof value);
}

DWORD answer16(const Request& request, DWORD& transferred, WORD value) {
  return answer(request, transferred, &value, sizeof value);
}

// The request's input as a number of `size` bytes; false when it is shorter.
bool input_value(const Request& request, DWORD size, DWORD& value) {
  if (request.input_size < size || !request.input) return false;
  // Cleared first because a two-byte input fills only half of the DWORD: on a little-endian
  // machine the bytes 03 00 then give 3, with no stale upper half.
  value = 0;
  std::memcpy(&value, request.input, size);
  return true;
}

}  // namespace

CameraUnit::CameraUnit(int number) : number_(number) {
  lines_.on_power_changed = [this](bool on) { post(on ? kFtxEventPowerOn : kFtxEventPowerOff); };
  lines_.on_battery_low_changed = [this](bool low) { post(low ? kFtxEventBatteryLow : kFtxEventBatteryGood); };
}

CameraUnit::~CameraUnit() { unlock_port(); }

// Opens the port with share mode 0 and starts the battery poll. Locks are not counted: a second
// call changes nothing, and one unlock_port ends them all. If the event or the thread cannot be
// made, the port still counts as locked, only without a poll.
bool CameraUnit::lock_port() {
  if (port_ != INVALID_HANDLE_VALUE) return true;
  char name[32];
  std::snprintf(name, sizeof name, "\\\\.\\LPT%d", number_);
  port_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port_ == INVALID_HANDLE_VALUE) return false;
  stop_poll_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  poll_thread_ = stop_poll_ ? CreateThread(nullptr, 0, battery_poll_thread, this, 0, nullptr) : nullptr;
  return true;
}

void CameraUnit::unlock_port() {
  if (poll_thread_) {
    // The poll never waits for the port, so it ends while a request holds it.
    SetEvent(stop_poll_);
    // The thread must be gone before its event is closed and, when the destructor calls this,
    // before the unit's members are destroyed.
    WaitForSingleObject(poll_thread_, INFINITE);
    CloseHandle(poll_thread_);
    poll_thread_ = nullptr;
  }
  if (stop_poll_) CloseHandle(stop_poll_);
  stop_poll_ = nullptr;
  if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
  port_ = INVALID_HANDLE_VALUE;
}

DWORD WINAPI CameraUnit::battery_poll_thread(void* unit) {
  auto* self = static_cast<CameraUnit*>(unit);
  while (WaitForSingleObject(self->stop_poll_, kBatteryPollMs) == WAIT_TIMEOUT) self->poll_battery();
  return 0;
}

void CameraUnit::poll_battery() {
  // Blocking here would deadlock: run() holds lock_ while unlock_port waits for this thread to
  // end.
  std::unique_lock guard(lock_, std::try_to_lock);
  if (!guard || lines_.power_state != 2) return;
  // A change is posted as an event by the lines' battery notice.
  lines_.GetStatus(0x0100);
}

// Mode 0 switches off a camera that is on and answers 1 either way. Mode 1 with the camera already
// on (power_state 2) answers 1 without a probe. Any other case probes the port and answers whether
// the probe gave a nonzero result, so mode 2 probes even a camera that is on.
DWORD CameraUnit::power_mode(DWORD mode) {
  if (mode == 0) {
    if (lines_.power_state == 2) lines_.SwitchPower(false, true);
    return 1;
  }
  lines_.requested_mode = int(mode);
  if (lines_.power_state != 2 || mode != 1) return lines_.Probe(norv::driver::printer_port_base(number_)) != 0;
  return 1;
}

bool CameraUnit::field_answers() {
  if (StartPreviewField(lines_, true, nullptr)) return true;
  // No video: the camera is powered again should it have dropped out, for the next frame.
  if (!lines_.detect()) lines_.SwitchPower(true, false);
  return false;
}

// Writes a packed 8-bit DIB into the caller's buffer: header, 256 colours, then pixels. The result
// code is the answer's value, while the request itself ends with ERROR_SUCCESS. When ReadGreyFrame
// gives false, the result is S_OK and hot_ keeps its value from an earlier frame.
DWORD CameraUnit::grey_preview(BYTE* dib, DWORD size) {
  if (!dib || size < kFtxGreyPreviewBytes) return DWORD(E_INVALIDARG);
  if (!field_answers()) return DWORD(kFtxPreviewNoVideo);
  // The status groups (the battery among them) are read before the status is held.
  lines_.GetStatus(0xFFFE);
  lines_.status_hold = true;
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib);
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = kGreyPreviewWidth;
  header->biHeight = kGreyPreviewRows;
  header->biPlanes = 1;
  header->biBitCount = 8;
  header->biCompression = BI_RGB;
  header->biSizeImage = DWORD(kGreyPreviewWidth * kGreyPreviewRows);
  header->biClrUsed = header->biClrImportant = 256;
  auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
  SetGreyRamp(table, false, 64, 224);
  // The colour table takes 256 * 4 = 1024 bytes after the 40-byte header, so the pixels start at
  // byte 1064.
  BYTE* bits = reinterpret_cast<BYTE*>(table + 256);
  const bool read = ReadGreyFrame(lines_, bits, [this] { return cancel_.load(); });
  lines_.status_hold = false;
  if (!read) return DWORD(S_OK);
  hot_ = GreyFrameIsHot(bits);
  // RGBQUAD lists blue, green, red, so this turns entry 255 pure red: pixels of that value stand
  // out without being changed themselves.
  if (hot_) table[255] = RGBQUAD{0, 0, 255, 0};
  return DWORD(hot_ ? kFtxPreviewHot : S_OK);
}

DWORD CameraUnit::colour_preview(BYTE* block, DWORD size) {
  if (!block || size < kColourBlockBytes) return DWORD(E_INVALIDARG);
  if (!field_answers()) return DWORD(kFtxPreviewNoVideo);
  lines_.GetStatus(0xFFFE);
  lines_.status_hold = true;
  lines_.restart_readout();
  lines_.read_data(block, kColourBlockBytes);
  lines_.status_hold = false;
  return DWORD(S_OK);
}

DWORD CameraUnit::run(const Request& request, DWORD& transferred) {
  std::lock_guard guard(lock_);
  DWORD value = 0;
  const WORD base = norv::driver::printer_port_base(number_);
  switch (request.code) {
    case IOCTL_FTX_GET_VERSION: return answer32(request, transferred, kDriverVersion);
    case IOCTL_FTX_LOCK_PORT: return answer32(request, transferred, lock_port() ? 1 : 0);
    case IOCTL_FTX_UNLOCK_PORT: unlock_port(); return ERROR_SUCCESS;
    case IOCTL_FTX_DETECT: return answer32(request, transferred, base != 0 && lines_.Probe(base) != 0);
    case IOCTL_FTX_POWER_ON: return answer32(request, transferred, power_mode(1));
    case IOCTL_FTX_POWER_OFF:
      if (!input_value(request, sizeof(DWORD), value)) return ERROR_INVALID_PARAMETER;
      if (lines_.power_state == 2) lines_.SwitchPower(false, value != 0);
      return ERROR_SUCCESS;
    case IOCTL_FTX_SET_STATUS_HOLD: lines_.status_hold = true; return ERROR_SUCCESS;
    case IOCTL_FTX_RESET_STATUS_HOLD: lines_.status_hold = false; return ERROR_SUCCESS;
    case IOCTL_FTX_GET_STATUS_HOLD: return answer32(request, transferred, lines_.status_hold ? 1 : 0);
    case IOCTL_FTX_RESTART_READOUT: lines_.restart_readout(); return ERROR_SUCCESS;
    case IOCTL_FTX_READ_LINES:
      if (!request.output) return ERROR_INVALID_PARAMETER;
      lines_.read_data(request.output, request.output_size);
      transferred = request.output_size;
      return ERROR_SUCCESS;
    case IOCTL_FTX_SET_AUTOFEED:
      if (!input_value(request, sizeof(DWORD), value)) return ERROR_INVALID_PARAMETER;
      lines_.set_auto_feed_line(value != 0);
      return ERROR_SUCCESS;
    case IOCTL_FTX_SET_POWER_MODE:
      if (!input_value(request, sizeof(DWORD), value)) return ERROR_INVALID_PARAMETER;
      return answer32(request, transferred, power_mode(value));
    case IOCTL_FTX_SET_TERMINATION:
      if (!input_value(request, sizeof(DWORD), value)) return ERROR_INVALID_PARAMETER;
      lines_.set_termination(value != 0);
      // The echo is optional: a caller without room for four bytes still gets ERROR_SUCCESS.
      if (request.output_size >= sizeof value) return answer32(request, transferred, value);
      return ERROR_SUCCESS;
    case IOCTL_FTX_SET_LINE_MODE:
      if (!input_value(request, sizeof(WORD), value)) return ERROR_INVALID_PARAMETER;
      lines_.set_line_mode(int(value));
      return ERROR_SUCCESS;
    case IOCTL_FTX_SET_SHORT_LINE:
      if (!input_value(request, sizeof(WORD), value)) return ERROR_INVALID_PARAMETER;
      lines_.set_short_line(value != 0);
      return ERROR_SUCCESS;
    case IOCTL_FTX_READ_COLOR_PREVIEW:
      cancel_.store(false);
      // The block goes back through the buffer passed as input, hence the cast; the output takes
      // only the four-byte result.
      return answer32(request, transferred, colour_preview(const_cast<BYTE*>(request.input), request.input_size));
    case IOCTL_FTX_WAIT_FIELD: return answer32(request, transferred, lines_.wait_for_field() ? 1 : 0);
    case IOCTL_FTX_READ_GREY_PREVIEW:
      // Clears a cancel left over from an earlier frame, which could otherwise end this one before
      // it is read.
      cancel_.store(false);
      return answer32(request, transferred, grey_preview(const_cast<BYTE*>(request.input), request.input_size));
    case IOCTL_FTX_GET_BYTES_REMAINING: return answer32(request, transferred, DWORD(lines_.bytes_remaining));
    case IOCTL_FTX_GET_STATUS: return answer16(request, transferred, lines_.field_status);
    // Keeps bit 3 alone: 0x0B becomes 0x08.
    case IOCTL_FTX_CLEAR_STATUS: lines_.field_status &= 0x08; return ERROR_SUCCESS;
    case IOCTL_FTX_GET_LINE_LENGTH: return answer16(request, transferred, WORD(lines_.line_length()));
    default: return ERROR_INVALID_FUNCTION;
  }
}

void CameraUnit::post(DWORD event) {
  Completion* waiting = nullptr;
  BYTE* output = nullptr;
  {
    std::lock_guard guard(events_lock_);
    if (!waiting_) {
      events_.push_back(event);
      return;
    }
    // Taking the wait out under the lock makes sure that one party completes it: a cancel_wait at
    // the same moment finds null and does nothing.
    waiting = std::exchange(waiting_, nullptr);
    output = std::exchange(waiting_output_, nullptr);
  }
  std::memcpy(output, &event, sizeof event);
  waiting->complete(ERROR_SUCCESS, sizeof event);
}

DWORD CameraUnit::wait_event(const Request& request, DWORD& transferred, Completion& completion) {
  // Checked before the queue is touched, so a buffer that is too small loses no event.
  if (request.output_size < sizeof(DWORD)) return ERROR_INSUFFICIENT_BUFFER;
  std::lock_guard guard(events_lock_);
  if (!events_.empty()) {
    const DWORD event = events_.front();
    events_.pop_front();
    return answer32(request, transferred, event);
  }
  // One wait at a time: a newer one takes the place of the one before, which ends as cancelled.
  if (waiting_) waiting_->complete(ERROR_OPERATION_ABORTED, 0);
  // Only pointers are kept, so the completion and the output buffer must stay valid until the wait
  // is completed.
  waiting_ = &completion;
  waiting_output_ = request.output;
  return ERROR_IO_PENDING;
}

// The stop event queues behind earlier ones: with a battery event still unread, the next wait gets
// that and the one after it gets the stop.
void CameraUnit::detach() { post(kFtxEventStop); }

void CameraUnit::cancel_wait() {
  Completion* waiting = nullptr;
  {
    std::lock_guard guard(events_lock_);
    waiting = std::exchange(waiting_, nullptr);
    waiting_output_ = nullptr;
  }
  if (waiting) waiting->complete(ERROR_OPERATION_ABORTED, 0);
}

namespace {

class CameraDevice final : public norv::driver::Device {
 public:
  explicit CameraDevice(std::shared_ptr<CameraUnit> unit) : unit_(std::move(unit)) {}
  DWORD control(const Request& request, DWORD& transferred, Completion& completion) override {
    switch (request.code) {
      // Cancelling reaches a preview frame in progress: it does not wait for the port.
      case IOCTL_FTX_CANCEL: unit_->cancel_preview(); return ERROR_SUCCESS;
      case IOCTL_FTX_WAIT_EVENT: return unit_->wait_event(request, transferred, completion);
      case IOCTL_FTX_DETACH: unit_->detach(); return ERROR_SUCCESS;
      default: return unit_->run(request, transferred);
    }
  }
  void cancel_all() override { unit_->cancel_wait(); }

 private:
  std::shared_ptr<CameraUnit> unit_;
};

}  // namespace

// A unit is made on the first open and stays in the map, so a port lock and unread events outlast
// the handle that left them and are met by the next one. lock_ keeps two first opens from making
// two units for one port.
DWORD CameraDriver::open(int unit, std::unique_ptr<norv::driver::Device>& device) {
  if (norv::driver::printer_port_base(unit) == 0) return ERROR_FILE_NOT_FOUND;
  std::lock_guard guard(lock_);
  auto& shared = units_[unit];
  if (!shared) shared = std::make_shared<CameraUnit>(unit);
  device = std::make_unique<CameraDevice>(shared);
  return ERROR_SUCCESS;
}

}  // namespace ftxthp

/*
 * Carries out each transport operation as a device request to the camera's driver. Request is the
 * common path: it takes the transport's lock and waits until the driver has finished, and Ask and
 * Tell wrap it for single numbers. OpenDriver must succeed first; it opens the handle, checks the
 * version, starts the event thread and looks for the camera. That thread and Cancel issue requests
 * with an OVERLAPPED of their own, so they work beside a request that holds the lock. On closing,
 * the event thread is stopped before the handle goes.
 */
#include "transport/driver_transport.h"

#include <array>
#include <cstdio>

#include "device/fotrix_device.h"
#include "transport/driver_requests.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace fotrixp {
namespace {

constexpr int kDriverErrorInfo = 201;
// Limits both the wait for the event thread to start and the first wait for it to end.
constexpr DWORD kEventThreadStartMs = 1000;
constexpr DWORD kNoVideoPauseMs = 50;
constexpr DWORD kSkipChunk = 6144;

}  // namespace

// A single OVERLAPPED and its event serve every call of Request, which is why only one such
// request may be in flight at a time.
DriverTransport::DriverTransport(FotrixDevice& device)
    : TransportBase(device), request_done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  error_info_ = kDriverErrorInfo;
  overlapped_.hEvent = request_done_.get();
}

// Termination and power mode are switched off while the handle still exists, because Close gives
// it up. Close also joins the event thread, which uses this object's members.
DriverTransport::~DriverTransport() {
  if (driver_.valid()) {
    Tell(IOCTL_FTX_SET_TERMINATION, 0);
    Tell(IOCTL_FTX_SET_POWER_MODE, 0);
  }
  Close();
}

// Returns true only once the driver has finished, so the caller may read its output at once. Other
// methods call this with the lock already held, so the lock must allow the same thread to take it
// again.
bool DriverTransport::Request(DWORD code, const void* input, DWORD input_size, void* output, DWORD output_size) {
  if (!driver_.valid()) {
    // Callers such as ReadPreviewFrame turn the last error into their result, so a closed driver
    // has to leave one as well.
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  Locker locker(lock());
  DWORD returned = 0;
  if (DeviceIoControl(driver_.get(), code, const_cast<void*>(input), input_size, output, output_size, &returned,
                      &overlapped_))
    return true;
  // The output is read as soon as the call returns: a request the driver keeps pending is
  // waited for rather than read before it was written.
  if (GetLastError() != ERROR_IO_PENDING) return false;
  return GetOverlappedResult(driver_.get(), &overlapped_, &returned, TRUE) != FALSE;
}

// A failed request gives the preset, whatever may have been written to the value. With the default
// of 0 a failure reads as "no"; a failed version request gives 0, which lies below the accepted
// range.
DWORD DriverTransport::Ask(DWORD code, DWORD preset) {
  DWORD value = preset;
  if (!Request(code, nullptr, 0, &value, sizeof value)) return preset;
  return value;
}

// A size of sizeof(WORD) sends the two low bytes of the value, as they come first in memory on a
// little-endian machine. A failure is not reported to the caller.
void DriverTransport::Tell(DWORD code, DWORD value, DWORD size) { Request(code, &value, size, nullptr, 0); }

int DriverTransport::OpenDriver(WORD number) {
  Locker locker(lock());
  // Asking again for the port in use costs nothing, while another number closes the old driver
  // first, so that a handle is never reused for a different port.
  if (open_ && port_number_ == number) return kOpened;
  if (open_) Close();
  int error = kOpened;
  char name[32];
  std::snprintf(name, sizeof name, "\\\\.\\FtxTHP%u", unsigned(number));
  if (!driver_.valid())
    driver_.reset(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!driver_.valid()) {
    error = kNoDevice;
  } else {
    // The event has to exist before the thread starts, since the thread sets it.
    if (!started_.valid()) started_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const DWORD version = Ask(IOCTL_FTX_GET_VERSION);
    if (version < kFtxDriverVersionLowest || version > kFtxDriverVersionHighest) {
      error = kWrongVersion;
    } else {
      if (!event_thread_.valid()) event_thread_.reset(CreateThread(nullptr, 0, EventThreadMain, this, 0, nullptr));
      if (!event_thread_.valid()) {
        error = kNoEventThread;
      } else if (WaitForSingleObject(started_.get(), kEventThreadStartMs) == WAIT_FAILED) {
        error = kEventThreadSilent;
      }
    }
    if (error == kOpened) {
      // The camera is looked for with the port locked, and the lock is given back whether or not
      // it answers.
      const bool locked = LockPort() != FALSE;
      if (locked && Ask(IOCTL_FTX_DETECT) != 0) {
        open_ = true;
        port_number_ = number;
      } else {
        NotifyError(FTX_E_NOTRANSPORT);
        error = kNoCamera;
      }
      if (locked) UnlockPort();
    }
  }
  if (error != kOpened) {
    // Nothing of a driver that will not serve stays: its event thread ends and the handle goes,
    // so that the next port is asked through a handle of its own.
    open_ = false;
    StopEventThread();
    driver_.close();
    started_.close();
  }
  open_error_ = error;
  return error;
}

// Port 0 tries LPT 1 up to the port count and stops at the first with a camera; another number
// tries that port alone. The result is the port found, or 0.
WORD DriverTransport::Open(WORD port) {
  Locker locker(lock());
  const int count = GetPortCount();
  WORD found = 0;
  if (port != 0) {
    if (OpenDriver(port) == kOpened) found = port;
  } else {
    for (int n = 1; n <= count && found == 0; ++n)
      if (OpenDriver(WORD(n)) == kOpened) found = WORD(n);
  }
  if (found == 0) return 0;
  // The camera starts out powered off. This works only after OpenDriver has set open_, which the
  // off branch checks.
  SetPowerState(false, 1);
  return found;
}

// The argument matters only for switching off: it is passed to the driver, and a nonzero one also
// drops the termination.
BOOL DriverTransport::SetPowerState(bool on, DWORD arg) {
  Locker locker(lock());
  if (on) {
    const DWORD result = Ask(IOCTL_FTX_POWER_ON);
    if (result != 0) {
      Tell(IOCTL_FTX_SET_AUTOFEED, 1);
      Tell(IOCTL_FTX_SET_LINE_MODE, 0, sizeof(WORD));
      Tell(IOCTL_FTX_SET_SHORT_LINE, 0, sizeof(WORD));
      Request(IOCTL_FTX_RESET_STATUS_HOLD, nullptr, 0, nullptr, 0);
    }
    return result != 0;
  }
  if (!open_) return FALSE;
  if (arg != 0) Tell(IOCTL_FTX_SET_TERMINATION, 0);
  Tell(IOCTL_FTX_POWER_OFF, arg);
  return TRUE;
}

// The driver receives mode 0 for "off", while requested_mode_ keeps what the caller passed.
// Switching off clears current_mode_ whatever the driver answers; a refused switch on leaves it as
// it was. ReadPreviewFrame chooses colour or grey by it.
BOOL DriverTransport::SetPower(BOOL on, int mode) {
  Locker locker(lock());
  requested_mode_ = mode;
  if (!on) {
    Tell(IOCTL_FTX_SET_TERMINATION, 0);
    mode = 0;
  }
  DWORD input = DWORD(mode), result = 0;
  Request(IOCTL_FTX_SET_POWER_MODE, &input, sizeof input, &result, sizeof result);
  if (!on) {
    current_mode_ = 0;
  } else if (result != 0) {
    // Every accepted mode other than 3 counts as 2, the grey preview.
    current_mode_ = requested_mode_ == 3 ? 3 : 2;
  }
  return result != 0;
}

void DriverTransport::SetTermination(BOOL on) {
  DWORD input = on ? 1 : 0, answer = 0;
  Request(IOCTL_FTX_SET_TERMINATION, &input, sizeof input, &answer, sizeof answer);
}

void DriverTransport::SetShortLine(BOOL on) { Tell(IOCTL_FTX_SET_SHORT_LINE, on ? 1 : 0, sizeof(WORD)); }
void DriverTransport::SetStatusHold() { Request(IOCTL_FTX_SET_STATUS_HOLD, nullptr, 0, nullptr, 0); }
void DriverTransport::ResetStatusHold() { Request(IOCTL_FTX_RESET_STATUS_HOLD, nullptr, 0, nullptr, 0); }
BOOL DriverTransport::GetStatusHold() { return Ask(IOCTL_FTX_GET_STATUS_HOLD) != 0; }
void DriverTransport::RestartReadout() { Request(IOCTL_FTX_RESTART_READOUT, nullptr, 0, nullptr, 0); }

void DriverTransport::ReadData(BYTE* dest, WORD count) {
  if (dest) {
    Request(IOCTL_FTX_READ_LINES, nullptr, 0, dest, count);
    return;
  }
  // Skipped bytes are read and dropped: the driver writes every byte it moves.
  std::array<BYTE, kSkipChunk> skipped;
  // Skipping 10000 bytes takes one read of 6144 and one of 3856.
  for (DWORD left = count; left > 0;) {
    const DWORD chunk = left < kSkipChunk ? left : kSkipChunk;
    Request(IOCTL_FTX_READ_LINES, nullptr, 0, skipped.data(), chunk);
    left -= chunk;
  }
}

int DriverTransport::GetBytesRemaining() { return int(Ask(IOCTL_FTX_GET_BYTES_REMAINING)); }
void DriverTransport::SetAutoFeedLine(BOOL on) { Tell(IOCTL_FTX_SET_AUTOFEED, on ? 1 : 0); }
BOOL DriverTransport::WaitForField() { return Ask(IOCTL_FTX_WAIT_FIELD) != 0; }

// A failed request reads as status 0, with no bit set.
WORD DriverTransport::GetFieldStatus() {
  WORD status = 0;
  Request(IOCTL_FTX_GET_STATUS, nullptr, 0, &status, sizeof status);
  return status;
}

WORD DriverTransport::GetLineLength() {
  WORD length = 1135;
  // The fallback is returned explicitly, so a failed request cannot pass on a partly written
  // length.
  if (!Request(IOCTL_FTX_GET_LINE_LENGTH, nullptr, 0, &length, sizeof length)) return 1135;
  return length;
}

void DriverTransport::ClearFieldStatus() { Request(IOCTL_FTX_CLEAR_STATUS, nullptr, 0, nullptr, 0); }
void DriverTransport::SetLineMode(int mode) { Tell(IOCTL_FTX_SET_LINE_MODE, DWORD(mode), sizeof(WORD)); }

// The driver is asked only when the base class answers FALSE. If the driver refuses, the base
// class's lock is undone so that the two stay in step.
BOOL DriverTransport::LockPort() {
  if (TransportBase::LockPort()) return TRUE;
  if (Ask(IOCTL_FTX_LOCK_PORT) != 0) return TRUE;
  TransportBase::UnlockPort();
  return FALSE;
}

// TRUE comes from the base class alone, without a request. FALSE means that the driver was told to
// release the port, not that unlocking failed.
BOOL DriverTransport::UnlockPort() {
  if (TransportBase::UnlockPort()) return TRUE;
  Request(IOCTL_FTX_UNLOCK_PORT, nullptr, 0, nullptr, 0);
  return FALSE;
}

void DriverTransport::Cancel() {
  // The preview reads its frames under the transport's lock: the cancel goes to the driver
  // beside it, with an OVERLAPPED of its own.
  if (driver_.valid()) {
    const norv::OwnedHandle cancel_done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    // This OVERLAPPED lives on the stack, so a pending cancel has to be waited for before the
    // function returns.
    OVERLAPPED own{};
    own.hEvent = cancel_done.get();
    DWORD returned = 0;
    if (!DeviceIoControl(driver_.get(), IOCTL_FTX_CANCEL, nullptr, 0, nullptr, 0, &returned, &own) &&
        GetLastError() == ERROR_IO_PENDING)
      GetOverlappedResult(driver_.get(), &own, &returned, TRUE);
  }
  TransportBase::Cancel();
}

HRESULT DriverTransport::ReadPreviewFrame() {
  HRESULT status = S_OK;
  const bool colour = current_mode_ == 3;
  // A colour frame arrives raw in the scratch block and is decoded afterwards; a grey one is
  // written by the driver straight into the DIB, beginning at its header.
  void* block = colour ? static_cast<void*>(buffer_.Scratch()) : static_cast<void*>(buffer_.Header());
  const DWORD block_size = colour ? DWORD(FotrixPreviewBuffer::kScratchBytes) : kFtxGreyPreviewBytes;
  const DWORD code = colour ? IOCTL_FTX_READ_COLOR_PREVIEW : IOCTL_FTX_READ_GREY_PREVIEW;
  DWORD answer = 0;
  // A request that fails ends the preview (its error as a failure, not as a status).
  if (!block) {
    status = E_POINTER;
  } else if (!Request(code, block, block_size, &answer, sizeof answer)) {
    status = HRESULT_FROM_WIN32(GetLastError());
  } else {
    status = HRESULT(answer);
  }
  if (!colour) device_.ClearBusy();
  if (FAILED(status)) return status;
  // Over-exposure in colour is found by the decoder and not by the driver. Without video there is
  // nothing to decode.
  if (colour && status != kFtxPreviewNoVideo && DecodeColourFrame()) status = kFtxPreviewHot;

  // no_video_ remembers the last state, so the sinks hear of a change once and not with every
  // frame. The pause keeps a caller that asks again at once from spinning.
  if (status == kFtxPreviewNoVideo) {
    if (!no_video_) {
      no_video_ = true;
      NotifyVideoAvailChanged(false);
    }
    Sleep(kNoVideoPauseMs);
    return status;
  }
  if (no_video_) {
    no_video_ = false;
    NotifyVideoAvailChanged(true);
  }
  const bool hot = status == kFtxPreviewHot;
  if (hot != hot_) {
    hot_ = hot;
    NotifyVideoHotChanged(hot);
  }
  // An over-exposed frame is still delivered and answered with S_OK; any other status that is not
  // S_OK goes back without a frame.
  if (status != S_OK && !hot) return status;
  DeliverFrame();
  return S_OK;
}

DWORD DriverTransport::EventThreadMain(LPVOID transport) {
  static_cast<DriverTransport*>(transport)->RunEvents();
  return 0;
}

// The wait for an event may last indefinitely, so it bypasses Request and its lock; otherwise it
// would hold up every other operation.
void DriverTransport::RunEvents() {
  const norv::OwnedHandle wait_done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped{};
  overlapped.hEvent = wait_done.get();
  DWORD code = 0, returned = 0;
  enum class Wait { pending, ended, failed };
  const auto issue = [&] {
    if (DeviceIoControl(driver_.get(), IOCTL_FTX_WAIT_EVENT, nullptr, 0, &code, sizeof code, &returned, &overlapped))
      return Wait::ended;
    return GetLastError() == ERROR_IO_PENDING ? Wait::pending : Wait::failed;
  };
  Wait wait = issue();
  // Set only after the first wait was issued, so OpenDriver normally goes on with the driver
  // already able to report events. It is set after a failed issue too, so OpenDriver does not sit
  // out its timeout.
  SetEvent(started_.get());
  for (;;) {
    // An event the driver had ready at once is an event like any other.
    if (wait == Wait::failed) break;
    if (wait == Wait::pending && !GetOverlappedResult(driver_.get(), &overlapped, &returned, TRUE)) break;
    // The next wait writes into the same variable, so the event is copied first. Issuing that wait
    // before Dispatch keeps one with the driver while the sinks run.
    const DWORD event = code;
    if (event == kFtxEventStop) break;
    wait = issue();
    Dispatch(event);
  }
}

// Runs on the event thread, so the sinks are called from there.
void DriverTransport::Dispatch(DWORD event) {
  switch (event) {
    case kFtxEventPowerOn: NotifyPowerChanged(true); break;
    case kFtxEventPowerOff: NotifyPowerChanged(false); break;
    case kFtxEventVideo: NotifyVideoAvailChanged(true); break;
    case kFtxEventNoVideo: NotifyVideoAvailChanged(false); break;
    case kFtxEventHot:
    case kFtxEventNotHot:
      NotifyVideoHotChanged(event == kFtxEventHot);
      device_.ClearBusy();
      break;
    case kFtxEventBatteryLow: NotifyBatteryLowChanged(true); break;
    case kFtxEventBatteryGood: NotifyBatteryLowChanged(false); break;
    default: break;
  }
}

void DriverTransport::StopEventThread() {
  // Without a thread there is nothing to do, so Close may run on a transport that was never opened
  // or is already closed.
  if (!event_thread_.valid()) return;
  // The driver ends the thread's wait; should it not, the wait is cancelled. Either way the
  // thread leaves by itself and is joined.
  Request(IOCTL_FTX_DETACH, nullptr, 0, nullptr, 0);
  if (WaitForSingleObject(event_thread_.get(), kEventThreadStartMs) != WAIT_OBJECT_0) {
    CancelIo(driver_.get());
    WaitForSingleObject(event_thread_.get(), INFINITE);
  }
  event_thread_.close();
}

void DriverTransport::Close() {
  Locker locker(lock());
  // Only an open camera is powered off, under the port lock. SetPowerState does nothing once open_
  // is false, so the flag is cleared afterwards.
  if (open_) {
    LockPort();
    SetPowerState(false, 1);
    UnlockPort();
    open_ = false;
    port_number_ = 0;
  }
  open_error_ = kClosed;
  // The thread waits on the driver's handle and sets started_, so it has to end before either is
  // closed.
  StopEventThread();
  started_.close();
  if (driver_.valid()) {
    Request(IOCTL_FTX_UNLOCK_PORT, nullptr, 0, nullptr, 0);
    driver_.close();
  }
}

}  // namespace fotrixp

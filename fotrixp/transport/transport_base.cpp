/*
 * Runs the preview loop and the port bookkeeping that the transports share. RunPreview holds the
 * transport's lock on the worker thread and reads frames until one fails or the cancel flag is
 * set; DeliverFrame shows a frame to the sinks and waits on the frame event. Other threads steer
 * the loop through the atomic flags and that event alone, so StopPreview, SignalFrameDone and
 * Cancel must not take the transport's lock.
 */
#include "transport/transport_base.h"

#include <cstdio>
#include <cstdlib>

#include "device/fotrix_device.h"
#include "win/file.h"
#include "win/memory.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace fotrixp {
namespace {

constexpr int kPortsCounted = 11;
constexpr DWORD kFrameDrawnTimeoutMs = 15000;
// A preview frame that was cancelled.
constexpr HRESULT kPreviewCancelled = HRESULT(0x68090018);

// Sends the device's OnLockPort bytes to LPT `number`, waiting up to their time-out.
void send_lock_port_bytes(const AcquireOptions& options, WORD number) {
  if (options.on_lock_port_count == 0 || number == 0) return;
  char name[32];
  std::snprintf(name, sizeof name, "\\\\.\\LPT%u", unsigned(number));
  HANDLE port = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) return;
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD written = 0;
  // A write that is accepted, at once or pending, is waited for; its outcome is not reported, so
  // locking the port goes on either way.
  if (overlapped.hEvent &&
      (WriteFile(port, options.on_lock_port, options.on_lock_port_count, &written, &overlapped) ||
       GetLastError() == ERROR_IO_PENDING))
    WaitForSingleObject(overlapped.hEvent, options.on_lock_port_timeout);
  // Closing ends a write that is still running.
  CloseHandle(port);
  if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
}

}  // namespace

TransportBase::TransportBase(FotrixDevice& device)
    : device_(device), frame_event_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

TransportBase::~TransportBase() = default;

void TransportBase::NotifyError(HRESULT hr) {
  device_.NotifySinks([&](IFotrixNotify* sink) { sink->Error(hr, error_info_); });
}

void TransportBase::NotifyPowerChanged(bool on) {
  device_.NotifySinks([&](IFotrixNotify* sink) { sink->PowerChanged(on ? TRUE : FALSE); });
}

void TransportBase::NotifyBatteryLowChanged(bool low) {
  device_.NotifySinks([&](IFotrixNotify* sink) { sink->BatteryLowChanged(low ? TRUE : FALSE); });
  device_.ClearBusy();
}

// The flag must be set before the event: a loop woken first could find no cancel and start another
// frame.
void TransportBase::StopPreview() {
  Cancel();
  SignalFrameDone();
  // A sink may call this from the preview thread, which would otherwise wait for itself.
  if (preview_thread_.load() == GetCurrentThreadId()) return;
  // Gives up after 20 waits of 50 ms, so the loop may still be busy when this returns.
  for (int i = 0; i < 20 && preview_busy_.load(); ++i) Sleep(50);
}

void TransportBase::SignalFrameDone() { SetEvent(frame_event_.get()); }

// TRUE means the port was locked already and FALSE that this is the first lock, not a failure. The
// mutex stays held while the bytes go out, so other callers wait too.
BOOL TransportBase::LockPort() {
  std::lock_guard guard(port_lock_);
  if (port_locks_++ > 0) return TRUE;
  send_lock_port_bytes(device_.LockPortOptions(), port_number_ == kRawAddress ? 0 : port_number_);
  return FALSE;
}

// TRUE while outer locks remain. An unlock too many leaves the count at 0.
BOOL TransportBase::UnlockPort() {
  std::lock_guard guard(port_lock_);
  if (port_locks_ > 0) --port_locks_;
  return port_locks_ > 0 ? TRUE : FALSE;
}

BOOL TransportBase::AttachPreviewBuffer() { return buffer_.Attach(device_.PreviewBuffer()); }

void TransportBase::NotifyVideoAvailChanged(bool on) {
  device_.NotifySinks([&](IFotrixNotify* sink) { sink->VideoAvailChanged(on ? TRUE : FALSE); });
}

void TransportBase::NotifyVideoHotChanged(bool hot) {
  device_.NotifySinks([&](IFotrixNotify* sink) { sink->VideoHotChanged(hot ? TRUE : FALSE); });
}

void TransportBase::DeliverFrame() {
  device_.ClearBusy();
  HGLOBAL frame = GlobalHandle(buffer_.Header());
  bool any_sink = false;
  device_.NotifySinks([&](IFotrixNotify* sink) {
    any_sink = true;
    sink->PreviewAvailable(frame, device_.PreviewInterface());
  });
  // Without a sink nobody would signal the event, so the wait is skipped. A sink that signals
  // before returning is not missed: the event stays set until this wait takes it.
  if (any_sink && WaitForSingleObject(frame_event_.get(), kFrameDrawnTimeoutMs) == WAIT_TIMEOUT) {
    Cancel();
    NotifyError(FTX_E_PREVIEWFAILED);
  }
}

BOOL TransportBase::RunPreview() {
  preview_thread_.store(GetCurrentThreadId());
  if (!AttachPreviewBuffer()) {
    device_.ClearBusy();
    return FALSE;
  }
  preview_busy_.store(true);
  cancel_.store(false);
  const bool grey = buffer_.BitCount() != 24;
  HRESULT last = S_OK;
  {
    Locker locker(lock_);
    SetPower(TRUE, grey ? 2 : 3);
    // The flag is read once per run; a change shows only when the preview is started again.
    buffer_.SetNegative(device_.NegativeFlag());
    colour_tables_.Build(221, 64, 1.0, buffer_.IsNegative(), 1.0, 1.0, 1.0);
    if (grey) SetGreyRamp(buffer_.ColorTable(), buffer_.IsNegative(), 64, 224);
    SetLineMode(1);
    // Drops a signal left by an earlier StopPreview, which would end the first frame's wait too
    // early.
    ResetEvent(frame_event_.get());
    do {
      last = ReadPreviewFrame();
    } while (!cancel_.load() && SUCCEEDED(last));
    SetLineMode(0);
    if (SUCCEEDED(last)) WaitForField();
  }
  // Cleared after the lock's scope has ended, so a StopPreview that sees it false finds the lock
  // released by this run.
  preview_busy_.store(false);
  // A cancelled frame counts as success, since 0x68090018 has its top bit clear.
  return SUCCEEDED(last) ? TRUE : FALSE;
}

// The decoder writes 90 rows of 900 bytes whatever the DIB's size, so other sizes are turned away.
// False therefore means either not decoded or not over-exposed.
bool TransportBase::DecodeColourFrame() {
  if (!buffer_.Scratch() || buffer_.BitCount() != 24 || buffer_.Header()->biWidth != FotrixPreviewDecoder::kWidth ||
      std::abs(buffer_.Header()->biHeight) != FotrixPreviewDecoder::kHeight)
    return false;
  return preview_decoder_.Decode({buffer_.Scratch(), FotrixPreviewBuffer::kScratchBytes}, buffer_.Bits(),
                                 colour_tables_);
}

HRESULT TransportBase::PreviewResult() {
  ResetStatusHold();
  device_.ClearBusy();
  return cancel_.load() ? kPreviewCancelled : S_OK;
}

int TransportBase::GetPortCount() {
  int count = 0;
  for (int i = 1; i <= kPortsCounted; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "LPT%d", i);
    HANDLE port = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (port != INVALID_HANDLE_VALUE) {
      CloseHandle(port);
      // A port that another program holds answers access denied and still counts. The first number
      // not found ends the count, while other errors only skip their number: LPT1 open, LPT2
      // denied and LPT3 not found give 2.
      ++count;
    } else if (GetLastError() == ERROR_ACCESS_DENIED) {
      ++count;
    } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
      break;
    }
  }
  return count;
}

}  // namespace fotrixp

// What both transports share: the device they serve, their recursive lock, the cancel flag, the
// frame event the preview waits on, the preview buffer, nested port locking (with the device's
// OnLockPort bytes sent to the printer port on the first lock), the port count and the
// notifications to the device's sinks.
#pragma once

#include <atomic>
#include <mutex>

#include "norv/owned_handle.h"
#include "process/colour_tables.h"
#include "transport/preview_buffer.h"
#include "transport/preview_decoder.h"
#include "transport/transport.h"
#include "win/types.h"

namespace fotrixp {

class FotrixDevice;

class TransportBase : public FotrixTransport {
 public:
  explicit TransportBase(FotrixDevice& device);
  ~TransportBase() override;
  TransportBase(const TransportBase&) = delete;
  TransportBase& operator=(const TransportBase&) = delete;

  void StopPreview() override;
  // The field status's flags, as the status word has them.
  BOOL IsFieldFlag08() override { return (GetFieldStatus() & 0x08) != 0; }
  BOOL IsFieldFlag20() override { return (GetFieldStatus() & 0x20) != 0; }
  BOOL IsFieldFlag40() override { return (GetFieldStatus() & 0x40) != 0; }
  void SignalFrameDone() override;
  // Runs the preview on the worker until it is stopped or a frame fails.
  BOOL RunPreview() override;
  BOOL LockPort() override;
  BOOL UnlockPort() override;
  BOOL AttachPreviewBuffer() override;
  void Lock() override { lock_.lock(); }
  void Unlock() override { lock_.unlock(); }
  int GetPortCount() override;
  void Cancel() override { cancel_.store(true); }

 protected:
  // Holds the transport's lock for a scope.
  using Locker = std::lock_guard<std::recursive_mutex>;
  std::recursive_mutex& lock() { return lock_; }

  void NotifyError(HRESULT hr);
  void NotifyPowerChanged(bool on);
  void NotifyBatteryLowChanged(bool low);
  void NotifyVideoAvailChanged(bool on);
  void NotifyVideoHotChanged(bool hot);
  // Hands the filled preview frame to the sinks and waits up to 15 s for the client to have
  // drawn it; a client that never does ends the preview.
  void DeliverFrame();
  bool cancelled() const { return cancel_.load(); }
  // What a preview frame ends with: the status hold let go, the device no longer busy, and
  // 0x68090018 when it was cancelled, else S_OK.
  HRESULT PreviewResult();

  FotrixDevice& device_;
  // The LPT number of the open port; kRawAddress when a base address was given.
  static constexpr WORD kRawAddress = 0xFFFF;
  WORD port_number_ = 0;
  bool open_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> preview_busy_{false};
  std::atomic<DWORD> preview_thread_{0};
  norv::OwnedHandle frame_event_;  // auto reset
  FotrixPreviewBuffer buffer_;
  bool hot_ = false;
  // The info that errors reported to the sinks carry: which transport saw them.
  int error_info_ = 200;
  // The colour preview: its tables (the camera's white and black, the device's negative) and
  // its decoder.
  FotrixColorTables colour_tables_;
  FotrixPreviewDecoder preview_decoder_;
  // Decodes the colour preview block into the attached 24-bit DIB; true when over-exposed.
  bool DecodeColourFrame();

 private:
  std::recursive_mutex lock_;
  std::mutex port_lock_;
  int port_locks_ = 0;
};

}  // namespace fotrixp

// The transport of Windows NT, where user code cannot touch the printer port: the camera's
// driver runs the port protocol behind "\\.\FtxTHPn", each operation one request to it, and a
// thread of the transport's own waits for the camera's events (power, video signal,
// over-exposure, battery) and hands them to the device's sinks.
#pragma once

#include "norv/owned_handle.h"
#include "transport/transport_base.h"
#include "win/file.h"

namespace fotrixp {

class DriverTransport final : public TransportBase {
 public:
  // Why the driver is not open: what OpenDriver answers.
  enum OpenError : int {
    kOpened = 0,
    kClosed = 1,
    kNoDevice = 2,
    kWrongVersion = 4,
    kNoEventThread = 5,
    kNoCamera = 6,
    kEventThreadSilent = 7,
  };

  explicit DriverTransport(FotrixDevice& device);
  ~DriverTransport() override;

  WORD Open(WORD port) override;
  BOOL SetPower(BOOL on, int mode) override;
  void SetTermination(BOOL on) override;
  void SetShortLine(BOOL on) override;
  void SetStatusHold() override;
  void ResetStatusHold() override;
  BOOL GetStatusHold() override;
  void RestartReadout() override;
  void ReadData(BYTE* dest, WORD count) override;
  int GetBytesRemaining() override;
  void SetAutoFeedLine(BOOL on) override;
  BOOL WaitForField() override;
  WORD GetFieldStatus() override;
  WORD GetLineLength() override;
  void ClearFieldStatus() override;
  void SetLineMode(int mode) override;
  HRESULT ReadPreviewFrame() override;
  BOOL LockPort() override;
  BOOL UnlockPort() override;
  void Cancel() override;

  // Opens the driver of LPT `number`, checks its version and that the camera answers there.
  int OpenDriver(WORD number);
  int last_open_error() const { return open_error_; }

 private:
  // One request that ends before it returns (a driver that keeps it pending is waited for);
  // false when it failed, with the error set.
  bool Request(DWORD code, const void* input, DWORD input_size, void* output, DWORD output_size);
  // A request with no input whose output is a number (`preset` when it fails).
  DWORD Ask(DWORD code, DWORD preset = 0);
  // A request with a number as its only input (`size` bytes of it).
  void Tell(DWORD code, DWORD value, DWORD size = sizeof(DWORD));
  BOOL SetPowerState(bool on, DWORD arg);
  void Close();
  void StopEventThread();
  static DWORD EventThreadMain(LPVOID transport);
  void RunEvents();
  void Dispatch(DWORD event);

  norv::OwnedHandle driver_;
  norv::OwnedHandle request_done_;  // manual reset, the event of overlapped_
  OVERLAPPED overlapped_{};
  norv::OwnedHandle started_;  // manual reset
  norv::OwnedHandle event_thread_;
  int open_error_ = kClosed;
  int current_mode_ = 0;
  int requested_mode_ = 1;
  bool no_video_ = false;
};

}  // namespace fotrixp

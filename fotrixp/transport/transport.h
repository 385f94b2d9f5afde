// The device's way to the camera: one transport per open port, the direct port transport on
// Windows 95/98 and the driver transport on Windows NT. Every operation is virtual; the list's
// order is the order of the operations.
#pragma once

#include "win/types.h"

namespace fotrixp {

class FotrixTransport {
 public:
  virtual ~FotrixTransport() = default;
  // Finds the camera: the LPT number (or base address) where it answered, 0 when none did.
  virtual WORD Open(WORD port) = 0;                          // 1
  // On: mode 1 (any), 2 (still) or 3 (colour preview); off: with notification.
  virtual BOOL SetPower(BOOL on, int mode) = 0;              // 2
  virtual void SetTermination(BOOL on) = 0;                  // 3
  virtual void SetShortLine(BOOL on) = 0;                    // 4
  // Cancels the preview, releases a frame wait and waits for the preview loop to leave the port.
  virtual void StopPreview() = 0;                            // 5
  // The client has drawn the last preview frame.
  virtual void SignalFrameDone() = 0;                        // 6
  virtual void SetStatusHold() = 0;                          // 7
  virtual void ResetStatusHold() = 0;                        // 8
  virtual BOOL GetStatusHold() = 0;                          // 9
  virtual void RestartReadout() = 0;                         // 10
  // Reads count bytes of the field (null: skips them).
  virtual void ReadData(BYTE* dest, WORD count) = 0;         // 11
  virtual int GetBytesRemaining() = 0;                       // 12
  virtual void SetAutoFeedLine(BOOL on) = 0;                 // 13
  virtual BOOL WaitForField() = 0;                           // 14
  virtual BOOL IsFieldFlag08() = 0;                          // 15
  virtual BOOL IsFieldFlag20() = 0;                          // 16
  virtual BOOL IsFieldFlag40() = 0;                          // 17
  virtual WORD GetFieldStatus() = 0;                         // 18
  virtual WORD GetLineLength() = 0;                          // 19
  virtual void ClearFieldStatus() = 0;                       // 20
  virtual void SetLineMode(int mode) = 0;                    // 21
  virtual HRESULT ReadPreviewFrame() = 0;                    // 22
  // Runs the preview on the calling (worker) thread until it is stopped; FALSE when it could
  // not start or ended on a failure.
  virtual BOOL RunPreview() = 0;                             // 23
  virtual BOOL LockPort() = 0;                               // 24
  virtual BOOL UnlockPort() = 0;                             // 25
  // Takes the device's current preview buffer (none: lets go of the one it had).
  virtual BOOL AttachPreviewBuffer() = 0;                    // 26
  virtual void Lock() = 0;                                   // 27
  virtual void Unlock() = 0;                                 // 28
  // The ports LPT1..LPT11 that exist; needs no open port.
  virtual int GetPortCount() = 0;                            // 29
  virtual void Cancel() = 0;                                 // 30
};

}  // namespace fotrixp

// A transport that does nothing and answers as an idle camera would, for tests and fuzz targets
// that stand in a camera of their own by overriding what they need.
#pragma once

#include "transport/transport.h"

namespace fotrixp::test {

class NullTransport : public FotrixTransport {
 public:
  WORD Open(WORD) override { return 1; }
  BOOL SetPower(BOOL, int) override { return TRUE; }
  void SetTermination(BOOL) override {}
  void SetShortLine(BOOL) override {}
  void StopPreview() override {}
  void SignalFrameDone() override {}
  void SetStatusHold() override {}
  void ResetStatusHold() override {}
  BOOL GetStatusHold() override { return FALSE; }
  void RestartReadout() override {}
  void ReadData(BYTE*, WORD) override {}
  int GetBytesRemaining() override { return 0; }
  void SetAutoFeedLine(BOOL) override {}
  BOOL WaitForField() override { return TRUE; }
  BOOL IsFieldFlag08() override { return (GetFieldStatus() & 0x08) != 0; }
  BOOL IsFieldFlag20() override { return (GetFieldStatus() & 0x20) != 0; }
  BOOL IsFieldFlag40() override { return (GetFieldStatus() & 0x40) != 0; }
  WORD GetFieldStatus() override { return 0; }
  WORD GetLineLength() override { return 1135; }
  void ClearFieldStatus() override {}
  void SetLineMode(int) override {}
  HRESULT ReadPreviewFrame() override { return S_OK; }
  BOOL RunPreview() override { return FALSE; }
  BOOL LockPort() override { return TRUE; }
  BOOL UnlockPort() override { return TRUE; }
  BOOL AttachPreviewBuffer() override { return TRUE; }
  void Lock() override {}
  void Unlock() override {}
  int GetPortCount() override { return 1; }
  void Cancel() override {}
};

}  // namespace fotrixp::test

// The transport of Windows 95/98: the camera driven through the printer port's registers
// directly (PortLines), the port's bases from the BIOS data area. Only enumerated ports are
// touched: an LPT number maps to the BIOS table's port, and an address is taken only when it is
// the base of one of those ports.
#pragma once

#include <array>

#include "norv/owned_handle.h"
#include "transport/port_lines.h"
#include "transport/transport_base.h"

namespace fotrixp {

class PortTransport final : public TransportBase {
 public:
  explicit PortTransport(FotrixDevice& device);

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

  // The lines, for the tests of this transport.
  PortLines& lines() { return lines_; }

 private:
  // Locks LPT `number` and probes `base` on it; the lock is let go again when nothing answers.
  bool TryPort(WORD number, WORD base);
  void ReadColourFrame();

  PortLines lines_;
  std::array<WORD, 3> bios_bases_{};
  norv::OwnedHandle port_handle_;
};

}  // namespace fotrixp

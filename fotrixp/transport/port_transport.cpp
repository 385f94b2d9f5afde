/*
 * Puts the transport's calls on the line driver under one lock, so that one call's line changes
 * are not mixed with another's. Open reads the port bases from the BIOS data area, tries the asked
 * port or each in turn, and leaves a camera it finds switched off. SetPower then brings it up
 * through another probe, after which fields can be waited for and read. The driver's callbacks
 * become notifications and run inside the call that caused them.
 */
#include "transport/port_transport.h"

#include <algorithm>
#include <cstdio>

#include "device/fotrix_device.h"
#include "norv/bios_data.h"
#include "win/file.h"

namespace fotrixp {

PortTransport::PortTransport(FotrixDevice& device) : TransportBase(device) {
  lines_.on_power_changed = [this](bool on) { NotifyPowerChanged(on); };
  lines_.on_battery_low_changed = [this](bool low) { NotifyBatteryLowChanged(low); };
}

bool PortTransport::TryPort(WORD number, WORD base) {
  if (number != port_number_) port_handle_.close();
  // Set before locking, as LockPort builds the device name from it. On success the lock stays held
  // and the caller lets it go.
  port_number_ = number;
  if (!LockPort()) return false;
  if (lines_.Probe(base) != 0) return true;
  UnlockPort();
  return false;
}

WORD PortTransport::Open(WORD port) {
  Locker locker(lock());
  std::size_t count = 0;
  for (std::size_t i = 0; i < bios_bases_.size(); ++i) {
    // Reads three words from 0x408 on. The count below stops at the first zero, so 0x378, 0, 0x278
    // gives 1 and port 3 is refused.
    const int base = norv::bios::read_data_word(DWORD(0x408 + 2 * i));
    bios_bases_[i] = WORD(base > 0 ? base : 0);
  }
  while (count < bios_bases_.size() && bios_bases_[count] != 0) ++count;
  if (port <= 3 && count == 0) {
    NotifyError(FTX_E_NOTREADY);
    return 0;
  }
  // From here an earlier opening is given up, even if no camera is found.
  open_ = false;
  buffer_.Attach(nullptr);
  WORD found = 0;
  if (port >= 1 && port <= 3) {
    if (port <= count && TryPort(port, bios_bases_[port - 1u])) found = port;
  } else if (port > 3) {
    // An address is driven only when it is an enumerated port's base: anything else may be
    // another device's registers.
    const auto end = bios_bases_.begin() + std::ptrdiff_t(count);
    if (std::find(bios_bases_.begin(), end, port) != end && TryPort(kRawAddress, port)) found = port;
  } else {
    for (std::size_t j = 1; j <= count && found == 0; ++j)
      if (TryPort(WORD(j), bios_bases_[j - 1])) found = WORD(j);
  }
  if (found == 0) {
    // Each port tried was unlocked again when nothing answered there.
    NotifyError(FTX_E_NOTRANSPORT);
    return 0;
  }
  open_ = true;
  // The probe left the camera powered and the port locked; both are undone here.
  lines_.SwitchPower(false, true);
  UnlockPort();
  return found;
}

BOOL PortTransport::SetPower(BOOL on, int mode) {
  Locker locker(lock());
  if (on) {
    lines_.requested_mode = mode;
    // A camera already on satisfies mode 1. Other modes go through Probe, where SwitchPower
    // configures the camera again if its mode differs.
    if (lines_.power_state != 2 || mode != 1) return lines_.Probe(lines_.base()) != 0;
    return TRUE;
  }
  if (lines_.power_state == 2) lines_.SwitchPower(false, true);
  return TRUE;
}

void PortTransport::SetTermination(BOOL on) {
  Locker locker(lock());
  lines_.set_termination(on != FALSE);
}

void PortTransport::SetShortLine(BOOL on) {
  Locker locker(lock());
  lines_.set_short_line(on != FALSE);
}

void PortTransport::SetStatusHold() {
  Locker locker(lock());
  lines_.status_hold = true;
}

void PortTransport::ResetStatusHold() {
  Locker locker(lock());
  lines_.status_hold = false;
}

BOOL PortTransport::GetStatusHold() {
  Locker locker(lock());
  return lines_.status_hold;
}

void PortTransport::RestartReadout() {
  Locker locker(lock());
  lines_.restart_readout();
}

void PortTransport::ReadData(BYTE* dest, WORD count) {
  Locker locker(lock());
  lines_.read_data(dest, count);
}

int PortTransport::GetBytesRemaining() {
  Locker locker(lock());
  return lines_.bytes_remaining;
}

void PortTransport::SetAutoFeedLine(BOOL on) {
  Locker locker(lock());
  lines_.set_auto_feed_line(on != FALSE);
}

BOOL PortTransport::WaitForField() {
  Locker locker(lock());
  return lines_.wait_for_field();
}

WORD PortTransport::GetFieldStatus() {
  Locker locker(lock());
  return lines_.field_status;
}

WORD PortTransport::GetLineLength() {
  Locker locker(lock());
  return WORD(lines_.line_length());
}

void PortTransport::ClearFieldStatus() {
  Locker locker(lock());
  // Keeps bit 3, which wait_for_field sets when a silence made it turn auto-feed off.
  lines_.field_status &= 0x08;
}

void PortTransport::SetLineMode(int mode) {
  Locker locker(lock());
  lines_.set_line_mode(mode);
}

BOOL PortTransport::LockPort() {
  // A raw address has no LPT name to open. The share mode of 0 below asks for sole use of the
  // device, and a failed open gives the base lock back.
  if (TransportBase::LockPort() || port_number_ == kRawAddress) return TRUE;
  char name[32];
  std::snprintf(name, sizeof name, "\\\\.\\LPT%u", unsigned(port_number_));
  port_handle_.reset(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!port_handle_.valid()) {
    TransportBase::UnlockPort();
    return FALSE;
  }
  return TRUE;
}

BOOL PortTransport::UnlockPort() {
  // The handle closes when the base call returns false; the result is TRUE either way.
  if (!TransportBase::UnlockPort()) port_handle_.close();
  return TRUE;
}

}  // namespace fotrixp

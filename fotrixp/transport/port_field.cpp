// Fields, status and calibration on the direct port transport.
#include <algorithm>
#include <array>

#include "transport/port_lines.h"
#include "win/conio.h"

namespace fotrixp {
namespace {

constexpr std::size_t kCalibrationBytes = 256;
constexpr std::int16_t kMostRepeats = 5;

using CalibrationRead = std::array<BYTE, kCalibrationBytes>;

// Starts at the field memory's first byte and passes over the same 100 bytes on each call, so a
// difference between two calls counts as a reading error.
void read_for_calibration(PortLines& lines, CalibrationRead& bytes) {
  lines.restart_readout();
  lines.skip(100);
  lines.read_data(bytes.data(), bytes.size());
}

// Two reads agree when they are equal and not a line of one value (the camera holding its lines
// still reads the same every time, right or wrong).
bool reads_agree(const CalibrationRead& a, const CalibrationRead& b) {
  return a == b && std::any_of(a.begin(), a.end(), [&](BYTE value) { return value != a[0]; });
}

}  // namespace

bool PortLines::await_status_bit6(double seconds, BYTE* status) const {
  PortDeadline limit;
  limit.set(seconds);
  for (;;) {
    const BYTE value = read_status();
    if (status) *status = value;
    if (value & 0x40) return true;
    if (limit.passed()) return false;
  }
}

WORD PortLines::Probe(WORD address) {
  const WORD previous = base_;
  const BYTE ecr = BYTE(_inp(WORD(address + 0x402)));
  const BYTE control_before = BYTE(_inp(WORD(address + 2)));
  // A port that decodes only ten address bits shows its control register again at 0x402 above the
  // base, so matching low bits count as no ECR. Otherwise bit 5 is set: 0x15 becomes 0x35.
  if ((ecr & 0x03) == 0x01 && (ecr < 32 || ecr > 63) && (control_before & 0x03) != (ecr & 0x03))
    _outp(WORD(address + 0x402), ecr | 0x20);

  const BYTE data = BYTE(_inp(address));
  const BYTE control = BYTE(_inp(WORD(address + 2)));
  _outp(WORD(address + 2), control & 0x17);
  BYTE restore = BYTE(control & 0x17);
  // Collected for the failure path: control bit 3 goes back only where it could be cleared, and
  // data that does not read back adds bit 5, the input direction.
  if (!(_inp(WORD(address + 2)) & 0x08)) restore = BYTE(restore | (control & 0x08));
  _outp(address, data);
  if (BYTE(_inp(address)) != data) restore = BYTE(restore | 0x20);

  select_base(address);
  if (SwitchPower(true, true)) {
    if (on_power_changed) on_power_changed(true);
    return address;
  }
  _outp(WORD(address + 2), restore);
  if (previous != 0) select_base(previous);
  return 0;
}

WORD PortLines::GetStatus(WORD groups) {
  if (groups == 0x40) return WORD(read_status() & 0x40);
  // The cache holds just the groups asked for at the last live reading, whatever is asked now.
  if (status_hold || power_state != 2) return status_cache;
  const WORD saved = line_word_;
  WORD result = 0;
  if (groups & 0xEE00) {
    SetLines(0x4000, 0x4000);
    SetLines(0x4001, 0xD001);
    result = WORD(result | ((read_status() & 0xEE) << 8));
  }
  if (groups & 0x1000) {
    SetLines(0x5001, 0xD001);
    if (read_status() & 0x10) result |= 0x1000;
  }
  if (groups & 0x0100) {
    SetLines(0x4000, 0xD001);
    if (read_status() & 0x10) result |= 0x0100;
    if (((read_status() & 0x10) != 0) != battery_low) {
      battery_low = (read_status() & 0x10) != 0;
      if (on_battery_low_changed) on_battery_low_changed(battery_low);
    }
  }
  if (groups & 0x00FF) {
    SetLines(0x0001, 0xD001);
    result = WORD(result | read_status());
  }
  SetLines(saved, 0xF7FF);
  status_cache = result;
  return result;
}

bool PortLines::wait_for_field() {
  if (base_ == 0) return false;
  // Calibrate sets the flag before it calls back into this method, which ends the recursion here.
  if (!calibrated) {
    const WORD saved = line_word_;
    Calibrate();
    set_line_mode((saved & 0x0200) ? 1 : 0);
    set_auto_feed_line(!(saved & 0x0002));
    if (!calibrated) return false;
  }
  pacing.wait();
  restart_readout();
  skip(100);
  status_hold = false;
  field_status = WORD(field_status | (read_status() & 0x40));
  if (field_status & 0x40) return false;
  SetLines(0, 0xC000);
  SetLines(0, 0x0004);
  SetLines(0x0004, 0x0004);
  BYTE start_status = 0;
  // With the deadline's margin the waits are 592 ms and, once auto-feed is turned off, 172 ms.
  // Turning it off clears control bit 1, so a second time-out ends the loop.
  double limit = 0.48;
  while (!await_status_bit6(limit, &start_status)) {
    if (!(line_word_ & 0x0002)) return false;
    field_status |= 0x08;
    set_auto_feed_line(false);
    limit = 0.06;
  }
  restart_readout();
  field_status = WORD(field_status | (read_status() & 0x40));
  // Held from here on, since GetStatus would move the data lines in the middle of the readout.
  status_hold = true;
  skip(1900);
  field_status = WORD(field_status | (start_status & 0x28));
  // Set after the skip, so the preroll is not counted against the field.
  bytes_remaining = kFieldBytes;
  return true;
}

void PortLines::Calibrate() {
  // A count of 0 or more means this base has had its try; select_base sets -1 for another base.
  if (repeat_count >= 0) return;
  repeat_count = 0;
  SwitchPower(true, true);
  calibrated = true;
  set_line_mode(1);
  set_auto_feed_line(true);
  set_auto_feed_line(false);
  if (!wait_for_field()) {
    calibrated = false;
    return;
  }
  CalibrationRead first{}, second{};
  bool confirmed = false;
  do {
    // A pair that agrees at count 2 still has to match a further read; if it does not, the search
    // starts again at 1. Reaching 5 ends it, agreed or not.
    for (repeat_count = 1;; ++repeat_count) {
      read_for_calibration(*this, first);
      read_for_calibration(*this, second);
      if (reads_agree(first, second) || repeat_count >= kMostRepeats) break;
    }
    read_for_calibration(*this, second);
    confirmed = reads_agree(first, second);
  } while (!confirmed && repeat_count < kMostRepeats);
}

}  // namespace fotrixp

// The camera's lines on a printer port's registers, as the direct port transport drives them:
// the line word (high byte: the data register as last written; low five bits: control bits 0-4),
// register reads and writes repeated as an I/O delay, the nibble readout, detection, the choice
// of a base address, and powering the camera by clocking its configuration image in.
//
// Not locked: the transport holds its lock around every call.
#pragma once

#include <cstdint>
#include <functional>

#include "transport/port_deadline.h"
#include "win/types.h"

namespace fotrixp {

class PortLines {
 public:
  static constexpr std::int32_t kFieldBytes = 0x51000;
  static constexpr int kConfigurationAttempts = 8;

  // Told when the camera was switched on by a probe or off with notification, and when the
  // battery-low line changed.
  std::function<void(bool on)> on_power_changed;
  std::function<void(bool low)> on_battery_low_changed;

  // Register access at the current base: every access is repeated max(1, repeat count) times
  // and the last value read is kept.
  BYTE read_register(unsigned offset) const;
  void write_register(unsigned offset, BYTE value) const;
  BYTE read_status() const { return read_register(1); }
  // Reads the status until its bit 6 (with data bits 7 and 6 low: the camera holds a field) is
  // set or `seconds` pass; false on time-out. `status`: the last status read.
  bool await_status_bit6(double seconds, BYTE* status = nullptr) const;

  // new word = (old & ~mask | value & mask) & 0xFF1F; writes the data byte when it changed (data
  // bit 3 kept as the register has it, unless the mask takes it) and the control byte when a
  // masked control bit changed.
  void SetLines(WORD value, WORD mask);
  WORD line_word() const { return line_word_; }
  // Takes data bit 3 into the line word as the data register holds it now.
  void refresh_data_bit3();

  // The camera answers the detection pattern on the status lines.
  bool detect();
  // Makes `base` the current base (another base forgets the calibration) and takes over the
  // lines as the registers hold them; a camera already on counts as powered.
  void select_base(WORD base);
  WORD base() const { return base_; }

  // The nibble readout of `count` bytes of the field; null `dest` clocks them without reading.
  void read_data(BYTE* dest, std::size_t count);
  void skip(std::size_t count) { read_data(nullptr, count); }
  // Starts the readout again at the field memory's first byte.
  void restart_readout();

  // Switches the camera off (notify: with termination off and a notification) or on in the
  // requested mode (1: any, 2: still, 3: colour preview), configuring it when it is not on in a
  // compatible mode. TRUE when the camera is on afterwards.
  bool SwitchPower(bool on, bool notify);

  // Tries the camera at `address`: configures the ECP port for it, selects it and switches the
  // camera on. The address when it answered; else 0, with the port and the base as they were.
  WORD Probe(WORD address);

  // Status groups: 0x40 the lost-field bit as it reads now; else 0xEE00 (signal and exposure
  // lines), 0x1000 (a colour camera), 0x0100 (battery low), 0x00FF (the camera's status byte).
  // The last answer while the status is held or the camera is off.
  WORD GetStatus(WORD groups);

  // Strobes a field and waits for the camera to hold it, then starts its readout past the
  // preroll. Calibrates the readout first when that was not done for this base.
  bool wait_for_field();
  // Finds the repeat count at which two readouts of the same bytes agree (1..5).
  void Calibrate();

  void set_termination(bool on);
  void set_short_line(bool on);
  void set_line_mode(int mode);
  void set_auto_feed_line(bool on);

  std::int16_t repeat_count = -1;   // -1: not calibrated for this base
  bool calibrated = false;
  std::int32_t bytes_remaining = 0;
  WORD field_status = 0;
  bool status_hold = false;
  int power_state = 1;              // 1 off, 2 on
  int requested_mode = 1;
  WORD status_cache = 0;
  bool battery_low = false;
  int current_mode = 0;             // 0 off, 2 still, 3 colour preview
  PortDeadline pacing;

  std::int16_t line_length() const { return line_length_; }
  int line_mode() const { return line_mode_; }

 private:
  // One configuration attempt on clock line `line` (0..3); true when the camera answers after it.
  bool configure_once(int line);
  void update_line_length();

  WORD line_word_ = 0;
  WORD base_ = 0;
  std::int16_t line_length_ = 1135;
  int line_mode_ = 0;
};

}  // namespace fotrixp

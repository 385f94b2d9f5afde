// A register-level driver of the snapshot camera for the port tests, written from the camera's
// port protocol: the line word and SetLines, detection, the status groups, the configuration
// image clocked out on one of four clock lines with its echo, the nibble readout and its restart,
// and the field strobe. It talks to the port through _inp/_outp only, repeating every register
// access as the protocol's I/O repeat count says.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "norv/camera_images.h"
#include "win/conio.h"
#include "win/sync.h"
#include "win/timing.h"

namespace norv::test {

class PortDriver {
 public:
  explicit PortDriver(unsigned short base) : base_(base) { rebuild_lines(); }

  int repeat = 0;  // every read and write is done max(1, repeat) times, the last value kept

  std::uint8_t read(unsigned offset) const {
    int value = 0;
    for (int i = 0; i < std::max(1, repeat); ++i) value = _inp(static_cast<unsigned short>(base_ + offset));
    return std::uint8_t(value);
  }
  void write(unsigned offset, std::uint8_t value) const {
    for (int i = 0; i < std::max(1, repeat); ++i) _outp(static_cast<unsigned short>(base_ + offset), value);
  }

  // The line word: high byte the data register, low five bits control bits 0-4.
  std::uint16_t lines() const { return line_; }
  void rebuild_lines() { line_ = std::uint16_t((read(0) << 8) | (read(2) & 0x0F)); }

  void set_lines(std::uint16_t value, std::uint16_t mask) {
    const std::uint16_t old = line_;
    std::uint16_t word = std::uint16_t(((old & ~mask) | (value & mask)) & 0xFF1F);
    if ((word ^ old) & 0xFF00) {
      if (!(mask & 0x0800)) word = std::uint16_t((word & ~0x0800) | ((read(0) & 0x08) << 8));
      write(0, std::uint8_t(word >> 8));
    }
    if ((old ^ value) & mask & 0x001F) write(2, std::uint8_t(word & 0x1F));
    line_ = word;
  }

  bool detect() {
    set_lines(0x4000, 0xD000);
    const std::uint8_t a = read(1);
    set_lines(0x1000, 0x1000);
    const std::uint8_t b = read(1);
    return (a & 0xA0) == 0x80 && (b & 0xA0) == 0x20;
  }

  // The status groups, read afresh, the lines restored afterwards.
  std::uint16_t status_groups(std::uint16_t groups) {
    const std::uint16_t saved = line_;
    std::uint16_t result = 0;
    if (groups & 0xEE00) {
      set_lines(0x4000, 0x4000);
      set_lines(0x4001, 0xD001);
      result |= std::uint16_t((read(1) & 0xEE) << 8);
    }
    if (groups & 0x1000) {
      set_lines(0x5001, 0xD001);
      if (read(1) & 0x10) result |= 0x1000;
    }
    if (groups & 0x0100) {
      set_lines(0x4000, 0xD001);
      if (read(1) & 0x10) result |= 0x0100;
      second_battery_read = (read(1) & 0x10) != 0;
    }
    if (groups & 0x00FF) {
      set_lines(0x0001, 0xD001);
      result |= read(1);
    }
    set_lines(saved, 0xF7FF);
    return result;
  }
  bool second_battery_read = false;

  // The clock line of attempt i and its two levels per bit.
  struct ClockLine {
    std::uint16_t mask;
    bool first;
  };
  static ClockLine clock_line(int attempt) {
    static constexpr ClockLine kLines[4] = {{0x0002, true}, {0x4000, false}, {0x2000, false}, {0x8000, true}};
    return kLines[attempt % 4];
  }

  // One configuration attempt with the image; false at the first echo that disagrees (the byte
  // it was in goes to `echo_error_byte`) or when the camera is not detected after the image.
  // With `every_echo` each bit's echo is checked, not only those the protocol looks at.
  bool configure_once(int attempt, std::span<const std::uint8_t> image, int* echo_error_byte = nullptr,
                      bool every_echo = false) {
    if (echo_error_byte) *echo_error_byte = -1;
    set_lines(0, 0x0400);
    set_lines(0xFFF7, 0x0008);
    Sleep(33);
    const ClockLine clock = clock_line(attempt);
    set_lines(clock.mask ^ 0x8002, 0xE002);
    set_lines(0x0400, 0x0400);
    bool previous = false;
    for (std::size_t byte = 0; byte < image.size(); ++byte) {
      const std::size_t remaining = image.size() - byte;
      // The echo of the image's last byte comes back after the camera took the image.
      const bool checked = (every_echo && remaining > 1) || (byte >= 2 && byte <= 4) || (remaining >= 3 && remaining <= 24);
      for (int bit = 7; bit >= 0; --bit) {
        const bool value = (image[byte] >> bit) & 1;
        set_lines(value ? 0x0004 : 0, 0x0004);
        set_lines(clock.first ? clock.mask : 0, clock.mask);
        set_lines(clock.first ? 0 : clock.mask, clock.mask);
        const bool echo = (read(1) & 0x08) != 0;
        if (checked && (byte > 0 || bit < 7) && echo != previous) {
          if (echo_error_byte) *echo_error_byte = int(byte);
          return false;
        }
        previous = value;
      }
    }
    return detect();
  }

  // Up to eight attempts; the number of the one that configured the camera (from 0), or -1.
  int power_up(camera::ConfigurationImage which) {
    const auto image = camera::configuration_image(which);
    for (int attempt = 0; attempt < 8; ++attempt)
      if (configure_once(attempt, image)) return attempt;
    return -1;
  }

  // The nibble readout of `count` bytes (null: clocked without reads).
  void read_data(std::uint8_t* dest, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      set_lines(0x4000, 0x4000);
      const std::uint8_t first = dest ? read(1) : 0;
      set_lines(0, 0x4000);
      const std::uint8_t second = dest ? read(1) : 0;
      if (dest) dest[i] = std::uint8_t((first & 0xB8) | ((std::int8_t(second) >> 3) & 0x47));
    }
    lost_flag = (read(1) & 0x40) != 0;
  }
  std::vector<std::uint8_t> read_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    read_data(bytes.data(), count);
    return bytes;
  }
  bool lost_flag = false;

  void restart_readout() {
    set_lines(0x8000, 0x8000);
    read_data(nullptr, 100);
    set_lines(0, 0x8000);
    set_lines(0x4000, 0x4000);
    set_lines(0, 0x4000);
    set_lines(0x8000, 0x8000);
  }

  // The field strobe: data bits 7 and 6 low, control bit 2 low then high.
  void strobe_field() {
    set_lines(0, 0xC000);
    set_lines(0, 0x0004);
    set_lines(0x0004, 0x0004);
  }
  // The camera's status byte (data bits 7 and 6 low).
  std::uint8_t camera_status() {
    set_lines(0, 0xC000);
    return read(1);
  }
  // Polls status bit 6 for up to `ms` milliseconds of the layer's clock.
  bool wait_field(unsigned ms) {
    for (unsigned waited = 0;; ++waited) {
      if (camera_status() & 0x40) return true;
      if (waited >= ms) return false;
      Sleep(1);
    }
  }
  // A whole still capture: strobe, wait, restart the readout and skip the 1900 bytes before
  // the field.
  bool capture_field(unsigned ms = 1000) {
    strobe_field();
    if (!wait_field(ms)) return false;
    restart_readout();
    read_data(nullptr, 1900);
    return true;
  }

 private:
  unsigned short base_;
  std::uint16_t line_ = 0;
};

}  // namespace norv::test

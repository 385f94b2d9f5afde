// Powering the camera: it comes up unconfigured and takes its configuration image bit by bit on
// control bit 2, clocked by one of four lines. Which line the camera follows differs between
// camera revisions, so the attempts go round the four; the camera echoes each bit on status bit 3
// one bit later, which shows early whether it follows the clock at all.
#include <array>

#include "norv/camera_images.h"
#include "transport/port_lines.h"

namespace fotrixp {
namespace {

struct ClockLine {
  WORD mask;
  bool first_level;  // the level that takes the bit; the second returns from it
};
// By attempt number modulo 4: control bit 1, data bit 6, data bit 5, data bit 7.
constexpr std::array<ClockLine, 4> kClockLines{{{0x0002, true}, {0x4000, false}, {0x2000, false}, {0x8000, true}}};

// The bytes whose echo is checked: early ones and the last few but two.
bool echo_checked(std::size_t index, std::size_t size) {
  const std::size_t remaining = size - index;
  return (index >= 2 && index <= 4) || (remaining >= 3 && remaining <= 24);
}

}  // namespace

bool PortLines::configure_once(int attempt) {
  const ClockLine& clock = kClockLines[std::size_t(attempt % 4)];
  SetLines(0, 0x0400);
  SetLines(0xFFF7, 0x0008);
  PortDeadline settle;
  settle.set(0.033);
  settle.wait();
  SetLines(WORD(clock.mask ^ 0x8002), 0xE002);
  SetLines(0x0400, 0x0400);

  const auto image = norv::camera::configuration_image(requested_mode == 3
                                                           ? norv::camera::ConfigurationImage::colour_preview
                                                           : norv::camera::ConfigurationImage::still);
  bool previous = false;
  for (std::size_t index = 0; index < image.size(); ++index) {
    const bool check = echo_checked(index, image.size());
    for (int bit = 7; bit >= 0; --bit) {
      const bool value = ((image[index] >> bit) & 1) != 0;
      SetLines(value ? 0x0004 : 0, 0x0004);
      SetLines(clock.first_level ? clock.mask : 0, clock.mask);
      SetLines(clock.first_level ? 0 : clock.mask, clock.mask);
      const bool echo = (read_status() & 0x08) != 0;
      if (check && echo != previous) return false;
      previous = value;
    }
  }
  return detect();
}

bool PortLines::SwitchPower(bool on, bool notify) {
  if (!on) {
    SetLines(notify ? 0x000F : 0x0407, 0xF60E);
    if (notify) {
      set_termination(false);
      power_state = 1;
      current_mode = 0;
      if (on_power_changed) on_power_changed(false);
    }
    return power_state == 2;
  }

  power_state = 1;
  select_base(base_);
  const bool compatible = requested_mode == 1 || requested_mode == current_mode;
  if (!(power_state == 2 && compatible)) {
    // A port whose data register does not hold what is written has nothing on it to power.
    const BYTE data = read_register(0);
    write_register(0, BYTE(data ^ 0x08));
    if (read_register(0) != BYTE(data ^ 0x08)) {
      write_register(0, data);
      return false;
    }
    bool configured = detect() && compatible;
    const std::int16_t saved_repeat = repeat_count;
    std::int16_t attempt_repeat = 0;
    for (int attempt = 0; !configured && attempt < kConfigurationAttempts; ++attempt) {
      repeat_count = attempt_repeat;
      configured = configure_once(attempt);
      if (!configured && attempt % 2 == 1) attempt_repeat = std::int16_t(attempt_repeat + 2);
    }
    repeat_count = saved_repeat;
    if (!configured) {
      SwitchPower(false, true);
      return false;
    }
    power_state = 2;
    current_mode = requested_mode == 3 ? 3 : 2;
    pacing.set(0.5);
  }
  set_auto_feed_line(true);
  set_line_mode(0);
  set_short_line(false);
  status_hold = false;
  return true;
}

}  // namespace fotrixp

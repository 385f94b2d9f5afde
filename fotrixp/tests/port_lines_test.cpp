// The direct port transport's lines over the simulated camera: detection, powering the camera
// through its configuration image, and the nibble readout of a field.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "norv/parport_test.h"
#include "transport/port_deadline.h"
#include "transport/port_lines.h"

namespace fotrixp::test {
namespace {

constexpr WORD kLpt1 = 0x378, kLpt2 = 0x278;

struct PoweredLines {
  PortLines lines;
  std::vector<bool> power_events;

  explicit PoweredLines(WORD base, int mode = 2) {
    lines.on_power_changed = [this](bool on) { power_events.push_back(on); };
    lines.requested_mode = mode;
    lines.select_base(base);
  }
};

TEST(PortLinesTest, TheCameraIsDetectedOnlyOnceConfigured) {
  norv::parport::choose_for_testing("sim:camera=2");
  PoweredLines port(kLpt2);
  EXPECT_FALSE(port.lines.detect());
  EXPECT_EQ(port.lines.power_state, 1);

  ASSERT_TRUE(port.lines.SwitchPower(true, true));
  EXPECT_TRUE(port.lines.detect());
  const auto camera = norv::parport::simulated_port(2);
  EXPECT_TRUE(camera.powered);
  EXPECT_EQ(camera.configured, 2);
  EXPECT_EQ(camera.attempts, 1);
  EXPECT_EQ(port.lines.current_mode, 2);
  EXPECT_EQ(port.lines.line_length(), 1135);
  EXPECT_FALSE(camera.short_line);

  // A new look at the same base finds the camera on.
  PoweredLines again(kLpt2);
  EXPECT_EQ(again.lines.power_state, 2);

  // The colour preview needs the other image.
  port.lines.requested_mode = 3;
  ASSERT_TRUE(port.lines.SwitchPower(true, true));
  EXPECT_EQ(norv::parport::simulated_port(2).configured, 3);
  EXPECT_EQ(port.lines.current_mode, 3);

  EXPECT_FALSE(port.lines.SwitchPower(false, true));
  EXPECT_EQ(port.power_events, std::vector<bool>{false});
  EXPECT_FALSE(norv::parport::simulated_port(2).powered);
  EXPECT_EQ(port.lines.current_mode, 0);
}

TEST(PortLinesTest, ConfigurationAttemptsFollowTheEchoAndGiveUpAfterEight) {
  const struct {
    std::string setting;
    bool on;
    int attempts;
  } cases[] = {
      {"sim:echo_error=3", true, 2},      // an early byte's echo abandons the attempt
      {"sim:echo_error=10", true, 1},     // the middle of the image is not checked
      {"sim:echo_error=1530", true, 2},   // nor is it the last bytes but two
      {"sim:echo_error=1536", true, 1},
      {"sim:fail_config=7", true, 8},
      {"sim:fail_config=8", false, 8},
  };
  for (const auto& c : cases) {
    norv::parport::choose_for_testing(c.setting);
    PoweredLines port(kLpt1);
    EXPECT_EQ(port.lines.SwitchPower(true, true), c.on) << c.setting;
    const auto camera = norv::parport::simulated_port(1);
    EXPECT_EQ(camera.attempts, c.attempts) << c.setting;
    EXPECT_EQ(camera.configured != 0, c.on) << c.setting;
    if (!c.on) {
      EXPECT_FALSE(camera.powered) << c.setting;
      EXPECT_EQ(port.power_events, std::vector<bool>{false}) << c.setting;
    }
    EXPECT_EQ(port.lines.repeat_count, -1) << c.setting;
  }
}

TEST(PortLinesTest, APortWithoutCameraIsNeverPowered) {
  norv::parport::choose_for_testing("sim:camera=1");
  PoweredLines port(kLpt2);
  EXPECT_FALSE(port.lines.SwitchPower(true, true));
  EXPECT_EQ(port.lines.power_state, 1);
  EXPECT_EQ(norv::parport::simulated_port(1).attempts, 0);
}

// Strobes a field and waits for the camera to hold it.
void capture_field(PortLines& lines) {
  lines.SetLines(0, 0xC000);
  lines.SetLines(0, 0x0004);
  lines.SetLines(0x0004, 0x0004);
  PortDeadline limit;
  limit.set(1.0);
  while (!(lines.read_status() & 0x40)) ASSERT_FALSE(limit.passed()) << "no field";
}

// From the sync of a line well inside the field, so that the bytes are not all alike.
constexpr std::size_t kToLineSync = 1915 + 1135 * 20;

std::vector<BYTE> read_start(PortLines& lines, std::int16_t repeat) {
  lines.repeat_count = repeat;
  lines.restart_readout();
  lines.skip(kToLineSync - 8);
  std::vector<BYTE> bytes(256);
  lines.read_data(bytes.data(), bytes.size());
  return bytes;
}

TEST(PortLinesTest, TheNibbleReadoutIsRightAtTheCamerasRepeatCount) {
  for (int repeat : {1, 3}) {
    norv::parport::choose_for_testing("sim:repeat=" + std::to_string(repeat));
    PoweredLines port(kLpt1);
    ASSERT_TRUE(port.lines.SwitchPower(true, true));
    capture_field(port.lines);
    const std::vector<BYTE> first = read_start(port.lines, std::int16_t(repeat));
    EXPECT_EQ(read_start(port.lines, std::int16_t(repeat)), first) << repeat;
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), std::ptrdiff_t(first.size())) << repeat;
    EXPECT_EQ(port.lines.bytes_remaining, std::int32_t(PortLines::kFieldBytes - kToLineSync + 8 - 256));
    if (repeat == 1) {
      // One 16-bit read per half gives the same bytes.
      EXPECT_EQ(read_start(port.lines, 0), first);
    } else {
      EXPECT_NE(read_start(port.lines, std::int16_t(repeat - 1)), first);
    }
  }
}

TEST(PortLinesTest, LineLengthFollowsLineModeAndShortLine) {
  norv::parport::choose_for_testing("sim:");
  PoweredLines port(kLpt1);
  ASSERT_TRUE(port.lines.SwitchPower(true, true));
  const struct {
    int mode;
    bool short_line;
    int length;
  } cases[] = {{0, false, 1135}, {0, true, 1134}, {1, false, 567}, {1, true, 567}, {3, false, 192}, {2, true, 1134}};
  for (const auto& c : cases) {
    port.lines.set_short_line(c.short_line);
    port.lines.set_line_mode(c.mode);
    EXPECT_EQ(port.lines.line_length(), c.length) << c.mode << " " << c.short_line;
    EXPECT_EQ(norv::parport::simulated_port(1).preview_lines, c.mode != 0);
    EXPECT_EQ(norv::parport::simulated_port(1).short_line, c.short_line);
  }
}

TEST(PortLinesTest, CalibrationSettlesAtTheCamerasRepeatCount) {
  for (int repeat = 1; repeat <= 5; ++repeat) {
    norv::parport::choose_for_testing("sim:repeat=" + std::to_string(repeat));
    PoweredLines port(kLpt1);
    EXPECT_EQ(port.lines.repeat_count, -1);
    ASSERT_TRUE(port.lines.wait_for_field()) << repeat;
    EXPECT_TRUE(port.lines.calibrated) << repeat;
    EXPECT_EQ(port.lines.repeat_count, repeat);
    // Calibration leaves the lines as the field wait found them.
    EXPECT_EQ(port.lines.line_mode(), 0);
    EXPECT_EQ(port.lines.bytes_remaining, PortLines::kFieldBytes);
    EXPECT_TRUE(port.lines.status_hold);
  }
}

TEST(PortLinesTest, AFieldThatNeverComesEndsTheWait) {
  norv::parport::choose_for_testing("sim:field_delay=never");
  PoweredLines port(kLpt1);
  ASSERT_TRUE(port.lines.SwitchPower(true, true));
  port.lines.repeat_count = 1;
  port.lines.calibrated = true;
  port.lines.set_auto_feed_line(true);
  const std::int64_t before = performance_now();
  EXPECT_FALSE(port.lines.wait_for_field());
  // The first wait and, with the auto-feed line dropped, one short one.
  EXPECT_GE(performance_now() - before, performance_frequency() * (480 + 60) / 1000);
  EXPECT_EQ(port.lines.field_status & 0x08, 0x08);
  EXPECT_EQ(port.lines.line_word() & 0x0002, 0);
}

TEST(PortLinesTest, StatusGroupsReadTheCamerasLines) {
  const struct {
    std::string setting;
    WORD groups;
    WORD mask;
    WORD expected;
    std::vector<bool> battery_events;
  } cases[] = {
      {"sim:", 0xFFFE, 0x5900, 0x5000, {}},                  // signal, colour camera, not hot
      {"sim:colour=0", 0x1000, 0x1000, 0x0000, {}},
      {"sim:hot=1", 0xEE00, 0x0800, 0x0800, {}},
      {"sim:signal=0", 0xEE00, 0x4000, 0x0000, {}},
      {"sim:battery=low", 0x0100, 0x0100, 0x0100, {true}},
      {"sim:", 0x00FF, 0x0010, 0x0010, {}},                  // the status byte: a video signal
  };
  for (const auto& c : cases) {
    norv::parport::choose_for_testing(c.setting);
    PoweredLines port(kLpt1);
    std::vector<bool> battery;
    port.lines.on_battery_low_changed = [&](bool low) { battery.push_back(low); };
    ASSERT_TRUE(port.lines.SwitchPower(true, true));
    const WORD lines_before = port.lines.line_word();
    EXPECT_EQ(port.lines.GetStatus(c.groups) & c.mask, c.expected) << c.setting << " " << c.groups;
    EXPECT_EQ(battery, c.battery_events) << c.setting;
    EXPECT_EQ(port.lines.line_word() & 0xF7FF, lines_before & 0xF7FF) << c.setting;
    // Held, the status is the last one read.
    port.lines.status_hold = true;
    EXPECT_EQ(port.lines.GetStatus(c.groups), port.lines.status_cache);
  }
}

TEST(PortLinesTest, AProbeAnswersOnlyWhereTheCameraIs) {
  norv::parport::choose_for_testing("sim:camera=2");
  PortLines lines;
  std::vector<bool> events;
  lines.on_power_changed = [&](bool on) { events.push_back(on); };
  EXPECT_EQ(lines.Probe(kLpt1), 0);
  EXPECT_EQ(lines.Probe(kLpt2), kLpt2);
  EXPECT_EQ(lines.base(), kLpt2);
  // A failed probe elsewhere goes back to the base it had.
  EXPECT_EQ(lines.Probe(kLpt1), 0);
  EXPECT_EQ(lines.base(), kLpt2);
  EXPECT_EQ(events, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(norv::parport::simulated_port(1).attempts, 0);
}

}  // namespace
}  // namespace fotrixp::test

// The simulated snapshot camera, driven register by register as the camera's port protocol
// drives it: detection, the status groups, configuration with its echo and every failure
// option, the nibble readout at each repeat count, fields on the virtual clock with their
// flags, the two previews, and a scene that comes back through a plain PAL demodulator.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "norv/camera_images.h"
#include "norv/clock.h"
#include "norv/parport_test.h"
#include "norv/test_support.h"
#include "parport/sim/sim_options.h"
#include "parport/sim/sim_signal.h"
#include "parport_driver.h"

namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using norv::camera::ConfigurationImage;
using norv::parport::choose_for_testing;
using norv::parport::simulated_port;
using norv::test::PortDriver;
namespace sim = norv::parport::sim;

constexpr unsigned short kLpt1 = 0x378;

class Simulator : public testing::Test {
 protected:
  void TearDown() override { choose_for_testing("none"); }

  // A configured camera on LPT1 of the simulator with these options.
  PortDriver configured(const std::string& options, ConfigurationImage image = ConfigurationImage::still) {
    choose_for_testing("sim" + (options.empty() ? "" : ":" + options));
    PortDriver port(kLpt1);
    EXPECT_EQ(port.power_up(image), 0) << options;
    return port;
  }

  // The field memory the camera keeps for a capture, as the generator makes it.
  static std::vector<std::uint8_t> expected_memory(const std::string& options, const sim::FieldCapture& capture) {
    std::string error;
    auto parsed = sim::parse_sim_options(options, error);
    auto scene = sim::Scene::load(parsed->scene, error);
    return sim::make_field_memory(*scene, *parsed, capture);
  }
};

TEST_F(Simulator, IsDetectedOnlyWhilePoweredAndConfigured) {
  choose_for_testing("sim");
  PortDriver camera(kLpt1);
  EXPECT_FALSE(camera.detect());  // in standby after reset
  EXPECT_FALSE(simulated_port(1).powered);
  EXPECT_EQ(camera.power_up(ConfigurationImage::still), 0);
  EXPECT_TRUE(camera.detect());
  EXPECT_TRUE(simulated_port(1).powered);
  EXPECT_EQ(simulated_port(1).configured, 2);
  // Switched off (control bit 3 set) the camera forgets its configuration.
  camera.set_lines(0x000F, 0xF60E);
  EXPECT_FALSE(camera.detect());
  camera.set_lines(0, 0x0008);
  EXPECT_FALSE(camera.detect());
  EXPECT_TRUE(simulated_port(1).powered);
  EXPECT_EQ(simulated_port(1).configured, 0);
  // Nothing answers on LPT2: its status lines float.
  PortDriver empty(0x278);
  EXPECT_FALSE(empty.detect());
  EXPECT_EQ(empty.power_up(ConfigurationImage::still), -1);
  EXPECT_FALSE(simulated_port(2).camera);
}

TEST_F(Simulator, TakesTheCameraPortFromItsOption) {
  choose_for_testing("sim:camera=2");
  EXPECT_EQ(PortDriver(kLpt1).power_up(ConfigurationImage::still), -1);
  EXPECT_EQ(PortDriver(0x278).power_up(ConfigurationImage::still), 0);
  choose_for_testing("sim:camera=0");
  EXPECT_EQ(PortDriver(kLpt1).power_up(ConfigurationImage::still), -1);
  EXPECT_EQ(PortDriver(0x278).power_up(ConfigurationImage::still), -1);
}

TEST_F(Simulator, ConfiguresOnEachClockLineAndEchoesEveryBitOneClockLate) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    for (auto [image, mode] : {std::pair{ConfigurationImage::still, 2}, {ConfigurationImage::colour_preview, 3}}) {
      choose_for_testing("sim");
      PortDriver camera(kLpt1);
      int echo_error = 0;
      EXPECT_TRUE(camera.configure_once(attempt, norv::camera::configuration_image(image), &echo_error, true))
          << "clock line " << attempt << ", echo error in byte " << echo_error;
      EXPECT_EQ(simulated_port(1).configured, mode) << attempt;
    }
  }
}

TEST_F(Simulator, RefusesEveryOtherImage) {
  auto image = norv::camera::configuration_image(ConfigurationImage::still);
  std::vector<std::uint8_t> flipped(image.begin(), image.end());
  flipped[700] ^= 0x10;
  std::vector<std::uint8_t> short_one(image.begin(), image.end() - 1);
  for (const auto& wrong : {flipped, short_one}) {
    choose_for_testing("sim");
    PortDriver camera(kLpt1);
    EXPECT_FALSE(camera.configure_once(0, wrong));
    EXPECT_EQ(simulated_port(1).configured, 0);
  }
  // The two images differ, and a still image never configures the colour preview.
  EXPECT_NE(image, norv::camera::configuration_image(ConfigurationImage::colour_preview));
}

TEST_F(Simulator, ConfigurationFailuresFollowTheirOptions) {
  struct Case {
    const char* options;
    int configured_by;      // the attempt that configures it, -1: none of the eight
    int first_echo_error;   // the byte whose echo failed the first attempt, -1: none
  };
  const Case cases[] = {
      {"", 0, -1},
      {"fail_config=2", 2, -1},
      {"fail_config=8", -1, -1},
      {"echo_error=3", 1, 3},
      {"echo_error=1530", 1, 1530},
      {"echo_error=700", 0, -1},  // a byte whose echo the protocol does not look at
  };
  for (const Case& c : cases) {
    choose_for_testing(std::string("sim:") + c.options);
    PortDriver camera(kLpt1);
    const auto image = norv::camera::configuration_image(ConfigurationImage::still);
    int echo_error = -1;
    camera.configure_once(0, image, &echo_error);
    EXPECT_EQ(echo_error, c.first_echo_error) << c.options;
    choose_for_testing(std::string("sim:") + c.options);
    PortDriver fresh(kLpt1);
    EXPECT_EQ(fresh.power_up(ConfigurationImage::still), c.configured_by) << c.options;
    EXPECT_EQ(simulated_port(1).attempts, c.configured_by < 0 ? 8 : c.configured_by + 1) << c.options;
  }
}

TEST_F(Simulator, StatusGroupsReportTheCamera) {
  struct Case {
    const char* options;
    std::uint16_t groups;  // GetStatus(0xFFFF) of a configured camera before any field
  };
  // 0x8000 presence, 0x4000 video signal, 0x0800 over-exposed, 0x1000 colour camera, 0x0100
  // battery low; the status byte: 0x80, 0x20 no colour, 0x10 video signal.
  const Case cases[] = {
      {"", 0xD090},
      {"battery=low", 0xD190},
      {"hot=1", 0xD890},
      {"colour=0", 0xC0B0},
      {"signal=0", 0x9080},
  };
  for (const Case& c : cases) {
    PortDriver camera = configured(c.options);
    const std::uint16_t before = camera.lines();
    EXPECT_EQ(camera.status_groups(0xFFFF), c.groups) << c.options;
    EXPECT_EQ(camera.second_battery_read, (c.groups & 0x0100) != 0) << c.options;
    EXPECT_EQ(camera.lines() & 0xF7FF, before & 0xF7FF) << c.options;
  }
}

TEST_F(Simulator, NibbleReadsAreRightOnlyAtTheCamerasRepeatCount) {
  sim::FieldCapture first;
  for (int camera_repeat = 1; camera_repeat <= 4; ++camera_repeat) {
    const std::string options = "repeat=" + std::to_string(camera_repeat);
    const auto memory = expected_memory(options, first);
    const std::vector<std::uint8_t> expected(memory.begin() + 1900, memory.begin() + 2156);
    PortDriver camera = configured(options);
    ASSERT_TRUE(camera.capture_field());
    for (int repeat = 1; repeat <= 5; ++repeat) {
      camera.repeat = repeat;
      camera.restart_readout();
      camera.read_data(nullptr, 1900);
      const auto once = camera.read_bytes(256);
      camera.restart_readout();
      camera.read_data(nullptr, 1900);
      const auto twice = camera.read_bytes(256);
      if (repeat == camera_repeat) {
        EXPECT_EQ(once, expected) << options << ", read with " << repeat;
        EXPECT_EQ(twice, expected) << options << ", read with " << repeat;
      } else {
        EXPECT_NE(once, twice) << options << ", read with " << repeat;
      }
    }
  }
}

TEST_F(Simulator, FieldsArriveTheirDelayAfterTheStrobe) {
  struct Case {
    const char* options;
    int delay_ms;  // -1: never
  };
  const Case cases[] = {{"", 40}, {"field_delay=25", 25}, {"field_delay=0", 0},
                        {"field_delay=never", -1}, {"signal=0", -1}};
  for (const Case& c : cases) {
    PortDriver camera = configured(c.options);
    EXPECT_EQ(camera.camera_status() & 0x40, 0) << c.options;
    const std::int64_t start = norv::clock::now_ns();
    camera.strobe_field();
    const bool arrived = camera.wait_field(5000);
    const std::int64_t waited_ms = (norv::clock::now_ns() - start) / 1'000'000;
    if (c.delay_ms < 0) {
      EXPECT_FALSE(arrived) << c.options;
    } else {
      EXPECT_TRUE(arrived) << c.options;
      EXPECT_GE(waited_ms, c.delay_ms) << c.options;
      EXPECT_LE(waited_ms, c.delay_ms + 2) << c.options;
    }
  }
}

TEST_F(Simulator, FieldFlagsGiveParityColourAndLoss) {
  struct Case {
    const char* options;
    std::uint8_t flags[4];  // status & 0x28 of the first four fields
  };
  const Case cases[] = {{"", {0x00, 0x08, 0x00, 0x08}},
                        {"parity=wrong", {0x08, 0x00, 0x08, 0x00}},
                        {"colour=0", {0x20, 0x28, 0x20, 0x28}}};
  for (const Case& c : cases) {
    PortDriver camera = configured(c.options);
    for (int field = 0; field < 4; ++field) {
      ASSERT_TRUE(camera.capture_field()) << c.options;
      EXPECT_EQ(camera.camera_status() & 0x28, c.flags[field]) << c.options << ", field " << field;
    }
    EXPECT_EQ(simulated_port(1).captures, 4);
  }
  // The second field is lost half-way through its readout; the loss stays until the next strobe.
  PortDriver camera = configured("lose_field=2");
  ASSERT_TRUE(camera.capture_field());
  camera.read_data(nullptr, sim::kFieldBytes);
  EXPECT_FALSE(camera.lost_flag);
  ASSERT_TRUE(camera.capture_field());
  camera.read_data(nullptr, sim::kFieldBytes / 2 - 2000);
  EXPECT_FALSE(camera.lost_flag);
  camera.read_data(nullptr, 2000);
  EXPECT_TRUE(camera.lost_flag);
  camera.restart_readout();
  camera.read_data(nullptr, 10);
  EXPECT_TRUE(camera.lost_flag);
  ASSERT_TRUE(camera.capture_field());
  camera.read_data(nullptr, sim::kFieldBytes);
  EXPECT_FALSE(camera.lost_flag);
}

TEST_F(Simulator, TheReadoutRestartsSkipsAndHoldsItsField) {
  PortDriver camera = configured("");
  ASSERT_TRUE(camera.capture_field());
  camera.restart_readout();
  const auto whole = camera.read_bytes(3000);
  camera.restart_readout();
  camera.read_data(nullptr, 1000);
  const auto tail = camera.read_bytes(2000);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.begin() + 1000));
  Sleep(5000);  // the field stays until the next strobe
  camera.restart_readout();
  EXPECT_EQ(camera.read_bytes(3000), whole);
  const auto memory = expected_memory("", sim::FieldCapture{});
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), memory.begin()));
}

// Sync edges of a stream: where a run of at least eight sync-tip samples (below 20) begins, moved
// back over the samples of its falling edge (34 and below).
std::vector<std::size_t> sync_edges(const std::vector<std::uint8_t>& samples, std::size_t from = 1) {
  std::vector<std::size_t> edges;
  std::size_t run = 0;
  for (std::size_t i = from; i < samples.size(); ++i) {
    run = samples[i] < 20 ? run + 1 : 0;
    if (run != 8) continue;
    std::size_t edge = i - 7;
    while (edge > from && samples[edge - 1] <= 34) --edge;
    edges.push_back(edge);
  }
  return edges;
}

TEST_F(Simulator, FieldLinesAreLongOrShortAsDataBit5Says) {
  for (auto [short_line, length] : {std::pair{false, 1135}, std::pair{true, 1134}}) {
    sim::FieldCapture capture;
    capture.short_line = short_line;
    const auto memory = expected_memory("", capture);
    ASSERT_EQ(memory.size(), std::size_t(1900 + 0x51000));
    const auto edges = sync_edges(memory, 1000);
    ASSERT_GT(edges.size(), 288u);
    EXPECT_EQ(edges[0], std::size_t(sim::kFieldFirstEdge) + (short_line ? 0 : 0));
    for (std::size_t i = 1; i < edges.size(); ++i) EXPECT_EQ(edges[i] - edges[i - 1], std::size_t(length)) << i;
  }
  PortDriver camera = configured("");
  camera.set_lines(0x2000, 0x2000);
  ASSERT_TRUE(camera.capture_field());
  EXPECT_TRUE(simulated_port(1).short_line);
  const auto read = camera.read_bytes(3000);
  const auto edges = sync_edges(read);
  ASSERT_GE(edges.size(), 2u);
  EXPECT_EQ(edges[1] - edges[0], 1134u);
}

// The burst measurement of the raw frame store on the line that starts 15 samples before its
// sync edge: 24 samples from its sample 117; (a, b) and the level.
struct Burst {
  double amplitude;
  int level;
};
Burst measure_burst(const std::vector<std::uint8_t>& memory, std::size_t edge) {
  const std::size_t start = edge - 15 + 117;
  int a = 0, b = 0, sum = 0;
  for (int group = 0; group < 6; ++group) {
    const std::uint8_t* s = &memory[start + 4 * group];
    a += s[1] - s[3];
    b += s[2] - s[0];
    sum += s[0] + s[1] + s[2] + s[3];
  }
  return {std::sqrt(double(a) * a + double(b) * b), sum / 24};
}

TEST_F(Simulator, TheBurstPassesTheDecodersRuleOnlyWhenItIsSent) {
  struct Case {
    const char* options;
    bool passes;
  };
  const Case cases[] = {{"", true}, {"colour=0", false}, {"burst=0", false}, {"noise=3", true}};
  for (const Case& c : cases) {
    const auto memory = expected_memory(c.options, sim::FieldCapture{});
    for (int line = 0; line < 280; line += 37) {
      const Burst burst = measure_burst(memory, std::size_t(sim::kFieldFirstEdge + line * 1135));
      EXPECT_EQ(16 * burst.amplitude >= 403.2, c.passes) << c.options << ", line " << line;
      if (c.passes) {
        // Whole samples round it; the noise of 24 samples moves it by tens.
        EXPECT_NEAR(burst.amplitude, 403.2, c.options[0] ? 60.0 : 6.0) << c.options;
      }
      EXPECT_NEAR(burst.level, 64, 1) << c.options;
    }
  }
}

TEST_F(Simulator, OddSamplesCarryTheOffsetOfTheSecondConverterHalf) {
  const auto plain = expected_memory("", sim::FieldCapture{});
  const auto offset = expected_memory("offset=6", sim::FieldCapture{});
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const int expected = (i & 1) ? std::min(255, plain[i] + 6) : plain[i];
    ASSERT_EQ(offset[i], expected) << i;
  }
  PortDriver camera = configured("offset=6");
  ASSERT_TRUE(camera.capture_field());
  camera.restart_readout();
  const auto read = camera.read_bytes(4000);
  EXPECT_TRUE(std::equal(read.begin(), read.end(), offset.begin()));
}

TEST_F(Simulator, NoiseAndJitterChangeFromFieldToField) {
  sim::FieldCapture first, third;
  third.number = 3;
  third.inverted = true;
  for (const char* options : {"noise=4", "jitter=2.5"}) {
    const auto a = expected_memory(options, first);
    EXPECT_EQ(a, expected_memory(options, first)) << options;  // the same capture repeats
    const auto clean = expected_memory("", first);
    EXPECT_NE(a, clean) << options;
    const auto c = expected_memory(options, third);
    const auto clean_third = expected_memory("", third);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += (a[i] != clean[i]) != (c[i] != clean_third[i]);
    EXPECT_GT(differ, 1000u) << options;
  }
}

TEST_F(Simulator, GreyPreviewLinesComeAtHalfTheRate) {
  PortDriver camera = configured("scene=ramp");
  camera.set_lines(0x0200, 0x0200);  // line mode 1
  camera.strobe_field();
  ASSERT_TRUE(camera.wait_field(1000));
  camera.restart_readout();
  const auto stream = camera.read_bytes(std::size_t(sim::kGreyEdge0 + 145 * sim::kGreyLineSamples));
  const auto edges = sync_edges(stream, 475);
  ASSERT_GE(edges.size(), 140u);
  for (std::size_t i = 1; i < edges.size(); ++i) {
    const std::size_t gap = edges[i] - edges[i - 1];
    EXPECT_TRUE(gap == 567 || gap == 568) << i << ": " << gap;
  }
  // On every second line the sync edge falls half-way through a sample: a sample between the
  // levels, which the grey reader's pair sums see.
  int between = 0;
  for (std::size_t edge : edges) between += stream[edge] > 4 && stream[edge] < 64;
  EXPECT_NEAR(between, int(edges.size()) / 2, 1);
  // The ramp rises across the 320 samples of each picture line.
  const std::size_t video = edges[10] + std::size_t(sim::kGreyVideoStart) + 1;
  EXPECT_LT(stream[video + 10], stream[video + 160]);
  EXPECT_LT(stream[video + 160], stream[video + 310]);
  EXPECT_NEAR(stream[video + 316], 221, 3);
}

TEST_F(Simulator, HotPreviewsSaturate) {
  sim::FieldCapture grey;
  grey.preview = true;
  for (auto [options, hot] : {std::pair{"", false}, std::pair{"hot=1", true}}) {
    const auto stream = expected_memory(options, grey);
    int saturated_pairs = 0;
    for (std::size_t i = 1; i < stream.size(); ++i) saturated_pairs += stream[i] == 255 && stream[i - 1] == 255;
    EXPECT_EQ(saturated_pairs > 756, hot) << options << ": " << saturated_pairs;
  }
}

// The colour preview decoder's sync search: from p, while p[-1] + 2 p[0] + p[1] exceeds 128.
std::size_t find_sync(const std::vector<std::uint8_t>& block, std::size_t p, int limit) {
  for (int steps = 0; steps < limit && p + 1 < block.size(); ++steps, ++p)
    if (block[p - 1] + 2 * block[p] + block[p + 1] <= 128) break;
  return p;
}

TEST_F(Simulator, TheColourPreviewIsEveryThirdSampleOfEveryThirdLine) {
  PortDriver camera = configured("", ConfigurationImage::colour_preview);
  EXPECT_EQ(simulated_port(1).configured, 3);
  camera.set_lines(0x0200, 0x0200);
  camera.strobe_field();
  ASSERT_TRUE(camera.wait_field(1000));
  camera.restart_readout();
  const auto block = camera.read_bytes(sim::kColourBlockBytes);
  sim::FieldCapture capture;
  capture.preview = capture.colour_block = true;
  EXPECT_EQ(block, expected_memory("", capture));
  // The decoder's walk: the first sync within a line, then each one 362..503 or 370..511 on.
  std::size_t p = find_sync(block, 1, 1135);
  // After 200 samples of the line before: the calibration's bytes hold this sync.
  EXPECT_EQ(p, 211u);
  int lines = 1;
  for (std::size_t next = find_sync(block, p + 370, 141); next < block.size() - 400;
       p = next, next = find_sync(block, p + 370, 141), ++lines) {
    const std::size_t gap = next - p;
    EXPECT_TRUE(gap == 378 || gap == 379) << lines << ": " << gap;
  }
  EXPECT_EQ(lines, 97);
}

// ---- A scene through the line model and back ------------------------------------------

// A plain PAL demodulator: luma and chroma apart by the difference of two frames (the camera
// inverts the chroma of every second frame), the chroma demodulated against the line's own
// burst at ±135° (the PAL switch found from the burst's quarter turn between lines), the colour
// differences back to RGB.
struct Rgb {
  double r, g, b;
};
Rgb to_rgb(double y, double u, double v) {
  const double luma = y / 157, blue = luma + u / (157 * 0.492), red = luma + v / (157 * 0.877);
  const double green = (luma - 0.299 * red - 0.114 * blue) / 0.587;
  return {255 * red, 255 * green, 255 * blue};
}

double psnr_through_reference(const std::string& options) {
  PortDriver camera = [&] {
    choose_for_testing("sim:" + options);
    PortDriver port(kLpt1);
    EXPECT_EQ(port.power_up(ConfigurationImage::still), 0);
    return port;
  }();
  // Fields 1 and 3 are the even fields of two frames.
  std::vector<std::vector<std::uint8_t>> even;
  for (int field = 0; field < 3; ++field) {
    EXPECT_TRUE(camera.capture_field());
    if (field != 1) even.push_back(camera.read_bytes(std::size_t(sim::kFieldFirstEdge - 1900) + 290 * 1135));
  }
  // Byte 0 of what was read is byte 1900 of the field memory; sample indices below are the
  // memory's, whose subcarrier phase runs on with every sample.
  std::vector<double> luma(even[0].size()), chroma(even[0].size());
  for (std::size_t i = 0; i < luma.size(); ++i) {
    luma[i] = (even[0][i] + even[1][i]) / 2.0 - 64;
    chroma[i] = (even[0][i] - even[1][i]) / 2.0;
  }
  // The phasor of the chroma over the four samples from memory index `first`.
  auto phasor = [&](std::size_t first) {
    std::complex<double> sum = 0;
    for (std::size_t j = first; j < first + 4; ++j)
      sum += chroma[j - 1900] * std::exp(std::complex<double>(0, -std::numbers::pi / 2 * double(j)));
    return sum;
  };
  auto burst_of = [&](int line) {
    const std::size_t edge = std::size_t(sim::kFieldFirstEdge) + std::size_t(line) * 1135;
    std::complex<double> sum = 0;
    for (std::size_t k = edge + 104; k < edge + 132; k += 4) sum += phasor(k);
    return sum / 7.0;
  };
  std::string error;
  const auto parsed = sim::parse_sim_options(options, error);
  const auto scene = sim::Scene::load(parsed->scene, error);
  double squared = 0;
  std::size_t count = 0;
  for (int row = 0; row < sim::kFieldRows; ++row) {
    const int line = row + sim::kFieldFirstRowLine;
    const std::complex<double> burst = burst_of(line);
    // The next line's burst is a quarter turn on: +i after a line with +V, -i after one with -V.
    const int pal = std::imag(burst_of(line + 1) / burst) > 0 ? 1 : -1;
    // Z = sV - iU of the burst: V = ±A / √2, U = -A / √2.
    const std::complex<double> burst_z = 33.6 / std::numbers::sqrt2 * std::complex<double>(pal, 1);
    const std::size_t edge = std::size_t(sim::kFieldFirstEdge) + std::size_t(line) * 1135;
    for (int column = 0; column < sim::Scene::kWidth; ++column) {
      const std::size_t n = edge + 190 + std::size_t(column);
      const std::complex<double> z = phasor(n - 1) / burst * burst_z;
      const Rgb got = to_rgb(luma[n - 1900], -z.imag(), pal * z.real());
      const sim::SceneSample s = scene->at(column, 2 * row);
      const Rgb want = to_rgb(s.y, s.u, s.v);
      squared += (got.r - want.r) * (got.r - want.r) + (got.g - want.g) * (got.g - want.g) +
                 (got.b - want.b) * (got.b - want.b);
      count += 3;
    }
  }
  return 10 * std::log10(255.0 * 255.0 / (squared / double(count)));
}

TEST_F(Simulator, ASceneComesBackThroughAPlainDemodulatorWithin38Decibels) {
  // A smooth picture from a file: hue changing across, brightness down.
  const auto path = norv::test::fresh_dir("scene") / "scene.ppm";
  {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n# a smooth test scene\n200 150\n255\n";
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) {
        const double shade = 0.25 + 0.6 * (1 - y / 150.0);
        out.put(char(std::lround(255 * shade * (0.5 + 0.5 * std::cos(x / 32.0)))));
        out.put(char(std::lround(255 * shade * (0.5 + 0.5 * std::cos(x / 32.0 + 2.1)))));
        out.put(char(std::lround(255 * shade * (0.5 + 0.5 * std::cos(x / 32.0 + 4.2)))));
      }
  }
  const double psnr = psnr_through_reference("scene=" + path.string());
  EXPECT_GE(psnr, 38.0);
  std::printf("PSNR of the file scene through the reference demodulator: %.1f dB\n", psnr);
}

}  // namespace

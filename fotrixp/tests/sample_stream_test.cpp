// The acquisition's sample stream over fields of the simulated camera, read through the port
// transport: line starts, the converter-half correction and the colour burst.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "acquire/sample_stream.h"
#include "device_fixture.h"
#include "norv/parport_test.h"
#include "transport/port_transport.h"
#include "win95_fixture.h"

namespace fotrixp::test {
namespace {

using SampleStreamTest = Windows95Test;

// A transport on LPT1 of the simulator with a field ready to read.
struct FieldOnPort {
  DeviceHolder device;
  PortTransport transport{*device};

  explicit FieldOnPort(const std::string& setting) {
    norv::parport::choose_for_testing(setting);
    EXPECT_EQ(transport.Open(1), 1);
    EXPECT_TRUE(transport.LockPort());
    EXPECT_TRUE(transport.SetPower(TRUE, 2));
    EXPECT_TRUE(transport.WaitForField());
  }
  ~FieldOnPort() {
    transport.SetPower(FALSE, 1);
    transport.UnlockPort();
  }
};

TEST_F(SampleStreamTest, LinesFollowEachOtherAtTheLineLength) {
  for (const char* setting : {"sim:", "sim:jitter=3", "sim:noise=6"}) {
    FieldOnPort port(setting);
    SampleStream stream;
    stream.begin(port.transport);
    int lines = 0, largest_deviation = 0;
    while (lines < 290 && stream.next_line()) {
      ++lines;
      if (lines > 3) largest_deviation = std::max(largest_deviation, std::abs(int(stream.deviation())));
      // Every line starts in the sync's lead: black, then the sync tip within 16 samples.
      EXPECT_GE(stream.line()[0], 40) << setting << " line " << lines;
      EXPECT_LT(stream.line()[16], 40) << setting << " line " << lines;
    }
    EXPECT_GE(lines, 285) << setting;
    EXPECT_LE(largest_deviation, 4) << setting;
    EXPECT_EQ(stream.line_length(), 1135);
  }
}

TEST_F(SampleStreamTest, TheConverterHalvesAreBroughtTogether) {
  const struct {
    int offset;
    int correction;
  } cases[] = {{0, 0}, {3, 3}, {-5, -5}, {14, 10}};
  for (const auto& c : cases) {
    FieldOnPort port("sim:scene=ramp,offset=" + std::to_string(c.offset));
    SampleStream stream;
    stream.begin(port.transport);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(stream.next_line());
      stream.measure_offset();
    }
    EXPECT_EQ(stream.offset_correction(), c.correction) << c.offset;
    // Lines read after the measurement come corrected: the halves agree on the flat black
    // before the sync.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(stream.next_line());
    if (std::abs(c.offset) <= 10) {
      const BYTE* line = stream.line();
      int difference = 0;
      for (int i = 0; i < 4; ++i) difference += line[2 * i] - line[2 * i + 1];
      EXPECT_LE(std::abs(difference), 4) << c.offset;
    }
  }
}

TEST_F(SampleStreamTest, TheBurstIsMeasuredOnColourCamerasOnly) {
  for (const char* setting : {"sim:", "sim:colour=0", "sim:burst=0"}) {
    FieldOnPort port(setting);
    SampleStream stream;
    stream.begin(port.transport);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(stream.next_line());
    const BurstMeasure burst = stream.measure_burst();
    const bool expected = std::string(setting) == "sim:";
    EXPECT_EQ(burst.present, expected) << setting;
    EXPECT_NEAR(burst.level, 64, 3) << setting;
    if (expected) {
      EXPECT_NEAR(burst.gain, 1.0, 0.2) << setting;
      EXPECT_NEAR(burst.cos_phase * burst.cos_phase + burst.sin_phase * burst.sin_phase, 1.0, 1e-9);
    } else {
      EXPECT_EQ(burst.gain, 0.0) << setting;
    }
  }
}

}  // namespace
}  // namespace fotrixp::test

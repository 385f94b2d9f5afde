#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "pixvert/options.h"

namespace {

TEST(OptionsRecord, FieldOffsetsMatchTheStoredForm) {
  EXPECT_EQ(offsetof(PixvertOptions, compressionValue), 4u);
  EXPECT_EQ(offsetof(PixvertOptions, frameScale), 6u);
  EXPECT_EQ(offsetof(PixvertOptions, frameRate), 10u);
  EXPECT_EQ(offsetof(PixvertOptions, loadScaleNumerator), 14u);
  EXPECT_EQ(offsetof(PixvertOptions, loadScaleDenominator), 18u);
  EXPECT_EQ(offsetof(PixvertOptions, colour2), 22u);
  EXPECT_EQ(offsetof(PixvertOptions, colour1), 28u);
  EXPECT_EQ(offsetof(PixvertOptions, colourSwitchA), 34u);
  EXPECT_EQ(offsetof(PixvertOptions, colourSwitchB), 38u);
  EXPECT_EQ(offsetof(PixvertOptions, sequence), 42u);
  EXPECT_EQ(offsetof(PixvertOptions, compressionChoice), 70u);
  EXPECT_EQ(offsetof(PixvertOptions, startFrame), 74u);
  EXPECT_EQ(offsetof(PixvertOptions, category), 82u);
  EXPECT_EQ(offsetof(PixvertOptions, formatKey), 86u);
}

TEST(OptionsRecord, DefaultsAsStoredBytes) {
  PixvertOptions record;
  std::memset(&record, 0xCD, sizeof record);
  pixvert::InitOptionsRecord(&record);
  const unsigned char expected[90] = {
      90, 0, 0, 0,                 // size
      75, 0,                       // compression value
      1, 0, 0, 0, 1, 0, 0, 0,      // frame scale, frame rate
      1, 0, 0, 0, 1, 0, 0, 0,      // load scale
      255, 0, 255, 0, 255, 0,      // colour 2 white
      0, 0, 0, 0, 0, 0,            // colour 1 black
      0, 0, 0, 0, 0, 0, 0, 0,      // switches
      28, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0,                  // compression choice
  };  // the rest (start frame, category, key) zero
  EXPECT_EQ(std::memcmp(&record, expected, sizeof expected), 0);
}

TEST(ColourValue, DefaultRecordGivesBlackAndWhite) {
  pixvert::ColourValue colours;
  std::uint16_t r = 9, g = 9, b = 9;
  ASSERT_EQ(colours.GetColour1(&r, &g, &b, 1), S_OK);
  EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(0, 0, 0));
  ASSERT_EQ(colours.GetColour1(&r, &g, &b, 2), S_OK);
  EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(16, 128, 128));
  ASSERT_EQ(colours.Get(&r, &g, &b, 1), S_OK);
  EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(255, 255, 255));
  ASSERT_EQ(colours.Get(&r, &g, &b, 2), S_OK);
  EXPECT_EQ(r, 235);
  EXPECT_EQ(colours.Get(&r, &g, &b, 3), E_NOTIMPL);
  EXPECT_EQ(colours.colour2().redScaled, 255u * 0x80007Fu);
  EXPECT_EQ(colours.colour2().alpha, 255u);
}

TEST(ColourValue, ComposesOnlyKeyedSourcesWithTheSwitchOn) {
  pixvert::ColourValue colours;
  for (std::uint32_t source = 1; source <= 0x40000; source <<= 1)
    for (std::uint32_t destination = 1; destination <= 0x40000; destination <<= 1)
      EXPECT_FALSE(colours.ShouldCompose(destination, source));
  colours.set_switches(1, 0);
  EXPECT_TRUE(colours.ShouldCompose(0x400, 0x800));   // keyed onto unkeyed
  EXPECT_FALSE(colours.ShouldCompose(0x800, 0x800));  // keyed onto keyed: switch B off
  EXPECT_FALSE(colours.ShouldCompose(0x400, 0x400));  // source without key
}

}  // namespace

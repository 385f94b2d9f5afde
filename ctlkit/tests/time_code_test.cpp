// Time-code arithmetic: the counts and texts of the three rates, parsing typed time codes, every
// frame count of a day round trip, and counts past 99 hours.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "timecode/time_code.h"

namespace {

using ctlkit::TimeCode;

enum class Rate { k30, kDrop, k25 };

// A new code counts at 30 frames per second, so k30 needs no call. The setters change only the
// rate and leave the given count as it is.
TimeCode At(Rate rate, std::uint32_t frames) {
  TimeCode code(frames);
  if (rate == Rate::kDrop) code.SetDropFrame();
  if (rate == Rate::k25) code.Set25();
  return code;
}

TEST(TimeCode, CountsShowAsTheirTimeCodes) {
  struct Case {
    Rate rate;
    std::uint32_t frames;
    const char* text;
  };
  const Case cases[] = {
      {Rate::k30, 1800, "00:01:00:00"},       {Rate::k30, 107999, "00:59:59:29"},
      {Rate::k30, 108000, "01:00:00:00"},     {Rate::kDrop, 1800, "00:01:00;02"},
      {Rate::kDrop, 17982, "00:10:00;00"},    {Rate::kDrop, 107892, "01:00:00;00"},
      {Rate::kDrop, 1798, "00:00:59;28"},     {Rate::k25, 90000, "01:00:00:00"},
      {Rate::k25, 1499, "00:00:59:24"},       {Rate::k30, 0, "00:00:00:00"},
      // Past the two hour digits: the last time code of the rate (mended).
      {Rate::k30, 100 * 108000, "99:59:59:29"}, {Rate::k25, TimeCode::kFrameMask, "99:59:59:24"},
      {Rate::kDrop, 100 * 107892 + 5, "99:59:59;29"},
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.rate, c.frames).Format(), c.text) << c.frames;
  // The largest 30-frame count shown as itself; from the next one on, the text stays the same.
  EXPECT_EQ(At(Rate::k30, 99 * 108000 + 107999).Format(), "99:59:59:29");
}

TEST(TimeCode, ParsingTypedTimeCodes) {
  struct Case {
    Rate rate;
    const char* text;
    std::uint32_t frames;
    int answer;
  };
  // Parts are read from the right as frames, seconds, minutes and hours: "1:2" is 1 * 30 + 2 = 32,
  // and in "1::2" the empty part counts as zero, giving 1800 + 2. Dashes count as zero too. Of the
  // texts here, those without a colon answer 1, though "100" still sets its count, and one too
  // large stops at kFrameMask.
  const Case cases[] = {
      {Rate::k30, "1:2", 32, 0},          {Rate::k30, "1:00:00", 1800, 0}, {Rate::k30, "100", 100, 1},
      {Rate::kDrop, "00:01:00;02", 1800, 0}, {Rate::kDrop, "00:01:00:02", 1800, 0},
      {Rate::k30, "00:00:75:00", 2250, 0}, {Rate::k30, "--:--:--:--", 0, 0}, {Rate::k30, "-5", 0, 1},
      {Rate::k30, "99999999999999", TimeCode::kFrameMask, 1}, {Rate::k30, "1::2", 1802, 0},
      {Rate::k30, "12:3", 363, 0},         {Rate::k25, "01:00:00:00", 90000, 0},
  };
  for (const Case& c : cases) {
    // Starts at 77 so that a parse that left the old count in place would be noticed, above all
    // where 0 is expected.
    TimeCode code = At(c.rate, 77);
    EXPECT_EQ(code.Parse(c.text), c.answer) << c.text;
    EXPECT_EQ(code.GetFrames(), c.frames) << c.text;
    // The separator typed does not choose the rate: a drop-frame code given "00:01:00:02" stays
    // drop-frame.
    EXPECT_EQ(code.drop_frame(), c.rate == Rate::kDrop) << c.text;
  }
  // Seconds past 59 are carried when the count is shown again.
  TimeCode carried;
  carried.Parse("00:00:75:00");
  EXPECT_EQ(carried.Format(), "00:01:15:00");
}

TEST(TimeCode, EveryCountOfADayComesBackFromItsText) {
  for (const Rate rate : {Rate::k30, Rate::kDrop, Rate::k25}) {
    const std::uint32_t day = rate == Rate::k25 ? 24 * 90000 : rate == Rate::kDrop ? 24 * 107892 : 24 * 108000;
    // The two codes are reused for the whole day, so SetFrames and Parse must both leave the rate
    // alone.
    TimeCode code = At(rate, 0), parsed = At(rate, 0);
    std::uint32_t wrong = 0;
    for (std::uint32_t frames = 0; frames < day; ++frames) {
      code.SetFrames(frames);
      parsed.Parse(code.Format());
      // Every mismatch is counted, but only the first of each rate is reported, which keeps a
      // broken rate from printing millions of lines.
      if (parsed.GetFrames() != frames && wrong++ == 0) ADD_FAILURE() << "frame " << frames << " rate " << int(rate);
    }
    EXPECT_EQ(wrong, 0u) << int(rate);
  }
}

TEST(TimeCode, FieldsAndRateBits) {
  TimeCode code(3601 >> 1);
  EXPECT_EQ(code.GetFields(), 3600u);
  // Fields are stored as whole frames, so the odd field of 3601 is lost and 1800 remains.
  code.SetFields(3601);
  EXPECT_EQ(code.GetFrames(), 1800u);
  code.SetDropFrame();
  // The two rates exclude each other: setting 25 clears drop-frame. SetNonDrop then clears 25 as
  // well, leaving the word as the bare count.
  code.Set25();
  EXPECT_TRUE(code.fps25());
  EXPECT_FALSE(code.drop_frame());
  code.SetNonDrop();
  EXPECT_EQ(code.word(), 1800u);
  // The packed form goes from one rate's count to the same digits at another.
  TimeCode drop = At(Rate::kDrop, 0);
  // The packed digits carry no rate, so FromBcd reads them at the receiver's own: 00:02:00:10 is
  // 3610 at 30 frames but 3606 in drop-frame.
  drop.FromBcd(At(Rate::k30, 3610).ToBcd());
  EXPECT_EQ(drop.GetFrames(), 3606u);
  EXPECT_EQ(drop.Format(), "00:02:00;10");
  drop.FromBcd(At(Rate::k30, 1800).ToBcd());
  EXPECT_EQ(drop.GetFrames(), 1798u);
  EXPECT_EQ(drop.Format(), "00:00:59;28");
}

}  // namespace

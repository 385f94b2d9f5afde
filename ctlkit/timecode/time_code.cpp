// Time-code arithmetic: frame counts to packed digits and back at the three rates, and the text.
#include "timecode/time_code.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ctlkit {

namespace {

struct Rate {
  std::uint32_t per_second;
  std::uint32_t per_hour;
};

// The 25 frame rate wins over the drop-frame flag. A drop-frame hour skips two numbers in 54 of
// its 60 minutes: 108000 - 108 = 107892.
Rate RateOf(const TimeCode& code) {
  if (code.fps25()) return Rate{25, 90000};
  return Rate{30, code.drop_frame() ? 107892u : 108000u};
}

// One byte per field, hours on top, with a decimal digit in each half: 1, 23, 45, 6 pack to
// 0x01234506.
std::uint32_t Pack(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds, std::uint32_t frames) {
  std::uint32_t bcd = 0;
  for (const std::uint32_t value : {hours, minutes, seconds, frames})
    bcd = (bcd << 8) | (((value / 10) & 0xF) << 4) | (value % 10);
  return bcd;
}

std::uint32_t FieldOf(std::uint32_t bcd, int field) {
  const std::uint32_t byte = (bcd >> (8 * (3 - field))) & 0xFF;
  return (byte >> 4) * 10 + (byte & 0xF);
}

}  // namespace

std::uint32_t TimeCode::ToBcd() const {
  const Rate rate = RateOf(*this);
  std::uint32_t remaining = GetFrames();
  const std::uint32_t hours = remaining / rate.per_hour;
  // Two hour digits hold no more than 99 hours: later counts show the last time code.
  if (hours > 99) return Pack(99, 59, 59, rate.per_second - 1);
  remaining %= rate.per_hour;
  std::uint32_t minutes = 0;
  // Minutes are taken off one by one because drop-frame minutes differ in length. Six of 1800 and
  // 54 of 1798 make up the hour exactly, so the loop ends with minutes at 59 or less.
  for (;;) {
    const bool dropping = drop_frame() && !fps25();
    const std::uint32_t in_minute = dropping ? (minutes % 10 == 0 ? 1800u : 1798u) : rate.per_second * 60;
    if (remaining < in_minute) break;
    remaining -= in_minute;
    ++minutes;
  }
  // Frame numbers 0 and 1 do not exist at the start of a dropped minute.
  if (drop_frame() && !fps25() && minutes % 10 != 0) remaining += 2;
  // Drop-frame count 1800 leaves 0 after minute 0, becomes 2 above and shows as 00:01:00;02.
  return Pack(hours, minutes, remaining / rate.per_second, remaining % rate.per_second);
}

// Fields beyond their range carry over: 75 minutes count as 1 hour 15. That is how typed digits
// get normalised when they are formatted again.
void TimeCode::FromBcd(std::uint32_t bcd) {
  const std::uint64_t hours = FieldOf(bcd, 0), minutes = FieldOf(bcd, 1), seconds = FieldOf(bcd, 2),
                      frames = FieldOf(bcd, 3);
  const std::uint64_t fps = fps25() ? 25 : 30;
  std::uint64_t count = hours * fps * 3600 + (minutes * 60 + seconds) * fps + frames;
  if (drop_frame() && !fps25()) {
    // Whole hours drop 108 numbers each, and every begun minute not divisible by ten drops 2. The
    // nonexistent 00:01:00;00 gives 1800 - 2 = 1798, which formats as 00:00:59;28.
    std::uint64_t dropped = 108 * hours;
    for (std::uint64_t minute = 1; minute <= minutes; ++minute)
      if (minute % 10 != 0) dropped += 2;
    count = count > dropped ? count - dropped : 0;
  }
  SetFrames(std::uint32_t(count & kFrameMask));
}

std::string TimeCode::Format() const {
  const std::uint32_t bcd = ToBcd();
  auto digit = [bcd](int nibble) { return int((bcd >> (4 * (7 - nibble))) & 0xF); };
  char text[32];
  std::snprintf(text, sizeof text, "%01d%01d:%01d%01d:%01d%01d%c%01d%01d", digit(0), digit(1), digit(2), digit(3),
                digit(4), digit(5), drop_frame() && !fps25() ? ';' : ':', digit(6), digit(7));
  return text;
}

// Returns 1 for a plain frame count and 0 for a time code. The rate flags must be set beforehand,
// as FromBcd converts the digits at the current rate.
int TimeCode::Parse(std::string_view text) {
  if (text.find(':') == std::string_view::npos && text.find(';') == std::string_view::npos) {
    // A frame count: leading blanks and a sign as atoi takes them, held to what the word holds.
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::uint64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
      value = std::min<std::uint64_t>(value * 10 + std::uint64_t(text[at] - '0'), kFrameMask);
    // A negative count becomes 0, and anything after the digits is ignored.
    SetFrames(negative ? 0 : std::uint32_t(value));
    return 1;
  }
  std::uint32_t bcd = 0;
  int nibble = 0;  // from the lowest up; eight in all
  bool marked = false;
  // Reading from the right lets leading fields be left out: "1:2:3" is 1 minute, 2 seconds, 3
  // frames. Digits beyond the eighth are ignored.
  for (std::size_t i = text.size(); i-- > 0;) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (nibble < 8) bcd |= std::uint32_t(c & 0xF) << (4 * nibble++);
      marked = false;
    } else if (c == ':' || c == ';') {
      // A separator after a single digit pads that field to two and sets the mark; another one
      // right behind it skips an empty field. In "1::5" the 5 is frames, seconds stay 0 and the 1
      // lands in minutes.
      if (marked) {
        nibble = std::min(nibble + 2, 8);
      } else if (nibble % 2 == 1) {
        ++nibble;
        marked = true;
      }
    }
  }
  FromBcd(bcd);
  return 0;
}

}  // namespace ctlkit

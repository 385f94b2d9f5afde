/*
 * Builds the tables that FotrixColorTables::Convert looks up. Build compares its arguments with
 * those of the last call and refreshes the luma and chroma terms, the three output tables, or
 * single ones of these.
 */
#include "process/colour_tables.h"

#include <algorithm>
#include <cmath>

namespace fotrixp {
namespace {

constexpr int kLevelScale = 16320;  // 255 x 64
constexpr int kLinearBelow = 128;

// The result is truncated: gain 1, exponent 1 and j = 512 give 127.6, so 127. The negated test
// also sends a NaN to 0.
int OutputCurve(int j, double gain, double exponent, bool negative) {
  const int k = negative ? FotrixColorTables::kOutputEntries - 1 - j : j;
  const double value = 255.0 * std::pow(gain * k / 1023.0, exponent);
  if (!(value > 0.0)) return 0;
  return value >= 255.0 ? 255 : int(value);
}

// Fills table[low + 1 .. high - 1] between the end values already there.
void Halve(std::array<BYTE, FotrixColorTables::kOutputEntries>& table, int low, int high, double gain,
           double exponent, bool negative) {
  const int n = high - low + 1;
  if (n <= 2) return;
  const int middle = (low + high) / 2;
  const int start = table[std::size_t(low)], end = table[std::size_t(high)];
  // A short stretch whose true middle equals the mean of its ends is taken as straight and filled
  // without further pow calls. From the full table, stretches first get this short at 64 or 65
  // entries.
  if (n < kLinearBelow && OutputCurve(middle, gain, exponent, negative) == (start + end) / 2) {
    for (int i = 1; i < n - 1; ++i) table[std::size_t(low + i)] = BYTE((start * (n - 1 - i) + end * i) / (n - 1));
    return;
  }
  // The middle is stored first because both halves read it as an end value.
  table[std::size_t(middle)] = BYTE(OutputCurve(middle, gain, exponent, negative));
  Halve(table, low, middle, gain, exponent, negative);
  Halve(table, middle, high, gain, exponent, negative);
}

}  // namespace

void FotrixColorTables::BuildOutputTable(std::array<BYTE, kOutputEntries>& table, double gain, double exponent,
                                         bool negative) {
  table[0] = negative ? 255 : 0;
  table[kOutputEntries - 1] = negative ? 0 : 255;
  Halve(table, 0, kOutputEntries - 1, gain, exponent, negative);
}

void FotrixColorTables::Build(int white, int black, double exponent, bool negative, double gain_red,
                              double gain_green, double gain_blue) {
  (void)black;  // the black level is always 64
  if (!built_once_ || white != white_ || black_ != kBlack) {
    white_ = std::int16_t(white);
    black_ = kBlack;
    // At least 1, so a white level at or below black cannot divide by zero.
    const int d = std::max(1, white - kBlack);
    for (int i = 0; i < 256; ++i) {
      // With white = 221, d is 157 and sample 221 gives 16320, which Convert turns into entry
      // 1020; sample 64 gives entry 0.
      y_[std::size_t(i)] = std::int16_t(std::trunc(double((i - kBlack) * kLevelScale / d) + 0.5));
      const double c = i - 128;
      const double scale = c * kLevelScale / d;
      rv_[std::size_t(i)] = std::int16_t(std::trunc(0.5 + 1.14 * scale));
      gv_[std::size_t(i)] = std::int16_t(std::trunc(0.5 - 0.581 * scale));
      gu_[std::size_t(i)] = std::int16_t(std::trunc(0.5 - 0.395 * scale));
      bu_[std::size_t(i)] = std::int16_t(std::trunc(0.5 + 2.032 * scale));
    }
  }
  if (!built_once_ || exponent != exponent_ || negative != negative_) {
    // No gain from 0 up equals -1, so all three tables are refilled below.
    built_red_ = built_green_ = built_blue_ = -1.0;
    exponent_ = exponent;
    negative_ = negative;
  }
  built_once_ = true;
  if (gain_red != built_red_) BuildOutputTable(red_, built_red_ = gain_red, exponent_, negative_);
  if (gain_green != built_green_) BuildOutputTable(green_, built_green_ = gain_green, exponent_, negative_);
  if (gain_blue != built_blue_) BuildOutputTable(blue_, built_blue_ = gain_blue, exponent_, negative_);
}

}  // namespace fotrixp

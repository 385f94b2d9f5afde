// The conversion of luma and colour-difference samples into 24-bit pixels, shared by processing
// and the colour preview: luma and chroma terms in 1/64 of an output level scaled from the white
// level, and three 1024-entry output tables carrying the gamma, the colour gains and the
// negative's inversion. Each part is rebuilt only when what it depends on changes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "win/types.h"

namespace fotrixp {

class FotrixColorTables {
 public:
  static constexpr int kBlack = 64;
  static constexpr int kOutputEntries = 1024;

  void Build(int white, int black, double exponent, bool negative, double gain_red, double gain_green,
             double gain_blue);

  // One pixel: luma 0..255, chroma -128..127; written blue, green, red. Inline: it runs for
  // every pixel of every processed picture and preview. Each term is the rounded sixteenth
  // clamped to the table: a sum below zero ends at entry 0 whether it is divided or shifted, so
  // the shift serves.
  void Convert(int y, int u, int v, BYTE* bgr) const {
    const int luma = Y(y) + 8;
    const int blue = std::clamp((luma + Bu(u)) >> 4, 0, kOutputEntries - 1);
    const int green = std::clamp((luma + Gv(v) + Gu(u)) >> 4, 0, kOutputEntries - 1);
    const int red = std::clamp((luma + Rv(v)) >> 4, 0, kOutputEntries - 1);
    bgr[0] = blue_[std::size_t(blue)];
    bgr[1] = green_[std::size_t(green)];
    bgr[2] = red_[std::size_t(red)];
  }

  std::int16_t Y(int i) const { return y_[std::size_t(i)]; }
  std::int16_t Rv(int c) const { return rv_[std::size_t(c + 128)]; }
  std::int16_t Gv(int c) const { return gv_[std::size_t(c + 128)]; }
  std::int16_t Gu(int c) const { return gu_[std::size_t(c + 128)]; }
  std::int16_t Bu(int c) const { return bu_[std::size_t(c + 128)]; }
  // The terms by index as Y takes it, the chroma ones from 0 for -128.
  const std::array<std::int16_t, 256>& y_terms() const { return y_; }
  const std::array<std::int16_t, 256>& rv_terms() const { return rv_; }
  const std::array<std::int16_t, 256>& gv_terms() const { return gv_; }
  const std::array<std::int16_t, 256>& gu_terms() const { return gu_; }
  const std::array<std::int16_t, 256>& bu_terms() const { return bu_; }
  const std::array<BYTE, kOutputEntries>& red() const { return red_; }
  const std::array<BYTE, kOutputEntries>& green() const { return green_; }
  const std::array<BYTE, kOutputEntries>& blue() const { return blue_; }

  // The output table for one gain: 255 x (gain x k / 1023) ^ exponent (k counted down for a
  // negative), filled by recursive halving.
  static void BuildOutputTable(std::array<BYTE, kOutputEntries>& table, double gain, double exponent, bool negative);

 private:
  std::int16_t white_ = 0;
  std::int16_t black_ = 0;
  double exponent_ = 0.0;
  bool negative_ = false;
  bool built_once_ = false;
  // The gains the output tables were last built with (negative: none yet).
  double built_red_ = -1.0;
  double built_green_ = -1.0;
  double built_blue_ = -1.0;
  std::array<std::int16_t, 256> y_{};
  std::array<std::int16_t, 256> rv_{};
  std::array<std::int16_t, 256> gv_{};
  std::array<std::int16_t, 256> gu_{};
  std::array<std::int16_t, 256> bu_{};
  std::array<BYTE, kOutputEntries> red_{};
  std::array<BYTE, kOutputEntries> green_{};
  std::array<BYTE, kOutputEntries> blue_{};
};

}  // namespace fotrixp

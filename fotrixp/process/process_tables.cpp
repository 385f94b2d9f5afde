/*
 * Turns picture settings into lookup tables, mostly in integer fixed point where division
 * truncates towards zero, so the order of multiplying and dividing affects the results. Chroma
 * rotation draws on a cosine table built once, and the Lagrange weights feed the kernel's taps.
 */
#include "process/process_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fotrixp {
namespace {

// cos(d) x 10000 for whole degrees 0..90.
const std::array<int, 91>& CosineDegrees() {
  static const std::array<int, 91> table = [] {
    std::array<int, 91> values{};
    for (int d = 0; d <= 90; ++d) values[std::size_t(d)] = int(std::lround(std::cos(d * std::numbers::pi / 180.0) * 10000.0));
    return values;
  }();
  return table;
}

// 0..90000 thousandths: the table's degree and the rounded share of the step to the next.
int FirstQuadrant(int thousandths) {
  const auto& table = CosineDegrees();
  const int degree = thousandths / 1000, fraction = thousandths % 1000;
  // 90 degrees is the last entry, so it has to return before the next one is read.
  if (degree >= 90) return table[90];
  const int difference = table[std::size_t(degree) + 1] - table[std::size_t(degree)];
  return table[std::size_t(degree)] + (difference * fraction + 500) / 1000;
}

// std::lround without the library call (a kernel is built for most picture lines): x less its
// truncation is exact for these magnitudes (far inside 32 bits), so halves go away from zero as
// they do there.
std::int32_t RoundHalfAway(double x) {
  const auto whole = static_cast<std::int32_t>(x);
  const double rest = x - static_cast<double>(whole);
  return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

}  // namespace

double GammaExponent(int gamma) {
  // Opposite settings give reciprocal exponents: 25 gives 0.55 and -25 gives 1 / 0.55.
  return gamma < 0 ? 1.0 / ((0.9 * gamma + 50.0) * 0.02) : (50.0 - 0.9 * gamma) * 0.02;
}

int ContrastGain(int contrast) { return (contrast * 480 / 50 + 160) * 32; }

void BuildLumaCurve(std::array<std::int16_t, 256>& curve, int median, int contrast_gain, int brightness) {
  for (int i = 0; i < 256; ++i) {
    // At contrast 0 the gain is 5120, or 32 per level, and the shift halves that to sixteenths:
    // median 100 and i = 110 give (320 + 3200) >> 1 = 1760 = 110 x 16.
    const int value = ((i - median) * contrast_gain / 160 + (median + brightness) * 32) >> 1;
    curve[std::size_t(i)] = std::int16_t(std::clamp(value, 1024, 4080));
  }
}

void BuildSharpenTables(SharpenTables& tables, int sharpness, int contrast_gain) {
  // At most one of l and o is nonzero: positive sharpness fills s, while negative moves weight
  // from centre to mean. At -25, o is 400 and both get 8 per level, still 16 together.
  const long long l = sharpness >= 0 ? 8LL * sharpness * contrast_gain : 0;
  const int o = sharpness < 0 ? -16 * sharpness : 0;
  for (int j = -128; j < 128; ++j) tables.s[std::size_t(j + 128)] = std::int32_t(j * l / 8000);
  for (int i = 0; i < 256; ++i) {
    tables.centre[std::size_t(i)] = i * (800 - o) / 50;
    tables.mean[std::size_t(i)] = i * o / 50;
  }
}

int CosineTenThousandths(long long thousandths) {
  long long a = thousandths % 360000;
  // The remainder keeps the sign, so -90000 has to be brought up to 270000 before the quadrants
  // are told apart.
  if (a < 0) a += 360000;
  const int angle = int(a);
  if (angle <= 90000) return FirstQuadrant(angle);
  if (angle <= 180000) return -FirstQuadrant(180000 - angle);
  if (angle <= 270000) return -FirstQuadrant(angle - 180000);
  return FirstQuadrant(360000 - angle);
}

void BuildChromaTables(ChromaTables& tables, int tint, int saturation) {
  const long long angle = tint * 3600LL;
  const int cosine = CosineTenThousandths(angle);
  // The sine is the cosine 90 degrees earlier, so both share one table.
  const int sine = CosineTenThousandths(angle - 90000);
  // Saturation -50 gives w = 0 and no colour, 0 gives 50 and a plain factor of 16, 50 gives 150
  // and three times that.
  const int w = (saturation <= 0 ? saturation : 2 * saturation) + 50;
  for (int j = -128; j < 128; ++j) {
    const int scaled = j * 16 * w / 50;
    tables.c1[std::size_t(j + 128)] = scaled * cosine / 10000;
    tables.c2[std::size_t(j + 128)] = scaled * sine / 10000;
  }
}

std::array<double, 4> LagrangeWeights(double t) {
  // The samples sit at -1, 0, 1 and 2. At t = 0 only the second counts; at 0.5 the weights x 64
  // are -4, 36, 36 and -4.
  return {-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2, -(t + 1) * t * (t - 2) / 2,
          (t + 1) * t * (t - 1) / 6};
}

void LagrangeKernel::Build(double t) {
  const std::array<double, 4> weights = LagrangeWeights(t);
  for (std::size_t k = 0; k < 4; ++k)
    for (int s = 0; s < 256; ++s) taps[k][std::size_t(s)] = RoundHalfAway(weights[k] * 64.0 * s);
}

}  // namespace fotrixp

/*
 * Computes a line's four coefficients once from the tracked burst, then turns each separated
 * sample into one stored value, so begin_line must come before the line's next() calls.
 */
#include "acquire/chroma_demodulator.h"

#include <algorithm>

namespace fotrixp {
namespace {

constexpr double kHalfSqrt2 = 0.70710678115;

}  // namespace

void ChromaDemodulator::begin_line(const BurstTracker& tracker) {
  const BurstVector v = tracker.demodulation_vector();
  const double s = kHalfSqrt2 * (tracker.has_measurement() ? tracker.gain() : 0.0);
  const int p = int(1024 * s * (v.y + v.x));
  const int m = int(1024 * s * (v.y - v.x));
  if (tracker.alternation()) {
    k_a_ = m;
    k_b_ = -p;
    k_c_ = -m;
    k_d_ = p;
  } else {
    k_a_ = p;
    k_b_ = m;
    k_c_ = p;
    k_d_ = m;
  }
  u_ = v_ = 0;
}

std::int8_t ChromaDemodulator::next(int e, int position) {
  const int phase = position & 3;
  // Samples two apart carry opposite subcarrier signs. Negating phases 0 and 1 lines them up, so a
  // sample and its predecessor of the same parity can be averaged.
  if (phase < 2) e = -e;
  int out;
  if (phase & 1) {
    out = ((u_ + e) * k_a_) / 2 + k_b_ * v_;
    u_ = e;
  } else {
    out = k_d_ * u_ - ((v_ + e) * k_c_) / 2;
    v_ = e;
  }
  return std::int8_t(std::clamp(out / 1024, -128, 127));
}

}  // namespace fotrixp

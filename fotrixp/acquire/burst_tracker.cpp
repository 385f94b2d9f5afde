/*
 * Matches each line's burst to a running average and tells from the match whether the PAL switch
 * is set. RotateIn brings a measurement into the average's frame, and RotateOut, its exact
 * inverse, serves demodulation_vector(). Updates must come in line order, because the sampling
 * phase accumulates from one to the next.
 */
#include "acquire/burst_tracker.h"

#include <cmath>

namespace fotrixp {
namespace {

constexpr int kSettledCount = 6;

// Adding 4 before the second remainder brings negative steps into 0..3: -1 becomes 3.
int quarter(int phase) { return ((phase % 4) + 4) % 4; }

}  // namespace

BurstVector RotateIn(BurstVector v, int phase) {
  switch (quarter(phase)) {
    case 1: return {v.y, -v.x};
    case 2: return {-v.x, -v.y};
    case 3: return {-v.y, v.x};
    default: return v;
  }
}

BurstVector RotateOut(BurstVector v, int phase) {
  switch (quarter(phase)) {
    case 1: return {-v.y, v.x};
    case 2: return {-v.x, -v.y};
    case 3: return {v.y, -v.x};
    default: return v;
  }
}

void BurstTracker::update(BurstVector measured, double gain, int line_step, int sample_step) {
  ++count_;
  restart_ = false;
  phase2_ = quarter(phase2_ + line_step);
  phase_ = quarter(sample_step + phase2_);
  BurstVector v = RotateIn(measured, phase_);
  if (!has_measurement_) {
    x_ = v.x;
    y_ = v.y;
    gain_ = gain;
    has_measurement_ = true;
    return;
  }
  const double d0 = std::fabs(v.x - x_) + std::fabs(v.y - y_);
  // With an average of (1, 0), a burst of (0, 1) gives d1 = 0 and d2 = 2: d1 and d2 test the two
  // quarter turns.
  const double d1 = std::fabs(v.x + y_) + std::fabs(v.y - x_);
  const double d2 = std::fabs(v.x - y_) + std::fabs(v.y + x_);
  if (count_ < kSettledCount) {
    if (d0 < kSameBurst) {
      alternation_ = !alternation_;
    } else if (d1 < kSameBurst) {
      alternation_ = true;
      phase2_ = quarter(phase2_ + 1);
      phase_ = quarter(phase_ + 1);
      v = {v.y, -v.x};
    } else if (d2 < kSameBurst) {
      alternation_ = false;
      v = {-v.y, v.x};
    } else {
      x_ = v.x;
      y_ = v.y;
      gain_ = gain;
      restart_ = true;
    }
  } else {
    // From the sixth line on the switch toggles whatever was matched, so a noisy burst cannot
    // upset it.
    alternation_ = !alternation_;
    if (d0 < kSameBurst) {
    } else if (d1 < kSameBurst) {
      v = {v.y, -v.x};
    } else if (d2 < kSameBurst) {
      v = {-v.y, v.x};
    } else {
      v = {-v.x, -v.y};
    }
  }
  if (gain != 0.0) {
    x_ = (v.x + 15 * x_) / 16;
    y_ = (v.y + 15 * y_) / 16;
    gain_ = (gain + 15 * gain_) / 16;
  }
}

}  // namespace fotrixp

/*
 * Decodes raw lines in ascending order, reusing the table as it goes: line c is written over line
 * c - 2d, which no later line reads. DecodeLine finds the sync edge, updates the burst tracker,
 * separates chroma with a comb and writes both planes. Decode runs the noise filter one step of d
 * behind it, then turns the table into place, interpolates the even lines after a single pass and
 * fills the ends. Trackers, timing averages and the clipping flag carry over between lines and are
 * cleared at the start of each frame.
 */
#include "acquire/composite_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "acquire/chroma_demodulator.h"
#include "acquire/frame_difference.h"
#include "acquire/line_interpolation.h"
#include "acquire/sample_stream.h"

namespace fotrixp {
namespace {

constexpr int kRawSamples = 1292;
constexpr int kSyncSteps = 20;
constexpr int kPositions = 917;      // i = 0..916; output j = i - 4
constexpr int kMargin = 6;           // samples read before i
constexpr int kAfter = 2;            // samples read after i
constexpr int kBurstAt = 117;
constexpr int kColourKilled = 3;
constexpr std::array<int, 8> kClipSteps = {0, 0, 1, 2, 3, 5, 5, 5};

std::int16_t deviation_of(const BYTE* slot) { return std::int16_t(slot[0] | (slot[1] << 8)); }
const BYTE* raw_of(const BYTE* slot) { return slot + 2; }

// A start inside the raw line such that every sample the decoder reads from it is there.
int clamp_start(int start) { return std::clamp(start, kMargin + 2, kRawSamples - kPositions - kAfter - 2); }

// The samples a line is decoded from, from `start - kMargin`, with clipped samples standing for
// what their neighbours predict when asked.
struct LineSamples {
  // Holds i = -6 to 918, the whole reach of the comb, which looks back six samples and ahead two.
  std::array<int, kPositions + kMargin + kAfter> value{};
  void take(const BYTE* raw, int start, bool unclip) {
    for (int m = 0; m < int(value.size()); ++m) {
      const BYTE* s = raw + start - kMargin + m;
      value[std::size_t(m)] = unclip ? UnclippedSample(s) : *s;
    }
  }
  int operator[](int i) const { return value[std::size_t(i + kMargin)]; }
};

void copy_slot(FotrixRawFrame& store, int to, int from) {
  std::memcpy(store.slots()[std::size_t(to)], store.slots()[std::size_t(from)], FotrixRawFrame::kSlotBytes);
}

}  // namespace

void CompositeDecoder::DecodeLine(FotrixRawFrame& store, const CompositeFrame& frame, int c, int d) {
  const int n_lines = store.line_count();
  auto slot = [&](int e) { return store.slots()[std::size_t(e)]; };
  const int t_c = deviation_of(slot(c));
  int start_c = kRawPictureStart;
  // Deviations add up from line to line, so the neighbours' starts are moved to line up with line
  // c: with deviations 1 and 2 the line above starts at 194 instead of 197.
  int start_a = kRawPictureStart - (deviation_of(slot(c - d)) + t_c);
  const bool below = c < n_lines - 2 * d;
  // Near the bottom no line c + 2d exists, and the line above stands in for it on both sides of
  // the comb.
  int start_b = below ? kRawPictureStart + deviation_of(slot(c + d)) + deviation_of(slot(c + 2 * d)) : start_a;
  const BYTE* raw_c = raw_of(slot(c));
  const BYTE* raw_a = raw_of(slot(c - 2 * d));
  const BYTE* raw_b = below ? raw_of(slot(c + 2 * d)) : raw_a;

  // The sync's edge, to a fraction of a sample.
  const bool second = frame.sync_variant == 2;
  const int threshold = second ? 2 * frame.sync_level + 128 : frame.sync_level + 64;
  auto sum = [&](int k) { return second ? raw_c[k] + 2 * raw_c[k + 1] + raw_c[k + 2] : raw_c[k] + raw_c[k + 1]; };
  int k = 0;
  auto dark_after = [&](int at) {
    for (int m = 1; m <= 4; ++m)
      if (sum(at + m) >= threshold) return false;
    return true;
  };
  while (k < kSyncSteps && !dark_after(k)) ++k;
  // Linear interpolation of the threshold crossing: a sum 30 above the threshold followed by one
  // 10 below it gives 30 / 40, an edge at 0.75 of a sample. The branches below keep the fraction
  // within 0..1 when the two sums do not straddle the threshold.
  int a = sum(k) - threshold, b = threshold - sum(k + 1);
  if (b < 0) {
    a = 1;
    b = 0;
  } else if (a < 0) {
    a = 0;
    b = 1;
  }
  int denominator = a + b;
  if (denominator == 0) {
    a = 0;
    denominator = 1;
  }
  double pos = double(a) / denominator + (k - 7) + t_c + frame.line_length;
  double& average = averages_[std::size_t(c & 1)];
  // Odd and even lines keep separate averages. Zero means no line of that parity has been timed
  // yet, so the first position is taken as it is.
  if (average != 0.0) pos = (pos + average) / 2;
  average = pos;
  const int whole = int(pos);
  const int shift = (k - 7) - 8 + (whole - frame.line_length);
  // The fraction of the position in 1/16384: 0.25 gives 4096, so the output luma takes a quarter
  // of the current sample and three quarters of the previous one.
  const int g = int((pos - whole) * 16384);
  start_c = clamp_start(start_c + shift);
  start_a = clamp_start(start_a + shift);
  start_b = clamp_start(start_b + shift);

  // The burst, for this field's tracker.
  BurstTracker& tracker = trackers_[std::size_t(d == 2 ? (c & 1) : 0)];
  const int burst_at = std::clamp(k + shift + kBurstAt, 0, kRawSamples - 24);
  const BurstMeasure burst = MeasureBurst(raw_c + burst_at);
  tracker.update({burst.cos_phase, burst.sin_phase}, burst.gain, frame.line_length - t_c, burst_at - 2);
  ChromaDemodulator demodulator;
  demodulator.begin_line(tracker);

  // Clipping: four saturated samples in a row on one phase switch the rest of the frame over.
  std::array<int, 5> counters{};
  for (int i = 0; i < kFotrixLineLength; ++i) {
    const bool saturated = raw_c[start_c + i] == 255;
    for (int which : {i & 3, 4}) {
      int& counter = counters[std::size_t(which)];
      // A saturated sample moves a counter 0, 1, 2, 3, 5 and any other takes it one step back, but
      // 5 holds. Counters 0 to 3 each watch one phase, while counter 4 watches every sample, so
      // four adjacent ones count too.
      counter = kClipSteps[std::size_t(counter + (saturated ? 2 : 0))];
      if (counter == 5) clipping_ = true;
    }
  }
  const bool colour_allowed = frame.colour_killer < kColourKilled;
  const bool unclip = clipping_ && colour_allowed;
  LineSamples C, A, B;
  // All three lines are copied out before anything is written, because the output goes into the
  // slot that raw_a points to.
  C.take(raw_c, start_c, unclip);
  A.take(raw_a, start_a, unclip);
  B.take(raw_b, start_b, unclip);

  BYTE* out = slot(c - 2 * d);
  std::array<int, 5> comb{};  // cN(i - 4) .. cN(i)
  int y_previous = 64;
  long level_sum = 0;
  for (int i = 0; i < kPositions; ++i) {
    int e = 0;
    if (colour_allowed) {
      const int h = std::abs((C[i + 2] - 2 * C[i] + C[i - 2]) - (C[i - 2] - 2 * C[i - 4] + C[i - 6])) +
                    std::abs((C[i + 1] - C[i - 1]) - (C[i - 3] - C[i - 5]));
      const int v = std::abs((B[i] - 2 * B[i - 2] + B[i - 4]) - (A[i] - 2 * A[i - 2] + A[i - 4])) +
                    std::abs(A[i - 1] + A[i - 3] + B[i - 1] + B[i - 3] - 2 * (C[i - 1] + C[i - 3]));
      // Two field lines away the subcarrier is inverted, as it is two samples away. For chroma c
      // at i - 2 the centre line adds 8c and each neighbour 4c, hence the 16, while equal luma
      // cancels out.
      const int c_v = (A[i] + A[i - 4] + B[i] + B[i - 4] + 2 * (2 * C[i - 2] - C[i] - C[i - 4] - A[i - 2] - B[i - 2])) / 16;
      const int c_h = (2 * C[i - 2] - C[i] - C[i - 4]) / 4;
      const int vv = v - 20, hh = 2 * h;
      int c_n;
      if (vv <= 0) {
        c_n = c_v;
      } else if (vv == hh) {
        c_n = (c_h + c_v) / 2;
      } else if (hh <= 0) {
        c_n = c_h;
      } else {
        // Each estimate is weighted by the activity in the other direction: v = 50 and h = 5 give
        // vv = 30 and hh = 10, so the horizontal estimate counts three quarters.
        c_n = (c_v * hh + c_h * vv) / (vv + hh);
      }
      std::rotate(comb.begin(), comb.begin() + 1, comb.end());
      comb[4] = c_n;
      // comb[2] was computed at i - 2 and each estimate lies two samples back, so e belongs to
      // sample i - 4, the one it is subtracted from below.
      e = (2 * comb[2] - comb[0] - comb[4]) / 4;
    }
    if (i < 4) continue;
    const int j = i - 4;
    const int y = C[i - 4] - e;
    const int luma = std::clamp(int((std::int64_t(g) * y + std::int64_t(16384 - g) * y_previous) / 16384), 0, 255);
    y_previous = y;
    out[j] = BYTE(luma);
    level_sum += luma;
    // Passing i instead of j changes nothing in the phase, since the two differ by one full cycle
    // of four samples. Without the colour flag the stored chroma is 0, though e has still been
    // taken out of the luma.
    chroma_[std::size_t(j)] = BYTE(demodulator.next(frame.colour ? e : 0, i));
  }
  std::memcpy(out + kFotrixLineLength, chroma_.data(), kFotrixLineLength);
  if (frame.levels) frame.levels->add(int(level_sum / kFotrixLineLength));
  if (frame.negative)
    frame.negative->add_line({out, std::size_t(kFotrixLineLength)}, {chroma_.data(), std::size_t(kFotrixLineLength)});
}

bool CompositeDecoder::Decode(FotrixRawFrame& store, const CompositeFrame& frame) {
  for (BurstTracker& tracker : trackers_) tracker.reset();
  averages_.fill(0.0);
  clipping_ = false;
  const int n = store.line_count();
  const int d = store.snap_mode() >= 2 ? 2 : 1;
  const int distance = frame.passes == 2 ? 1 : 2;
  for (int c = 2 * d; c < n; ++c) {
    if (frame.passes != 2 && !(c & 1)) continue;
    DecodeLine(store, frame, c, d);
    if (frame.progress) frame.progress();
    if (frame.aborted && frame.aborted()) return false;
    const int e = c - 3 * d;
    // Entry e is filtered only once entry e + d, the one just written, is decoded. The entries
    // above it have already been filtered where they qualified, so smoothing carries downwards.
    if (c > 3 * d + 1 && e - distance >= 0) {
      const std::size_t len = kFotrixLineLength;
      BYTE* centre = store.plane_a(e);
      noise_filter_.filter({centre, len}, {store.plane_a(e - distance), len}, {store.plane_a(e + distance), len},
                           {store.plane_b(e), len}, {store.plane_b(e - d), len}, {store.plane_b(e + d), len});
    }
  }
  // Line c went to entry c - 2d: turn the table so that entry j holds line j + d.
  auto& slots = store.slots();
  std::rotate(slots.begin(), slots.end() - d, slots.end());
  if (frame.passes < 2) {
    // Only the odd entries hold lines: the even ones come from around them.
    copy_slot(store, 1, 3);
    // Entry 1 has just been given a copy of entry 3, and it also stands in for the missing outer
    // neighbour above.
    InterpolateLine(store, 2, 1, 1, 3, 5);
    int s = 4;
    for (; s < n - 4; s += 2) {
      InterpolateLine(store, s, s - 3, s - 1, s + 1, s + 3);
      if (frame.progress) frame.progress();
      if (frame.aborted && frame.aborted()) return false;
    }
    InterpolateLine(store, s, s - 3, s - 1, s + 1, s + 1);
  }
  // The lines at the ends, which no decoded line reached, repeat their neighbours.
  for (int j = d - 1; j >= 0; --j) copy_slot(store, j, j + 1);
  for (int j = n - d; j < n; ++j) copy_slot(store, j, j - 1);
  return true;
}

}  // namespace fotrixp

/*
 * Turns a block of composite samples into the preview picture, line by line. Decode finds two
 * syncs, tells from their burst positions how the chroma alternates, then follows sync after sync
 * and has DecodeLine write a row for each. The hot count, pal_ and the delay line carry over
 * between lines, so lines must be decoded in order and one frame at a time.
 */
#include "transport/preview_decoder.h"

#include <algorithm>

namespace fotrixp {
namespace {

constexpr int kDark = 128;
constexpr int kFirstSyncLimit = 1135;
constexpr int kSyncLimit = 141;
constexpr int kBurstLimit = 141;
constexpr int kToSecondSync = 362;
constexpr int kToNextSync = 370;
constexpr int kPictureStart = 68;
constexpr int kPositions = FotrixPreviewDecoder::kWidth + 3;
constexpr int kSourceLines = 91;
constexpr int kHotPairs = 756;

int clamp_chroma(int value) { return std::clamp(value, -128, 127); }

}  // namespace

// Steps on until the 1-2-1 weighted sum is 128 or less and returns the place before, or `at`
// itself when it is dark already. Without a sync it stops after `limit` steps or at the block's
// end.
int FotrixPreviewDecoder::FindSync(int at, int limit) const {
  int steps = 0;
  const int end = int(raw_.size());
  while (steps < limit && at < end && Sample(at - 1) + 2 * Sample(at) + Sample(at + 1) > kDark) {
    ++at;
    ++steps;
  }
  return steps > 0 ? at - 1 : at;
}

int FotrixPreviewDecoder::BurstPhase(int at) const {
  for (int steps = 0; steps < kBurstLimit && Sample(at) + 2 * Sample(at + 1) + Sample(at + 2) < kDark; ++steps) ++at;
  const int q = at + 1;
  auto p = [&](int i) { return Sample(at + i); };
  int b = p(4) + p(8) + p(0) - p(2) - p(6) - p(10);
  int c = p(5) + p(9) + p(1) - p(3) - p(7) - p(11);
  int best = c - std::abs(b);
  int position = q;
  for (int i = 0; i <= 14; ++i) {
    const int e = c - std::abs(b);
    if (e > best) {
      best = e;
      position = q + i;
    }
    // b and c are the burst filter at neighbouring places, and each value follows from the one two
    // places back: S(i+2) = p(i) - p(i+12) - S(i). The best place has a high c with b near zero.
    const int next_c = p(i) - p(i + 12) - b;
    b = c;
    c = next_c;
  }
  return position;
}

void FotrixPreviewDecoder::DecodeLine(int sync, BYTE* row, const FotrixColorTables& tables) {
  const int burst_offset = BurstPhase(sync) - sync;
  int at = sync + kPictureStart;
  // Puts phase 0 (mod 4) on the burst position: an offset of 10 gives 68 - 2 = 66 here, which is 8
  // back at offset 10.
  int phase = kPictureStart - burst_offset % 4;
  int history_y[3] = {64, 64, 64}, history_v[3] = {}, history_u[3] = {};
  for (int n = 0; n < kPositions; ++n, ++at, ++phase) {
    auto s = [&](int i) { return Sample(at + i); };
    const int f = (s(-4) + s(4) + 2 * s(0) - s(-6) - s(6) - s(-2) - s(2)) / 8;
    const int g = (2 * (s(1) - s(-1)) + s(-3) + s(5) - s(-5) - s(3)) / 8;
    const int y = s(0) - f;
    int a = 0, b = 0;
    switch (((phase % 4) + 4) % 4) {
      case 0: a = f, b = -g; break;
      case 1: a = -g, b = -f; break;
      case 2: a = -f, b = g; break;
      default: a = g, b = f; break;
    }
    if (pal_) b = -b;
    const int v = clamp_chroma(a - b), u = clamp_chroma(-(a + b));
    for (int* history : {history_y, history_v, history_u}) {
      history[0] = history[1];
      history[1] = history[2];
    }
    history_y[2] = y;
    history_v[2] = v;
    history_u[2] = u;
    if (s(0) == 255 && s(1) == 255) ++hot_;
    if (n < 3) continue;
    const int x = n - 3;
    const int luma = std::clamp((history_y[0] + 2 * history_y[1] + history_y[2]) / 4, 0, 255);
    const int v_now = (history_v[0] + 2 * history_v[1] + history_v[2]) / 4;
    const int u_now = (history_u[0] + 2 * history_u[1] + history_u[2]) / 4;
    std::int8_t& v_before = delay_[std::size_t(2 * x)];
    std::int8_t& u_before = delay_[std::size_t(2 * x + 1)];
    // 46340/65536 is about one over the square root of two and undoes the gain of a - b and a + b.
    // Halving averages the two lines: 100 and 100 give 141, then 70.
    const int v2 = ((v_now + v_before) * 46340 / 65536) / 2;
    const int u2 = ((u_now + u_before) * 46340 / 65536) / 2;
    v_before = std::int8_t(clamp_chroma(v_now));
    u_before = std::int8_t(clamp_chroma(u_now));
    tables.Convert(luma, clamp_chroma(u2), clamp_chroma(v2), row + 3 * x);
  }
}

bool FotrixPreviewDecoder::Decode(std::span<const BYTE> raw, BYTE* bits, const FotrixColorTables& tables) {
  raw_ = raw;
  hot_ = 0;
  const int p = FindSync(0, kFirstSyncLimit);
  const int a = BurstPhase(p);
  const int q = FindSync(p + kToSecondSync, kSyncLimit);
  // A burst distance of 364 gives 1089 % 4 = 1 and sets pal_; 362 gives 3 and clears it.
  const int turn = ((BurstPhase(q) - a) * 3 - 3) % 4;
  pal_ = turn < 2;
  int line = FindSync(q + kToNextSync, kSyncLimit);
  delay_.fill(0);
  BYTE* row = bits + std::size_t(kHeight - 1) * kStride;
  // Primes the delay line with real chroma; the loop writes the top row again.
  DecodeLine(line, row, tables);
  pal_ = !pal_;
  row = bits + std::size_t(kHeight) * kStride;
  line = FindSync(line + kToNextSync, kSyncLimit);
  // 91 source lines fill 90 rows, top row first; a row written twice keeps the later line.
  for (int i = 0, sum = 0; i < kHeight; sum += kHeight) {
    // Sums 0 and 90 both divide to 0, so two lines land in the top row; from 180 on (180 / 91 = 1)
    // each line opens a new row.
    if (sum / kSourceLines >= i) {
      row -= kStride;
      ++i;
    }
    DecodeLine(line, row, tables);
    line = FindSync(line + kToNextSync, kSyncLimit);
    pal_ = !pal_;
  }
  return hot_ > kHotPairs;
}

}  // namespace fotrixp

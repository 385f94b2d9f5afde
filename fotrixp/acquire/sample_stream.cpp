/*
 * Cuts the bytes the transport delivers into lines, found one after another in a sliding buffer.
 * begin has to come first, since it sets the transport the other steps read from; next_line then
 * tops up the buffer and moves start_ to the next sync, and the line and burst readers work from
 * there. The first lines of a field tune sync_offset_ and variant_, which steer the later search.
 * measure_offset updates correction_, which fill applies to bytes read from then on and which
 * begin leaves as it was.
 */
#include "acquire/sample_stream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frame/snap_dump.h"
#include "transport/transport.h"

namespace fotrixp {
namespace {

constexpr int kOffsetPairs = 450;
constexpr int kOffsetStart = 197;
constexpr int kMostCorrection = 10;
constexpr int kSyncLookBack = 24;
constexpr int kSyncRun = 6;
constexpr int kSyncLead = 15;
constexpr int kCalibratedLines = 3;
constexpr int kBurstStart = 117;
constexpr int kBurstSamples = 24;
constexpr double kNominalBurst = 403.2;

}  // namespace

void SampleStream::fill(int at, int count) {
  transport_->ReadData(buffer_.data() + at, WORD(count));
  if (dump_) dump_->write(std::span<const BYTE>(buffer_.data() + at, std::size_t(count)));
  if (correction_ == 0) return;
  // The dump already has its bytes, so only the buffer is changed. Refills move data by 3,072, an
  // even count, so a sample keeps its parity and is not corrected twice.
  for (int i = at | 1; i < at + count; i += 2) {
    const BYTE sample = buffer_[std::size_t(i)];
    if (sample == 0 || sample == 255) continue;
    buffer_[std::size_t(i)] = BYTE(std::clamp(sample - correction_, 0, 255));
  }
}

void SampleStream::begin(FotrixTransport& transport, SnapDump* dump) {
  transport_ = &transport;
  dump_ = dump && dump->active() ? dump : nullptr;
  length_ = transport.GetLineLength();
  const int count = std::min(kBufferBytes, std::max(0, transport.GetBytesRemaining()));
  fill(0, count);
  end_ = count;
  start_ = 0;
  deviation_ = 0;
  sync_estimate_ = 0;
  lines_found_ = 0;
}

void SampleStream::reset_sync() {
  sync_offset_ = 0;
  sync_estimate_ = 0;
  variant_ = 1;
}

void SampleStream::drain_to_dump() {
  if (!dump_ || !transport_) return;
  // The buffer has served the field's lines; it carries the rest on its way to the dump.
  for (int remaining = transport_->GetBytesRemaining(); remaining > 0 && dump_->active();
       remaining = transport_->GetBytesRemaining()) {
    const int count = std::min(kBufferBytes, remaining);
    transport_->ReadData(buffer_.data(), WORD(count));
    dump_->write(std::span<const BYTE>(buffer_.data(), std::size_t(count)));
  }
  end_ = 0;
  start_ = 0;
}

void SampleStream::refill_if_short() {
  const int remaining = transport_->GetBytesRemaining();
  // Past this test the buffer was full and start_ is above 3,072, so the half dropped lies wholly
  // before the current line: a start of 3,500 becomes 428.
  if (end_ - start_ >= kHalfBytes || remaining <= 0 || end_ < kBufferBytes) return;
  std::memmove(buffer_.data(), buffer_.data() + kHalfBytes, kHalfBytes);
  start_ -= kHalfBytes;
  const int count = std::min(kHalfBytes, remaining);
  fill(kHalfBytes, count);
  end_ = kHalfBytes + count;
}

bool SampleStream::dark(const BYTE* p) const {
  if (variant_ == 1) return p[0] - sync_offset_ + p[1] - 64 < 0;
  return ((p[2] + 2 * (p[1] - sync_offset_) + p[0] - 128) & 0x100) != 0;
}

void SampleStream::calibrate_sync(const BYTE* p) {
  int m = 0;
  for (int i = 0; i < 16; ++i) m += std::min(p[i + 40], p[i + 41]);
  const int f = (m > 3 || p[9] < 9) ? m / 16 - 2 : std::min(0, (p[8] + p[9] - p[6] - p[7]) / 4);
  // Each line moves the estimate halfway to its own reading: three readings of 8 give 4, 6, then
  // 7. Only the third is put to use, as lines_found_ is counted up after this call.
  sync_estimate_ = std::clamp((sync_estimate_ + f) / 2, -24, 24);
  if (lines_found_ + 1 < kCalibratedLines) return;
  sync_offset_ = sync_estimate_;
  int smallest_second = INT_MAX, smallest_first = INT_MAX;
  for (int i = 1; i <= 16; ++i) {
    smallest_second = std::min(smallest_second, std::abs(p[i + 1] + p[i - 1] + 2 * (p[i] - sync_offset_) - 128));
    smallest_first = std::min(smallest_first, std::abs(p[i + 1] + p[i] - sync_offset_ - 64));
  }
  // Takes the variant whose sums stay further from the threshold over 16 positions. The second sum
  // weighs four samples against two, hence the factor 2; a tie goes to variant 2.
  variant_ = smallest_second >= 2 * smallest_first ? 2 : 1;
}

bool SampleStream::next_line() {
  refill_if_short();
  const int from = start_ + length_ - kSyncLookBack;
  // The dark test looks two samples ahead.
  const int last = end_ - 3;
  int run = 0;
  for (int i = std::max(from, 0); i <= last; ++i) {
    if (dark(buffer_.data() + i)) {
      ++run;
    } else if (run > 0) {
      --run;
    }
    if (run <= kSyncRun) continue;
    // With length_ 1135 and start_ 0, samples dark from 1144 on bring run to 7 at 1150, so the
    // line starts at 1135 with deviation 0.
    int found = i - kSyncLead - (kNominalLine - length_) / 2;
    found = std::clamp(found, 0, std::max(0, end_ - kLineReach));
    int deviation = length_ + start_ - found;
    if (deviation > kMostDeviation || deviation < -kMostDeviation) deviation = 0;
    deviation_ = std::int16_t(deviation);
    start_ = found;
    if (lines_found_ < kCalibratedLines && end_ - start_ >= 64) calibrate_sync(buffer_.data() + start_);
    ++lines_found_;
    return true;
  }
  return false;
}

void SampleStream::measure_offset() {
  int first = start_ + kOffsetStart;
  if (!(first & 1)) ++first;
  if (first + 2 * kOffsetPairs > end_) return;
  long sum = 0;
  for (int k = 0; k < kOffsetPairs; ++k) {
    const std::size_t at = std::size_t(first + 2 * k);
    sum += buffer_[at] - buffer_[at + 1];
  }
  // Adding half the divisor with the sum's sign rounds to nearest both ways: 700 gives 2 and -700
  // gives -2.
  const long e = (sum + (sum >= 0 ? kOffsetPairs / 2 : -kOffsetPairs / 2)) / kOffsetPairs;
  if (std::labs(e) > std::abs(int(correction_)))
    correction_ = std::int16_t(std::labs(e) > 9 ? (e > 0 ? kMostCorrection : -kMostCorrection) : e);
}

BurstMeasure SampleStream::measure_burst() const { return MeasureBurst(line() + kBurstStart); }

BurstMeasure MeasureBurst(const BYTE* samples) {
  BurstMeasure burst;
  const BYTE* s = samples;
  int a = 0, b = 0, total = 0;
  for (int g = 0; g < kBurstSamples / 4; ++g, s += 4) {
    a += s[1] - s[3];
    b += s[2] - s[0];
    total += s[0] + s[1] + s[2] + s[3];
  }
  burst.level = total / kBurstSamples;
  const double x = std::sqrt(double(a) * a + double(b) * b);
  // The limit is met from x = 25.2, which keeps the divisions below away from zero and the gain at
  // 16 or less. Samples 100, 110, 100, 90 repeated give a = 120, b = 0 and a gain of 3.36.
  if (16 * x >= kNominalBurst) {
    burst.cos_phase = b / x;
    burst.sin_phase = a / x;
    burst.gain = kNominalBurst / x;
    burst.present = true;
  }
  return burst;
}

}  // namespace fotrixp

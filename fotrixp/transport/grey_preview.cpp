#include "transport/grey_preview.h"

namespace fotrixp {
namespace {

// The source lines a grey frame's rows are spread over.
constexpr int kGreySourceLines = 138;
constexpr BYTE kSyncPairSum = 0x40;
constexpr BYTE kEarlySyncPairSum = 0x20;
constexpr double kFieldAnswerSeconds = 0.32;
constexpr double kFieldRetrySeconds = 0.04;

// One grey line into `dest` (160 pixels; null: clocked without reading), then on to the next
// line's picture past its sync.
void read_grey_line(PortLines& lines, BYTE* dest) {
  lines.refresh_data_bit3();
  if (dest) {
    BYTE pair[2];
    for (int x = 0; x < kGreyPreviewWidth; ++x) {
      lines.read_data(pair, 2);
      dest[x] = BYTE((pair[0] + pair[1]) >> 1);
    }
  } else {
    lines.skip(2 * kGreyPreviewWidth);
  }
  // The next line's sync: the first pair that reaches into it tells whether its edge came with
  // the pair's first sample or its second, and so how far that line's picture lies from it.
  const int budget = lines.line_length() - kGreyPreviewWidth;
  BYTE pair[2];
  for (int scanned = 0; scanned < budget; scanned += 2) {
    lines.read_data(pair, 2);
    const int sum = pair[0] + pair[1];
    if (sum >= kSyncPairSum) continue;
    const int trailing_pairs = sum < kEarlySyncPairSum ? 116 : 117;
    lines.skip(std::size_t(2 * (trailing_pairs - 1)));
    return;
  }
}

}  // namespace

void PulseFieldStrobe(PortLines& lines) {
  lines.SetLines(0, 0x8000);
  lines.SetLines(0, 0x0004);
  lines.SetLines(0x0004, 0x0004);
}

bool StartPreviewField(PortLines& lines, bool auto_feed, const std::function<void()>& on_silence) {
  const bool detected = lines.detect();
  lines.set_auto_feed_line(auto_feed);
  lines.restart_readout();
  lines.SetLines(0x8000, 0x8000);
  lines.skip(100);
  if (lines.calibrated) {
    lines.pacing.wait();
    PulseFieldStrobe(lines);
  } else {
    lines.wait_for_field();
  }
  if (detected && lines.await_status_bit6(kFieldAnswerSeconds)) return true;
  if (on_silence) on_silence();
  lines.set_auto_feed_line(false);
  PulseFieldStrobe(lines);
  return lines.await_status_bit6(kFieldRetrySeconds) && lines.detect();
}

bool ReadGreyFrame(PortLines& lines, BYTE* bits, const std::function<bool()>& cancelled) {
  lines.SetLines(0x8000, 0x8000);
  lines.skip(475);
  for (int i = 0; i < 3; ++i) read_grey_line(lines, nullptr);
  int source = 0;
  for (int row = 0; row < kGreyPreviewRows; ++row) {
    if (cancelled()) return false;
    // Rows top first, into the bottom-up DIB from its last row.
    BYTE* dest = bits + std::size_t(kGreyPreviewRows - 1 - row) * kGreyPreviewWidth;
    do {
      read_grey_line(lines, dest);
      ++source;
    } while (source * kGreyPreviewRows / kGreySourceLines < row);
  }
  return true;
}

bool GreyFrameIsHot(const BYTE* bits) {
  int largest = 0, at_largest = 0;
  for (int row = 0; row < kGreyPreviewRows; ++row) {
    const BYTE* line = bits + std::size_t(row) * kGreyPreviewWidth;
    for (int x = 1; x < kGreyPreviewWidth; ++x) {
      const int sum = line[x] + line[x - 1];
      if (sum > largest) {
        largest = sum;
        at_largest = 0;
      }
      if (sum == largest) ++at_largest;
    }
  }
  return largest == 510 && at_largest > 160;
}

}  // namespace fotrixp

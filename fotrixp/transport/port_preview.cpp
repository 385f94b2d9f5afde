// Preview frames on the direct port transport: the grey preview read line by line at half the
// sampling rate, and the colour preview's block of every third sample of every third line.
#include <algorithm>

#include "device/fotrix_device.h"
#include "transport/port_transport.h"

namespace fotrixp {
namespace {

constexpr int kGreyWidth = 160;
constexpr int kGreyRows = 120;
// The source lines a grey frame's rows are spread over.
constexpr int kGreySourceLines = 138;
constexpr BYTE kGreyBlank = 64;
constexpr BYTE kSyncPairSum = 0x40;
constexpr BYTE kEarlySyncPairSum = 0x20;

// Over-exposed: more than 160 neighbouring pixel pairs at full white.
bool frame_is_hot(const BYTE* bits) {
  int largest = 0, at_largest = 0;
  for (int row = 0; row < kGreyRows; ++row) {
    const BYTE* line = bits + std::size_t(row) * kGreyWidth;
    for (int x = 1; x < kGreyWidth; ++x) {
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

}  // namespace

void PortTransport::PulseFieldStrobe() {
  lines_.set_lines(0, 0x8000);
  lines_.set_lines(0, 0x0004);
  lines_.set_lines(0x0004, 0x0004);
}

void PortTransport::ReadGreyLine(BYTE* dest) {
  lines_.refresh_data_bit3();
  if (dest) {
    BYTE pair[2];
    for (int x = 0; x < kGreyWidth; ++x) {
      lines_.read_data(pair, 2);
      dest[x] = BYTE((pair[0] + pair[1]) >> 1);
    }
  } else {
    lines_.skip(2 * kGreyWidth);
  }
  // The next line's sync: the first pair that reaches into it tells whether its edge came with
  // the pair's first sample or its second, and so how far that line's picture lies from it.
  const int budget = lines_.line_length() - kGreyWidth;
  BYTE pair[2];
  for (int scanned = 0; scanned < budget; scanned += 2) {
    lines_.read_data(pair, 2);
    const int sum = pair[0] + pair[1];
    if (sum >= kSyncPairSum) continue;
    const int trailing_pairs = sum < kEarlySyncPairSum ? 116 : 117;
    lines_.skip(std::size_t(2 * (trailing_pairs - 1)));
    return;
  }
}

bool PortTransport::ReadGreyFrame() {
  BYTE* bits = buffer_.Bits();
  lines_.set_lines(0x8000, 0x8000);
  lines_.skip(475);
  for (int i = 0; i < 3; ++i) ReadGreyLine(nullptr);
  int source = 0;
  for (int row = 0; row < kGreyRows; ++row) {
    if (cancelled()) return false;
    // Rows top first, into the bottom-up DIB from its last row.
    BYTE* dest = bits + std::size_t(kGreyRows - 1 - row) * kGreyWidth;
    do {
      ReadGreyLine(dest);
      ++source;
    } while (source * kGreyRows / kGreySourceLines < row);
  }
  return true;
}

void PortTransport::ReadColourFrame() {
  lines_.restart_readout();
  if (BYTE* scratch = buffer_.Scratch()) lines_.read_data(scratch, PreviewBuffer::kScratchBytes);
}

HRESULT PortTransport::ReadPreviewFrame() {
  Locker locker(lock());
  // Frames are read only into a preview DIB the device has checked and attached.
  if (!buffer_.Header()) return E_POINTER;
  const bool grey = buffer_.BitCount() != 24;
  bool detected = lines_.detect();
  lines_.set_auto_feed_line(buffer_.GetLevel() <= 3);
  lines_.restart_readout();
  lines_.set_lines(0x8000, 0x8000);
  lines_.skip(100);
  if (lines_.calibrated) {
    lines_.pacing.wait();
    PulseFieldStrobe();
  } else {
    lines_.wait_for_field();
  }
  bool answered = detected && lines_.await_status_bit6(0.32);
  if (!answered) {
    buffer_.SetLevel(WORD(buffer_.GetLevel() + 1));
    lines_.set_auto_feed_line(false);
    PulseFieldStrobe();
    answered = lines_.await_status_bit6(0.04) && lines_.detect();
  }
  if (!answered) {
    NotifyVideoAvailChanged(false);
    device_.ClearBusy();
    if (grey) SetGreyRamp(buffer_.ColorTable(), buffer_.IsNegative(), 64, 304);
    while (!cancelled()) {
      if (!lines_.detect()) lines_.switch_power(true, false);
      PulseFieldStrobe();
      if (lines_.await_status_bit6(0.04)) break;
    }
    NotifyVideoAvailChanged(true);
    lines_.set_lines(0x8000, 0x8000);
    lines_.skip(100);
    if (grey) {
      SetGreyRamp(buffer_.ColorTable(), buffer_.IsNegative(), 64, 224);
      std::fill_n(buffer_.Bits(), std::size_t(kGreyWidth) * kGreyRows, kGreyBlank);
    }
    return PreviewResult();
  }

  const WORD status = lines_.get_status(0xFFFE);
  lines_.status_hold = true;
  if (!grey) {
    ReadColourFrame();
    DeliverFrame();
    return PreviewResult();
  }
  if (buffer_.GetLevel() != 0 && !(status & 0x0008)) buffer_.SetLevel(WORD(buffer_.GetLevel() - 1));
  if (!ReadGreyFrame()) return PreviewResult();
  const bool hot = frame_is_hot(buffer_.Bits());
  if (hot != hot_) {
    hot_ = hot;
    RGBQUAD* table = buffer_.ColorTable();
    table[255] = hot ? RGBQUAD{0, 0, 255, 0} : table[254];
    NotifyVideoHotChanged(hot);
    device_.ClearBusy();
  }
  DeliverFrame();
  return PreviewResult();
}

}  // namespace fotrixp

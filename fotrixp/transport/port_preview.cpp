// Preview frames on the direct port transport: the grey preview (grey_preview.h), and the colour
// preview's block of every third sample of every third line.
#include <algorithm>

#include "device/fotrix_device.h"
#include "transport/grey_preview.h"
#include "transport/port_transport.h"

namespace fotrixp {
namespace {

// Both grey ramps start at 64, so a blanked frame shows black, or white for a negative.
constexpr BYTE kGreyBlank = 64;

}  // namespace

void PortTransport::ReadColourFrame() {
  lines_.restart_readout();
  if (BYTE* scratch = buffer_.Scratch()) lines_.read_data(scratch, FotrixPreviewBuffer::kScratchBytes);
  const bool hot = DecodeColourFrame();
  if (hot != hot_) {
    hot_ = hot;
    NotifyVideoHotChanged(hot);
  }
}

HRESULT PortTransport::ReadPreviewFrame() {
  Locker locker(lock());
  // Frames are read only into a preview DIB the device has checked and attached.
  if (!buffer_.Header()) return E_POINTER;
  const bool grey = buffer_.BitCount() != 24;
  // A silent camera at level 3 goes to 4, so the next frame starts with auto-feed off.
  const bool answered = StartPreviewField(lines_, buffer_.GetLevel() <= 3,
                                          [this] { buffer_.SetLevel(WORD(buffer_.GetLevel() + 1)); });
  if (!answered) {
    NotifyVideoAvailChanged(false);
    device_.ClearBusy();
    if (grey) SetGreyRamp(buffer_.ColorTable(), buffer_.IsNegative(), 64, 304);
    // Each round powers the camera again if it no longer answers, strobes a field and allows 152
    // ms for it.
    while (!cancelled()) {
      if (!lines_.detect()) lines_.SwitchPower(true, false);
      PulseFieldStrobe(lines_);
      if (lines_.await_status_bit6(0.04)) break;
    }
    NotifyVideoAvailChanged(true);
    lines_.SetLines(0x8000, 0x8000);
    lines_.skip(100);
    if (grey) {
      SetGreyRamp(buffer_.ColorTable(), buffer_.IsNegative(), 64, 224);
      std::fill_n(buffer_.Bits(), std::size_t(kGreyPreviewWidth) * kGreyPreviewRows, kGreyBlank);
    }
    return PreviewResult();
  }

  // Read before the hold is set, as GetStatus answers from its cache under a hold.
  const WORD status = lines_.GetStatus(0xFFFE);
  lines_.status_hold = true;
  if (!grey) {
    ReadColourFrame();
    DeliverFrame();
    return PreviewResult();
  }
  // Steps down one level per grey frame while status bit 3 is clear; going from 4 to 3 lets
  // auto-feed on again.
  if (buffer_.GetLevel() != 0 && !(status & 0x0008)) buffer_.SetLevel(WORD(buffer_.GetLevel() - 1));
  if (!ReadGreyFrame(lines_, buffer_.Bits(), [this] { return cancelled(); })) return PreviewResult();
  const bool hot = GreyFrameIsHot(buffer_.Bits());
  if (hot != hot_) {
    hot_ = hot;
    RGBQUAD* table = buffer_.ColorTable();
    // Entry 255 alone turns red, marking the pixels of that value; otherwise it repeats entry 254.
    table[255] = hot ? RGBQUAD{0, 0, 255, 0} : table[254];
    NotifyVideoHotChanged(hot);
    device_.ClearBusy();
  }
  DeliverFrame();
  return PreviewResult();
}

}  // namespace fotrixp

// The quality polling: a quality is applied once the slider has stood still for one tick, and
// while the slider is dragged after the preview has proved slow, nothing is applied until it is
// released.
#include "dialog/byte_size.h"
#include "object/pix_options_ui.h"
#include "win/errors.h"

namespace pixoptions {

void PixOptionsUI::OnTimer() {
  dialog_.StopTimer();
  const long value = quality_slider_.GetInt();
  const bool skip = dragging_ && slow_preview_;
  if (value == last_seen_ && !skip && value != last_applied_) ApplyQuality(value);
  last_seen_ = quality_slider_.GetInt();
  if (dialog_.window() != nullptr) dialog_.StartTimer(0, update_interval_);
}

void PixOptionsUI::ApplyQuality(long value) {
  if (record_ != nullptr) record_->compressionValue = static_cast<std::uint16_t>(value);
  TellListeners();
  HRESULT result = E_FAIL;
  LONG size = 0;
  LONG milliseconds = 0;
  if (preview_listener_ != nullptr) {
    result = preview_listener_->GetResult(&size, &milliseconds);
    if (size == 0) result = E_FAIL;
  }
  size_value_.SetText(SUCCEEDED(result) ? FormatByteSize(size, 1).c_str() : "N/A");
  if (milliseconds > kSlowFirstDisplayMs) {
    slow_preview_ = true;
    update_interval_ = kSlowUpdateInterval;
  }
  last_applied_ = value;
}

void PixOptionsUI::TellListeners() {
  if (record_ == nullptr) return;
  if (listener_ != nullptr) listener_->OptionsChanged(record_);
  if (preview_listener_ != nullptr) preview_listener_->OptionsChanged(record_);
}

}  // namespace pixoptions

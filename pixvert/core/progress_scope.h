// Begins a progress sink's report on construction and ends it on every way out.
#pragma once

#include "pixvert/image.h"

namespace pixvert {

class ProgressScope {
 public:
  explicit ProgressScope(IFotrixProgress* progress) : progress_(progress) {
    if (progress_ != nullptr) progress_->BeginProgress();
  }
  ~ProgressScope() {
    if (progress_ != nullptr) progress_->EndProgress();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

  // E_ABORT when the sink asks to stop: 1 always, a negative answer only when `negativeStops`.
  HRESULT update(ProgressInfo& info, bool negativeStops) const {
    if (progress_ == nullptr) return S_OK;
    const HRESULT answer = progress_->UpdateProgress(&info);
    if (answer == 1 || (negativeStops && answer < 0)) return E_ABORT;
    return S_OK;
  }

 private:
  IFotrixProgress* progress_;
};

}  // namespace pixvert

// The data scroll bar as an object: its geometry, its value and extent read from the thumb and
// set by moving or resizing it, its attributes, window, size, links and stream.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "control/value_events.h"
#include "scrollbar/bar_shared.h"
#include "scrollbar/norv_data_scroll_bar.h"
#include "slider/norv_slider.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Keeps the bar's value and extent as two pixel positions, start_ and end_, and converts on every
// read and write. GetInt and GetDouble compute from the thumb, while SetInt and SetDouble move or
// resize it and finish in ThumbChanged, which redraws and tells linked controls. Travel, Ratio and
// FurthestEnd supply the scale and depend on the current size, so the same pixels can read as
// another value once the size or the limits change. OnLinkedChange moves the thumb directly and
// leaves the reporting to FinishLinkedChange.
constexpr const OLECHAR* kScrollbarDataStream = u"ScrollbarData";

}  // namespace

NorvDataScrollBar::NorvDataScrollBar(IUnknown* outer, HRESULT* hr) : NorvControl(outer, hr) {
  set_type(kTypeDataScrollBar);
  // Replaces the header's initial 10 by half the real thickness; the two agree at the minimum
  // thickness of 20.
  end_ = Thickness() / 2;
}

ComUtilsObject* NorvDataScrollBar::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* bar = new (std::nothrow) NorvDataScrollBar(outer, hr);
  // The constructor is handed the same hr, so it is written here only when there is no object to
  // do so.
  if (bar == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return bar;
}

// ---- Geometry ------------------------------------------------------------------------------------

LONG NorvDataScrollBar::Length() { return BarSize(*this).cx; }

LONG NorvDataScrollBar::Thickness() { return BarSize(*this).cy; }

// A bar 200 long and 20 thick has a travel of 170: the furthest end, 190, less a thumb of length
// 20.
LONG NorvDataScrollBar::Travel() {
  // A bar thicker than about two thirds of its length has no travel; it maps as one pixel's.
  return std::max<LONG>(Length() - (3 * Thickness()) / 2, 1);
}

// With that travel of 170, a thumb 20 long gives 0, one 105 long gives 0.5 and one 190 long gives
// 1.
double NorvDataScrollBar::Ratio() { return double(end_ - start_ - Thickness()) / double(Travel()); }

// ---- Value and extent ----------------------------------------------------------------------------

long NorvDataScrollBar::GetInt() {
  const std::int64_t range = this->range();
  // Equal limits leave a single possible value.
  if (range <= 0) return minimum_;
  const std::int64_t travel = Travel();
  std::int64_t value = 0;
  if (quadratic_ != 0) {
    const double a = double(start_) / double(travel), b = double(end_ - Thickness()) / double(travel);
    // Chosen so that value and extent together reach the maximum when the thumb is at its
    // furthest. With no minimum extent, a range of 100 and a and the ratio both 0.5, b is 1 and
    // the offset 75; the extent is 0.25, which covers the other 25.
    const double offset = double(range) * (1.0 - minimum_extent_) * a * (2.0 * b - a);
    value = std::int64_t(minimum_) + std::int64_t(std::clamp(offset, 0.0, double(range)));
  } else {
    // Half the travel is added to round to the nearest value: with a range of 100 and a travel of
    // 170, a start of 43 gives 25.
    value = std::int64_t(minimum_) + (range * start_ + travel / 2) / travel;
  }
  // A thumb shorter than the thickness can start beyond the travel, which would otherwise read as
  // more than the maximum.
  return long(std::min<std::int64_t>(value, maximum_));
}

HRESULT NorvDataScrollBar::GetDouble(double* out) {
  if (out == nullptr) return E_FAIL;
  const double r = Ratio();
  *out = quadratic_ != 0 ? minimum_extent_ + (1.0 - minimum_extent_) * r * r : std::max(r, minimum_extent_);
  return S_OK;
}

HRESULT NorvDataScrollBar::SetInt(long value) {
  const std::int64_t v = std::max<std::int64_t>(std::min<std::int64_t>(value, maximum_), minimum_);
  const std::int64_t range = this->range();
  const std::int64_t travel = Travel();
  std::int64_t start = 0;
  if (range > 0) {
    if (quadratic_ != 0) {
      double extent = 0.0;
      GetDouble(&extent);
      // A thumb over the whole bar has nowhere to go: it starts at 0.
      if (extent < 1.0) {
        const double a = double(v - minimum_) / double(range);
        // Scaled so that the last value whose extent still fits puts the thumb at its furthest:
        // with a ratio of 0.5, an extent of 0.25 and a travel of 170, a value at 0.75 of the range
        // gives 85. The test above also keeps the divisor from being zero.
        start = std::int64_t(std::trunc(double(travel) * a * (1.0 - Ratio()) / (1.0 - extent)));
      }
    } else {
      start = ((v - minimum_) * travel + range / 2) / range;
    }
  }
  MoveThumb(std::int32_t(std::clamp<std::int64_t>(start, 0, FurthestEnd())));
  return S_OK;
}

void NorvDataScrollBar::MoveThumb(std::int32_t start) {
  // Asking for the present start changes nothing and notifies nobody.
  if (start == start_) return;
  const std::int32_t length = end_ - start_;
  start_ = start;
  end_ = start + length;
  const std::int32_t furthest = FurthestEnd();
  if (end_ > furthest) {
    start_ -= end_ - furthest;
    end_ = furthest;
  }
  // A thumb longer than the bar's reach stays at its start.
  start_ = std::max<std::int32_t>(start_, 0);
  ThumbChanged();
}

HRESULT NorvDataScrollBar::SetDouble(double value) {
  // NaN counts as no extent at all.
  double d = value < 1.0 ? value : 1.0;
  if (!(d >= minimum_extent_)) d = minimum_extent_;
  const LONG travel = Travel(), h = Thickness();
  double r = d;
  // The inverse of GetDouble's quadratic formula: with no minimum extent, 0.25 gives a ratio of
  // 0.5. A minimum of 1 would divide by zero and can only mean the full ratio.
  if (quadratic_ != 0) r = minimum_extent_ < 1.0 ? std::sqrt((d - minimum_extent_) / (1.0 - minimum_extent_)) : 1.0;
  if (r == Ratio()) return S_OK;
  const std::int32_t length = std::int32_t(std::trunc(travel * r + h));
  // The thumb grows or shrinks about its middle: going from 50 to 70 to a length of 105, half is
  // 42 and the thumb spans 8 to 112, the odd pixel being dropped.
  const std::int32_t half = (length - (end_ - start_)) / 2;
  start_ -= half;
  end_ += half;
  const std::int32_t furthest = FurthestEnd();
  // Past a limit the thumb is shifted back inside with the full computed length, rather than cut
  // off.
  if (end_ > furthest) {
    end_ = furthest;
    start_ = furthest - length;
  }
  if (start_ < 0) {
    start_ = 0;
    end_ = length;
  }
  ThumbChanged();
  return S_OK;
}

// Drags do not come through here: OnMouseMove does the same two steps itself and calls OnTrack as
// well.
void NorvDataScrollBar::ThumbChanged() {
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
}

void NorvDataScrollBar::ThumbToStart() {
  end_ -= start_;
  start_ = 0;
}

void NorvDataScrollBar::ThumbToEnd() {
  end_ = FurthestEnd();
  start_ = end_ - Thickness() / 2;
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvDataScrollBar::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrMaximum:
    case kAttrMinimum:
      (id == kAttrMaximum ? maximum_ : minimum_) = std::int32_t(value);
      // Swapping keeps the range from going negative, which std::clamp in TrackTo and the
      // divisions in SetInt rely on. Setting the minimum to 50 on a bar from 0 to 10 gives 10 to
      // 50.
      if (minimum_ > maximum_) std::swap(minimum_, maximum_);
      return S_OK;
    case kAttrHorizontal:
    case kAttrVertical:
      // Both attributes set one flag with opposite meanings, so the later call wins.
      vertical_ = id == kAttrHorizontal ? value == 0 : value != 0;
      Invalidate(nullptr, FALSE);
      return S_OK;
    case kAttrFixedThumb:
      grips_ = value == 0;
      Invalidate(nullptr, FALSE);
      return S_OK;
    case kAttrNoTrack:
      if (no_track_ != std::int32_t(value)) {
        no_track_ = std::int32_t(value);
        Invalidate(nullptr, FALSE);
      }
      return S_OK;
    case kAttrMinimumExtent: {
      // The value is a pointer to a double, read only during this call; null counts as 0, and the
      // result is held within 0 to 1.
      const auto* given = reinterpret_cast<const double*>(value);
      const double q = given != nullptr ? *given : 0.0;
      minimum_extent_ = q >= 1.0 ? 1.0 : q > 0.0 ? q : 0.0;
      return S_OK;
    }
    case kAttrQuadratic: quadratic_ = std::int32_t(value); return S_OK;
    case kAttrSliderStyle:
      // Replaces the whole word, including the orientation bit that SaveBar adds and the bit
      // Render tests for a square face.
      look().reserved1 = std::uint32_t(value);
      Invalidate(nullptr, FALSE);
      return S_OK;
    default: return NorvControl::SetAttribute(id, value);
  }
}

HRESULT NorvDataScrollBar::GetAttribute(long id, void* out) {
  std::int32_t value = 0;
  switch (id) {
    case kAttrMaximum: value = maximum_; break;
    case kAttrMinimum: value = minimum_; break;
    case kAttrHorizontal: value = vertical_ ? 0 : 1; break;
    case kAttrVertical: value = vertical_ ? 1 : 0; break;
    case kAttrFixedThumb: value = grips_ ? 0 : 1; break;
    case kAttrNoTrack: value = no_track_; break;
    case kAttrQuadratic: value = quadratic_; break;
    case kAttrSliderStyle: value = std::int32_t(look().reserved1); break;
    case kAttrMinimumExtent:
      if (out == nullptr) return E_INVALIDARG;
      // This attribute fills a double, while the others handled here fill a 32-bit integer, so the
      // caller's buffer must suit the id.
      std::memcpy(out, &minimum_extent_, sizeof minimum_extent_);
      return S_OK;
    default: return NorvControl::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// ---- Window and size -----------------------------------------------------------------------------

HRESULT NorvDataScrollBar::CreateWindow(HWND parent, long x, long y) {
  if (window() != nullptr) return E_FAIL;
  // A press left over from an earlier window must not make the first mouse move look like a drag.
  state_ &= ~kStatePressed;
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "NORVSCROLLBAR") != nullptr ? S_OK : E_FAIL;
}

HRESULT NorvDataScrollBar::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const LONG w = Length(), h = Thickness();
  *out = vertical_ ? SIZE{h, w} : SIZE{w, h};
  return S_OK;
}

// ---- Links ---------------------------------------------------------------------------------------

HRESULT NorvDataScrollBar::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  INorvControl* source = record != nullptr ? record->control : nullptr;
  const long source_type = source != nullptr ? source->GetType() : 0;
  const std::int32_t before_start = start_, before_end = end_;
  // Cookies 5 and 6: a toggle's on bit picks an end, a knob's or slider's fraction (or what it
  // leaves, mirrored) the start.
  auto follow = [&](bool mirrored) {
    double value = 0.0;
    if (source_type == kTypeToggleButton) {
      if (source->GetState() & kStateOn)
        ThumbToEnd();
      else
        ThumbToStart();
    } else if ((source_type == kTypeSequenceScrollBar || source_type == kTypeSlider) &&
               SUCCEEDED(source->GetDouble(&value))) {
      const double fraction = std::clamp(mirrored ? 1.0 - value : value, 0.0, 1.0);
      const std::int32_t length = end_ - start_;
      // The start takes the fraction of the furthest end, then the thumb is pulled back if it
      // sticks out: with 190, a length of 105 and 0.5, it goes to 95 to 200 and ends at 85 to 190.
      start_ = std::int32_t(std::trunc(FurthestEnd() * fraction));
      end_ = start_ + length;
      if (end_ > FurthestEnd()) {
        start_ -= end_ - FurthestEnd();
        end_ = FurthestEnd();
      }
    }
  };
  switch (cookie) {
    case 1: ThumbToStart(); break;
    case 2:
      // Sends the thumb to the opposite end, judged by the half its start lies in.
      if (start_ > FurthestEnd() / 2)
        ThumbToStart();
      else
        ThumbToEnd();
      break;
    case 5: follow(false); break;
    case 6: follow(true); return S_OK;  // the mirrored follow ends the chain, quietly
    case 7: ThumbToEnd(); break;
    default: return S_OK;  // 3, 4 and unknown cookies end the chain
  }
  // The positions saved on entry tell whether anything moved, whichever branch ran.
  FinishLinkedChange(*this, notify(), start_ != before_start || end_ != before_end, record);
  return S_OK;
}

// ---- Stream --------------------------------------------------------------------------------------

HRESULT NorvDataScrollBar::Save(IStorage* storage) {
  // Of the bar's own fields only no_track_ goes into its stream; the thumb, the limits and the
  // extent settings are not passed on.
  return SaveBar(*this, storage, kScrollbarDataStream, no_track_, vertical_);
}

// LoadBar goes on to the base's Load whatever came of reading the flag.
HRESULT NorvDataScrollBar::Load(IStorage* storage) { return LoadBar(*this, storage, kScrollbarDataStream, &no_track_); }

}  // namespace ctlkit

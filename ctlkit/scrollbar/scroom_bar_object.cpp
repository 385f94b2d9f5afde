// The scroom bar as an object: its position and zoom against the integer value, attributes,
// window, size, links and stream.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "control/value_events.h"
#include "scrollbar/bar_shared.h"
#include "scrollbar/norv_data_scroll_bar.h"
#include "scrollbar/norv_scroom_bar.h"
#include "slider/norv_slider.h"

namespace ctlkit {

namespace {

// Keeps the bar's state as two fractions, position u_ and zoom z_, and derives both the integer
// value and the thumb's pixels from them when asked. SetInt and SetDouble change one fraction
// each, then repaint and notify the linked control only on a real change. OnLinkedChange writes u_
// directly and leaves the reporting to FinishLinkedChange. The range enters only the integer
// conversion, never the thumb. Save and Load share this stream name, so they must keep using the
// same one.
constexpr const OLECHAR* kScroomBarDataStream = u"ScroomBarData";

// A fraction from outside kept within 0 .. 1; none at all counts as 0.
double UnitFraction(double value) { return value >= 1.0 ? 1.0 : value > 0.0 ? value : 0.0; }

}  // namespace

NorvScroomBar::NorvScroomBar(IUnknown* outer, HRESULT* hr) : NorvControl(outer, hr) { set_type(kTypeScroomBar); }

// The constructor passes hr on to the base, so a caller has to look at hr even when the returned
// pointer is not null.
ComUtilsObject* NorvScroomBar::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* bar = new (std::nothrow) NorvScroomBar(outer, hr);
  if (bar == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return bar;
}

// The size's cx runs along the bar in either orientation; GetPreferredSize and PlaceOnBar do the
// turning for a vertical bar.
LONG NorvScroomBar::Length() { return BarSize(*this).cx; }

LONG NorvScroomBar::Thickness() { return BarSize(*this).cy; }

void NorvScroomBar::PlaceThumb() {
  const LONG w = Length(), h = Thickness();
  // A bar too thick for any travel maps as one pixel's.
  const LONG travel = std::max<LONG>(w - (3 * h) / 2, 1);
  const LONG furthest = w - h / 2;
  // With w 200 and h 20 the travel is 170 and the furthest end 190. Zoom 0.5 gives a length of 85
  // + 20 = 105, and position 0.5 a start of 42, cut from 42.5. At zoom 1 the length is 190, which
  // leaves a start of 0 for every position.
  thumb_length_ = std::int32_t(std::trunc(double(travel) * z_)) + h;
  thumb_start_ = std::max<std::int32_t>(std::int32_t(std::trunc(double(furthest - thumb_length_) * u_)), 0);
}

// ---- Value ---------------------------------------------------------------------------------------

long NorvScroomBar::GetInt() {
  // The room left to scroll is the range less the view's share: for 0 to 1000, zoom 0.25 and
  // position 0.5 the value is 1000 * 0.75 * 0.5 = 375.
  const double value = double(minimum_) + double(range()) * (1.0 - z_) * u_;
  return long(std::trunc(std::clamp(value, double(minimum_), double(maximum_))));
}

HRESULT NorvScroomBar::SetInt(long value) {
  // The difference is taken in 64 bits because the two 32-bit limits can lie further apart than 32
  // bits hold.
  const std::int64_t range = this->range();
  if (range == 0) return E_FAIL;
  const std::int64_t v = std::clamp<std::int64_t>(value, minimum_, maximum_);
  // The whole range in view leaves no room to scroll: the view starts at the minimum.
  const double room = double(range) * (1.0 - z_);
  // This inverts GetInt: 375 in a room of 750 stores 0.5. A room of 0 must not reach the division.
  StorePosition(room > 0.0 ? UnitFraction(double(v - minimum_) / room) : 0.0);
  return S_OK;
}

HRESULT NorvScroomBar::GetDouble(double* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = z_;
  return S_OK;
}

HRESULT NorvScroomBar::SetDouble(double value) {
  // No zoom at all (NaN) counts as the smallest.
  double d = std::isnan(value) ? minimum_zoom_ : std::min(value, 1.0);
  if (d < minimum_zoom_) d = minimum_zoom_;
  if (d == z_) return S_OK;
  // The position fraction stays as it is, so the integer value moves with the zoom: at position
  // 0.5 of 0 to 1000, going from zoom 0.25 to 0.5 turns 375 into 250.
  z_ = d;
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
  return S_OK;
}

void NorvScroomBar::StorePosition(double u) {
  if (u == u_) return;
  u_ = u;
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvScroomBar::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrMaximum:
    case kAttrMinimum:
      (id == kAttrMaximum ? maximum_ : minimum_) = std::int32_t(value);
      // The clamps in GetInt and SetInt need ordered limits, so a crossed pair is swapped: minimum
      // 500 followed by maximum 100 becomes 100 to 500. No repaint is needed, as the thumb depends
      // on the fractions alone.
      if (minimum_ > maximum_) std::swap(minimum_, maximum_);
      return S_OK;
    case kAttrHorizontal:
      vertical_ = value == 0;
      Invalidate(nullptr, FALSE);
      return S_OK;
    case kAttrNoTrack:
      if (no_track_ != std::int32_t(value)) {
        no_track_ = std::int32_t(value);
        Invalidate(nullptr, FALSE);
      }
      return S_OK;
    case kAttrMinimumExtent: {
      // The value is the address of a double, with null counting as 0. The present zoom is left
      // alone; the limit acts from the next SetDouble or drag.
      const auto* given = reinterpret_cast<const double*>(value);
      minimum_zoom_ = UnitFraction(given != nullptr ? *given : 0.0);
      return S_OK;
    }
    case kAttrSliderStyle:
      look().reserved1 = std::uint32_t(value);
      Invalidate(nullptr, FALSE);
      return S_OK;
    default: return NorvControl::SetAttribute(id, value);
  }
}

HRESULT NorvScroomBar::GetAttribute(long id, void* out) {
  std::int32_t value = 0;
  switch (id) {
    case kAttrMaximum: value = maximum_; break;
    case kAttrMinimum: value = minimum_; break;
    case kAttrHorizontal: value = vertical_ ? 0 : 1; break;
    case kAttrNoTrack: value = no_track_; break;
    case kAttrSliderStyle: value = std::int32_t(look().reserved1); break;
    case kAttrMinimumExtent:
      if (out == nullptr) return E_INVALIDARG;
      // This attribute writes a double, while the others handled here write a 32-bit integer, so
      // the caller's buffer must fit the id.
      std::memcpy(out, &minimum_zoom_, sizeof minimum_zoom_);
      return S_OK;
    default: return NorvControl::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// ---- Window and size -----------------------------------------------------------------------------

HRESULT NorvScroomBar::CreateWindow(HWND parent, long x, long y) {
  if (window() != nullptr) return E_FAIL;
  // A new window holds no capture, so a pressed bit left from before must not make its mouse moves
  // count as a drag.
  state_ &= ~kStatePressed;
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "NORVScroomBar") != nullptr ? S_OK : E_FAIL;
}

HRESULT NorvScroomBar::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const LONG w = Length(), h = Thickness();
  *out = vertical_ ? SIZE{h, w} : SIZE{w, h};
  return S_OK;
}

// ---- Links ---------------------------------------------------------------------------------------

HRESULT NorvScroomBar::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  INorvControl* source = record != nullptr ? record->control : nullptr;
  const long source_type = source != nullptr ? source->GetType() : 0;
  const double before = u_;
  // Cookies 5 and 6: a toggle's on bit picks an end, a knob's or slider's fraction the place.
  auto follow = [&](bool mirrored) {
    double fraction = 0.0;
    if (source_type == kTypeToggleButton) {
      const bool on = (source->GetState() & kStateOn) != 0;
      // Mirroring flips the toggle: on gives 1 plainly and 0 mirrored, off gives 0 plainly and 1
      // mirrored.
      u_ = on != mirrored ? 1.0 : 0.0;
    } else if ((source_type == kTypeSequenceScrollBar || source_type == kTypeSlider) &&
               SUCCEEDED(source->GetDouble(&fraction))) {
      u_ = UnitFraction(mirrored ? 1.0 - fraction : fraction);
    }
  };
  switch (cookie) {
    case 1: u_ = 0.0; break;
    case 2: u_ = 1.0 - u_; break;
    case 5: follow(false); break;
    case 6: follow(true); break;
    case 7: u_ = 1.0; break;
    default: return S_OK;  // 3, 4 and unknown cookies end the chain
  }
  // The helper gets the comparison with the old position, so it can tell a real change from a
  // cookie that left the place as it was.
  FinishLinkedChange(*this, notify(), u_ != before, record);
  return S_OK;
}

// ---- Stream --------------------------------------------------------------------------------------

HRESULT NorvScroomBar::Save(IStorage* storage) {
  return SaveBar(*this, storage, kScroomBarDataStream, no_track_, vertical_);
}

HRESULT NorvScroomBar::Load(IStorage* storage) { return LoadBar(*this, storage, kScroomBarDataStream, &no_track_); }

}  // namespace ctlkit

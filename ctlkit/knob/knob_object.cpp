// The rotary knob as an object: its value and range, attributes, window, sizes, the control it
// follows and its picture sequence with the "Sequence" stream.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "control/value_events.h"
#include "knob/norv_sequence_scroll_bar.h"
#include "slider/norv_slider.h"

namespace ctlkit {

// Holds the rotary knob's value as a whole number and converts it to a fraction of the range or a
// picture frame index. SetInt and SetDouble go through StoreValue, which clamps, repaints and
// tells the linked controls, while OnLinkedChange mostly writes value_ itself and leaves the
// reporting to FinishLinkedChange. The pictures come from sequence_, which is looked up through
// the panel in the attribute state and whose first frame sets the knob's minimum size. Save and
// Load deal with the sequence first, then hand over to NorvControl.
NorvSequenceScrollBar::NorvSequenceScrollBar(IUnknown* outer, HRESULT* hr) : NorvControl(outer, hr) {
  set_type(kTypeSequenceScrollBar);
}

ComUtilsObject* NorvSequenceScrollBar::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* knob = new (std::nothrow) NorvSequenceScrollBar(outer, hr);
  if (knob == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return knob;
}

// ---- Value ---------------------------------------------------------------------------------------

double NorvSequenceScrollBar::Fraction() const {
  const std::int64_t range = this->range();
  if (range <= 0) return 0.0;
  return double(std::int64_t(value_) - minimum_) / double(range);
}

// The clamp needs minimum_ <= maximum_, which SetAttribute keeps by swapping. An unchanged result
// ends here without repaint or notice, which also stops linked controls from passing the same
// value round without end.
void NorvSequenceScrollBar::StoreValue(std::int64_t value) {
  const auto clamped = std::int32_t(std::clamp<std::int64_t>(value, minimum_, maximum_));
  if (clamped == value_) return;
  value_ = clamped;
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
}

HRESULT NorvSequenceScrollBar::SetInt(long value) {
  StoreValue(value);
  return S_OK;
}

HRESULT NorvSequenceScrollBar::GetDouble(double* out) {
  if (out == nullptr) return E_FAIL;
  *out = Fraction();
  return S_OK;
}

HRESULT NorvSequenceScrollBar::SetDouble(double value) {
  // Writing back what GetDouble returned must change nothing. Without this test, 29 in 0 .. 100
  // would come back as 0.29, and 0.29 x 100 is slightly under 29 in a double, so truncation would
  // store 28.
  if (value == Fraction()) return S_OK;
  // A fraction outside 0 .. 1 (or none at all) keeps the value within the range.
  const double d = value >= 1.0 ? 1.0 : value > 0.0 ? value : 0.0;
  StoreValue(std::int64_t(std::trunc(d * double(range()))) + minimum_);
  return S_OK;
}

long NorvSequenceScrollBar::FrameIndex(long count) const {
  const std::int64_t range = this->range();
  if (count <= 0 || range <= 0) return 0;
  // Multiplies before dividing, in 64 bits. With 10 frames over 0 .. 100, the value 55 gives frame
  // 5; the maximum gives 10, which the clamp below brings to 9. The clamp also covers a value left
  // outside a newly set range.
  const std::int64_t index = (std::int64_t(value_) - minimum_) * count / range;
  return long(std::clamp<std::int64_t>(index, 0, count - 1));
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvSequenceScrollBar::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrMaximum:
    case kAttrMinimum:
      (id == kAttrMaximum ? maximum_ : minimum_) = std::int32_t(value);
      // Each end is set on its own, so the order of two calls matters: from 0 .. 100, minimum 200
      // becomes 100 .. 200, and maximum 300 then gives 100 .. 300. Setting the maximum first gives
      // 200 .. 300.
      if (minimum_ > maximum_) std::swap(minimum_, maximum_);
      return S_OK;
    case kAttrAngularDrag: angular_ = std::int32_t(value); return S_OK;
    case kAttrDropPictures:
      if (sequence_.Drop(attribute_state().panel)) Invalidate(nullptr, FALSE);
      return NorvControl::SetAttribute(id, value);
    default: return NorvControl::SetAttribute(id, value);
  }
}

HRESULT NorvSequenceScrollBar::GetAttribute(long id, void* out) {
  std::int32_t value = 0;
  switch (id) {
    case kAttrMaximum: value = maximum_; break;
    case kAttrMinimum: value = minimum_; break;
    case kAttrAngularDrag: value = angular_; break;
    default: return NorvControl::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  // Writes four bytes whatever the attribute, and asks no alignment of the caller's buffer.
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// ---- Window and sizes ----------------------------------------------------------------------------

HRESULT NorvSequenceScrollBar::CreateWindow(HWND parent, long x, long y) {
  if (window() != nullptr) return E_FAIL;
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "NORVSCROLLBAR") != nullptr ? S_OK : E_FAIL;
}

HRESULT NorvSequenceScrollBar::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  if (sequence_.FirstFrameSize(attribute_state().panel, out)) return S_OK;
  const LONG side = std::max({LONG(20), LONG(look().handle_width), LONG(look().handle_height)});
  *out = SIZE{side, side};
  return S_OK;
}

HRESULT NorvSequenceScrollBar::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const POINT face = area_offset(), content = content_offset();
  const SIZE content_size = this->content_size();
  *out = SIZE{std::max(face.x + minimum_size_.cx, content.x + content_size.cx),
              std::max(face.y + minimum_size_.cy, content.y + content_size.cy)};
  SIZE frame{};
  // Render draws a frame from the knob's origin, not from the face's offset, so its size is
  // compared as it stands.
  if (sequence_.FirstFrameSize(attribute_state().panel, &frame)) {
    out->cx = std::max(out->cx, frame.cx);
    out->cy = std::max(out->cy, frame.cy);
  }
  return S_OK;
}

// ---- Links ---------------------------------------------------------------------------------------

HRESULT NorvSequenceScrollBar::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  // Without a record the source type is 0: cookies 5 and 6 then leave the value alone, while 1, 2
  // and 7 still work.
  INorvControl* source = record != nullptr ? record->control : nullptr;
  const long source_type = source != nullptr ? source->GetType() : 0;
  const std::int32_t before = value_;
  const bool source_on = source_type == kTypeToggleButton && (source->GetState() & kStateOn) != 0;
  switch (cookie) {
    case 1: value_ = minimum_; break;
    // Flips to the farther end: in 0 .. 100, 51 goes to 0, while 50 is not above half and goes to
    // 100.
    case 2: value_ = std::int64_t(value_) - minimum_ > range() / 2 ? minimum_ : maximum_; break;
    case 5:
      if (source_type == kTypeToggleButton) {
        value_ = source_on ? maximum_ : minimum_;
      } else if (source_type == kTypeSequenceScrollBar || source_type == kTypeDigitBox) {
        SetInt(source->GetInt());
      }
      break;
    case 6: {
      // The mirrored follow sets the value quietly and ends the chain.
      double fraction = 0.0;
      if (source_type == kTypeToggleButton) {
        value_ = source_on ? maximum_ : minimum_;
      } else if (source_type == kTypeSequenceScrollBar && SUCCEEDED(source->GetDouble(&fraction))) {
        // A source at 0.25 gives 0.75 here, which over 0 .. 200 stores 150.
        const double mirrored = std::clamp(1.0 - fraction, 0.0, 1.0);
        value_ = std::int32_t(std::int64_t(std::trunc(mirrored * double(range()))) + minimum_);
      }
      return S_OK;
    }
    case 7: value_ = maximum_; break;
    default: return S_OK;  // 3, 4 and unknown cookies end the chain
  }
  FinishLinkedChange(*this, notify(), value_ != before, record);
  return S_OK;
}

// ---- Streams -------------------------------------------------------------------------------------

HRESULT NorvSequenceScrollBar::Save(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  if (const HRESULT written = sequence_.Save(storage); FAILED(written)) return written;
  return NorvControl::Save(storage);
}

HRESULT NorvSequenceScrollBar::UseSequence(const char* name) {
  if (!sequence_.Use(attribute_state().panel, name)) return E_FAIL;
  // The new first frame may change the knob's size, so the layout is worked out before the
  // repaint.
  RecalcLayout();
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvSequenceScrollBar::Load(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  // A sequence that does not load is no error: the layout is left as it was, and the result comes
  // from the base class alone.
  if (sequence_.Load(storage, attribute_state().panel)) {
    RecalcLayout();
    Invalidate(nullptr, FALSE);
  }
  return NorvControl::Load(storage);
}

}  // namespace ctlkit

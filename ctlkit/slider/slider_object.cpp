// The slider as an object: its value arithmetic, attributes, knob pictures, window, sizes, the
// control it follows and its streams.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "control/picture_draw.h"
#include "control/value_events.h"
#include "pictures/resource_picture.h"
#include "slider/norv_slider.h"
#include "streams/flag_stream.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Holds the slider's value as position_, a fraction from 0.0 to 1.0, and converts it to and from
// an integer between two bounds. The integer and fraction setters meet in StorePosition, which
// repaints and tells linked controls only when the fraction differs. A change of bounds or of
// scale reads the integer first and stores it again afterwards. Knob pictures, the sequence and
// the orientation feed the size methods. Save and Load handle the sequence and the no-track flag
// before passing the storage to NorvControl.
constexpr const OLECHAR* kSliderDataStream = u"SliderData";

// Copies exactly four bytes, so the caller's buffer needs room for them but no particular
// alignment.
void WriteValue(void* out, std::int32_t value) { std::memcpy(out, &value, sizeof value); }

}  // namespace

NorvSlider::NorvSlider(IUnknown* outer, HRESULT* hr) : NorvControl(outer, hr) {
  set_type(kTypeSlider);
  ReplaceBuiltInKnob();
}

ComUtilsObject* NorvSlider::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* slider = new (std::nothrow) NorvSlider(outer, hr);
  // With no object there is no constructor to set the result, so the allocation failure is
  // reported here, if the caller gave a place for it.
  if (slider == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return slider;
}

// ---- Value ---------------------------------------------------------------------------------------

long NorvSlider::GetInt() {
  // An empty range reads its minimum whatever the fraction.
  if (maximum_ <= minimum_) return minimum_;
  if (log_scale()) {
    const double low = std::log(double(minimum_)), high = std::log(double(maximum_));
    // The fraction runs evenly over the logarithms: between 1 and 1000, 0.5 gives 31.6, which is
    // cut to 31.
    return long(std::trunc(std::exp(low + (high - low) * position_)));
  }
  const double range = this->range();
  // Each integer gets its own share of the fraction, hence range + 1, and the 0.5 rounds to the
  // nearest. With a range of 10, 0.5 gives trunc(6.0) = 6.
  const double step = std::trunc((range + 1.0) * position_ + 0.5);
  // At 1.0 a range of 10 gives 11, which the minimum cuts back to 10. The sum is made in 64 bits
  // because the distance between two 32-bit bounds can exceed 32 signed bits.
  return long(std::int64_t(minimum_) + std::int64_t(std::min(range, step)));
}

// The inverse of GetInt, after bringing the value inside the bounds. With bounds 0 and 10 and a
// range of 10, 5 is stored as 5/11 and reads back as trunc(5.5) = 5; 10 is stored as 10/11, so the
// maximum does not put the fraction at 1.0. An empty range stores 0.0.
HRESULT NorvSlider::SetInt(long value) {
  const std::int32_t v = std::int32_t(std::max<long>(std::min<long>(value, maximum_), minimum_));
  double fraction = 0.0;
  if (maximum_ > minimum_) {
    if (log_scale()) {
      const double low = std::log(double(minimum_)), high = std::log(double(maximum_));
      fraction = (std::log(double(v)) - low) / (high - low);
    } else {
      fraction = double(std::int64_t(v) - minimum_) / (range() + 1.0);
    }
  }
  StorePosition(fraction);
  return S_OK;
}

HRESULT NorvSlider::GetDouble(double* out) {
  if (out == nullptr) return E_FAIL;
  *out = position_;
  return S_OK;
}

HRESULT NorvSlider::SetDouble(double value) {
  // NaN goes to 0.0 like any value below the range.
  const double clamped = value >= 1.0 ? 1.0 : value > 0.0 ? value : 0.0;
  StorePosition(clamped);
  return S_OK;
}

// Storing the fraction already held does nothing, so an echo of the same position from a linked
// control goes no further. Drags and steps write position_ directly and do their own repainting
// and notifying.
void NorvSlider::StorePosition(double fraction) {
  if (fraction == position_) return;
  position_ = fraction;
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvSlider::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrMaximum:
    case kAttrMinimum: {
      // Read before the bounds change, because the same fraction means another integer afterwards.
      const long kept = GetInt();
      (id == kAttrMaximum ? maximum_ : minimum_) = std::int32_t(value);
      // Crossed bounds are swapped, so the order of calls matters. Going from 0..100 to 200..300,
      // setting the minimum first gives 100..200 and then 100..300; setting the maximum first
      // gives the wanted bounds.
      if (minimum_ > maximum_) std::swap(minimum_, maximum_);
      // Back to a scale worked out from the knob's travel; a host that wants its own drag scale
      // must set it after the bounds.
      drag_scale_ = 0.0;
      SetInt(kept);
      return S_OK;
    }
    case kAttrHorizontal:
      vertical_ = value == 0;
      ReplaceBuiltInKnob();
      Invalidate(nullptr, FALSE);
      return S_OK;
    case kAttrReversed: reversed_ = std::int32_t(value); return S_OK;
    // Zero makes TrackTo work the scale out from the knob's travel again.
    case kAttrDragScale: drag_scale_ = double(std::uint32_t(value)); return S_OK;
    case kAttrNoTrack:
      if (no_track_ != std::int32_t(value)) {
        no_track_ = std::int32_t(value);
        Invalidate(nullptr, FALSE);
      }
      return S_OK;
    case kAttrLogarithmic: {
      // The integer is kept and the fraction recomputed, so the knob may jump while the value
      // stays in place.
      const long kept = GetInt();
      logarithmic_ = std::int32_t(value);
      SetInt(kept);
      return S_OK;
    }
    case kAttrSliderStyle:
      look().reserved1 = std::uint32_t(value);
      Invalidate(nullptr, FALSE);
      return S_OK;
    case kAttrDropPictures:
      // The slider drops its own sequence first, then lets the base act on the same attribute.
      if (sequence_.Drop(attribute_state().panel)) Invalidate(nullptr, FALSE);
      return NorvControl::SetAttribute(id, value);
    default: return NorvControl::SetAttribute(id, value);
  }
}

HRESULT NorvSlider::GetAttribute(long id, void* out) {
  std::int32_t value = 0;
  switch (id) {
    case kAttrMaximum: value = maximum_; break;
    case kAttrMinimum: value = minimum_; break;
    case kAttrHorizontal: value = vertical_ ? 0 : 1; break;
    case kAttrReversed: value = reversed_; break;
    case kAttrDragScale:
      // A scale beyond a long reads as the largest one.
      value = drag_scale_ >= 2147483647.0 ? 2147483647 : std::int32_t(drag_scale_);
      break;
    case kAttrNoTrack: value = no_track_; break;
    case kAttrLogarithmic: value = logarithmic_; break;
    case kAttrSliderStyle: value = std::int32_t(look().reserved1); break;
    default: return NorvControl::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  WriteValue(out, value);
  return S_OK;
}

void NorvSlider::ReplaceBuiltInKnob() {
  // Host-given knobs go too. Without the library's picture the slider draws its knob with the
  // look engine.
  built_in_knob_ = LoadResourcePicture(ComUtilsGetModuleInstance(),
                                       vertical_ ? kVerticalKnobResource : kHorizontalKnobResource, "DIBs", nullptr);
  // The list is a member because SetPictures keeps the pointer to the array it is given; a local
  // array would be gone by the next paint.
  built_in_list_[0] = built_in_knob_.get();
  if (!built_in_knob_ || FAILED(SetPictures(kKnobPictures, 1, built_in_list_))) {
    knob_pictures_ = nullptr;
    knob_count_ = 0;
  }
}

HRESULT NorvSlider::SetPictures(DWORD flags, long count, IUnknown** pictures) {
  if (!(flags & kKnobPictures)) return NorvControl::SetPictures(flags, count, pictures);
  // Knob pictures cannot be combined with other picture flags in one call.
  if (flags != kKnobPictures) return E_INVALIDARG;
  if (pictures == nullptr) {
    knob_pictures_ = nullptr;
    knob_count_ = 0;
    Invalidate(nullptr, FALSE);
    return S_OK;
  }
  if (count < 1) return E_INVALIDARG;
  // Checked before anything is stored, so a refused call leaves the current knobs in place.
  if (const HRESULT checked = CheckPictures(count, pictures); FAILED(checked)) return checked;
  // Only the pointer to the array is kept, so the caller's array must stay valid until other
  // pictures are set.
  knob_pictures_ = pictures;
  knob_count_ = count;
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvSlider::CreateWindow(HWND parent, long x, long y) {
  if (window() != nullptr) return E_FAIL;
  // A press begun in an earlier window would otherwise still count as held in the new one.
  state_ &= ~kStatePressed;
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "NORVSCROLLBAR") != nullptr ? S_OK : E_FAIL;
}

// ---- Sizes ---------------------------------------------------------------------------------------

HRESULT NorvSlider::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  SIZE requested{};
  NorvControl::GetSize(kSizeHandle, &requested);
  const LONG long_side = 45, short_side = 15;
  *out = SIZE{std::max(requested.cx, vertical_ ? short_side : long_side),
              std::max(requested.cy, vertical_ ? long_side : short_side)};
  SIZE raised{};
  // The sequence's first frame sets the least size, or the knob if there is no such frame. A
  // horizontal slider with no requested size and a 20 by 24 knob goes from 45 by 15 to 45 by 24.
  if (sequence_.empty() || !sequence_.FirstFrameSize(attribute_state().panel, &raised)) raised = GetKnobSize();
  out->cx = std::max(out->cx, raised.cx);
  out->cy = std::max(out->cy, raised.cy);
  return S_OK;
}

HRESULT NorvSlider::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const POINT face = area_offset(), content = content_offset();
  const SIZE content_size = this->content_size();
  *out = SIZE{std::max(face.x + minimum_size_.cx, content.x + content_size.cx),
              std::max(face.y + minimum_size_.cy, content.y + content_size.cy)};
  SIZE picture{};
  // A sequence rules out the knob pictures here even if its frame size cannot be read. The first
  // knob picture stands for the whole series.
  if (!sequence_.empty() ? sequence_.FirstFrameSize(attribute_state().panel, &picture)
                         : knob_count_ > 0 && PictureObjectSize(knob_pictures_[0], &picture)) {
    out->cx = std::max(out->cx, picture.cx);
    out->cy = std::max(out->cy, picture.cy);
  }
  return S_OK;
}

// The first source that yields a size wins: the named picture, the base pictures, a single knob
// picture, then the look. A series of knob pictures is passed over, since its frames show the
// whole control. On a 100 by 20 face with an edge of 2 the square look gives 20 - 4 = 16 and the
// round one 20 - 10 + 2 = 12.
SIZE NorvSlider::GetKnobSize() {
  SIZE size{};
  if (NamedPictureSize(kPictureUp, &size)) return size;
  if (base_pictures_ != nullptr && PictureObjectSize(base_pictures_[0], &size)) return size;
  if (knob_count_ == 1 && !square() && PictureObjectSize(knob_pictures_[0], &size)) return size;
  const SIZE face = FaceSize();
  const LONG edge = look().edge_size;
  if (square()) {
    const LONG side = (vertical_ ? face.cx : face.cy) - 2 * edge;
    return SIZE{side, side};
  }
  const LONG smaller = std::min(face.cx, face.cy);
  const LONG side = smaller - smaller / 2 + 2;
  return SIZE{side, side};
}

// ---- Links ---------------------------------------------------------------------------------------

HRESULT NorvSlider::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  // A missing record or source leaves the type 0, while cookies 1, 2 and 7 need no source at all.
  INorvControl* source = record != nullptr ? record->control : nullptr;
  const long source_type = source != nullptr ? source->GetType() : 0;
  const double before = position_;
  double value = 0.0;
  switch (cookie) {
    case 1: position_ = 0.0; break;
    // Flips to the far end: anything up to and including 0.5 goes to 1.0, the rest to 0.0.
    case 2: position_ = position_ <= 0.5 ? 1.0 : 0.0; break;
    case 5:
      if (source_type == kTypeToggleButton) {
        position_ = (source->GetState() & kStateOn) ? 1.0 : 0.0;
      } else if (source_type == kTypeSequenceScrollBar || source_type == kTypeSlider) {
        // Another slider or scroll bar passes its fraction, so the two may have different bounds;
        // the number boxes below pass an integer, which SetInt clamps.
        if (SUCCEEDED(source->GetDouble(&value))) SetDouble(value);
      } else if (source_type == kTypeNumberBox || source_type == kTypeDigitBox) {
        SetInt(source->GetInt());
      }
      break;
    case 6:
      // The mirrored follow ends the chain.
      if (source_type == kTypeToggleButton) {
        position_ = (source->GetState() & kStateOn) ? 1.0 : 0.0;
      } else if ((source_type == kTypeSequenceScrollBar || source_type == kTypeSlider) &&
                 SUCCEEDED(source->GetDouble(&value))) {
        SetDouble(1.0 - value);
      }
      return S_OK;
    case 7: position_ = 1.0; break;
    default: return S_OK;  // 3, 4 and unknown cookies end the chain
  }
  FinishLinkedChange(*this, notify(), position_ != before, record);
  return S_OK;
}

// ---- Streams -------------------------------------------------------------------------------------

HRESULT NorvSlider::Save(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  // A sequence that cannot be written leaves the rest to be written, and is reported.
  const HRESULT sequence = sequence_.Save(storage);
  const HRESULT created = WriteFlagStream(storage, kSliderDataStream, no_track_);
  // Orientation and reversal are recorded, never cleared; loading restores neither.
  if (vertical_) look().reserved1 |= kSliderSavedVertical;
  // These bits go into the live look word, so kAttrSliderStyle reads them back after a save.
  if (reversed_ != 0) look().reserved1 |= kSliderSavedReversed;
  if (FAILED(created)) return created;
  const HRESULT base = NorvControl::Save(storage);
  // A sequence failure takes precedence over the base's result, but a failed flag stream has
  // already returned above.
  return FAILED(sequence) ? sequence : base;
}

HRESULT NorvSlider::UseSequence(const char* name) {
  if (!sequence_.Use(attribute_state().panel, name)) return E_FAIL;
  // The least and preferred sizes depend on the sequence's first frame, so the layout is worked
  // out anew.
  RecalcLayout();
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvSlider::Load(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  if (sequence_.Load(storage, attribute_state().panel)) {
    RecalcLayout();
    Invalidate(nullptr, FALSE);
  }
  // Storage without this stream keeps the current flag and does not make the load fail.
  ReadFlagStream(storage, kSliderDataStream, &no_track_);
  return NorvControl::Load(storage);
}

}  // namespace ctlkit

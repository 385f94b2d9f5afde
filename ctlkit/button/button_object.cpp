// The button as an object: its class start, its attributes, the on bit of its state, its face
// pictures, its window, its sizes and how it follows the control it is linked from.
#include <algorithm>
#include <cstring>
#include <new>

#include "button/norv_button.h"
#include "control/picture_draw.h"
#include "ctlkit/look_config.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Copies the bytes instead of assigning through a cast, as the caller's pointer carries no type or
// alignment. The caller's buffer needs room for four bytes.
void WriteValue(void* out, std::int32_t value) { std::memcpy(out, &value, sizeof value); }

}  // namespace

NorvButton::NorvButton(IUnknown* outer, HRESULT* hr) : NorvControl(outer, hr) {
  set_type(kTypePushButton);
  // Render draws a rim of this width around face pictures and GetPreferredSize adds it on both
  // sides. SetPictures puts it to 0 when the host gives face pictures.
  look().edge_size = 3;
}

ComUtilsObject* NorvButton::CreateObject(IUnknown* outer, HRESULT* hr) {
  // Failure shows in two ways: a null return when memory runs out, or an object together with a
  // failed hr when construction fails. The caller has to check both and delete the object in the
  // second case.
  auto* button = new (std::nothrow) NorvButton(outer, hr);
  if (button == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return button;
}

void NorvButton::RegisterClass(BOOL init, const CLSID*) {
  if (!init) {
    UnregisterControlWindowClass(ComUtilsGetModuleInstance());
    ReleaseLookConfig();
    return;
  }
  // A second registration (by another class of the library) is refused and this one stands.
  RegisterControlWindowClass(ComUtilsGetModuleInstance());
  // The configuration has to be loaded before the look defaults are read from it.
  LoadLookConfig();
  ReadLookDefaults();
}

void NorvButton::BecomePushButton() {
  set_type(kTypePushButton);
  radio_ = false;
  // Goes through SetState instead of clearing the bit here, so the button repaints and its linked
  // controls are told.
  if (GetState() & kStateOn) SetState(0, kStateOn);
}

HRESULT NorvButton::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrToggle:
    case kAttrRadio:
      if (value == 0) {
        BecomePushButton();
      } else {
        set_type(kTypeToggleButton);
        // Both ids share this path. Setting kAttrToggle on a radio button therefore makes it a
        // plain toggle, and a zero under either id makes it a push button.
        radio_ = id == kAttrRadio;
      }
      return S_OK;
    case kAttrTextOverPictures: text_over_pictures_ = std::int32_t(value); return S_OK;
    case kAttrButton68: attribute68_ = std::int32_t(value); return S_OK;
    case kAttrStyleFlags:
      // The style flags are kept in this look field. Render takes the direction of the bevels from
      // it, hence the repaint.
      look().reserved1 = std::uint32_t(value);
      Invalidate(nullptr, FALSE);
      return S_OK;
    default: return NorvControl::SetAttribute(id, value);
  }
}

HRESULT NorvButton::GetAttribute(long id, void* out) {
  switch (id) {
    case kAttrToggle:
      // A null out gives E_FAIL for the toggle and radio attributes but E_INVALIDARG for the three
      // below.
      if (out == nullptr) return E_FAIL;
      WriteValue(out, toggle() ? 1 : 0);
      return S_OK;
    case kAttrRadio:
      if (out == nullptr) return E_FAIL;
      WriteValue(out, toggle() && radio_ ? 1 : 0);
      return S_OK;
    case kAttrTextOverPictures:
    case kAttrButton68:
    case kAttrStyleFlags:
      if (out == nullptr) return E_INVALIDARG;
      WriteValue(out, id == kAttrTextOverPictures ? text_over_pictures_
                      : id == kAttrButton68       ? attribute68_
                                                  : std::int32_t(look().reserved1));
      return S_OK;
    default: return NorvControl::GetAttribute(id, out);
  }
}

HRESULT NorvButton::CreateWindow(HWND parent, long x, long y) {
  if (window() != nullptr) return E_FAIL;
  state_ &= ~kStatePressed;
  // A press left over from an earlier window must not count here. With a stale count of 1, the
  // next press would make it 2 and its release 1, so EndTrackedPress would return early and keep
  // the capture.
  press_count_ = 0;
  left_pressed_ = right_pressed_ = false;
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "NORVBUTTON") != nullptr ? S_OK : E_FAIL;
}

// Splits the mask: the on bit is settled here and the remaining bits go to the base. With bits 0
// and a mask of kStateOn the button turns off and the base is not called.
HRESULT NorvButton::SetState(DWORD bits, DWORD mask) {
  if (mask & kStateOn) {
    const DWORD before = state_;
    state_ = (state_ & ~kStateOn) | (bits & kStateOn);
    // Setting the bit to the value it already has neither repaints nor tells the linked controls.
    if ((before ^ state_) & kStateOn) {
      Invalidate(nullptr, FALSE);
      NotifyLinked(nullptr);
    }
  }
  const DWORD rest = mask & ~kStateOn;
  if (rest == 0) return S_OK;
  return NorvControl::SetState(bits, rest);
}

HRESULT NorvButton::SetPictures(DWORD flags, long count, IUnknown** pictures) {
  if (!(flags & kFacePictures)) return NorvControl::SetPictures(flags, count, pictures);
  // Face pictures can't be combined with other picture flags in one call.
  if (flags != kFacePictures) return E_INVALIDARG;
  if (pictures == nullptr) {
    face_pictures_ = nullptr;
    face_count_ = 0;
    Invalidate(nullptr, FALSE);
    return S_OK;
  }
  // FacePicture reads entries 0 and 1, and entry 2 only when the count is 3, so no other count
  // fits.
  if (count != 2 && count != 3) return E_INVALIDARG;
  if (const HRESULT checked = CheckPictures(count, pictures); FAILED(checked)) return checked;
  // Reached only after the checks, so a refused call leaves the earlier pictures showing.
  face_pictures_ = pictures;
  face_count_ = count;
  look().edge_size = 0;
  Invalidate(nullptr, FALSE);
  return S_OK;
}

// Needs face_count_ above 0, since the array is read without a null test. With two pictures, an
// excited button shows the up picture.
IUnknown* NorvButton::FacePicture() const {
  const DWORD state = state_;
  if (state & kStateOn) return face_pictures_[0];
  if (face_count_ == 3 && (state & (kStateExcited | kStateHighlighted))) return face_pictures_[2];
  return face_pictures_[1];
}

// ---- Sizes ---------------------------------------------------------------------------------------

HRESULT NorvButton::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  // The edge counts on both sides: with an edge of 3, a 40 by 20 picture asks for 46 by 26.
  const LONG edges = 2 * look().edge_size;
  SIZE picture{};
  if (face_count_ > 0 && PictureObjectSize(face_pictures_[0], &picture)) {
    *out = SIZE{picture.cx + edges, picture.cy + edges};
  } else if (NamedPictureSize(kPictureUp, &picture)) {
    *out = SIZE{picture.cx + edges, picture.cy + edges};
  } else if (look().content_alignment & kLayoutBeside) {
    // Takes the far edge of whichever reaches further. A face at x 0 that is 60 wide, with content
    // at x 66 that is 40 wide, needs max(60, 106) = 106.
    const POINT face = area_offset(), content = content_offset();
    const SIZE content_size = this->content_size();
    *out = SIZE{std::max(face.x + minimum_size_.cx, content.x + content_size.cx),
                std::max(face.y + minimum_size_.cy, content.y + content_size.cy)};
  } else {
    *out = minimum_size_;
  }
  return S_OK;
}

HRESULT NorvButton::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  if (NamedPictureSize(kPictureUp, out)) return S_OK;
  if (const HRESULT hr = ContentMinimumSize(out); FAILED(hr)) return hr;
  // Leaves the glow spill plus 3 pixels on each side, the same inset RenderLookFace uses. A spill
  // of 4 adds 14 to both width and height.
  const LONG margin = 2 * look().glow_spill + 6;
  out->cx += margin;
  out->cy += margin;
  return S_OK;
}

long NorvButton::RecalcLayout() {
  // The base lays out first, because the shift below is applied to the content offset as it stands
  // afterwards.
  const long held = NorvControl::RecalcLayout();
  // Keeps side-aligned content clear of the border and glow: a border of 2 and a spill of 4 move
  // it 9 pixels inward.
  const LONG shift = look().border_x + look().glow_spill + 3;
  POINT content = content_offset();
  if (look().content_alignment == kLayoutContentLeft) {
    content.x += shift;
    set_content_offset(content);
  } else if (look().content_alignment == kLayoutRightAligned) {
    content.x -= shift;
    set_content_offset(content);
  }
  // Render paints nothing when this is 0.
  return held;
}

// ---- Links ---------------------------------------------------------------------------------------

HRESULT NorvButton::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  // Push buttons ignore their links and pass nothing on.
  if (!toggle()) return S_OK;
  INorvControl* source = record != nullptr ? record->control : nullptr;
  const DWORD before = state_;
  bool chain_ends = false;
  // How the source reads: a toggle's on bit, or a knob's or slider's position.
  auto source_type = [&] { return source != nullptr ? source->GetType() : 0; };
  // Without a source, or when its value can't be read, this is false and the on bit stays as it
  // was.
  auto source_value = [&](double* value) { return source != nullptr && SUCCEEDED(source->GetDouble(value)); };
  double value = 0;
  switch (cookie) {
    case 1: state_ &= ~kStateOn; break;
    case 2: state_ ^= kStateOn; break;
    case 5:
      if (source_type() == kTypeToggleButton) {
        state_ = (state_ & ~kStateOn) | (source->GetState() & kStateOn);
      } else if ((source_type() == kTypeSequenceScrollBar || source_type() == kTypeSlider) && source_value(&value)) {
        // A position of 0.2 turns the button on, and 0.5 or 0.8 turns it off. Cookie 6 reads
        // positions the other way round.
        state_ = value < 0.5 ? (state_ | kStateOn) : (state_ & ~kStateOn);
      }
      break;
    case 6:
      if (source_type() == kTypeToggleButton) {
        // A source that is on flips this button; one that is off leaves it alone.
        if (source->GetState() & kStateOn) state_ ^= kStateOn;
      } else if ((source_type() == kTypeSequenceScrollBar || source_type() == kTypeSlider) && source_value(&value)) {
        state_ = value >= 0.5 ? (state_ | kStateOn) : (state_ & ~kStateOn);
      }
      break;
    case 7: state_ |= kStateOn; break;
    default: chain_ends = true; break;  // 3, 4 and unknown cookies
  }
  // Compares with the state on entry, so the host hears only of a real change.
  if ((before ^ state_) & kStateOn) {
    Invalidate(nullptr, FALSE);
    if (INorvNotify* sink = notify()) {
      if (state_ & kStateOn)
        sink->OnDown(this);
      else
        sink->OnClick(this);
    }
  }
  // The chain goes on even when this button's bit did not change, and the record is handed along
  // with it.
  if (!chain_ends) NotifyLinked(record);
  return S_OK;
}

}  // namespace ctlkit

// The old string box as an object: its text and values, the text area, sizes, attributes, the
// control it follows and its stream.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ctlkit/classes.h"
#include "stringbox/norv_old_string_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// The style that new boxes start from. ClassInit fills it, so a box built earlier would start from
// a default TextBoxStyle.
TextBoxStyle g_class_style;

}  // namespace

void NorvOldStringBox::ClassInit(BOOL init, const CLSID*) {
  // Only initialisation does work; the call with FALSE has nothing to release.
  if (init) g_class_style = ReadTextBoxClassStyle(CurrentLookConfig());
}

NorvOldStringBox::NorvOldStringBox(IUnknown* outer, HRESULT* hr)
    : TextBoxBase(outer, hr, kTypeStringBox, g_class_style) {
  set_current_size(SIZE{100, 40});
  if (renderer_) renderer_->SetFont(style_.face.data(), style_.size, style_.style);
}

NorvOldStringBox::~NorvOldStringBox() = default;

ComUtilsObject* NorvOldStringBox::CreateObject(IUnknown* outer, HRESULT* hr) {
  // The non-throwing new turns a lack of memory into E_OUTOFMEMORY and a null result. Otherwise
  // the box is returned whatever the constructor put into hr, so callers need to look at both.
  auto* box = new (std::nothrow) NorvOldStringBox(outer, hr);
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

// Counts bytes up to the terminator, not characters; all indices into the text use the same unit.
std::uint32_t NorvOldStringBox::length() const { return std::uint32_t(std::strlen(text_.data())); }


LONG NorvOldStringBox::MeasureText(std::uint32_t start, std::uint32_t count) const {
  // Returns 0 for an empty range, a missing renderer or a failed measurement. For
  // UpdateVisibleRange a width of 0 fits, so its narrowing loop stops.
  if (count == 0 || !renderer_) return 0;
  // The text is handed over on each call because the renderer holds only one, and edits change
  // text_ in place without telling it.
  renderer_->SetText(text_.data());
  SIZE size{};
  return SUCCEEDED(renderer_->MeasureText(long(start), long(count), &size)) ? size.cx : 0;
}

// ---- Text and values -----------------------------------------------------------------------------

void NorvOldStringBox::EndEdit() {
  if (!(state_ & kStateFocused)) return;
  // The flag goes first, so that a nested call made while the focus is being returned finds no
  // edit and leaves at once.
  state_ &= ~kStateFocused;
  ReturnFocus();
}

HRESULT NorvOldStringBox::SetText(const char* text) {
  if (text == nullptr) return E_INVALIDARG;
  // The edit must end before the copy, so that whatever losing the focus sets off still meets the
  // user's text and not the new one. Unlike SetInt and SetDouble, which give way to a running
  // edit, this call ends it.
  EndEdit();
  CopyBounded(text_, text);
  first_visible_ = 0;
  visible_end_ = length();
  NotifyLinked(nullptr);
  Invalidate(nullptr, FALSE);
  return S_OK;
}



HRESULT NorvOldStringBox::SetInt(long value) {
  // During an edit the value is dropped but success is reported. Otherwise the visible range needs
  // no reset here, since without the focus the next pass starts from the whole text anyway.
  if (state_ & kStateFocused) return S_OK;
  std::snprintf(text_.data(), text_.size(), "%ld", value);
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
  return S_OK;
}

HRESULT NorvOldStringBox::SetDouble(double value) {
  if (state_ & kStateFocused) return S_OK;
  std::snprintf(text_.data(), text_.size(), "%f", value);
  Invalidate(nullptr, FALSE);
  NotifyLinked(nullptr);
  return S_OK;
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvOldStringBox::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrBoxTextColor: style_.text = COLORREF(value); break;
    case kAttrBoxTextColorHigh: style_.high = COLORREF(value); break;
    case kAttrBoxTextColorExcited: style_.excited = COLORREF(value); break;
    case kAttrBoxFontName:
    case kAttrBoxFontSize:
    case kAttrBoxFontStyle: {
      if (id == kAttrBoxFontName) {
        const auto* face = reinterpret_cast<const char*>(value);
        // A null or unchanged face counts as success and skips the new font, the measuring and the
        // layout.
        if (face == nullptr || std::strcmp(face, style_.face.data()) == 0) return S_OK;
        CopyBounded(style_.face, face);
      } else {
        std::int16_t& field = id == kAttrBoxFontSize ? style_.size : style_.style;
        if (std::int16_t(value) == field) return S_OK;
        field = std::int16_t(value & 0x7FFF);
      }
      if (renderer_) renderer_->SetFont(style_.face.data(), style_.size, style_.style);
      // The text area is measured in the current font, so the cached size is dropped before the
      // layout asks for it again.
      area_size_.cx = -1;
      NorvControl::RecalcLayout();
      break;
    }
    case kAttrBoxBevel:
      bevel_ = std::int32_t(value);
      // Bevel and square ends write the same edge size, so the later of the two decides: bevel and
      // then square ends leaves 0, the other order leaves 5. Setting either to 0 does not touch
      // the edge size.
      if (bevel_ != 0) look().edge_size = 5;
      return S_OK;
    case 59: keep_start_ = std::int32_t(value); break;
    case kAttrBoxSquareEnds:
      square_ends_ = std::int32_t(value);
      if (square_ends_ != 0) look().edge_size = 0;
      return S_OK;
    case kAttrBoxPassRejected: pass_rejected_ = std::int32_t(value); return S_OK;
    default: return NorvControl::SetAttribute(id, value);
  }
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvOldStringBox::GetAttribute(long id, void* out) {
  // The shared helper answers for the style attributes and returns true when it has dealt with the
  // id, with the outcome in result. Only the ids it does not know reach the switch.
  if (HRESULT result = S_OK; GetStyleAttribute(style_, id, out, &result)) return result;
  std::int32_t value = 0;
  switch (id) {
    case kAttrBoxBevel: value = bevel_; break;
    case 59: value = keep_start_; break;
    case kAttrBoxSquareEnds: value = square_ends_; break;
    case kAttrBoxPassRejected: value = pass_rejected_; break;
    default: return NorvControl::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  // The caller's buffer must have room for 32 bits; memcpy makes no demand on its alignment.
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// ---- Window, state and sizes ---------------------------------------------------------------------

HRESULT NorvOldStringBox::CreateWindow(HWND parent, long x, long y) {
  // A box has one window at most. The parent is remembered for refused characters and as the
  // window the focus goes back to.
  if (window() != nullptr) return E_FAIL;
  parent_ = parent;
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "NORVOLDSTRINGBOX") != nullptr ? S_OK : E_FAIL;
}

HRESULT NorvOldStringBox::SetSize(long which, const SIZE* size) {
  if (size == nullptr) return E_FAIL;
  // Only this size feeds GetTextAreaSize, so other sizes leave the cached area valid.
  if (which == kSizeHandle) area_size_.cx = -1;
  return NorvControl::SetSize(which, size);
}

SIZE NorvOldStringBox::GetTextAreaSize() {
  // A width of -1 marks the cache as empty; font changes, a new requested size and loading set it.
  if (area_size_.cx != -1) return area_size_;
  SIZE measured{0, 0};
  if (renderer_) {
    const std::string ems(width_in_characters_, 'M');
    renderer_->SetText(ems.c_str());
    renderer_->GetSize(&measured);
    // The renderer was lent the row of Ms for measuring and gets the real text back.
    renderer_->SetText(text_.data());
  }
  SIZE requested{};
  NorvControl::GetSize(kSizeHandle, &requested);
  // A requested width replaces the measured one even when it is smaller, but a requested height
  // can only raise it, so that the font still fits. Measured 200 by 16 with 120 by 10 requested
  // gives 120 by 16.
  if (requested.cx > 0) measured.cx = requested.cx;
  if (requested.cy > measured.cy) measured.cy = requested.cy;
  area_size_ = measured;
  return area_size_;
}

HRESULT NorvOldStringBox::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const SIZE area = GetTextAreaSize();
  // The total height also sets the width of the ends: each round end takes half of it. An area of
  // 120 by 16 with an edge of 5 gives a height of 26 and a width of 146; with square ends and an
  // edge of 0 it gives 128 by 16.
  const LONG m = area.cy + 2 * look().edge_size;
  *out = SIZE{area.cx + (square_ends() ? m / 2 : m), m};
  return S_OK;
}

BOOL NorvOldStringBox::HitTest(POINT point) {
  const POINT body = area_offset();
  const LONG x = point.x - body.x, y = point.y - body.y;
  const LONG w = minimum_size_.cx, h = minimum_size_.cy;
  // Only the part between the round ends counts as a hit, widened by the look's border. For a box
  // of 146 by 26 with an edge of 5 and no border, x runs from 13 to 132 and y from 5 to 20, which
  // is just the text area of 120 by 16.
  const LONG half = square_ends() ? 0 : std::min(w, h) / 2;
  const LookBlock& look = this->look();
  return x >= half - look.border_x && x < w - half + look.border_x && y >= look.edge_size - look.border_y &&
         y < h - look.edge_size + look.border_y;
}

// ---- Stream ------------------------------------------------------------------------------------

HRESULT NorvOldStringBox::Load(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  // The style is read from the stream before the base's own data, and a failure here leaves the
  // cached area and the layout alone.
  if (const HRESULT hr = LoadStyle(storage); FAILED(hr)) return hr;
  area_size_.cx = -1;
  const HRESULT loaded = NorvControl::Load(storage);
  // The layout is redone even when the base failed to load, because the style, and with it the
  // text area, may already have changed.
  NorvControl::RecalcLayout();
  Invalidate(nullptr, FALSE);
  return loaded;
}

}  // namespace ctlkit

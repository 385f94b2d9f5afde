// The string box as an object: its text and the visible part of it, the class look, attributes,
// sizes, the window, the control it follows and its "NorvStringBoxAttributes" stream.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "ctlkit/classes.h"
#include "ctlkit/look_config.h"
#include "norv/utf8_text.h"
#include "stringbox/norv_string_box.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// Keeps the box's text, style and sizes, and the part of the text that fits. That part runs from
// first_visible_ up to visible_end_ in text_, and a copy of it, possibly with dots, is in
// visible_. Setters change the text, font or width and at most mark the view as stale;
// UpdateVisibleText then fits it again, at the latest when the box is drawn. The style below is
// filled by ClassInit and handed to the base by the constructor, so boxes made before that start
// from its default values.
TextBoxStyle g_class_style;

}  // namespace

void NorvStringBox::ClassInit(BOOL init, const CLSID*) {
  if (init) g_class_style = ReadTextBoxClassStyle(CurrentLookConfig());
}

NorvStringBox::NorvStringBox(IUnknown* outer, HRESULT* hr)
    : TextBoxBase(outer, hr, kTypeStringBox, g_class_style) {
  // Minus one in both fields asks SetSize for its defaults, 164 by 14.
  const SIZE unset{-1, -1};
  NorvStringBox::SetSize(kSizeHandle, &unset);
  ApplyFont();
}

NorvStringBox::~NorvStringBox() = default;

ComUtilsObject* NorvStringBox::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* box = new (std::nothrow) NorvStringBox(outer, hr);
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

void NorvStringBox::ApplyFont() {
  if (!renderer_) return;
  renderer_->SetFont(style_.face.data(), style_.size, style_.style);
  // One letter is enough to get the line height. It stays in the renderer as its text until
  // UpdateVisibleText puts the real one back.
  renderer_->SetText("M");
  SIZE measured{};
  // If measuring fails, the previous height stays in force.
  if (SUCCEEDED(renderer_->GetSize(&measured))) text_height_ = measured.cy;
}

// Offsets refer to the string the renderer was given last: the whole text while UpdateVisibleText
// trims, the visible text once it has finished. No renderer, an empty range or a failure gives 0.
LONG NorvStringBox::Measure(long start, long count) const {
  if (count <= 0 || !renderer_) return 0;
  SIZE size{};
  return SUCCEEDED(renderer_->MeasureText(start, count, &size)) ? size.cx : 0;
}


// ---- The visible part ----------------------------------------------------------------------------

void NorvStringBox::UpdateVisibleText() {
  const auto length = std::uint32_t(std::strlen(text_.data()));
  const std::string_view text(text_.data(), length);
  // An unset end, or one left over from a longer text, becomes the end of the text. After the next
  // line, first_visible_ is at most visible_end_, which is at most the length.
  if (visible_end_ == kVisibleEndUnset || visible_end_ > length) visible_end_ = length;
  first_visible_ = std::min(first_visible_, visible_end_);
  // The whole text goes in first because the trimming measures by offsets into text_.
  if (renderer_) renderer_->SetText(text_.data());
  // Eight characters of 10 pixels in an area of 50 end as the last five when trimmed at the front,
  // and as the first five when trimmed at the back. If not even one character fits, the view ends
  // up empty.
  LONG width = Measure(long(first_visible_), long(visible_end_ - first_visible_));
  // The view gains and loses whole characters only.
  while (width > text_area_width_ && first_visible_ < visible_end_) {
    if (trim_side_ == kTrimFront)
      first_visible_ = std::uint32_t(norv::platform::next_char_start(text, first_visible_));
    else
      visible_end_ = std::uint32_t(norv::platform::previous_char_start(text, visible_end_));
    width = Measure(long(first_visible_), long(visible_end_ - first_visible_));
  }
  const std::uint32_t count = visible_end_ - first_visible_;
  std::memcpy(visible_.data(), text_.data() + first_visible_, count);
  // The copy above carries no terminator, and later code finds the length with strlen.
  visible_[count] = '\0';
  if (dot_marks_ == 1) {
    // A cut front shorter than the three dots shows as many dots as it has characters. Dots
    // take the place of whole characters, one dot a byte, so the caret's byte index into the
    // visible text keeps its place.
    const std::string_view visible(visible_.data(), count);
    // Rounds a byte position up to the end of the character it falls in: with two-byte characters
    // at 0 and 2, position 3 becomes 4, so four dots are written and no half character is left.
    const auto whole_end = [&](std::size_t at) {
      const std::size_t start = norv::platform::char_start_at_or_before(visible, at);
      return start < at ? norv::platform::next_char_start(visible, start) : start;
    };
    if (first_visible_ > 0) std::fill_n(visible_.data(), whole_end(std::min<std::uint32_t>(count, 3)), '.');
    // Dots at the end need at least four visible bytes. Their start is rounded down to a
    // character's first byte, so there may be more than three.
    if (visible_end_ < length && count >= 4) {
      const std::size_t start = norv::platform::char_start_at_or_before(visible, count - 3);
      std::fill(visible_.data() + start, visible_.data() + count, '.');
    }
  }
  // PlaceCaret and Render measure right after this call and expect the visible text in the
  // renderer.
  if (renderer_) renderer_->SetText(visible_.data());
}

// Only marks the view as covering everything; nothing is fitted until the next UpdateVisibleText.
void NorvStringBox::ResetView() {
  first_visible_ = 0;
  visible_end_ = kVisibleEndUnset;
}

// ---- Text and values -----------------------------------------------------------------------------

HRESULT NorvStringBox::SetText(const char* text) {
  if (text == nullptr) return E_INVALIDARG;
  CopyBounded(text_, text);
  ResetView();
  // Trimming at the back keeps the start of the text in view, trimming at the front keeps its end.
  trim_side_ = keep_start_ == 1 ? kTrimBack : kTrimFront;
  UpdateVisibleText();
  Invalidate(nullptr, FALSE);
  // S_FALSE passes SUCCEEDED but is not equal to S_OK, so callers have to test with the macro.
  return S_FALSE;
}



HRESULT NorvStringBox::SetInt(long value) {
  // While the user is editing, an incoming value is dropped and still reported as success, so it
  // does not overwrite what is being typed.
  if (state_ & kStateFocused) return S_OK;
  std::snprintf(text_.data(), text_.size(), "%ld", value);
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvStringBox::SetDouble(double value) {
  if (state_ & kStateFocused) return S_OK;
  // The format gives six decimals: 2.5 becomes "2.500000".
  std::snprintf(text_.data(), text_.size(), "%f", value);
  Invalidate(nullptr, FALSE);
  return S_OK;
}

// ---- Attributes ----------------------------------------------------------------------------------

HRESULT NorvStringBox::SetAttribute(long id, LONG_PTR value) {
  switch (id) {
    case kAttrBoxTextColor: style_.text = COLORREF(value); break;
    case kAttrBoxTextColorHigh: style_.high = COLORREF(value); break;
    case kAttrBoxTextColorExcited: style_.excited = COLORREF(value); break;
    case kAttrBoxFontName: {
      const auto* face = reinterpret_cast<const char*>(value);
      // A null or unchanged name leaves before the font is set and the layout recalculated.
      if (face == nullptr || std::strcmp(face, style_.face.data()) == 0) return S_OK;
      CopyBounded(style_.face, face);
      ApplyFont();
      // A new font can change text_height_, which GetMinimumSize builds on.
      NorvControl::RecalcLayout();
      break;
    }
    case kAttrBoxFontSize:
    case kAttrBoxFontStyle: {
      std::int16_t& field = id == kAttrBoxFontSize ? style_.size : style_.style;
      if (std::int16_t(value) == field) return S_OK;
      // The mask clears the sign bit, so the stored value is not negative.
      field = std::int16_t(value & 0x7FFF);
      ApplyFont();
      NorvControl::RecalcLayout();
      break;
    }
    case kAttrBoxFramelessBevel: frameless_bevel_ = std::int32_t(value); break;
    case kAttrBoxKeepStart:
      keep_start_ = std::int32_t(value);
      ResetView();
      break;
    case kAttrBoxFrameless: frameless_ = std::int32_t(value); break;
    case kAttrBoxEllipsis: dot_marks_ = std::int32_t(value); break;
    default: return NorvControl::SetAttribute(id, value);
  }
  Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvStringBox::GetAttribute(long id, void* out) {
  // Style attributes are answered first; the switch below handles the box's own flags.
  if (HRESULT result = S_OK; GetStyleAttribute(style_, id, out, &result)) return result;
  std::int32_t value = 0;
  switch (id) {
    case kAttrBoxFramelessBevel: value = frameless_bevel_; break;
    case kAttrBoxKeepStart: value = keep_start_; break;
    case kAttrBoxFrameless: value = frameless_; break;
    case kAttrBoxEllipsis: value = dot_marks_; break;
    default: return NorvControl::GetAttribute(id, out);
  }
  if (out == nullptr) return E_INVALIDARG;
  // The flags go out as 32-bit integers, so the caller's buffer needs four bytes.
  std::memcpy(out, &value, sizeof value);
  return S_OK;
}

// ---- Window, state and sizes ---------------------------------------------------------------------

HRESULT NorvStringBox::CreateWindow(HWND parent, long x, long y) {
  // A box has one window; a second request fails instead of replacing it.
  if (window() != nullptr) return E_FAIL;
  return CreateControlWindow(parent, x, y, WS_TABSTOP, "NORVSTRING") != nullptr ? S_OK : E_FAIL;
}

void NorvStringBox::SetTextAreaFromWidth(LONG width) {
  if (width <= 0) {
    text_area_width_ = 150;
    return;
  }
  // The margins are 7 pixels a side with a frame and 2 without: a width of 164 leaves 150 or 160.
  // GetMinimumSize adds the same amounts back, so the two must change together.
  text_area_width_ = std::int32_t(width - (framed() ? 14 : 4));
}

HRESULT NorvStringBox::SetSize(long which, const SIZE* size) {
  if (size == nullptr) return E_FAIL;
  if (which != kSizeHandle) return NorvControl::SetSize(which, size);
  SIZE request = *size;
  // Negative dimensions select the defaults, each on its own.
  if (request.cx < 0) request.cx = 164;
  if (request.cy < 0) request.cy = 14;
  text_area_width_ = std::int32_t(request.cx - (framed() ? 14 : 4));
  // Lets the view extend to the end of the text again, so a wider box can show more; its start
  // stays where it was.
  visible_end_ = kVisibleEndUnset;
  return NorvControl::SetSize(which, &request);
}

HRESULT NorvStringBox::GetSize(long which, SIZE* out) {
  // Size 2 is not a size but the visible range, with the start in cx and the end in cy. The end
  // can still be kVisibleEndUnset if the view has not been fitted since it was reset.
  if (which != 2) return NorvControl::GetSize(which, out);
  if (out == nullptr) return E_FAIL;
  *out = SIZE{LONG(first_visible_), LONG(visible_end_)};
  return S_OK;
}

void NorvStringBox::FocusBitSet() {
  UpdateVisibleText();
  // Puts the caret after the last visible character.
  PlaceCaret(std::uint32_t(std::strlen(visible_.data())));
}

HRESULT NorvStringBox::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  *out = framed() ? SIZE{text_area_width_ + 14, text_height_ + 8} : SIZE{text_area_width_ + 4, text_height_ + 4};
  return S_OK;
}

// ---- Stream --------------------------------------------------------------------------------------

HRESULT NorvStringBox::Load(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  // Without its style the box stops here, before the base reads its own part.
  if (const HRESULT hr = LoadStyle(storage); FAILED(hr)) return hr;
  // The base's result is returned at the end, but the steps between run even if it failed.
  const HRESULT loaded = NorvControl::Load(storage);
  ApplyFont();
  SIZE requested{};
  // If no size is stored, the width stays 0 and the text area gets its default of 150.
  NorvControl::GetSize(kSizeHandle, &requested);
  SetTextAreaFromWidth(requested.cx);
  visible_end_ = kVisibleEndUnset;
  // Comes after the font and the text area because both go into GetMinimumSize.
  NorvControl::RecalcLayout();
  Invalidate(nullptr, FALSE);
  return loaded;
}

}  // namespace ctlkit

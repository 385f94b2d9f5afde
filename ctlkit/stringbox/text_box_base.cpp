// The text boxes' shared part.
#include "stringbox/text_box_base.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "control/picture_draw.h"
#include "control/value_events.h"
#include "ctlkit/classes.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

// Keeps a box's text in two fixed buffers, the live one and a copy of how it stood before an edit
// or a linked change, and reads the number values out of the live one on demand. SetState moves
// the focus, EndEditKey restores the copy on Escape and then hands the focus back, and
// ReportEditEnd compares the two buffers to choose what the sink is told. The style is stored and
// loaded through the shared stream functions, and a loaded font is passed on to the renderer.
TextBoxBase::TextBoxBase(IUnknown* outer, HRESULT* hr, long type, const TextBoxStyle& class_style)
    : NorvControl(outer, hr), style_(class_style) {
  set_type(type);
  const HRESULT created = CreateObjectByClass(CLSID_NorvTextRenderer, IID_INorvTextRenderer, renderer_.put_void());
  // A failure here replaces whatever `hr` holds, while a success must not hide an earlier failure
  // already in it.
  if (hr != nullptr && (FAILED(created) || SUCCEEDED(*hr))) *hr = created;
}

TextBoxBase::~TextBoxBase() = default;

HRESULT TextBoxBase::GetText(char* buffer, long size) { return CopyTextOut(text_.data(), buffer, size); }

// Leading digits count and the rest is ignored: "12ab" gives 12, and a text without a leading
// number gives 0.
long TextBoxBase::GetInt() { return std::atol(text_.data()); }

HRESULT TextBoxBase::GetDouble(double* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = std::atof(text_.data());
  return S_OK;
}

HRESULT TextBoxBase::Save(IStorage* storage) {
  if (storage == nullptr) return E_INVALIDARG;
  if (const HRESULT hr = SaveTextBoxStream(storage, GetType(), style_); FAILED(hr)) return hr;
  return NorvControl::Save(storage);
}

HRESULT TextBoxBase::LoadStyle(IStorage* storage) {
  if (const HRESULT hr = LoadTextBoxStream(storage, &style_); FAILED(hr)) return hr;
  if (renderer_) renderer_->SetFont(style_.face.data(), style_.size, style_.style);
  return S_OK;
}

HRESULT TextBoxBase::SetState(DWORD bits, DWORD mask) {
  if (mask & kStateFocused) {
    const DWORD before = state_ & kStateFocused;
    state_ = (state_ & ~kStateFocused) | (bits & kStateFocused);
    if ((state_ & kStateFocused) != before) {
      // SetFocus sends its focus messages before it returns, so state_ has to hold the new bit by
      // now for a handler that reads it.
      if (HWND hwnd = window()) SetFocus(hwnd);
      FocusBitSet();
    } else {
      ReturnFocus();
    }
  }
  // The focus bit was settled above and is taken out of the mask, so the base handles only the
  // other bits.
  return NorvControl::SetState(bits, mask & ~kStateFocused);
}

HRESULT TextBoxBase::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  // Each side is the larger of two extents measured from the same corner: content 80 wide at
  // offset 4 against a minimum of 60 at offset 10 gives max(84, 70) = 84.
  const POINT body = area_offset(), content = content_offset();
  const SIZE content_size = this->content_size();
  *out = SIZE{std::max(content_size.cx + content.x, minimum_size_.cx + body.x),
              std::max(minimum_size_.cy + body.y, content_size.cy + content.y)};
  return S_OK;
}

HRESULT TextBoxBase::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  INorvControl* source = record != nullptr ? record->control : nullptr;
  // The copy must be taken before FollowSource writes text_, or the comparison below would have
  // nothing to compare with.
  saved_ = text_;
  if (!FollowSource(source, cookie, text_, [this](long value) { SetInt(value); })) return S_OK;
  if (std::strcmp(text_.data(), saved_.data()) != 0) {
    Invalidate(nullptr, FALSE);
    if (INorvNotify* sink = notify()) sink->OnClick(this);
  }
  // Reached whenever the source brought something, even a text equal to the old one.
  NotifyLinked(record);
  return S_OK;
}

bool TextBoxBase::ReportEditEnd() {
  // strcmp stops at the terminator, so leftover bytes behind it in the fixed buffers do not count
  // as a change.
  const bool changed = std::strcmp(text_.data(), saved_.data()) != 0;
  if (changed) {
    if (INorvNotify* sink = notify()) sink->OnClick(this);
  } else {
    ReportRelease(this, [this] { return notify(); }, false);
  }
  return changed;
}

void TextBoxBase::ReturnFocus() const {
  if (previous_focus_ != nullptr) SetFocus(previous_focus_);
}

bool TextBoxBase::EndEditKey(WPARAM key) {
  if (key != VK_RETURN && key != VK_ESCAPE) return false;
  // The old text goes back before the focus moves, so a handler run by the focus change already
  // sees it and ReportEditEnd finds no change.
  if (key == VK_ESCAPE) text_ = saved_;
  ReturnFocus();
  return true;
}

void TextBoxBase::RenderBaseContent(Dib* target, POINT origin, COLORREF mask_colour, COLORREF caption_colour) {
  const LookBlock& look = this->look();
  const long alpha = look.content_alpha & 0xFF;
  IUnknown* mask = base_pictures_ != nullptr ? base_pictures_[0] : nullptr;
  const POINT content{origin.x + content_offset().x, origin.y + content_offset().y};
  if (mask != nullptr) {
    // The mask takes the complement of the alpha, the caption below the alpha itself: 200 gives 55
    // here and 200 there.
    PaintThroughMask(mask, target, content.x, content.y, mask_colour, 255 - alpha);
  } else if (look.text[0] != '\0') {
    if (INorvTextRenderer* caption = text_renderer()) {
      caption->SetAlpha(unsigned(alpha));
      caption->SetColor(caption_colour);
      caption->DrawToDib(target->GetInfo(), target->GetBits(), content.x, content.y);
    }
  }
}

void TextBoxBase::Beep() const { MessageBeep(0x30); }

}  // namespace ctlkit

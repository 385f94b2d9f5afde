// String box 2: its size in "M" characters, the wrap of a long text into the upper row, the caret
// and the character under a click in either row, and the two rows' drawing.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "ctlkit/classes.h"
#include "norv/utf8_text.h"
#include "stringbox/norv_string_box2.h"
#include "win/user.h"

namespace ctlkit {

// Splits a text that is wider than the box into two rows and draws both; a text that fits stays in
// the lower row alone. Render has UpdateRows work out the row boundaries, draws from them and
// places the caret last, while RowOf and CaretRow read the same boundaries in between. Each row
// has its own text renderer, so font and colour changes must reach both. For a click, HitTest
// stores the row in caret_row_, and CharIndexFromPoint then searches that row. Positions in the
// text are byte offsets that move by whole characters.
NorvStringBox2::NorvStringBox2(IUnknown* outer, HRESULT* hr) : NorvOldStringBox(outer, hr) {
  const HRESULT created =
      CreateObjectByClass(CLSID_NorvTextRenderer, IID_INorvTextRenderer, upper_renderer_.put_void());
  // A failure already reported by the base constructor survives a successful creation here; a
  // failed creation replaces whatever was there.
  if (hr != nullptr && (FAILED(created) || SUCCEEDED(*hr))) *hr = created;
  if (renderer_) renderer_->SetFont(style_.face.data(), style_.size, style_.style);
  if (upper_renderer_) upper_renderer_->SetFont(style_.face.data(), style_.size, style_.style);
  first_visible_ = visible_end_ = 0;
  LookBlock& look = this->look();
  look.glow_alpha = 128;
  look.glow_alpha_excited = 128;
  look.face_colour = look.face_colour_pressed = look.face_colour_excited = 0;
  // Alignment 2 makes RowStart centre the rows.
  style_.alignment = 2;
}

NorvStringBox2::~NorvStringBox2() = default;

ComUtilsObject* NorvStringBox2::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* box = new (std::nothrow) NorvStringBox2(outer, hr);
  // A failure inside the constructor is reported through hr alone: the box is still returned, so a
  // non-null result does not mean success.
  if (box == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return box;
}

// ---- Attributes and sizes ------------------------------------------------------------------------

HRESULT NorvStringBox2::SetAttribute(long id, LONG_PTR value) {
  if (upper_renderer_ && (id == kAttrBoxFontName || id == kAttrBoxFontSize || id == kAttrBoxFontStyle)) {
    // The change goes into a copy, so style_ still holds the old value when the base class handles
    // the same attribute below.
    TextBoxStyle next = style_;
    if (id == kAttrBoxFontName) {
      // A null face name ends here with success and does not reach the base class.
      if (value == 0) return S_OK;
      CopyBounded(next.face, reinterpret_cast<const char*>(value));
    } else {
      (id == kAttrBoxFontSize ? next.size : next.style) = std::int16_t(value & 0x7FFF);
    }
    upper_renderer_->SetFont(next.face.data(), next.size, next.style);
  }
  return NorvOldStringBox::SetAttribute(id, value);
}

HRESULT NorvStringBox2::SetSize(long, const SIZE* size) {
  if (size == nullptr) return E_INVALIDARG;
  box_size_ = *size;
  // Counts up to the first run of Ms wider than the box: with an M of 10 pixels and a box of 95,
  // ten Ms measure 100 and the count is 10. It stops at 1023, and stays 1 without a renderer.
  std::uint32_t count = 1;
  if (renderer_) {
    for (; count < 1023; ++count) {
      const std::string ems(count, 'M');
      renderer_->SetText(ems.c_str());
      SIZE measured{};
      renderer_->GetSize(&measured);
      if (measured.cx > box_size_.cx) break;
    }
  }
  width_in_characters_ = count;
  area_size_.cx = -1;
  return S_OK;
}

HRESULT NorvStringBox2::GetSize(long which, SIZE* out) {
  if (out == nullptr) return E_INVALIDARG;
  if (which == kSizeHandle) {
    *out = box_size_;
    return S_OK;
  }
  return NorvControl::GetSize(which, out);
}

// A box width of zero counts as not set and gives the text area's size instead; the height is not
// looked at.
HRESULT NorvStringBox2::GetMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  *out = box_size_.cx != 0 ? box_size_ : GetTextAreaSize();
  return S_OK;
}

// The height is doubled for the two rows, and the added 1 matches the pixel Render leaves between
// them: a row of 20 at offset zero, with no taller content, gives 42.
HRESULT NorvStringBox2::GetPreferredSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  const POINT body = area_offset(), content = content_offset();
  const SIZE content_size = this->content_size();
  *out = SIZE{std::max(content.x + content_size.cx, body.x + minimum_size_.cx),
              2 * std::max(content.y + content_size.cy, body.y + minimum_size_.cy + 1)};
  return S_OK;
}

// Also records the row that was hit, which CharIndexFromPoint depends on. With a row height of 20,
// y from 20 to 40 is the lower row; the upper row can be hit only while the text is wrapped.
BOOL NorvStringBox2::HitTest(POINT point) {
  const LONG y = point.y - area_offset().y, height = minimum_size_.cy;
  if (y >= height && y <= 2 * height) {
    caret_row_ = 1;
    return TRUE;
  }
  if (!wrapped()) return FALSE;
  caret_row_ = 0;
  return TRUE;
}

// ---- Rows ----------------------------------------------------------------------------------------

LONG NorvStringBox2::MeasureUpper(std::uint32_t count) const {
  if (count == 0 || !upper_renderer_) return 0;
  // The whole text is loaded again because Render leaves just the upper row's part in this
  // renderer.
  upper_renderer_->SetText(text_.data());
  SIZE size{};
  return SUCCEEDED(upper_renderer_->MeasureText(0, long(count), &size)) ? size.cx : 0;
}

void NorvStringBox2::UpdateRows() {
  const std::uint32_t len = length();
  const LONG box_width = box_size_.cx;
  wrapped_ = MeasureText(0, len) > box_width ? 1 : 0;
  // Until a wrap is found, both rows span the whole text, so the unwrapped case is complete at the
  // return below.
  first_visible_ = 0;
  visible_end_ = len;
  lower_start_ = 0;
  lower_length_ = len;
  if (!wrapped()) return;
  // The break steps back from the end, a few characters at a time and stopping at a space,
  // until what comes before it fits the box.
  // Rows break and move between whole characters.
  const std::string_view text(text_.data(), len);
  std::uint32_t brk = len;
  for (;;) {
    for (std::uint32_t step = 0; step < kRowBreakStep && brk > 0; ++step) {
      // Stepping comes before the test, so the break lies before the end of the text. When the
      // steps run out before a space is met and the part already fits, the break falls inside a
      // word.
      brk = std::uint32_t(norv::platform::previous_char_start(text, brk));
      if (text_[brk] == ' ') break;
    }
    const LONG before = MeasureUpper(brk);
    // A width of 0 also stands for a failed measurement, so it ends the search too.
    if (brk == 0 || before == 0 || before <= box_width) break;
  }
  visible_end_ = brk;
  // The lower row starts after the character at the break: "hello world" broken at the space, byte
  // 5, continues at byte 6. RowOf counts that character to the upper row, so no byte is lost
  // between the rows.
  lower_start_ = std::uint32_t(norv::platform::next_char_start(text, brk));
  lower_length_ = len - lower_start_;
  while (lower_length_ > 0 && MeasureText(lower_start_, lower_length_) > box_width) {
    if (caret_ == len) {
      // Typing at the end keeps the end in view: the lower row moves on toward a space.
      for (std::uint32_t step = 0; step < kRowBreakStep && lower_length_ > 0; ++step) {
        const auto bytes = std::uint32_t(norv::platform::next_char_start(text, lower_start_)) - lower_start_;
        // The start grows by what the length loses, so the lower row still ends at the end of the
        // text.
        lower_start_ += bytes;
        lower_length_ -= bytes;
        // The upper row drops one character at its front for each one the lower row passes on, and
        // so keeps its number of characters.
        first_visible_ = std::uint32_t(norv::platform::next_char_start(text, first_visible_));
        visible_end_ = std::uint32_t(norv::platform::next_char_start(text, visible_end_));
        if (lower_start_ >= len || text_[lower_start_] == ' ') break;
      }
    } else {
      // With the caret elsewhere the start stays put and the row loses characters at its end until
      // it fits.
      lower_length_ =
          std::uint32_t(norv::platform::previous_char_start(text, lower_start_ + lower_length_)) - lower_start_;
    }
  }
}

NorvStringBox2::Row NorvStringBox2::RowOf(std::int32_t row) const {
  // An unwrapped text is a single row, so the row number does not matter here.
  if (!wrapped()) return Row{first_visible_, visible_end_ - first_visible_};
  if (row == 1) return Row{lower_start_, lower_length_};
  return Row{first_visible_, lower_start_ > first_visible_ ? lower_start_ - first_visible_ : 0};
}

NorvStringBox2::Row NorvStringBox2::CaretRow() {
  // Without a wrap the comparison selects row 1, because a single row is drawn in the lower place.
  caret_row_ = (wrapped() ? caret_ >= lower_start_ : caret_ >= first_visible_) ? 1 : 0;
  return RowOf(caret_row_);
}

// With an origin of 10, a box of 200 and a row of 80, right alignment starts at 130, centring at
// 70 and the default at 10.
LONG NorvStringBox2::RowStart(LONG origin_x, LONG row_width) const {
  switch (style_.alignment) {
    case 1: return origin_x + box_size_.cx - row_width;
    case 2: return origin_x + (box_size_.cx - row_width) / 2;
    default: return origin_x;
  }
}

void NorvStringBox2::PlaceCaret(long index) {
  const std::uint32_t len = length();
  // A negative index, or one past the end, means the end of the text.
  caret_ = index < 0 || std::uint32_t(index) > len ? len : std::uint32_t(index);
  const Row row = CaretRow();
  // Clamps the caret into its row: for a row at 10 with 5 bytes, a caret at 8 gives offset 0 and
  // one at 20 gives 5.
  const std::uint32_t offset = std::min(caret_ - std::min(caret_, row.start), row.count);
  const POINT body = area_offset();
  const LONG y = body.y + (caret_row_ == 1 ? minimum_size_.cy : 0);
  LONG x = body.x;
  if ((state_ & kStateFocused) && len > 0)
    x = RowStart(body.x, MeasureText(row.start, row.count)) + MeasureText(row.start, offset);
  // Painting places the caret too: without a caret of this box's, there is nothing to move, and
  // repainting for it would never end.
  POINT current{};
  if (!(state_ & kStateFocused) || !GetCaretPos(&current) || (current.x == x && current.y == y)) return;
  SetCaretPos(x, y);
  Invalidate(nullptr, TRUE);
}

std::uint32_t NorvStringBox2::CharIndexFromPoint(LONG x) {
  const Row row = RowOf(caret_row_);
  LONG edge = RowStart(area_offset().x, MeasureText(row.start, row.count));
  const std::string_view text(text_.data(), length());
  std::uint32_t at = row.start;
  while (at < row.start + row.count) {
    const auto next = std::uint32_t(norv::platform::next_char_start(text, at));
    const LONG width = MeasureText(at, next - at);
    // The middle of a character decides which side the click belongs to: for one 10 pixels wide at
    // edge 0, x of 5 stays before it and 6 goes past it. A click right of the row returns the
    // row's end.
    if (x <= edge + width / 2) break;
    edge += width;
    at = next;
  }
  return at;
}

// ---- Drawing -------------------------------------------------------------------------------------

HRESULT NorvStringBox2::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  if (length() == 0 || !renderer_ || !upper_renderer_) return S_OK;
  const LookBlock& look = this->look();
  COLORREF text_colour = style_.text, background = look.face_colour;
  long alpha = look.glow_alpha;
  if (state_ & kStateFocused) {
    text_colour = style_.high;
    background = look.face_colour_pressed;
    alpha = look.glow_alpha_excited;
  } else if (state_ & kStateExcited) {
    text_colour = style_.excited;
    background = look.face_colour_excited;
    alpha = look.glow_alpha_excited;
  }
  renderer_->SetColor(text_colour);
  upper_renderer_->SetColor(text_colour);
  // The rows must be settled before RowOf is asked for them.
  UpdateRows();
  const Row lower = RowOf(1), upper = RowOf(0);
  const std::string lower_text(text_.data() + lower.start, lower.count);
  // Without a wrap RowOf gives the whole text for row 0 as well, so it is emptied here to keep the
  // text from appearing twice.
  const std::string upper_text(text_.data() + upper.start, wrapped() ? upper.count : 0);
  renderer_->SetText(lower_text.c_str());
  upper_renderer_->SetText(upper_text.c_str());
  SIZE lower_size{}, upper_size{};
  renderer_->GetSize(&lower_size);
  if (wrapped()) upper_renderer_->GetSize(&upper_size);
  const POINT origin{offset->x + area_offset().x, offset->y + area_offset().y};
  const LONG lower_x = RowStart(origin.x, lower_size.cx), upper_x = RowStart(origin.x, upper_size.cx);
  const LONG body_height = minimum_size_.cy;
  if (wrapped()) {
    target->FillRectAlpha(upper_x - 3, origin.y, upper_size.cx + 7, box_size_.cy + 1, int(alpha), background);
    upper_renderer_->DrawToDib(target->GetInfo(), target->GetBits(), upper_x, origin.y);
  }
  // The lower row keeps this height whether or not there is an upper one, so the text does not
  // jump when it wraps.
  target->FillRectAlpha(lower_x - 3, origin.y + body_height + 1, lower_size.cx + 6, box_size_.cy + 3, int(alpha),
                        background);
  renderer_->DrawToDib(target->GetInfo(), target->GetBits(), lower_x, origin.y + body_height + 1);
  // The caret comes last because its place depends on the rows just computed.
  PlaceCaret(long(caret_));
  return S_OK;
}

}  // namespace ctlkit

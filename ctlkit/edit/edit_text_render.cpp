// The edit text's drawing into its owner's picture: the text (the whole text while editing, the
// visible part otherwise), the selection's tint, and the digit painters' glyphs of a time code.
#include <algorithm>
#include <new>
#include <string>

#include "edit/norv_edit_text.h"
#include "win/user.h"

namespace ctlkit {

namespace {

// The characters of the glyph table, three glyphs each.
constexpr char kGlyphCharacters[] = "0123456789:.-";
// The digit painters draw at most this many characters.
constexpr std::size_t kDigitCells = 13;

}  // namespace

// Three glyphs are kept for each character, picked by its place in the text, and -1 means the
// character has no glyph. The colon follows '9' in ASCII, so the first range covers it with base
// 30. In "00:00:00:00" the first '0' gives 0, the colon at position 2 gives 31 and the last '0'
// gives 2.
int DigitGlyphIndex(char character, std::size_t position, std::size_t length) {
  int base;
  if (character >= '0' && character <= ':')
    base = 3 * (character - '0');
  else if (character == '.')
    base = 33;
  else if (character == '-')
    base = 36;
  else
    return -1;
  // The test for the last place comes first, so a text of one character takes variant 2, not 0.
  const int variant = position + 1 == length ? 2 : position == 0 ? 0 : 1;
  return base + variant;
}

HRESULT NorvEditText::Render(BITMAPINFO* info, void* bits, const RECT*, const POINT* at) {
  if (info == nullptr || bits == nullptr || at == nullptr) return E_INVALIDARG;
  // The system caret must not be on screen while the picture under it changes. The flag pairs this
  // hide with the ShowCaret at the end, since Windows counts hides.
  if (caret_shown_ && hwnd_ != nullptr && HideCaret(hwnd_)) caret_shown_ = false;
  // This has to come before any text is drawn, because the glyphs' background is copied from the
  // picture as it stands now.
  if (mode_ == kEditModeTimeCode && !glyphs_valid_) BuildDigitGlyphs(info, bits, at);
  Dib target(info, bits);
  const unsigned long first = std::min<unsigned long>(first_visible_, static_cast<unsigned long>(text_.size()));
  // Positions left over from a longer text are cut to the present one. With 3 characters left and
  // an old range of 5 to 8, both ends become 3 and nothing is drawn.
  const unsigned long end = std::clamp<unsigned long>(visible_end_, first, static_cast<unsigned long>(text_.size()));
  if (editing_) {
    if (first_visible_ == 0 && visible_end_ == 0) ScrollTo(0, TRUE);
    SIZE visible{};
    if (whole_ && end > first && SUCCEEDED(whole_->MeasureText(long(first), long(end - first), &visible)) &&
        visible.cx > 0 && visible.cy > 0) {
      // The whole text is drawn shifted left, into a picture only as wide as what shows.
      Dib work;
      if (work.Create(visible.cx, visible.cy, 24)) {
        work.CopyFrom(target, 0, 0, at->x, at->y, visible.cx, visible.cy);
        // If the characters before the first visible one measure 40 pixels, drawing starts at -40
        // and the work picture's edges cut off both sides.
        whole_->DrawToDib(work.GetInfo(), work.GetBits(), -Measure(0, first), 0);
        target.CopyFrom(work, at->x, at->y, 0, 0, visible.cx, visible.cy);
      }
    }
  } else if (shown_) {
    // The text is set on every pass because SetSize and BuildDigitGlyphs leave their samples in
    // this renderer.
    shown_->SetText(text_.substr(first, end - first).c_str());
    shown_->DrawToDib(info, bits, at->x, at->y);
  }
  if (HasSelection() && whole_) {
    const unsigned long lower = std::max(Lower(), first);
    // The tint covers only what shows. A selection of 2 to 9 in a view of 4 to 7 is tinted from 4
    // to 7; one of 0 to 3 becomes 4 to 4 and is skipped.
    const unsigned long upper = std::max(std::min(Upper(), end), lower);
    SIZE selected{};
    if (upper > lower && SUCCEEDED(whole_->MeasureText(long(lower), long(upper - lower), &selected)))
      target.FillRectAlpha(int(at->x + Measure(first, lower - first)), int(at->y), int(selected.cx), int(selected.cy),
                           100, editing_colour_);
  }
  if (caret_created_ && !caret_shown_ && hwnd_ != nullptr) caret_shown_ = ShowCaret(hwnd_) != FALSE;
  return S_OK;
}

// ---- Digit glyphs --------------------------------------------------------------------------------

void NorvEditText::FreeGlyphs() {
  for (auto& glyph : glyphs_) glyph.reset();
  // Without a background both digit painters return E_FAIL until the next build.
  digit_background_.reset();
  glyphs_valid_ = false;
}

HRESULT NorvEditText::InvalidateDigitGlyphs() {
  // The old pictures stay and can still be painted; Render replaces them on its next pass in time
  // code mode.
  glyphs_valid_ = false;
  return S_OK;
}

HRESULT NorvEditText::BuildDigitGlyphs(BITMAPINFO* info, void* bits, const POINT* at) {
  if (info == nullptr || bits == nullptr || at == nullptr || !shown_ || width_ <= 0 || height_ <= 0)
    return E_INVALIDARG;
  const Dib source(info, bits);
  // This also clears the valid flag, so a build that fails below is tried again by the next
  // Render.
  FreeGlyphs();
  digit_background_.reset(new (std::nothrow) Dib);
  if (!digit_background_ || !digit_background_->Create(int(width_), int(height_), 24)) {
    digit_background_.reset();
    return E_OUTOFMEMORY;
  }
  digit_background_->CopyFrom(source, 0, 0, int(at->x), int(at->y), int(width_), int(height_));
  for (int index = 0; index < kDigitGlyphs; ++index) {
    // The table's order must match the bases in DigitGlyphIndex: '.' is entry 11, hence 33. Only
    // the first character is measured, so the '0' after it falls outside the glyph's picture.
    const char sample[] = {kGlyphCharacters[index / 3], '0', '\0'};
    shown_->SetText(sample);
    SIZE size{};
    // A glyph that can't be measured or created stays empty, and the painters pass over it.
    if (FAILED(shown_->MeasureText(0, 1, &size)) || size.cx <= 0 || size.cy <= 0) continue;
    auto glyph = std::unique_ptr<Dib>(new (std::nothrow) Dib);
    if (!glyph || !glyph->Create(int(size.cx), int(size.cy), 24)) continue;
    glyph->CopyFrom(*digit_background_, 0, 0, 0, 0, int(size.cx), int(size.cy));
    shown_->DrawToDib(glyph->GetInfo(), glyph->GetBits(), 0, 0);
    glyphs_[std::size_t(index)] = std::move(glyph);
  }
  glyphs_valid_ = true;
  return S_OK;
}

HRESULT NorvEditText::RenderDigits(BITMAPINFO* info, void* bits, const POINT* at) {
  if (info == nullptr || bits == nullptr || at == nullptr) return E_INVALIDARG;
  if (!digit_background_) return E_FAIL;
  Dib target(info, bits);
  // Putting the background back first wipes the digits painted before.
  target.CopyFrom(*digit_background_, int(at->x), int(at->y), 0, 0, int(width_), int(height_));
  const std::size_t count = std::min(text_.size(), kDigitCells);
  int x = int(at->x);
  for (std::size_t i = 0; i < count; ++i) {
    // The full length is passed, not the capped count, so in a text of 15 characters the
    // thirteenth cell still takes the middle variant.
    const int index = DigitGlyphIndex(text_[i], i, text_.size());
    if (index < 0 || !glyphs_[std::size_t(index)]) continue;
    const Dib& glyph = *glyphs_[std::size_t(index)];
    target.CopyFrom(glyph, x, int(at->y), 0, 0, int(glyph.GetWidth()), glyph.Rows());
    // Cells are placed by the widths of the glyphs before them, so a skipped character leaves no
    // gap.
    x += int(glyph.GetWidth());
  }
  return S_OK;
}

HRESULT NorvEditText::PaintDigitsToDC(HDC dc, long x, long y) {
  if (dc == nullptr) return E_INVALIDARG;
  if (!digit_background_) return E_FAIL;
  digit_background_->PutToDC(dc, int(x), int(y), 0, 0, int(width_), int(height_));
  const std::size_t count = std::min(text_.size(), kDigitCells);
  for (std::size_t i = 0; i < count; ++i) {
    const int index = DigitGlyphIndex(text_[i], i, text_.size());
    if (index < 0 || !glyphs_[std::size_t(index)]) continue;
    Dib& glyph = *glyphs_[std::size_t(index)];
    // Here the place comes from measuring the text before the character, so a skipped one keeps
    // its space, unlike in RenderDigits.
    glyph.PutToDC(dc, int(x + Measure(0, static_cast<unsigned long>(i))), int(y), 0, 0, int(glyph.GetWidth()),
                  glyph.Rows());
  }
  return S_OK;
}

}  // namespace ctlkit

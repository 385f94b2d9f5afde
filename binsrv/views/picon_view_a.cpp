/*
 * Builds a picon: a picture with an optional caption, tint, shadow, drive bar, link mark and index
 * number. SetViewParams derives the frame and shadow sizes from the picon width and sets up font
 * and layout, so Build fails until it has run. Build appends the elements in drawing order to an
 * ElementBlock, which turns them into one allocation for the record. The view word notes where
 * picture and caption ended up, and HitTest works from that.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "binsrv/shadow_rects.h"
#include "views/element_block.h"
#include "views/picon_views.h"

namespace binsrv {

namespace {

constexpr ViewFont kFont{"Verdana", 14, 0xE0E0E0FF};
constexpr DWORD kCaptionBand = 0x404040B0;
constexpr DWORD kEditorSelection = 0x8686AEFF;

// Colour A (the tint) and colour B (the frame) of a mode; 0 for none.
struct Colours {
  DWORD tint;
  DWORD frame;
};
// Editing wins over the mode. A tint of 0 also tells Build to leave out the frame.
Colours colours_of(LONG mode, bool editing) {
  if (editing) return {0x9090C0B0, 0x9090C0FF};
  if (mode == BIN_MODE_DROP_TARGET) return {0x8686AEB0, 0x9090FFFF};
  if (mode == BIN_MODE_SELECTED) return {0xFFFF8060, 0xFFFF80FF};
  return {0, 0};
}

}  // namespace

IUnknown* PiconViewA::Make() { return static_cast<IBinView*>(new (std::nothrow) PiconViewA()); }

HRESULT PiconViewA::SetViewParams(const BinViewParams* params) {
  if (params == nullptr || layout_ == nullptr) return E_FAIL;
  params_ = params;
  const LONG w = params->piconWidth, h = params->piconHeight;
  // A detail view sets an overlay and a header on its layout; picons use neither.
  layout_->SetOverlay(nullptr, 0, 0);
  layout_->SetHeader(nullptr, 0, 0);
  const LONG before = w <= 32 ? 2 : w <= 64 ? 3 : 4, after = w <= 64 ? 3 : 4;
  const BinFlowMetrics metrics{BIN_METRICS_SPACING | BIN_METRICS_MARGINS, before, before, after, after, -1, -1, 0, 0, {}};
  if (layout_->SetFlags(BIN_FLOW_WRAP | BIN_FLOW_RELAYOUT_ON_RECT, BIN_FLOW_VERTICAL) != S_OK ||
      layout_->SetMetrics(&metrics) != S_OK || MakeFont(kFont) != S_OK)
    return E_FAIL;
  frame_ = w <= 32 ? 1 : w <= 64 ? 2 : 3;
  shadow_ = w <= 64 ? 4 : w <= 96 ? 5 : 6;
  // Fits an untinted picture that fills the picon exactly, at 0, 0; Build computes the other
  // shadows per item.
  exactShadow_ = BuildShadowRects(0, 0, w, h, shadow_, shadow_);
  return S_OK;
}

HRESULT PiconViewA::BuildFirstRecord(IBinItem*, BinCellRecord* record, LONG) {
  if (record == nullptr || params_ == nullptr) return E_FAIL;
  *record = {};
  record->box = {0, 0, SHORT(params_->piconWidth), SHORT(params_->piconHeight)};
  record->width = SHORT(params_->piconWidth);
  record->height = SHORT(params_->piconHeight);
  return S_OK;
}

HRESULT PiconViewA::HitTest(IBinItem*, const BinCellRecord* record, LONG* part, LONG x, LONG y) {
  return picon_hit_test(record, part, x, y);
}

HRESULT PiconViewA::Build(IBinItem* item, BinCellRecord* record, LONG mode, bool editing) {
  if (params_ == nullptr) return E_FAIL;
  ItemFacts facts;
  const DWORD wanted = BIN_INFO_NAME | BIN_INFO_TOTAL_BYTES | BIN_INFO_FLAGS | BIN_INFO_FREE_BYTES;
  if (item_facts(item, BIN_ITEM_INDEX | BIN_ITEM_PICTURE | BIN_ITEM_CAPTION | BIN_ITEM_NODE, wanted, true, &facts) != S_OK)
    return E_FAIL;
  const LONG w = params_->piconWidth, h = params_->piconHeight, d = shadow_;
  const Colours colours = colours_of(mode, editing);
  const LONG p = colours.tint != 0 ? frame_ : 0;
  const BinImageDescriptor& picture = facts.item.picture;
  const LONG pw = picture.width, ph = picture.height;
  const bool exact = pw == w && ph == h;
  const bool rgb = picture.type == 1;
  // Smaller pictures are centred: one 64 wide in a 96-wide picon without a frame starts at 16.
  const LONG px = exact ? p : (w - pw) / 2 + p, py = exact ? p : (h - ph) / 2 + p;
  const bool drag = mode == BIN_MODE_DRAG;

  ElementBlock block;
  if (colours.tint != 0) {
    // A full-size type 1 picture is framed all round; otherwise the frame covers only the 16-pixel
    // caption strip. For h = 72 and p = 3 that strip runs from 56 to 78.
    const BinRectRecord frame = exact && rgb ? BinRectRecord{0, 0, w + 2 * p, h + 2 * p, colours.frame}
                                             : BinRectRecord{0, h - 16, w + 2 * p, 16 + 2 * p, colours.frame};
    block.Add(BIN_ELEMENT_RECTS, frame);
  }
  if (rgb && (colours.tint == 0 || !exact)) {
    const auto shadow = exact ? exactShadow_ : BuildShadowRects(px, py, pw, ph, d, d);
    block.Add(BIN_ELEMENT_GRADIENTS, shadow.data(), shadow.size());
  }
  // Taken before the picture is added, as the frame and shadow ahead of it may be absent.
  const std::size_t pictureIndex = block.size();
  if (drag) block.Add(BIN_ELEMENT_IMAGES_WITH_VALUE, BinValueImageRecord{px, py, picture, 160});
  else block.Add(BIN_ELEMENT_IMAGES, BinImageRecord{px, py, picture});
  if ((facts.child.mask & BIN_INFO_FREE_BYTES) != 0) {
    // The drive's free share darkens the bar from the top.
    const std::int64_t total = std::int64_t(std::max<ULONGLONG>(facts.child.totalBytes, 1));
    const std::int64_t free = std::int64_t(std::max<ULONGLONG>(facts.child.freeBytes, 1));
    // The product is 64-bit because byte counts can overflow a LONG. With ph = 74 and half the
    // drive free, 72 / 2 = 36 rows are darkened; at 0 the third rectangle is left out.
    const LONG dark = LONG(std::int64_t(ph - 2) * free / total);
    BinGradientRect bar[3] = {
        {px, py, w / 6, ph, 0xE0E0E080, 0x80808080, 0x80808080, 0x00000080},
        {px + 1, py + 1, w / 6 - 2, ph - 2, 0xFFFF0080, 0xFFFF0080, 0xFF000080, 0xFF000080},
        {px + 1, py + 1, w / 6 - 2, dark, 0x00000080, 0x00000080, 0x00000080, 0x00000080},
    };
    block.Add(BIN_ELEMENT_GRADIENTS, bar, dark > 0 ? 3 : 2);
  }
  if (colours.tint != 0) {
    const BinRectRecord tint = exact && rgb ? BinRectRecord{p, p, w, h, colours.tint}
                                            : BinRectRecord{p, h - 16 + p, w, 16, colours.tint};
    block.Add(BIN_ELEMENT_RECTS, tint);
  }
  const char* name = facts.name != nullptr ? facts.name : "";
  // 0 can stand for no caption, since the picture is always added before one.
  std::size_t captionIndex = 0;
  if (editing) {
    BinClippedGroupRecord editor{};
    OpenEditor(&editor, name, p, h - 16 + p, p + w, h + p, kCaptionBand, kEditorSelection);
    captionIndex = block.size();
    block.Add(BIN_ELEMENT_CLIPPED_GROUPS, editor);
  } else if (facts.item.captionShown != 0) {
    captionIndex = block.size();
    block.Add(BIN_ELEMENT_RECTS, BinRectRecord{p, h - 16 + p, w, 16, kCaptionBand});
    LONG textWidth = 0;
    draw_->MeasureText(font_, name, &textWidth);
    // A 60-pixel name in a 96-wide picon starts 18 in; one of 120 would start at -12 and is held
    // at 2.
    const LONG x = std::max(p + (w - textWidth) / 2, p + 2);
    block.Add(BIN_ELEMENT_TEXT_BOXES, BinTextBoxRecord{x, h - 15 + p, {0, 0}, font_, name, {0, 0, w - 4, fontHeight_}});
  }
  if (params_->linkMarks != 0 && params_->linkPicture != nullptr && (facts.child.mask & BIN_INFO_FLAGS) != 0 &&
      (facts.child.flags & BIN_FLAG_LINK) != 0)
    block.Add(BIN_ELEMENT_IMAGES, BinImageRecord{w + p - params_->linkPicture->width, p, *params_->linkPicture});
  char number[16] = {};
  std::size_t numberIndex = 0;
  if (params_->indexNumbers != 0 && !drag) {
    std::snprintf(number, sizeof number, "%03d", int(facts.item.index));
    LONG textWidth = 0;
    draw_->MeasureText(font_, number, &textWidth);
    block.Add(BIN_ELEMENT_RECTS, BinRectRecord{p, p, 24, 15, kCaptionBand});
    numberIndex = block.size();
    // The text pointer stays null for now: number is a local array, and the block that will hold
    // its characters doesn't exist until Finish.
    block.Add(BIN_ELEMENT_TEXTS, BinTextRecord{p + (25 - textWidth) / 2, p, textWidth, 13, font_, nullptr});
    block.Reserve(sizeof number);
  }
  LONG count = 0;
  char* extra = nullptr;
  BinElementHeader* elements = block.Finish(&count, &extra);
  if (elements == nullptr) return E_OUTOFMEMORY;
  // Again 0 means none. The characters go into the reserved bytes, so they are freed with the
  // block.
  if (numberIndex != 0) {
    std::memcpy(extra, number, sizeof number);
    ElementBlock::RecordsOf<BinTextRecord>(elements, numberIndex)->text = extra;
  }
  *record = {};
  // The shadow depth counts even when no shadow is drawn. A selected 96 by 72 picon gives 107 by
  // 83.
  record->width = SHORT(w + 2 * p + d);
  record->height = SHORT(h + 2 * p + d);
  record->box = {SHORT(-p), SHORT(-p), SHORT(w), SHORT(h)};
  // Frame and shadow lie outside the hit area.
  record->hitLeft = SHORT(p);
  record->hitTop = SHORT(p);
  record->hitRight = SHORT(p + w);
  record->hitBottom = SHORT(p + h);
  record->content = {0, 0, {64, 48, 10}, count, elements};
  record->viewWord = picon_view_word(pictureIndex, captionIndex);
  NameView(record);
  return S_OK;
}

}  // namespace binsrv

/*
 * Turns one item into a cell record: a picture with a shadow or a highlight, and a name beside
 * narrow pictures or below wide ones. SetViewParams has to succeed before any cell is built,
 * because it stores the parameters and sets the shadow depth that Build reads. BuildFirstRecord
 * gives a nominal cell size without looking at an item, while Build measures the name, collects
 * the elements in one block and notes where the picture and the caption stand in it.
 */
#include <algorithm>
#include <new>

#include "binsrv/shadow_rects.h"
#include "views/element_block.h"
#include "views/picon_views.h"

namespace binsrv {

namespace {

constexpr ViewFont kFont{"Verdana", 15, 0x000000FF};
constexpr DWORD kEditorBox = 0xFFFFFF20;
constexpr DWORD kEditorSelection = 0xB0B0C0FF;
constexpr LONG kSmallWidth = 192;
constexpr LONG kLargeWidth = 128;

struct Colours {
  DWORD tint;
  DWORD frame;
};
// Editing outranks selection, so a selected item takes the drop target's colours while its name is
// edited. Both fields are zero together or set together, and Build takes zero as no highlight.
Colours colours_of(LONG mode, bool editing) {
  if (editing || mode == BIN_MODE_DROP_TARGET) return {0x8686AEB0, 0x8686AE80};
  if (mode == BIN_MODE_SELECTED) return {0xFFFF80A0, 0xFFFF8080};
  return {0, 0};
}

}  // namespace

IUnknown* PiconViewB::Make() { return static_cast<IBinView*>(new (std::nothrow) PiconViewB()); }

// Keeps the caller's pointer rather than a copy, so the parameters must stay valid for as long as
// cells are built from them.
HRESULT PiconViewB::SetViewParams(const BinViewParams* params) {
  if (params == nullptr || layout_ == nullptr) return E_FAIL;
  params_ = params;
  const LONG w = params->piconWidth;
  layout_->SetOverlay(nullptr, 0, 0);
  layout_->SetHeader(nullptr, 0, 0);
  const bool small = w <= 96;
  const BinFlowMetrics metrics{BIN_METRICS_SPACING | BIN_METRICS_MARGINS, small ? 2 : 4, small ? 2 : 3, small ? 3 : 5, 3,
                               -1, -1, 0, 0, {}};
  if (layout_->SetFlags(BIN_FLOW_WRAP | BIN_FLOW_RELAYOUT_ON_RECT | BIN_FLOW_VERTICAL, 0) != S_OK ||
      layout_->SetMetrics(&metrics) != S_OK || MakeFont(kFont) != S_OK)
    return E_FAIL;
  shadow_ = w < 32 ? 3 : w <= 64 ? 4 : w <= 96 ? 5 : 6;
  return S_OK;
}

// A 96 by 72 picon with a font height of 18 gives 128 by 91. The threshold of 64 must match the
// one in Build, or the nominal size would belong to the other layout.
HRESULT PiconViewB::BuildFirstRecord(IBinItem*, BinCellRecord* record, LONG) {
  if (record == nullptr || params_ == nullptr) return E_FAIL;
  *record = {};
  const LONG w = params_->piconWidth, h = params_->piconHeight;
  record->width = SHORT(w < 64 ? kSmallWidth : kLargeWidth);
  record->height = SHORT(w < 64 ? h : h + fontHeight_ + 1);
  record->box = {0, 0, record->width, record->height};
  return S_OK;
}

HRESULT PiconViewB::HitTest(IBinItem*, const BinCellRecord* record, LONG* part, LONG x, LONG y) {
  return picon_hit_test(record, part, x, y);
}

// Writes to the record only once the elements exist, so a failed build leaves the caller's record
// as it was.
HRESULT PiconViewB::Build(IBinItem* item, BinCellRecord* record, LONG mode, bool editing) {
  if (params_ == nullptr) return E_FAIL;
  ItemFacts facts;
  if (item_facts(item, BIN_ITEM_PICTURE | BIN_ITEM_NODE, BIN_INFO_NAME, false, &facts) != S_OK) return E_FAIL;
  const LONG w = params_->piconWidth, h = params_->piconHeight, d = shadow_;
  const Colours colours = colours_of(mode, editing);
  const LONG p = colours.tint != 0 ? 2 : 0;
  const BinImageDescriptor& picture = facts.item.picture;
  const LONG pw = picture.width, ph = picture.height;
  const bool rgb = picture.type == 1;
  const char* name = facts.name != nullptr ? facts.name : "";
  LONG textWidth = 0;
  draw_->MeasureText(font_, name, &textWidth);
  auto add_picture = [&](ElementBlock& block, LONG x, LONG y) {
    if (mode == BIN_MODE_DRAG) block.Add(BIN_ELEMENT_IMAGES_WITH_VALUE, BinValueImageRecord{x, y, picture, 160});
    else block.Add(BIN_ELEMENT_IMAGES, BinImageRecord{x, y, picture});
  };

  ElementBlock block;
  std::size_t pictureIndex = 0, captionIndex = 0;
  LONG cellWidth = 0, cellHeight = 0;
  BinCellBox box{};
  RECT hit{};
  if (w < 64) {
    cellWidth = kSmallWidth + 2 * p;
    cellHeight = h + 2 * p;
    box = {SHORT(-p), SHORT(-p), SHORT(kSmallWidth), SHORT(h)};
    const LONG px = (w - pw) / 2 + p, py = (h - ph) / 2 + p;
    // With w = 32 and no highlight, x is 36 and room is 192 - 36 = 156. A highlight makes the cell
    // 196 wide and x 38, but room stays 156, so selecting an item does not change where its name
    // is cut.
    const LONG x = p + 4 + w, y = (h - fontHeight_) / 2 + p, room = cellWidth - p - x;
    const bool shadowed = rgb && colours.frame == 0;
    if (shadowed) cellHeight += d;
    if (colours.tint != 0)
      block.Add(BIN_ELEMENT_RECTS, BinRectRecord{-p, -p, cellWidth + 2 * p, cellHeight + 2 * p, colours.tint});
    if (shadowed) {
      const auto shadow = BuildShadowRects(px, py, pw, ph, d, d);
      block.Add(BIN_ELEMENT_GRADIENTS, shadow.data(), shadow.size());
    }
    // Read just before the add, because the tint and the shadow ahead of the picture are optional
    // and shift its index.
    pictureIndex = block.size();
    add_picture(block, px, py);
    captionIndex = block.size();
    if (editing) {
      BinClippedGroupRecord editor{};
      OpenEditor(&editor, name, x, y, cellWidth - p, y + fontHeight_, kEditorBox, kEditorSelection);
      block.Add(BIN_ELEMENT_CLIPPED_GROUPS, editor);
      hit = {p, p, cellWidth - p, h + p};
    } else {
      // For that 32 wide picon without a highlight, a name 50 wide ends both the hit box and the
      // cell at 86, while one 200 wide is cut to 156 and fills all 192. A highlighted cell keeps
      // its full width, which the tint already spans.
      const LONG shown = std::min(textWidth, room);
      if (textWidth > room)
        block.Add(BIN_ELEMENT_TEXT_BOXES, BinTextBoxRecord{x, y, {room, fontHeight_}, font_, name, {0, 0, room, fontHeight_}});
      else
        block.Add(BIN_ELEMENT_TEXTS, BinTextRecord{x, y, textWidth, fontHeight_, font_, name});
      hit = {p, p, x + shown, h + p};
      // The cell fits its caption, a long one as far as it is shown.
      if (colours.frame == 0) cellWidth = x + shown;
    }
  } else {
    cellWidth = kLargeWidth;
    cellHeight = h + fontHeight_ + 1;
    box = {0, 0, SHORT(cellWidth), SHORT(cellHeight)};
    const LONG px = (kLargeWidth - pw) / 2, py = (h - ph) / 2;
    if (rgb && colours.frame == 0) {
      const auto shadow = BuildShadowRects(px + p, py + p, pw, ph, d, d);
      block.Add(BIN_ELEMENT_GRADIENTS, shadow.data(), shadow.size());
      // A shadow is added only without a highlight, so cellWidth is still 128 where the caption
      // band and the editor use it below. The box, set earlier, leaves the shadow out.
      cellWidth += d;
    }
    pictureIndex = block.size();
    add_picture(block, px, py);
    hit = {px, py, px + pw, py + ph};
    if (colours.frame != 0) {
      block.Add(BIN_ELEMENT_RECTS, BinRectRecord{(kLargeWidth - w) / 2, 0, w, h, colours.frame});
      block.Add(BIN_ELEMENT_RECTS, BinRectRecord{0, h + 1, cellWidth, fontHeight_ + 1, colours.tint});
    }
    captionIndex = block.size();
    if (editing) {
      BinClippedGroupRecord editor{};
      OpenEditor(&editor, name, 0, h + 1, cellWidth, h + 1 + fontHeight_, kEditorBox, kEditorSelection);
      block.Add(BIN_ELEMENT_CLIPPED_GROUPS, editor);
    } else if (textWidth > kLargeWidth) {
      block.Add(BIN_ELEMENT_TEXT_BOXES,
                BinTextBoxRecord{0, h + 1, {kLargeWidth, fontHeight_}, font_, name, {0, 0, kLargeWidth, fontHeight_}});
    } else {
      block.Add(BIN_ELEMENT_TEXTS, BinTextRecord{(kLargeWidth - textWidth) / 2, h + 1, textWidth, fontHeight_, font_, name});
    }
  }
  LONG count = 0;
  BinElementHeader* elements = block.Finish(&count);
  if (elements == nullptr) return E_OUTOFMEMORY;
  *record = {};
  record->width = SHORT(cellWidth);
  record->height = SHORT(cellHeight);
  record->box = box;
  record->hitLeft = SHORT(hit.left);
  record->hitTop = SHORT(hit.top);
  record->hitRight = SHORT(hit.right);
  record->hitBottom = SHORT(hit.bottom);
  record->content = {0, 0, {64, 48, 6}, count, elements};
  // Picture index 1 and caption index 2 pack into 1 + 2 * 256 = 513, so the picture's index has to
  // stay below 256 to keep clear of the caption's.
  record->viewWord = picon_view_word(pictureIndex, captionIndex);
  NameView(record);
  return S_OK;
}

}  // namespace binsrv

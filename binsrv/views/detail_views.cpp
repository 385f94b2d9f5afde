/*
 * Shows items as rows of columns and maps a hit back to a column. SetViewParams lays out the
 * columns in one sequence view shared by all rows, and builds the header bar and tick lines from
 * it. Build then hands the sequence one item's elements and takes back a finished row. The
 * subclasses supply the column table, the texts after the name and the meaning of a hit. Init has
 * to come before SetViewParams, and that before Build. Rows and hits use the sequence under lock_,
 * since each row overwrites what the last one left there.
 */
#include "views/detail_views.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "binsrv/binsrv_ids.h"
#include "binsrv/shadow_rects.h"
#include "frame/class_table.h"
#include "views/detail_texts.h"
#include "views/element_block.h"

namespace binsrv {

namespace {

constexpr ViewFont kFont{"Verdana", 15, 0x000000FF};
constexpr DWORD kEditorBox = 0xFFFFFF20;
constexpr DWORD kEditorSelection = 0xB0B0C0FF;
constexpr const char* kNotAvailable = "N/A";

}  // namespace

DetailView::DetailView(std::vector<DetailColumn> columns, LONG stripExtra, LONG spacingBeforeX, POINT dragOrigin)
    : columns_(std::move(columns)), stripExtra_(stripExtra), spacingBeforeX_(spacingBeforeX), dragOrigin_(dragOrigin) {}

DetailView::~DetailView() {
  // The layout was given the addresses of header_ and ticks_, so it has to let go of them before
  // their elements are freed.
  if (layout_ != nullptr) {
    layout_->SetOverlay(nullptr, 0, 0);
    layout_->SetHeader(nullptr, 0, 0);
  }
  std::free(const_cast<BinElementHeader*>(header_.elements));
  std::free(const_cast<BinElementHeader*>(ticks_.elements));
  if (sequence_ != nullptr) sequence_->Release();
}

HRESULT DetailView::Init(IDrawSurface* draw, IFlowLayout* layout, IBinViewHost* host) {
  if (sequence_ == nullptr &&
      CreateObjectByClsid(CLSID_SequenceView, IID_IBinSequence, reinterpret_cast<void**>(&sequence_)) != S_OK)
    return E_FAIL;
  return BinViewBase::Init(draw, layout, host);
}

// 0 until SetViewParams has run. With 32-pixel picons the file view's strip is 32 + 562 = 594.
LONG DetailView::StripWidth() const { return params_ != nullptr ? params_->piconWidth + stripExtra_ : 0; }

HRESULT DetailView::SetViewParams(const BinViewParams* params) {
  if (params == nullptr || layout_ == nullptr || sequence_ == nullptr) return E_FAIL;
  // The pointer is kept, not a copy, so the caller's parameters must outlive their use here; Build
  // reads the picon size through it for each row.
  params_ = params;
  layout_->SetFlags(BIN_FLOW_VERTICAL, BIN_FLOW_WRAP | BIN_FLOW_RELAYOUT_ON_RECT);
  const BinFlowMetrics metrics{BIN_METRICS_SPACING | BIN_METRICS_MARGINS, spacingBeforeX_, 3, 0, 2, 0, 0, 0, 0, {}};
  if (layout_->SetMetrics(&metrics) != S_OK) return E_FAIL;
  const LONG strip = StripWidth(), row = params->piconHeight;
  std::lock_guard guard(lock_);
  BinSequenceSettings settings{};
  settings.mask = BIN_SEQ_MAXIMUM | BIN_SEQ_STRIP_WIDTH | BIN_SEQ_ROW_HEIGHT;
  settings.maximumLength = float(strip);
  settings.stripWidth = strip;
  settings.rowHeight = row;
  sequence_->SetSettings(&settings);
  sequence_->Clear();
  // The old entry pointers mean nothing once the sequence is cleared, so both lists are emptied
  // together.
  entries_.clear();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const DetailColumn& column = columns_[i];
    BinSequenceEntry* entry = nullptr;
    if (sequence_->AddEntry(&entry) != S_OK) return E_FAIL;
    BinSequenceEntryInfo info{};
    info.mask = BIN_SEQ_ENTRY_NAME | BIN_SEQ_ENTRY_LENGTH | BIN_SEQ_ENTRY_FLAGS | BIN_SEQ_ENTRY_MARGINS;
    info.name = column.name;
    info.length = float(column.length + (i == 0 ? params->piconWidth : 0));
    info.flags = column.flags;
    info.leftMargin = info.rightMargin = column.margin;
    sequence_->SetEntry(entry, &info);
    // entries_[i] has to stay the entry of columns_[i]; Build, ColumnOf and HitTest index by that.
    entries_.push_back(entry);
  }
  if (MakeFont(kFont) != S_OK) return E_FAIL;
  // Both decorations are 4 higher than the row, matching the inset of 2 on each side that Build
  // gives every row that isn't plain.
  selected_ = {0, 0, strip, row + 4, 0xFFFF80A0, 0xFFFF8000, 0xFFFF80A0, 0xFFFF8000};
  dropTarget_ = {0, 0, strip, row + 4, 0x8686AEB0, 0x8686AE00, 0x8686AEB0, 0x8686AE00};
  std::free(const_cast<BinElementHeader*>(header_.elements));
  header_ = {};
  sequence_->BuildHeader(&header_, draw_, font_, fontHeight_ + 6);
  layout_->SetHeader(&header_, 4096, fontHeight_ + 6);
  std::free(const_cast<BinElementHeader*>(ticks_.elements));
  ticks_ = {};
  sequence_->BuildTicks(&ticks_, params->piconHeight + 5);
  layout_->SetOverlay(&ticks_, 0x1FFFFFFF, 0x1FFFFFFF);
  return S_OK;
}

HRESULT DetailView::BuildFirstRecord(IBinItem*, BinCellRecord* record, LONG) {
  if (record == nullptr || params_ == nullptr) return E_FAIL;
  *record = {};
  record->width = SHORT(StripWidth());
  record->height = SHORT(params_->piconHeight);
  record->box = {0, 0, record->width, record->height};
  return S_OK;
}

// Drag and first records have a view word of 0, for which the delete does nothing.
void DetailView::FreeViewWord(BinCellRecord* record) { delete reinterpret_cast<RowTexts*>(record->viewWord); }

HRESULT DetailView::Build(IBinItem* item, BinCellRecord* record, LONG mode, bool editing) {
  if (params_ == nullptr || sequence_ == nullptr) return E_FAIL;
  if (mode == BIN_MODE_DRAG) return BuildDrag(item, record);
  ItemFacts facts;
  if (ChildFacts(item, &facts) != S_OK) return E_FAIL;
  const LONG inset = mode == BIN_MODE_NORMAL && !editing ? 0 : 2;
  const BinGradientRect* decoration = editing || mode == BIN_MODE_DROP_TARGET ? &dropTarget_
                                      : mode == BIN_MODE_SELECTED          ? &selected_
                                                                           : nullptr;
  // The text records below point into this object's strings, and a short string may keep its
  // characters inside itself. The object must therefore not be moved, nor its texts changed, once
  // they are measured.
  auto row = std::unique_ptr<RowTexts>(new (std::nothrow) RowTexts());
  if (row == nullptr) return E_OUTOFMEMORY;
  row->picture = {0, 0, facts.item.picture};
  row->elements[0] = {BIN_ELEMENT_IMAGES, 1, &row->picture};
  row->texts[1] = facts.name != nullptr ? facts.name : kNotAvailable;
  ColumnTexts(facts, *row);
  // Starts at 1 because element 0 is the picture. RowTexts has seven slots, all used by the clip
  // view, so an eighth column needs larger arrays.
  for (std::size_t i = 1; i < columns_.size(); ++i) {
    LONG width = 0;
    draw_->MeasureText(font_, row->texts[i].c_str(), &width);
    row->records[i] = {0, 0, width, fontHeight_, font_, row->texts[i].c_str()};
    row->elements[i] = {BIN_ELEMENT_TEXTS, 1, &row->records[i]};
  }
  // The file view shows the node's own text for the name.
  if (facts.name != nullptr) row->records[1].text = facts.name;
  const bool withEditor = editing && !commentEdit_;
  if (withEditor) {
    OpenEditor(&row->editor, row->texts[1].c_str(), 0, 0, 200, fontHeight_, kEditorBox, kEditorSelection);
    row->elements[1] = {BIN_ELEMENT_CLIPPED_GROUPS, 1, &row->editor};
  }
  BinGroupRecord content{};
  LONG nameX = 0;
  {
    // Filling the entries, building the row and reading the name's position form one step on the
    // shared sequence; a second row built in between would mix its texts into this one. The item
    // was read before the lock, so a slow item doesn't hold up HitTest.
    std::lock_guard guard(lock_);
    BinSequenceSettings settings{};
    settings.mask = BIN_SEQ_LEADING | BIN_SEQ_ORIGIN;
    // Set for plain rows too: an empty header replaces the decoration of a row built earlier.
    settings.leading = decoration != nullptr ? BinElementHeader{BIN_ELEMENT_GRADIENTS, 1, decoration} : BinElementHeader{};
    settings.originX = settings.originY = inset;
    sequence_->SetSettings(&settings);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      BinSequenceEntryInfo info{};
      info.mask = BIN_SEQ_ENTRY_ELEMENT;
      info.element = &row->elements[i];
      sequence_->SetEntry(entries_[i], &info);
    }
    if (sequence_->BuildRow(&content) != S_OK) return E_OUTOFMEMORY;
    BinSequenceEntryInfo name{};
    if (entries_.size() > 1) sequence_->GetEntryInfo(entries_[1], &name);
    nameX = name.x + name.leftMargin;
  }
  const LONG strip = StripWidth(), height = params_->piconHeight;
  *record = {};
  record->width = SHORT(strip + 2 * inset);
  record->height = SHORT(height + 2 * inset);
  record->box = {SHORT(-inset), SHORT(-inset), SHORT(strip), SHORT(height)};
  record->hitRight = record->width;
  record->hitBottom = record->height;
  // The file view's hit area ends with the name's text, or after the name column's length while
  // the editor is open; the clip view keeps the full width.
  if (!WholeCellHits())
    record->hitRight = SHORT(nameX + (withEditor ? columns_[1].length : row->records[1].width));
  record->content = content;
  // Ownership passes to the record only here, after the last failing return; until then the
  // unique_ptr frees the row.
  record->viewWord = reinterpret_cast<std::uintptr_t>(row.release());
  NameView(record);
  return S_OK;
}

// Puts the picture and the name next to each other in an ElementBlock, bypassing the sequence and
// its lock. The view word stays 0, as no RowTexts is made.
HRESULT DetailView::BuildDrag(IBinItem* item, BinCellRecord* record) {
  ItemFacts facts;
  if (item_facts(item, BIN_ITEM_PICTURE | BIN_ITEM_NODE, BIN_INFO_NAME, false, &facts) != S_OK) return E_FAIL;
  const BinImageDescriptor& picture = facts.item.picture;
  LONG width = params_->piconWidth, height = params_->piconHeight;
  ElementBlock block;
  if (picture.type == 1) {
    const LONG d = picture.width < 32 ? 3 : 4;
    width += d;
    height += d;
    const auto shadow = BuildShadowRects(0, 0, picture.width, picture.height, d, d);
    block.Add(BIN_ELEMENT_GRADIENTS, shadow.data(), shadow.size());
  }
  block.Add(BIN_ELEMENT_IMAGES_WITH_VALUE, BinValueImageRecord{0, 0, picture, 160});
  const char* name = facts.name != nullptr ? facts.name : kNotAvailable;
  LONG textWidth = 0;
  draw_->MeasureText(font_, name, &textWidth);
  block.Add(BIN_ELEMENT_TEXTS,
            BinTextRecord{picture.width + 4, (picture.height - fontHeight_) / 2, textWidth, fontHeight_, font_, name});
  width += textWidth + 4;
  LONG count = 0;
  BinElementHeader* elements = block.Finish(&count);
  if (elements == nullptr) return E_OUTOFMEMORY;
  *record = {};
  record->width = SHORT(width);
  record->height = SHORT(height);
  record->box = {0, 0, 192, SHORT(params_->piconHeight)};
  record->content = {dragOrigin_.x, dragOrigin_.y, {0, 0, 0}, count, elements};
  NameView(record);
  return S_OK;
}

// An entry that isn't found, null included, gives entries_.size(): 6 in the file view, 7 in the
// clip view. PartOf takes both for the row. The caller holds lock_.
std::size_t DetailView::ColumnOf(BinSequenceEntry* entry) const {
  const auto found = std::find(entries_.begin(), entries_.end(), entry);
  return std::size_t(found - entries_.begin());
}

// Finds the column from x alone; y isn't looked at. Only a hit on the name column needs the
// record, to tell the text from the space beside it.
HRESULT DetailView::HitTest(IBinItem*, const BinCellRecord* record, LONG* part, LONG x, LONG) {
  if (part == nullptr || record == nullptr) return E_POINTER;
  *part = BIN_PART_ROW;
  std::lock_guard guard(lock_);
  BinSequenceEntry* entry = nullptr;
  sequence_->EntryFromX(&entry, x);
  const std::size_t column = ColumnOf(entry);
  bool insideName = false;
  const auto* row = reinterpret_cast<const RowTexts*>(record->viewWord);
  if (column == 1 && row != nullptr && entries_.size() > 1) {
    BinSequenceEntryInfo name{};
    sequence_->GetEntryInfo(entries_[1], &name);
    const LONG left = name.x + name.leftMargin + row->records[1].x;
    // Both ends are excluded: a text from 42 that is 50 wide covers 43 to 91.
    insideName = left < x && x < left + row->records[1].width;
  }
  *part = PartOf(column, insideName);
  return S_OK;
}

// ---- FileDetailView ------------------------------------------------------------------------

IUnknown* FileDetailView::Make() { return static_cast<IBinView*>(new (std::nothrow) FileDetailView()); }

// The lengths add up to 526, and 562 is that plus nine of the ten 4-pixel margins. It is a
// separate constant, so changing a column means changing it too.
FileDetailView::FileDetailView()
    : DetailView({{" ", 6, 0x1E, 0}, {"Name", 200, 0x15, 4}, {"Size", 80, 0x16, 4}, {"Type", 80, 0x14, 4},
                  {"Modified", 130, 0x14, 4}, {"Attributes", 30, 0x16, 4}},
                 562, 1, {4, 2}) {}

HRESULT FileDetailView::GetTipText(IBinItem*, char* text, LONG size) {
  if (text != nullptr && size > 0) text[0] = '\0';
  return S_OK;
}

HRESULT FileDetailView::ChildFacts(IBinItem* item, ItemFacts* facts) {
  return item_facts(item, BIN_ITEM_PICTURE | BIN_ITEM_NODE,
                    BIN_INFO_NAME | BIN_INFO_TIMES | BIN_INFO_TOTAL_BYTES | BIN_INFO_FLAGS | BIN_INFO_SIZE, true, facts);
}

void FileDetailView::ColumnTexts(const ItemFacts& facts, RowTexts& row) {
  // The mask tells which fields were delivered. A field without its bit shows N/A, while a size of
  // 0 with its bit is still formatted as a size.
  const DWORD mask = facts.child.mask;
  row.texts[2] = (mask & BIN_INFO_SIZE) != 0          ? size_text(facts.child.size)
                 : (mask & BIN_INFO_TOTAL_BYTES) != 0 ? size_text(facts.child.totalBytes)
                                                      : kNotAvailable;
  row.texts[3].assign(1, ' ');
  row.texts[4] = (mask & BIN_INFO_TIMES) != 0 ? time_text(facts.child.written) : kNotAvailable;
  row.texts[5] = (mask & BIN_INFO_FLAGS) != 0 ? attribute_text(facts.child.flags) : kNotAvailable;
}

LONG FileDetailView::PartOf(std::size_t column, bool insideName) const {
  if (column == 0) return BIN_PART_PICTURE;
  if (column == 1 && insideName) return BIN_PART_CAPTION;
  return BIN_PART_ROW;
}

// ---- ClipDetailView ------------------------------------------------------------------------

IUnknown* ClipDetailView::Make() { return static_cast<IBinView*>(new (std::nothrow) ClipDetailView()); }

ClipDetailView::ClipDetailView()
    : DetailView({{" ", 3, 0x0A, 0}, {"Name", 128, 0x14, 4}, {"Length", 80, 0x14, 4}, {"Source In", 80, 0x14, 4},
                  {"Source Out", 80, 0x14, 4}, {"Source Tape", 96, 0x14, 4}, {"Comment", 640, 0x14, 4}},
                 1151, 2, {0, 0}) {}

HRESULT ClipDetailView::ClickPart(IBinItem* item, BinCellRecord* record, LONG part, LONG x, LONG y) {
  // Build reads the flag, so it has to be set while the base handles the click. Left set, it would
  // suppress the editor in an editing build that doesn't come through here.
  commentEdit_ = part == BIN_PART_COMMENT;
  const HRESULT hr = DetailView::ClickPart(item, record, part, x, y);
  commentEdit_ = false;
  return hr;
}

HRESULT ClipDetailView::ChildFacts(IBinItem* item, ItemFacts* facts) {
  return item_facts(item, BIN_ITEM_PICTURE | BIN_ITEM_NODE, BIN_INFO_NAME, false, facts);
}

void ClipDetailView::ColumnTexts(const ItemFacts& facts, RowTexts& row) {
  INamespaceFolder* child = nullptr;
  if (facts.item.node->Locate(&child, facts.item.child) != S_OK) child = nullptr;
  const ClipTexts clip = clip_texts(facts.name, child);
  if (child != nullptr) child->Release();
  row.texts[2] = clip.length;
  row.texts[3] = clip.sourceIn;
  row.texts[4] = clip.sourceOut;
  row.texts[5] = clip.tape;
  row.texts[6] = clip.comment;
}

// The whole name column counts as the caption here, so insideName is ignored. A column index of 7,
// from a hit on no column, ends in the default.
LONG ClipDetailView::PartOf(std::size_t column, bool) const {
  switch (column) {
    case 0: return BIN_PART_PICTURE;
    case 1: return BIN_PART_CAPTION;
    case 6: return BIN_PART_COMMENT;
    default: return BIN_PART_ROW;
  }
}

}  // namespace binsrv

/*
 * Lays out a list of entries side by side along a strip and builds the records that draw a row of
 * them, the header above and the tick lines. A caller sets the scale with SetSettings, appends
 * entries with AddEntry and fills them with SetEntry; an entry's share of the maximum length
 * becomes its width in pixels. Left and RightEnd turn the list into x positions, and the row, the
 * header, the ticks and the lookup by x all use them, so their columns agree.
 */
#include "views/sequence_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "views/element_block.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

// Bar across the header, lit from the top left.
constexpr DWORD kBarColours[7] = {0x505050FF, 0xA0A0A0FF, 0x808080FF, 0x606060FF, 0x909090FF, 0x707070FF, 0xA0A0A0FF};
// Twice this value still fits a signed 32-bit number, which leaves headroom for adding offsets to
// it.
constexpr LONG kEverywhere = 0x3FFFFFFF;
constexpr DWORD kTickColour = 0x00000018;

// The box of an element's record that alignment moves: x, y and its size.
struct Box {
  // Points into the element's own record, so a write through it moves the element itself.
  LONG* x;
  LONG* y;
  LONG width;
  LONG height;
};

bool element_box(const BinElementHeader& element, Box* box) {
  if (element.records == nullptr) return false;
  auto* values = static_cast<LONG*>(const_cast<void*>(element.records));
  switch (element.kind) {
    // Records of these kinds are read as an array that starts with x, y, width and height. A kind
    // may join this list only if its record starts the same way; images keep their size in the
    // descriptor and need a case of their own.
    case BIN_ELEMENT_GROUPS:
    case BIN_ELEMENT_CLIPPED_GROUPS:
    case BIN_ELEMENT_RECTS:
    case BIN_ELEMENT_TEXTS:
    case BIN_ELEMENT_GRADIENTS: *box = {&values[0], &values[1], values[2], values[3]}; return true;
    case BIN_ELEMENT_IMAGES: {
      auto* image = static_cast<BinImageRecord*>(const_cast<void*>(element.records));
      *box = {&image->x, &image->y, image->image.width, image->image.height};
      return true;
    }
    default: return false;
  }
}

// The aligned position of an element of size `inner` in a box of size `outer`.
LONG aligned(LONG position, LONG outer, LONG inner, bool align, bool centre) {
  // An element 20 wide in a box of 100 lands at 40 when centred. Aligned without centring, its
  // position counts from the far edge, so -5 gives 75. An element larger than its box would come
  // out negative and is held at 0.
  if (align) position = centre ? (outer - inner) / 2 : position + (outer - inner);
  else if (centre) position = 0;
  return std::max<LONG>(position, 0);
}

}  // namespace

// The new object's reference count is zero, so the caller has to take a reference before anything
// calls Release.
IUnknown* SequenceView::Make() { return new (std::nothrow) SequenceView(); }

SequenceView::SequenceView() { ++zxr::ServerObjectCount; }
SequenceView::~SequenceView() { --zxr::ServerObjectCount; }

HRESULT SequenceView::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBinSequence) {
    *out = static_cast<IBinSequence*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG SequenceView::AddRef() { return ++refs_; }

ULONG SequenceView::Release() {
  // The count is kept in a local because the member is gone once the object deletes itself.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Only the fields named in the mask change. Widths are worked out on demand, so a new maximum or
// strip width rescales existing entries at once, but lengths already accepted are not checked
// against the new maximum.
HRESULT SequenceView::SetSettings(const BinSequenceSettings* settings) {
  if (settings == nullptr) return E_POINTER;
  if ((settings->mask & BIN_SEQ_MAXIMUM) != 0) maximum_ = settings->maximumLength;
  if ((settings->mask & BIN_SEQ_STRIP_WIDTH) != 0) stripWidth_ = settings->stripWidth;
  if ((settings->mask & BIN_SEQ_ROW_HEIGHT) != 0) rowHeight_ = settings->rowHeight;
  if ((settings->mask & BIN_SEQ_GAP) != 0) gap_ = settings->gap;
  if ((settings->mask & BIN_SEQ_LEADING) != 0) {
    leading_ = settings->leading;
    // The copy takes the full 32 bytes whatever the element's kind, so the caller's record must
    // have that many readable bytes. Clearing first keeps an earlier record from showing through
    // when none is given.
    std::memset(leadingRecord_, 0, sizeof leadingRecord_);
    if (leading_.kind != 0 && leading_.records != nullptr)
      std::memcpy(leadingRecord_, leading_.records, sizeof leadingRecord_);
  }
  if ((settings->mask & BIN_SEQ_ORIGIN) != 0) {
    originX_ = settings->originX;
    originY_ = settings->originY;
  }
  return S_OK;
}

// Destroys the entries, so every pointer that AddEntry handed out becomes invalid. The settings
// stay.
HRESULT SequenceView::Clear() {
  total_ = 0.0f;
  while (!entries_.empty()) entries_.pop_back();
  return S_OK;
}

HRESULT SequenceView::AddEntry(BinSequenceEntry** entry) {
  if (entry == nullptr) return E_POINTER;
  *entry = nullptr;
  if (entries_.size() >= BIN_SEQUENCE_ENTRIES) return BIN_E_SEQUENCE_FULL;
  auto made = std::unique_ptr<BinSequenceEntry>(new (std::nothrow) BinSequenceEntry{});
  if (made == nullptr) return BIN_E_SEQUENCE_MEMORY;
  made->index = LONG(entries_.size());
  *entry = made.get();
  // The vector owns the entry through a pointer, so the address given to the caller stays good
  // when the vector grows.
  entries_.push_back(std::move(made));
  return S_OK;
}

HRESULT SequenceView::Reserved6() { return E_FAIL; }
HRESULT SequenceView::Reserved7() { return E_FAIL; }
HRESULT SequenceView::Reserved8() { return E_FAIL; }

// Compares addresses without reading through the pointer, so null or a foreign pointer simply
// gives false.
bool SequenceView::Owns(const BinSequenceEntry* entry) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& own) { return own.get() == entry; });
}

HRESULT SequenceView::SetEntry(BinSequenceEntry* entry, const BinSequenceEntryInfo* info) {
  if (info == nullptr || !Owns(entry)) return E_FAIL;
  if ((info->mask & BIN_SEQ_ENTRY_NAME) != 0) {
    const char* name = info->name != nullptr ? info->name : "";
    // Cuts a long name one short of the buffer to leave room for the terminator.
    const std::size_t length = strnlen(name, BIN_SEQUENCE_NAME - 1);
    std::memcpy(entry->name, name, length);
    entry->name[length] = '\0';
  }
  if ((info->mask & BIN_SEQ_ENTRY_FLAGS) != 0) entry->flags = info->flags;
  // Copies the header only. Its records remain the caller's memory and must stay valid and
  // writable until BuildRow has aligned them, and for as long as a built row refers to them.
  if ((info->mask & BIN_SEQ_ENTRY_ELEMENT) != 0) entry->element = info->element != nullptr ? *info->element : BinElementHeader{};
  if ((info->mask & BIN_SEQ_ENTRY_MARGINS) != 0) {
    entry->leftMargin = info->leftMargin;
    entry->top = info->top;
    entry->rightMargin = info->rightMargin;
    entry->bottom = info->bottom;
  }
  if ((info->mask & BIN_SEQ_ENTRY_LENGTH) != 0) {
    // The limit is inclusive: with a maximum of 100 and 80 used, 20 is accepted and 21 refused.
    // This check comes last, so a refused length leaves the other masked fields already applied.
    const float total = total_ + info->length;
    if (total > maximum_) return BIN_E_SEQUENCE_TOO_LONG;
    total_ = total;
    entry->length = info->length;
  }
  return S_OK;
}

// Rounds down: a length of 1 out of 3 on a strip of 200 gives 66, so the widths may add up to less
// than the strip. A zero maximum gives 0 instead of a division by zero.
LONG SequenceView::Width(const BinSequenceEntry& entry) const {
  if (maximum_ == 0.0f) return 0;
  return LONG(float(stripWidth_) * entry.length / maximum_);
}

// With origin 10, gap 2 and a first entry 25 wide with margins 3 and 4, entry 0 starts at 13 and
// RightEnd(0) is 44; a left margin of 3 then puts entry 1 at 47. The index must be valid.
LONG SequenceView::Left(std::size_t i) const {
  LONG x = originX_;
  for (std::size_t j = 0; j < i; ++j)
    x += entries_[j]->leftMargin + Width(*entries_[j]) + entries_[j]->rightMargin + gap_;
  return x + entries_[i]->leftMargin;
}

LONG SequenceView::RightEnd(std::size_t i) const {
  return Left(i) + Width(*entries_[i]) + entries_[i]->rightMargin + gap_;
}

// An entry's right margin and the gap count as part of it: in the example at Left, 43 finds entry
// 0 and 44 entry 1. Any x before the strip finds the first entry. Past the end the result is
// E_FAIL, yet *entry holds the last entry, or null if there are none.
HRESULT SequenceView::EntryFromX(BinSequenceEntry** entry, LONG x) {
  if (entry == nullptr) return E_POINTER;
  *entry = nullptr;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    *entry = entries_[i].get();
    if (RightEnd(i) > x) return S_OK;
  }
  return E_FAIL;
}

// Fills the fields whatever the mask says. The element is copied only if the caller supplies a
// place for it, and the name points into the entry, so it lasts only as long as the entry does.
HRESULT SequenceView::GetEntryInfo(BinSequenceEntry* entry, BinSequenceEntryInfo* info) {
  if (info == nullptr || !Owns(entry)) return E_FAIL;
  info->flags = entry->flags;
  info->name = entry->name;
  if (info->element != nullptr) *info->element = entry->element;
  info->leftMargin = entry->leftMargin;
  info->top = entry->top;
  info->rightMargin = entry->rightMargin;
  info->bottom = entry->bottom;
  info->length = entry->length;
  LONG x = originX_;
  for (const auto& before : entries_) {
    if (before.get() == entry) break;
    x += Width(*before);
  }
  info->x = x;
  return S_OK;
}

// A block that could not be finished leaves null elements and a count of 0, which the callers turn
// into E_OUTOFMEMORY.
void SequenceView::Finish(const ElementBlock& block, BinGroupRecord* out) {
  LONG count = 0;
  BinElementHeader* headers = block.Finish(&count);
  *out = {0, 0, {count + 1, 0, 0}, headers != nullptr ? count : 0, headers};
}

HRESULT SequenceView::BuildRow(BinGroupRecord* out) {
  if (out == nullptr) return E_POINTER;
  // One block: the headers, the leading element's record, a clipped group per entry and a copy
  // of each entry's element header (the entries are refilled for the next row).
  const std::size_t n = entries_.size();
  const LONG headers = (leading_.kind != 0 ? 1 : 0) + (n > 0 ? 1 : 0);
  // Room for two headers is set aside even if fewer are used, which keeps the offsets of the later
  // parts fixed. The headers come first, so the pointer handed out is also the start of the whole
  // allocation.
  const std::size_t size = sizeof(BinElementHeader) * 2 + sizeof leadingRecord_ + n * sizeof(BinClippedGroupRecord) +
                           n * sizeof(BinElementHeader);
  auto* block = static_cast<unsigned char*>(std::calloc(1, size));
  if (block == nullptr) return E_OUTOFMEMORY;
  auto* header = reinterpret_cast<BinElementHeader*>(block);
  auto* leading = block + sizeof(BinElementHeader) * 2;
  auto* boxes = reinterpret_cast<BinClippedGroupRecord*>(leading + sizeof leadingRecord_);
  auto* elements = reinterpret_cast<BinElementHeader*>(boxes + n);
  LONG at = 0;
  if (leading_.kind != 0) {
    std::memcpy(leading, leadingRecord_, sizeof leadingRecord_);
    header[at++] = {leading_.kind, 1, leading};
  }
  for (std::size_t i = 0; i < n; ++i) {
    BinSequenceEntry& entry = *entries_[i];
    const LONG width = Width(entry);
    Box box{};
    // Alignment writes the new position back into the caller's record. A far-aligned element
    // therefore needs its coordinates set afresh before the next row: -5 becomes 75, and a second
    // pass would start from 75.
    if (element_box(entry.element, &box)) {
      *box.x = aligned(*box.x, width, box.width, (entry.flags & BIN_SEQ_ALIGN_X) != 0,
                       (entry.flags & BIN_SEQ_CENTRE_X) != 0);
      *box.y = aligned(*box.y, rowHeight_, box.height, (entry.flags & BIN_SEQ_ALIGN_Y) != 0,
                       (entry.flags & BIN_SEQ_CENTRE_Y) != 0);
    }
    elements[i] = entry.element;
    boxes[i] = {{Left(i), originY_, {width, rowHeight_, 1}, 1, &elements[i]}, {0, 0, width, rowHeight_}};
  }
  if (n > 0) header[at++] = {BIN_ELEMENT_CLIPPED_GROUPS, WORD(n), boxes};
  *out = {0, 0, {headers + 1, 0, 0}, headers, header};
  return S_OK;
}

HRESULT SequenceView::BuildHeader(BinGroupRecord* out, IDrawSurface* measurer, const BinGlyphFont* font, LONG height) {
  if (out == nullptr) return E_POINTER;
  constexpr LONG kAcross = 0x7FFFFFF;
  // At height 20 the face fills rows 2 to 17, the two bottom lines are rows 18 and 19, and the
  // left edges run down rows 1 to 18 and 2 to 17. Heights of 4 or less leave no face.
  const BinRectRecord bar[7] = {
      {0, 0, kAcross, 1, kBarColours[0]},          {1, 1, kAcross, 1, kBarColours[1]},
      {2, 2, kAcross - 4, height - 4, kBarColours[2]}, {0, height - 2, kAcross, 1, kBarColours[3]},
      {0, height - 1, kAcross, 1, kBarColours[4]}, {0, 1, 1, height - 2, kBarColours[5]},
      {1, 2, 1, height - 4, kBarColours[6]},
  };
  ElementBlock block;
  block.Add(BIN_ELEMENT_RECTS, bar, 7);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const BinSequenceEntry& entry = *entries_[i];
    const LONG left = Left(i), width = Width(entry);
    LONG x = left;
    // Without a measurer the name stays at the left edge. A name wider than its column does too:
    // 80 in a width of 50 would start 30 to the left and is pulled back.
    if ((entry.flags & BIN_SEQ_ALIGN_X) != 0 && measurer != nullptr) {
      LONG textWidth = 0;
      measurer->MeasureText(font, entry.name, &textWidth);
      x = left + ((entry.flags & BIN_SEQ_CENTRE_X) != 0 ? (width - textWidth) / 2 : width - textWidth);
      x = std::max(x, left);
    }
    const BinTextBoxRecord text{x, 2, {0, 0}, font, entry.name, {0, 0, width, height}};
    block.Add(BIN_ELEMENT_TEXT_BOXES, text);
    const LONG right = RightEnd(i);
    const BinRectRecord separators[2] = {{right, 1, 1, height - 3, 0x303030FF}, {right + 1, 1, 1, height - 3, 0xB0B0B0FF}};
    block.Add(BIN_ELEMENT_RECTS, separators, 2);
  }
  Finish(block, out);
  return out->elements != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT SequenceView::BuildTicks(BinGroupRecord* out, LONG spacing) {
  if (out == nullptr) return E_POINTER;
  ElementBlock block;
  const BinRuleRecord rows{0, 0, kEverywhere, kEverywhere, 0, 0, spacing, kTickColour};
  block.Add(BIN_ELEMENT_HORIZONTAL_RULES, rows);
  std::vector<BinRectRecord> columns;
  // Each column stands at RightEnd, the same x as the first of the header's two separator lines.
  for (std::size_t i = 0; i < entries_.size(); ++i) columns.push_back({RightEnd(i), 0, 1, kEverywhere, kTickColour});
  if (!columns.empty()) block.Add(BIN_ELEMENT_RECTS, columns.data(), columns.size());
  Finish(block, out);
  return out->elements != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace binsrv

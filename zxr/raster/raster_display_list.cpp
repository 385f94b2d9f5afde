// Display lists: an element list clipped once, so that an unchanged scene is drawn many times
// without clipping again. Entries that lie wholly inside the clip keep the caller's record;
// the others get a clipped record in the list's own storage. The storage and entry arrays grow
// with the list (no fixed capacity).
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "element_clip.h"
#include "zxr/zxr_elements.h"
#include "zxr_raster.h"

namespace zxr {

namespace {

// Clips an element list once into a display list and then draws that list onto a 24-bit surface
// with no further clip test. CreateDisplayList passes the entries to add_entry, which drops them,
// keeps the caller's record or writes a clipped one through a Builder; the Builder then hands its
// storage to the DisplayList and resolves the pointers. DrawShapes walks the finished entries in
// order and reads a record as the type its kind names. Kept entries still point at the caller's
// records, so those must outlive the list, and the clip must lie inside the surface drawn on
// later.
union ClippedRecord {
  ZxrFillRecord fill;
  ZxrTextBoxRecord text;
  ZxrClippedImageRecord image;
};

// The caller sees only the ZxrElementList base, whose storage and entries pointers lead into these
// two vectors. After a change to either vector the base pointers and the count have to be set
// again, as Builder::finish does.
struct DisplayList : ZxrElementList {
  std::vector<ClippedRecord> records;
  std::vector<ZxrElementEntry> entryArray;
};

// The sizes the list's header names for a fresh list.
constexpr DWORD kCapacity = 4096;

// Collects entries that point either at the caller's record or at a clipped record made here
// (by index, since the storage moves while it grows).
class Builder {
 public:
  void keep(DWORD kind, const void* record) { entries_.push_back({kind, record, kNone}); }
  // Appends an entry for a clipped record and returns that record to be filled in. The index is
  // the record count before the append, so the first clipped record gets 0. The reference holds
  // only until the next add, which may move the storage, and the caller must write the union
  // member that fits the kind.
  ClippedRecord& add(DWORD kind) {
    entries_.push_back({kind, nullptr, records_.size()});
    return records_.emplace_back();
  }
  void finish(DisplayList& list) {
    // The records move into the list before an address is taken, because the entry pointers must
    // lead into the list's own vector, which does not grow after this.
    list.records = std::move(records_);
    list.entryArray.clear();
    for (const Pending& e : entries_) {
      list.entryArray.push_back({e.kind, e.index == kNone ? e.record : &list.records[e.index]});
    }
    list.storage = list.records.data();
    list.entries = list.entryArray.data();
    list.count = static_cast<DWORD>(list.entryArray.size());
  }

 private:
  // Marks an entry that carries the caller's pointer instead of an index into records_.
  static constexpr std::size_t kNone = SIZE_MAX;
  struct Pending {
    DWORD kind;
    const void* record;
    std::size_t index;
  };
  std::vector<Pending> entries_;
  std::vector<ClippedRecord> records_;
};

// Narrows edges of a non-empty clipped box, which lie between the clip's own LONG edges, and
// offsets that stay within the element's size or window.
LONG narrow(std::int64_t v) { return static_cast<LONG>(v); }

void add_entry(Builder& out, const ZxrElementEntry& entry, const RECT& clip) {
  Box box{};
  switch (entry.kind) {
    case ZXR_ELEMENT_FILL:
    case ZXR_ELEMENT_BLEND_FILL: {
      const auto& f = *static_cast<const ZxrFillRecord*>(entry.record);
      const Placement p = place(Box::of(f.x, f.y, f.width, f.height), clip, box);
      // Only the pointer is kept, so a later change to the caller's record shows the next time the
      // list is drawn.
      if (p == Placement::whole) out.keep(entry.kind, entry.record);
      if (p == Placement::clipped) {
        out.add(entry.kind).fill = {narrow(box.left), narrow(box.top), box.width(), box.height(), f.colour};
      }
      break;
    }
    case ZXR_ELEMENT_TEXT_AT:
    case ZXR_ELEMENT_TEXT: {
      const auto& t = *static_cast<const ZxrTextRecord*>(entry.record);
      const Placement p = place(Box::of(t.x, t.y, t.width, t.height), clip, box);
      if (p == Placement::whole) out.keep(entry.kind, entry.record);
      if (p == Placement::clipped) {
        // The stored record is a ZxrTextBoxRecord, so the kind changes with it; under the old kind
        // DrawShapes would read it as a ZxrTextRecord.
        const DWORD kind = entry.kind == ZXR_ELEMENT_TEXT_AT ? ZXR_ELEMENT_TEXT_BOX_AT : ZXR_ELEMENT_TEXT_BOX;
        // The window is the visible part measured from the text's own top-left corner. Text at x
        // 10 with width 50, clipped to 20 through 40, is stored at x 20 with a window from 10 to
        // 30.
        out.add(kind).text = {narrow(box.left), narrow(box.top), t.width, t.height, t.font, t.text,
                              narrow(box.left - t.x), narrow(box.top - t.y), narrow(box.right - t.x),
                              narrow(box.bottom - t.y)};
      }
      break;
    }
    case ZXR_ELEMENT_IMAGE24:
    case ZXR_ELEMENT_IMAGE32: {
      const auto& i = *static_cast<const ZxrImageRecord*>(entry.record);
      const Placement p = place(Box::of(i.x, i.y, i.width, i.height), clip, box);
      if (p == Placement::whole) out.keep(entry.kind, entry.record);
      if (p == Placement::clipped) {
        const DWORD kind = entry.kind == ZXR_ELEMENT_IMAGE24 ? ZXR_ELEMENT_CLIPPED_IMAGE24 : ZXR_ELEMENT_CLIPPED_IMAGE32;
        // Bits, stride and full size stay those of the whole picture; the visible part is added as
        // source offsets, from which DrawShapes finds the first pixel to read.
        out.add(kind).image = {narrow(box.left), narrow(box.top), i.unused0, i.bits, i.unused1, i.stride, i.width,
                               i.height, narrow(box.left - i.x), narrow(box.top - i.y), narrow(box.right - i.x),
                               narrow(box.bottom - i.y)};
      }
      break;
    }
    case ZXR_ELEMENT_TEXT_BOX_AT:
    case ZXR_ELEMENT_TEXT_BOX: {
      const auto& t = *static_cast<const ZxrTextBoxRecord*>(entry.record);
      // What is drawn is the window's size placed at x, y, so the record's width and height play
      // no part in the clip test.
      const Box drawn = Box::of(t.x, t.y, std::int64_t{t.windowRight} - t.windowLeft,
                                std::int64_t{t.windowBottom} - t.windowTop);
      const Placement p = place(drawn, clip, box);
      if (p == Placement::whole) out.keep(entry.kind, entry.record);
      if (p == Placement::clipped) {
        // The old window is narrowed, not replaced. With x 20 and a window from 10 to 30, a clip
        // starting at 25 gives x 25 and a window from 15 to 30.
        out.add(entry.kind).text = {narrow(box.left), narrow(box.top), t.width, t.height, t.font, t.text,
                                    narrow(t.windowLeft + box.left - t.x), narrow(t.windowTop + box.top - t.y),
                                    narrow(t.windowLeft + box.right - t.x), narrow(t.windowTop + box.bottom - t.y)};
      }
      break;
    }
    default: break;  // other kinds are not kept in a display list
  }
}

BYTE* pixel_at(const ZxrSurface& s, LONG x, LONG y) {
  return s.bits + static_cast<std::ptrdiff_t>(y) * s.stride + static_cast<std::ptrdiff_t>(x) * 3;
}

}  // namespace

HRESULT ZxrRaster::CreateDisplayList(const ZxrElementList* elements, ZxrElementList** displayList,
                                     const RECT* clip) {
  if (elements == nullptr || displayList == nullptr || clip == nullptr) return E_POINTER;
  try {
    Builder builder;
    for (DWORD i = 0; i < elements->count; ++i) add_entry(builder, elements->entries[i], *clip);
    // A null *displayList asks for a new list; otherwise the list is rebuilt in place and keeps
    // its address. The cast holds only for a list that this method made.
    DisplayList* list = static_cast<DisplayList*>(*displayList);
    if (list == nullptr) {
      auto made = std::make_unique<DisplayList>();
      made->storageCapacity = kCapacity;
      made->entryCapacity = kCapacity;
      builder.finish(*made);
      *displayList = made.release();
    } else {
      builder.finish(*list);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return 0;
}

HRESULT ZxrRaster::FreeDisplayList(ZxrElementList* displayList) {
  // Deleting through the derived type also destroys the two vectors; a null pointer does nothing.
  delete static_cast<DisplayList*>(displayList);
  return 0;
}

HRESULT ZxrRaster::DrawShapes(const ZxrSurface* surface, const ZxrElementList* displayList) {
  if (surface == nullptr || displayList == nullptr) return E_POINTER;
  for (DWORD i = 0; i < displayList->count; ++i) {
    const ZxrElementEntry& entry = displayList->entries[i];
    switch (entry.kind) {
      case ZXR_ELEMENT_FILL:
      case ZXR_ELEMENT_BLEND_FILL: {
        const auto& f = *static_cast<const ZxrFillRecord*>(entry.record);
        if (entry.kind == ZXR_ELEMENT_FILL) {
          Fill24(f.colour, pixel_at(*surface, f.x, f.y), f.width, f.height, surface->stride);
        } else {
          const ZxrBlitBlock block{pixel_at(*surface, f.x, f.y), surface->stride, f.width, f.height,
                                   reinterpret_cast<const BYTE*>(static_cast<std::uintptr_t>(f.colour)), 0, 0, 0, 0, 0};
          BlendFill24(&block);
        }
        break;
      }
      case ZXR_ELEMENT_TEXT_AT:
      case ZXR_ELEMENT_TEXT: {
        const auto& t = *static_cast<const ZxrTextRecord*>(entry.record);
        DrawText24(t.font, t.text, surface, t.x, t.y);
        break;
      }
      case ZXR_ELEMENT_TEXT_BOX_AT:
      case ZXR_ELEMENT_TEXT_BOX: {
        const auto& t = *static_cast<const ZxrTextBoxRecord*>(entry.record);
        const RECT window{t.windowLeft, t.windowTop, t.windowRight, t.windowBottom};
        DrawTextBox(t.font, t.text, surface, t.x, t.y, &window);
        break;
      }
      case ZXR_ELEMENT_IMAGE24:
      case ZXR_ELEMENT_IMAGE32: {
        const auto& im = *static_cast<const ZxrImageRecord*>(entry.record);
        const ZxrBlitBlock block{pixel_at(*surface, im.x, im.y), surface->stride, im.width, im.height, im.bits,
                                 im.stride, 0, 0, 0, 0};
        entry.kind == ZXR_ELEMENT_IMAGE24 ? Blit24(&block) : AlphaBlit32(&block);
        break;
      }
      case ZXR_ELEMENT_CLIPPED_IMAGE24:
      case ZXR_ELEMENT_CLIPPED_IMAGE32: {
        const auto& im = *static_cast<const ZxrClippedImageRecord*>(entry.record);
        const int bytesPerPixel = entry.kind == ZXR_ELEMENT_CLIPPED_IMAGE24 ? 3 : 4;
        // Steps to the first visible source pixel: with sourceTop 2, sourceLeft 4, a stride of 120
        // and 3 bytes per pixel, that is 252 bytes past bits.
        const BYTE* source = im.bits + static_cast<std::ptrdiff_t>(im.sourceTop) * im.stride +
                             static_cast<std::ptrdiff_t>(im.sourceLeft) * bytesPerPixel;
        const ZxrBlitBlock block{pixel_at(*surface, im.x, im.y), surface->stride, im.sourceRight - im.sourceLeft,
                                 im.sourceBottom - im.sourceTop, source, im.stride, 0, 0, 0, 0};
        entry.kind == ZXR_ELEMENT_CLIPPED_IMAGE24 ? Blit24(&block) : AlphaBlit32(&block);
        break;
      }
      default: break;
    }
  }
  return 0;
}

}  // namespace zxr

// What the players of both metafile kinds share: the table of objects the records create,
// the saved states the records may restore, bitmaps stored in records, and the shapes that GDI
// has no call for (arcs, pies, chords, round rectangles, several outlines filled as one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "win/gdi.h"

namespace gdi::metafile {

// The whole of a file that is to be read as a metafile; nothing (and the last error) when it
// cannot be read or is too big to be one.
std::optional<std::vector<std::uint8_t>> read_file(LPCSTR file_name);

// Handles of loaded metafiles, each owning its checked bytes.
template <class Handle, class Loaded>
class Handles {
 public:
  explicit Handles(std::uintptr_t first) : next_(first) {}
  Handle add(Loaded loaded) {
    std::lock_guard guard(lock_);
    next_ += 4;
    auto handle = reinterpret_cast<Handle>(next_);
    items_[handle] = std::make_shared<const Loaded>(std::move(loaded));
    return handle;
  }
  std::shared_ptr<const Loaded> find(Handle handle) {
    std::lock_guard guard(lock_);
    auto it = items_.find(handle);
    return it == items_.end() ? nullptr : it->second;
  }
  bool remove(Handle handle) {
    std::lock_guard guard(lock_);
    return items_.erase(handle) != 0;
  }

 private:
  std::mutex lock_;
  std::uintptr_t next_;
  std::map<Handle, std::shared_ptr<const Loaded>> items_;
};

// Logs a record that is not drawn; `kind` names the metafile kind.
void log_skipped(const char* kind, std::uint32_t function, const char* why);

// A DIB stored in a record, copied into aligned memory for the blit calls.
struct StoredDib {
  std::vector<std::uint32_t> info;  // BITMAPINFOHEADER and colour table, with room for 256 colours
  std::vector<std::uint8_t> bits;
  const BITMAPINFO* header() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
  BITMAPINFO* header() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
  int rows() const {
    LONG h = header()->bmiHeader.biHeight;
    return static_cast<int>(h < 0 ? -h : h);
  }
};

// Where the parts of an uncompressed DIB of 1-32 bits lie: bytes of header and colour table
// (with any bit-field masks), bytes per row, rows. Nothing for a header metafiles do not store.
struct DibShape {
  std::size_t table;
  std::size_t stride;
  std::size_t rows;
};
std::optional<DibShape> dib_shape(const BITMAPINFOHEADER& header);

// Checks the header against the bytes given: the colour table must lie within `header` and
// every row within `bits`. Only uncompressed DIBs of 1-32 bits are read. `rows_held` is how
// many rows `bits` holds when that is fewer than the header's height.
std::optional<StoredDib> read_dib(std::span<const std::uint8_t> header, std::span<const std::uint8_t> bits,
                                  std::size_t rows_held = SIZE_MAX);
// The same with the pixels following the header and colour table.
std::optional<StoredDib> read_packed_dib(std::span<const std::uint8_t> data, std::size_t rows_held = SIZE_MAX);

// The objects the records create, by slot. Deleting the table deletes them; a DC that still
// holds one keeps it alive, so the caller restores its DC state first.
class ObjectTable {
 public:
  explicit ObjectTable(std::size_t size) : slots_(size, nullptr) {}
  ~ObjectTable();
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;

  std::size_t size() const { return slots_.size(); }
  // Stores in the first free slot; false (and the object deleted) when the table is full.
  // A null object still takes the slot, so that later indices keep their meaning.
  bool add(HGDIOBJ object);
  // Stores in the given slot, replacing what was there; false when there is no such slot.
  bool put(std::size_t index, HGDIOBJ object);
  // Selects the object of a slot; false when the slot is empty. A taken slot whose object was
  // not made selects nothing and answers true.
  bool select(HDC dc, std::size_t index) const;
  bool remove(std::size_t index);
  // The object of a slot; null for an empty slot or one whose object was not made.
  HGDIOBJ get(std::size_t index) const;

 private:
  std::vector<HGDIOBJ> slots_;
};

// The SaveDC calls of the records still open: only those may be restored, never a state the
// caller had before playing. Each save is a copy of the DC's state, so their number is capped.
class SavedStates {
 public:
  explicit SavedStates(HDC dc) : dc_(dc) {}
  bool save();
  // `level` as the record gives it (negative: relative to the last save); the number of
  // states popped, 0 when the level does not name one of the records' saves.
  int restore(int level);

 private:
  static constexpr int kMaxSaves = 256;
  HDC dc_;
  int count_ = 0;
};

// Points along the ellipse in the box from the angle of `from` counterclockwise (as seen on
// screen) to the angle of `to`, with as many steps as the device size needs.
std::vector<POINT> arc_points(HDC dc, RECT box, POINT from, POINT to);

enum class Curve { arc, pie, chord };
void draw_curve(HDC dc, Curve kind, RECT box, POINT from, POINT to);
// A rectangle with rounded corners of a w x h ellipse; like rectangles it keeps inside the
// box's right and bottom edges.
void draw_round_rect(HDC dc, RECT box, int corner_width, int corner_height);

struct Figure {
  std::vector<POINT> points;
  bool closed = true;
};
// The figures as one outline that returns to the first point after each figure, so that the
// joining edges cancel out under either fill mode.
std::vector<POINT> joined_outline(std::span<const Figure> figures);
// Fills the figures as one shape (so that holes stay holes) with the DC's brush and fill mode,
// then outlines each with the DC's pen.
void draw_figures(HDC dc, std::span<const Figure> figures, bool fill, bool outline);

}  // namespace gdi::metafile

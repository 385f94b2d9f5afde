/*
 * Steps through a picture's opcodes with one walker that serves both public calls, told apart by
 * whether it holds a canvas. The loop rounds to an even offset, reads an opcode and hands it to
 * the pixel-map, pattern or skipping code, each of which must leave the cursor exactly behind its
 * own data, because the next opcode is found only by position. Pixel maps go record, colour table,
 * rectangles, region, then rows; a row being drawn is unpacked and then placed. A result other
 * than S_OK ends the walk and reaches the caller unchanged.
 */
#include "pixvert/formats/pict/pict_walk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/formats/packbits/packbits.h"

namespace pixvert {
namespace {

// These variants are parsed to their end but never drawn or reported: only the two rectangle
// opcodes from the layout header can become candidates.
constexpr std::uint16_t kBitsRect = 0x0090, kBitsRgn = 0x0091, kPackBitsRgn = 0x0099, kDirectBitsRgn = 0x009B;

class Walker {
 public:
  Walker(std::span<const std::uint8_t> file, std::size_t start, const PictRect& frame, PictCanvas* canvas)
      : cursor_(file, start), frame_(frame), canvas_(canvas) {}

  HRESULT run(PictScan* found);

 private:
  HRESULT pixel_op(std::uint16_t op, PictScan* found, bool& stop);
  HRESULT pattern();
  HRESULT skip_op(std::uint16_t op);
  bool colour_table(bool keep);
  bool skip_counted_word();
  HRESULT rows(const PictPixMap& pixmap, bool raw, bool draw);
  bool place(const PictPixMap& pixmap, std::span<const std::uint8_t> row, bool raw, int y);
  // Bounds that pass keep the offsets and widths in place() non-negative and its writes within the
  // canvas; an empty rectangle passes and draws nothing.
  bool inside_frame(const PictRect& r) const {
    return r.right >= r.left && r.bottom >= r.top && r.top >= frame_.top && r.left >= frame_.left &&
           r.bottom <= frame_.bottom && r.right <= frame_.right;
  }

  PictCursor cursor_;
  PictRect frame_;
  PictCanvas* canvas_;  // null in scan mode
  bool drew_ = false;
};

HRESULT Walker::run(PictScan* found) {
  for (;;) {
    // An odd position moves up one, so 613 becomes 614, while an even one stays. Each round
    // consumes at least the opcode, so a picture without an end opcode fails at the end of the
    // file.
    cursor_.seek((cursor_.position() + 1) & ~std::size_t{1});  // opcodes start at even offsets
    std::uint16_t op = 0;
    if (!cursor_.word(op)) return E_FAIL;
    if (op == kPictEndOp) return drew_ ? S_OK : S_FALSE;
    // Tested ahead of skip_op, whose last rule would otherwise step over these by their length.
    if (op == 0x8200 || op == 0x8201) return E_NOTIMPL;
    HRESULT hr = S_OK;
    if (op == kBitsRect || op == kBitsRgn || op == kPictPackBitsRect || op == kPackBitsRgn ||
        op == kPictDirectBitsRect || op == kDirectBitsRgn) {
      bool stop = false;
      hr = pixel_op(op, found, stop);
      if (hr == S_OK && stop) return S_OK;
    } else if (op >= 0x0012 && op <= 0x0014) {
      hr = pattern();
    } else {
      hr = skip_op(op);
    }
    if (hr != S_OK) return hr;
  }
}

bool Walker::skip_counted_word() {
  std::uint16_t length = 0;
  return cursor_.word(length) && cursor_.skip(length);
}

HRESULT Walker::skip_op(std::uint16_t op) {
  const auto fixed = [&](std::uint64_t n) { return cursor_.skip(n) ? S_OK : E_FAIL; };
  // Skips `lead` bytes of position, then a count byte and that many characters.
  const auto text = [&](std::uint64_t lead) {
    std::uint8_t count = 0;
    return cursor_.skip(lead) && cursor_.byte(count) && cursor_.skip(count) ? S_OK : E_FAIL;
  };
  std::uint16_t word = 0;
  std::uint32_t number = 0;
  switch (op) {
    case 0x0000: case 0x001C: case 0x001E: return S_OK;
    // The region's size word counts itself: a size of 10 leaves 8 bytes to skip, and one below 2
    // would wrap the subtraction.
    case 0x0001:
      if (!cursor_.word(word) || word < 2) return E_FAIL;
      return fixed(word - 2u);
    case 0x0002: case 0x0009: case 0x000A: case 0x0010: case 0x0020: case 0x002E: return fixed(8);
    case 0x0003: case 0x0005: case 0x0008: case 0x000D: case 0x0015: case 0x0016: case 0x0023: return fixed(2);
    case 0x0004: case 0x0011: return fixed(1);
    // No length is held for these, and going on with a wrong one would take data for opcodes.
    case 0x0017: case 0x0018: case 0x0019: return E_FAIL;
    case 0x001A: case 0x001B: case 0x001D: case 0x001F: case 0x0022: return fixed(6);
    case 0x0024: case 0x0025: case 0x0026: case 0x0027: case 0x002F: return skip_counted_word() ? S_OK : E_FAIL;
    case 0x0028: case 0x002C: return text(4);
    case 0x0029: case 0x002A: return text(1);
    case 0x002B: return text(2);
    case 0x002D: return fixed(10);
    case 0x00A0: return fixed(2);
    case 0x00A1: return cursor_.skip(2) && skip_counted_word() ? S_OK : E_FAIL;
    case 0x02FF: return fixed(2);
    default: break;
  }
  if (op < 0x0030) return fixed(4);
  // Shapes come in groups of eight, and bit 3 marks the group that reuses the previous shape:
  // 0x0030 carries an 8-byte rectangle, 0x0038 nothing. Arcs below add 4 bytes of angles in both
  // forms.
  if (op < 0x0060) return fixed((op & 8) != 0 ? 0 : 8);
  if (op < 0x0070) return fixed((op & 8) != 0 ? 4 : 12);
  if (op < 0x0090) {
    if ((op & 8) != 0) return S_OK;
    if (!cursor_.word(word) || word < 2) return E_FAIL;
    return fixed(word - 2u);
  }
  if (op < 0x00A0 || op < 0x00B0) return skip_counted_word() ? S_OK : E_FAIL;
  if (op < 0x00D0) return S_OK;
  // Unlike region sizes, this 32-bit length does not count itself.
  if (op < 0x00FF) return cursor_.number(number) && cursor_.skip(number) ? S_OK : E_FAIL;
  if (op < 0x0200) return fixed(2);
  if (op < 0x02FF) return fixed(4);
  if (op < 0x0C00) return fixed(22);
  if (op < 0x7F00) return fixed(24);
  if (op < 0x8000) return fixed(254);
  if (op < 0x8100) return S_OK;
  return cursor_.number(number) && cursor_.skip(number) ? S_OK : E_FAIL;
}

bool Walker::colour_table(bool keep) {
  std::uint16_t size = 0;
  if (!cursor_.skip(6) || !cursor_.word(size)) return false;
  // The file stores the count less one. Widening before adding keeps 0xFFFF from wrapping to 0; it
  // gives 65536 entries.
  const std::size_t entries = std::size_t{size} + 1;
  const std::optional<std::span<const std::uint8_t>> table = cursor_.take(std::uint64_t{entries} * 8);
  if (!table) return false;
  // `keep` requires a canvas. Slots past the table turn white, entries past the palette are
  // dropped, and a later drawn band's table replaces an earlier one.
  if (keep) {
    std::fill_n(canvas_->palette, canvas_->paletteEntries, RGBQUAD{255, 255, 255, 255});
    for (std::size_t k = 0; k < std::min(entries, canvas_->paletteEntries); ++k) {
      const std::uint8_t* e = table->data() + 8 * k;  // value, red, green, blue; high bytes taken
      canvas_->palette[k] = RGBQUAD{e[6], e[4], e[2], 255};
    }
  }
  return true;
}

HRESULT Walker::pattern() {
  std::uint16_t type = 0;
  if (!cursor_.word(type)) return E_FAIL;
  // Type 2 is an 8-byte pattern and a 6-byte colour; type 1 has a whole pixel map behind its 8
  // bytes, which must be walked to find its end.
  if (type == 2) return cursor_.skip(14) ? S_OK : E_FAIL;
  if (type != 1 || !cursor_.skip(8)) return E_FAIL;
  PictPixMap pixmap;
  if (!pict_read_pixmap(cursor_, true, pixmap)) return E_FAIL;
  if (pixmap.is_pixmap() && !colour_table(false)) return E_FAIL;
  return rows(pixmap, pixmap.row_bytes() < 8, false);
}

HRESULT Walker::pixel_op(std::uint16_t op, PictScan* found, bool& stop) {
  const std::size_t opPosition = cursor_.position() - 2;
  const bool direct = op == kPictDirectBitsRect || op == kDirectBitsRgn;
  PictPixMap pixmap;
  if (!pict_read_pixmap(cursor_, direct, pixmap)) return E_FAIL;
  const bool candidate = (op == kPictPackBitsRect || op == kPictDirectBitsRect) && inside_frame(pixmap.bounds);
  // Bands of another depth are still walked through, just not drawn.
  const bool draw = candidate && canvas_ != nullptr && pixmap.is_pixmap() && pixmap.depth() == canvas_->depth;
  if (!direct && pixmap.is_pixmap() && !colour_table(draw)) return E_FAIL;
  if (!cursor_.skip(18)) return E_FAIL;  // source and destination rectangles, transfer mode
  // The region variants put a mask region between the transfer mode and the rows; its size word
  // counts itself.
  if (op == kBitsRgn || op == kPackBitsRgn || op == kDirectBitsRgn) {
    std::uint16_t size = 0;
    if (!cursor_.word(size) || size % 2 != 0 || size < 2 || !cursor_.skip(size - 2u)) return E_FAIL;
  }
  // Rows narrower than 8 bytes are stored as they are, full-colour pixels one after the other.
  const bool raw = op == kBitsRect || op == kBitsRgn || pixmap.row_bytes() < 8;
  const bool placeable = pict_pixmap_supported(pixmap);
  // The first candidate decides the scan: one that cannot be placed fails it instead of letting
  // the search go on. Its rows are stepped over before success, so a truncated band is caught
  // here, though packed data is not unpacked.
  if (canvas_ == nullptr && candidate) {
    if (!placeable) return E_FAIL;
    found->position = opPosition;
    found->pixmap = pixmap;
    stop = true;
    return rows(pixmap, raw, false);
  }
  if (draw && !placeable) return E_FAIL;
  const HRESULT hr = rows(pixmap, raw, draw);
  if (hr == S_OK && draw) drew_ = true;
  return hr;
}

HRESULT Walker::rows(const PictPixMap& pixmap, bool raw, bool draw) {
  const int count = std::max(0, pixmap.bounds.height());
  const std::size_t rowBytes = pixmap.row_bytes();
  // A byte is enough for short rows: 250 bytes grow to at most 252 when packed.
  const bool wordCounts = pixmap.packType == 1 || pixmap.packType == 2 || rowBytes > 250;
  std::vector<std::uint8_t> unpacked;
  if (draw) {
    try {
      // Full colour can unpack to 4 bytes a pixel whatever the record's row bytes say, so the
      // larger size is taken.
      unpacked.resize(std::max<std::size_t>(rowBytes, 4 * static_cast<std::size_t>(pixmap.bounds.width())));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  for (int y = 0; y < count; ++y) {
    std::uint16_t length = 0;
    if (raw) {
      length = static_cast<std::uint16_t>(rowBytes);
    } else if (wordCounts) {
      if (!cursor_.word(length)) return E_FAIL;
    } else {
      std::uint8_t small = 0;
      if (!cursor_.byte(small)) return E_FAIL;
      length = small;
    }
    const std::optional<std::span<const std::uint8_t>> packed = cursor_.take(length);
    if (!packed) return E_FAIL;
    if (!draw) continue;
    // Pack type 3 repeats and copies 16-bit units, so its counts stand for pairs of bytes.
    const std::size_t unit = pixmap.packType == 3 ? 2 : 1;
    const std::optional<std::size_t> filled = raw ? packed->size() : unpack_whole(*packed, unpacked, unit);
    if (!filled) return E_FAIL;
    if (!place(pixmap, raw ? *packed : std::span<const std::uint8_t>(unpacked).first(*filled), raw, pixmap.bounds.top + y))
      return E_FAIL;
    // The hook may be empty, and calling an empty std::function throws.
    if (canvas_->rowDone && !canvas_->rowDone()) return E_ABORT;
  }
  return S_OK;
}

bool Walker::place(const PictPixMap& pixmap, std::span<const std::uint8_t> row, bool raw, int y) {
  const auto width = static_cast<std::size_t>(pixmap.bounds.width());
  const auto column = static_cast<std::size_t>(pixmap.bounds.left - frame_.left);
  const auto height = static_cast<std::size_t>(frame_.height());
  // Rows are stored bottom first: in a frame 100 high with top 0, y = 0 lands in row 99 and y = 99
  // in row 0.
  BYTE* out = canvas_->bits + (height - 1 - static_cast<std::size_t>(y - frame_.top)) * canvas_->pitch;
  const int depth = pixmap.depth();
  switch (depth) {
    // Depths 1 and 2 widen to a byte a pixel, leftmost pixel in the high bits. At depth 2, x = 1
    // gives bit 2 and a shift of 4, so 0x6C yields 2.
    case 1: case 2: case 8: {
      if (row.size() < (width * static_cast<std::size_t>(depth) + 7) / 8) return false;
      const unsigned mask = (1u << depth) - 1;
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t bit = x * static_cast<std::size_t>(depth);
        out[column + x] = static_cast<BYTE>(row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8)) & mask);
      }
      return true;
    }
    case 4:
      // Two pixels share a byte and are copied without shifting, so a band has to start on an even
      // column.
      if (column % 2 != 0 || row.size() < (width + 1) / 2) return false;
      std::memcpy(out + column / 2, row.data(), (width + 1) / 2);
      return true;
    case 15:
      if (row.size() < 2 * width) return false;
      // The file has the high byte first, memory the low byte.
      for (std::size_t x = 0; x < width; ++x) {
        out[2 * (column + x)] = row[2 * x + 1];
        out[2 * (column + x) + 1] = row[2 * x];
      }
      return true;
    case 24: case 32: {
      const std::size_t planes = depth == 24 ? 3 : 4;
      if (raw) {  // alpha (or a pad byte), red, green, blue a pixel
        if (row.size() < 4 * width) return false;
        for (std::size_t x = 0; x < width; ++x) {
          BYTE* pixel = out + (column + x) * planes;
          pixel[0] = row[4 * x + 3];
          pixel[1] = row[4 * x + 2];
          pixel[2] = row[4 * x + 1];
          if (planes == 4) pixel[3] = row[4 * x];
        }
        return true;
      }
      if (row.size() < planes * width) return false;
      // Components lie in runs of `width` bytes, with alpha first at depth 32: for width 10 red
      // starts at 10, green at 20, blue at 30. At depth 24 red starts at 0.
      const std::uint8_t* red = row.data() + (planes - 3) * width;
      const std::uint8_t* green = red + width;
      const std::uint8_t* blue = green + width;
      for (std::size_t x = 0; x < width; ++x) {
        BYTE* pixel = out + (column + x) * planes;
        pixel[0] = blue[x];
        pixel[1] = green[x];
        pixel[2] = red[x];
        if (planes == 4) pixel[3] = row[x];
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace

// `found` is filled before the band's rows are checked, so it counts only when the result is S_OK.
HRESULT pict_scan(std::span<const std::uint8_t> file, std::size_t start, const PictRect& frame, PictScan& found) {
  return Walker(file, start, frame, nullptr).run(&found);
}

// A null `found` is fine because only a walk without a canvas writes to it. Rows drawn before a
// failure or a stop remain in the canvas.
HRESULT pict_draw(std::span<const std::uint8_t> file, std::size_t start, PictCanvas& canvas) {
  return Walker(file, start, canvas.frame, &canvas).run(nullptr);
}

}  // namespace pixvert

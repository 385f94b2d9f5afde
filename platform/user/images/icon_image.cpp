/*
 * Turns icon and cursor bytes into top-down pictures and converts those to other sizes and to the
 * display's cursor form. The directory readers produce entry lists, best_entry picks an index from
 * such a list, and icon_from_file chains the file reader, that choice, the DIB decoder and, for an
 * exact size, the scaler. The readers and the decoder check lengths before they index, and answer
 * input that does not fit with nullopt. In the resulting picture has_alpha decides whether the
 * scaler and the cursor conversion go by alpha or by the mask. No state is kept between calls.
 */
#include "user/images/icon_image.h"

#include <algorithm>
#include <cstdlib>

namespace norv::platform::images {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian reads without a bounds check: the caller must have made sure that the bytes lie
// inside `b`.
std::uint32_t u16(Bytes b, std::size_t at) { return std::uint32_t(b[at] | b[at + 1] << 8); }
std::uint32_t u32(Bytes b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// DIB rows are padded to 4 bytes: 32 pixels of 1 bit take 4 bytes, 33 take (33 + 31) / 32 * 4 = 8.
std::size_t stride_of(int width, int bits) { return (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4; }

// The value of pixel x of a row of `bits` bits a pixel.
std::uint32_t pixel_in_row(const std::uint8_t* row, int x, int bits) {
  // Below 8 bits the leftmost pixel sits in the highest bits of its byte. In the 32-bit case the
  // top byte is made unsigned before its shift, so it never reaches a sign bit.
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    case 8: return row[x];
    case 16: return std::uint32_t(row[2 * x] | row[2 * x + 1] << 8);
    case 24: return std::uint32_t(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    default: return std::uint32_t(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16) | std::uint32_t(row[4 * x + 3]) << 24;
  }
}

// Repeating the top bits in the low ones fills the whole range: 31 becomes 255 and 16 becomes 132,
// where a bare shift would stop at 248.
std::uint32_t expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }

}  // namespace

// The pieces follow one another: header, colour table, colour rows, mask rows. For 32 x 32 at 4
// bits with a 40-byte header and a full table, the colours start at 40 + 64 = 104, the mask at 104
// + 512 = 616, and the image ends at 744.
std::optional<IconImage> decode_icon_dib(Bytes dib) {
  if (dib.size() < 40) return std::nullopt;
  std::uint32_t header = u32(dib, 0);
  auto width = static_cast<std::int32_t>(u32(dib, 4));
  auto double_height = static_cast<std::int32_t>(u32(dib, 8));
  int bits = int(u16(dib, 14));
  std::uint32_t compression = u32(dib, 16), used = u32(dib, 32);
  // The side limits also bound every size computed below, and a doubled height of at least 2
  // leaves at least one row.
  if (header < 40 || header > dib.size() || width <= 0 || width > kLargestIconSide || double_height < 2 ||
      double_height > 2 * kLargestIconSide || compression != 0)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  int height = double_height / 2;
  // A count of zero, or one too large for the depth, means a full table: 16 entries at 4 bits.
  // Above 8 bits no table is expected.
  std::size_t colours = bits <= 8 ? (used == 0 || used > (1u << bits) ? (std::size_t{1} << bits) : used) : 0;
  std::size_t xor_stride = stride_of(width, bits), and_stride = stride_of(width, 1);
  std::size_t xor_at = header + 4 * colours, and_at = xor_at + xor_stride * std::size_t(height);
  if (and_at > dib.size()) return std::nullopt;
  // A colour picture with alpha may leave its mask out; every other one needs it.
  bool has_mask = and_at + and_stride * std::size_t(height) <= dib.size();
  if (!has_mask && bits != 32) return std::nullopt;

  IconImage image;
  image.width = width;
  image.height = height;
  std::size_t count = std::size_t(width) * std::size_t(height);
  image.colour.resize(count);
  image.mask.resize(count);
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up, so the picture's row 0 is read from the last stored row.
    const std::uint8_t* row = dib.data() + xor_at + std::size_t(height - 1 - y) * xor_stride;
    const std::uint8_t* mask_row = has_mask ? dib.data() + and_at + std::size_t(height - 1 - y) * and_stride : nullptr;
    for (int x = 0; x < width; ++x) {
      std::uint32_t value = pixel_in_row(row, x, bits), argb;
      if (bits <= 8) {
        // A table shorter than the depth allows can be overrun by a pixel's index; such pixels
        // turn black instead of reading past the table.
        argb = value < colours ? (u32(dib, header + 4 * value) & 0x00FFFFFF) : 0;
      } else if (bits == 16) {
        argb = expand5((value >> 10) & 31) << 16 | expand5((value >> 5) & 31) << 8 | expand5(value & 31);
      } else {
        argb = value;
      }
      std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
      // Shallower pictures become opaque at once. A 32-bit one keeps its alpha bytes until all of
      // them have been seen, since has_alpha depends on the whole picture.
      image.colour[at] = bits == 32 ? argb : (argb | 0xFF000000u);
      if (mask_row) image.mask[at] = std::uint8_t(pixel_in_row(mask_row, x, 1));
    }
  }
  if (bits == 32) {
    // An alpha byte of zero in every pixel counts as no alpha at all; the picture is then made
    // opaque below and needs its mask.
    image.has_alpha = std::any_of(image.colour.begin(), image.colour.end(), [](std::uint32_t c) { return (c >> 24) != 0; });
    if (!image.has_alpha && !has_mask) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      // A left-out mask is made from the alpha: fully transparent pixels keep the background.
      if (!has_mask) image.mask[i] = (image.colour[i] >> 24) == 0;
      if (!image.has_alpha) image.colour[i] |= 0xFF000000u;
    }
  }
  return image;
}

// A 6-byte header is followed by 14-byte entries that end in a resource id. An empty group gives
// an empty list, not nullopt.
std::optional<std::vector<ImageEntry>> read_group_directory(Bytes group, bool cursor) {
  if (group.size() < 6 || u16(group, 0) != 0 || u16(group, 2) != (cursor ? 2u : 1u)) return std::nullopt;
  std::size_t count = u16(group, 4);
  if (6 + 14 * count > group.size()) return std::nullopt;
  std::vector<ImageEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 6 + 14 * i;
    ImageEntry entry;
    if (cursor) {
      entry.width = int(u16(group, at));
      // A cursor's entry counts colour and mask rows together, so 64 means a picture 32 high.
      entry.height = int(u16(group, at + 2) / 2);
    } else {
      // A side of 256 does not fit in a byte and is stored as 0.
      entry.width = group[at] ? group[at] : 256;
      entry.height = group[at + 1] ? group[at + 1] : 256;
    }
    entry.bits = int(u16(group, at + 6));
    // Without a stated depth the colour count decides: 2 colours give 1 bit, 16 give 4, anything
    // else 8.
    if (entry.bits == 0 && !cursor) entry.bits = group[at + 2] == 2 ? 1 : group[at + 2] == 16 ? 4 : 8;
    entry.id = u16(group, at + 12);
    entries.push_back(entry);
  }
  return entries;
}

// Entries are 16 bytes here, ending in size and offset. Unlike a group, a file with no entries is
// refused.
std::optional<std::vector<ImageEntry>> read_file_directory(Bytes file, bool cursor) {
  if (file.size() < 6 || u16(file, 0) != 0 || u16(file, 2) != (cursor ? 2u : 1u)) return std::nullopt;
  std::size_t count = u16(file, 4);
  if (count == 0 || 6 + 16 * count > file.size()) return std::nullopt;
  std::vector<ImageEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 6 + 16 * i;
    ImageEntry entry;
    entry.width = file[at] ? file[at] : 256;
    entry.height = file[at + 1] ? file[at + 1] : 256;
    // Cursor files hold the hot spot where icons hold the depth, so `bits` stays 0 for cursors and
    // cannot break a tie in best_entry.
    if (cursor) {
      entry.hotspot = POINT{LONG(u16(file, at + 4)), LONG(u16(file, at + 6))};
    } else {
      entry.bits = int(u16(file, at + 6));
    }
    entry.size = u32(file, at + 8);
    entry.offset = u32(file, at + 12);
    // The offset is checked first, so the subtraction cannot wrap. One entry outside the file
    // refuses the whole file, even if another would be chosen.
    if (entry.offset > file.size() || entry.size > file.size() - entry.offset) return std::nullopt;
    entries.push_back(entry);
  }
  return entries;
}

// For a wanted 32 x 32, entries of 16 x 16 and 48 x 48 both differ by 32, and the 48 wins as the
// larger. On a complete tie the earlier entry stays.
int best_entry(const std::vector<ImageEntry>& entries, int width, int height) {
  int best = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ImageEntry& e = entries[i];
    if (best < 0) {
      best = int(i);
      continue;
    }
    const ImageEntry& b = entries[std::size_t(best)];
    int distance = std::abs(e.width - width) + std::abs(e.height - height);
    int best_distance = std::abs(b.width - width) + std::abs(b.height - height);
    // Shrinking a larger picture looks better than growing a smaller one.
    bool larger = e.width >= width, best_larger = b.width >= width;
    if (distance < best_distance || (distance == best_distance && larger && !best_larger) ||
        (distance == best_distance && larger == best_larger && e.bits > b.bits))
      best = int(i);
  }
  return best;
}

std::optional<IconImage> icon_from_file(Bytes file, bool cursor, int width, int height, bool exact) {
  auto entries = read_file_directory(file, cursor);
  if (!entries) return std::nullopt;
  int chosen = best_entry(*entries, width, height);
  if (chosen < 0) return std::nullopt;
  const ImageEntry& entry = (*entries)[std::size_t(chosen)];
  auto image = decode_icon_dib(file.subspan(entry.offset, entry.size));
  if (!image) return std::nullopt;
  // The DIB tells neither kind nor hot spot, so both are set here, before scaled(), which copies
  // the one and rescales the other.
  image->is_icon = !cursor;
  image->hotspot = entry.hotspot;
  // The decoded size is compared, since the directory may state a different one.
  if (exact && (image->width != width || image->height != height)) return scaled(*image, width, height);
  return image;
}

IconImage scaled(const IconImage& image, int width, int height) {
  IconImage out;
  out.width = width;
  out.height = height;
  out.is_icon = image.is_icon;
  out.has_alpha = image.has_alpha;
  out.hotspot = POINT{LONG(std::int64_t(image.hotspot.x) * width / std::max(image.width, 1)),
                      LONG(std::int64_t(image.hotspot.y) * height / std::max(image.height, 1))};
  out.colour.resize(std::size_t(width) * std::size_t(height));
  out.mask.resize(out.colour.size());
  for (int y = 0; y < height; ++y) {
    // The source rows covered are y0 up to but not including y1. From 48 to 32 rows, row 1 covers
    // 1 and 2; when enlarging, the max keeps at least one row, so `n` below is never zero.
    int y0 = int(std::int64_t(y) * image.height / height);
    int y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * image.height / height));
    int cy = int((2 * std::int64_t(y) + 1) * image.height / (2 * std::int64_t(height)));
    for (int x = 0; x < width; ++x) {
      int x0 = int(std::int64_t(x) * image.width / width);
      int x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * image.width / width));
      int cx = int((2 * std::int64_t(x) + 1) * image.width / (2 * std::int64_t(width)));
      std::size_t centre = std::size_t(cy) * std::size_t(image.width) + std::size_t(cx);
      std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
      // A mask value is 0 or 1 and has no average, so the centre pixel decides.
      out.mask[at] = image.mask[centre];
      if (!image.has_alpha) {
        // Averaging would mix the colours under the mask into the picture's edges.
        out.colour[at] = image.colour[centre];
        continue;
      }
      // Averaged with each colour weighted by its alpha.
      std::uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          std::uint32_t c = image.colour[std::size_t(sy) * std::size_t(image.width) + std::size_t(sx)];
          std::uint32_t alpha = c >> 24;
          a += alpha;
          r += ((c >> 16) & 0xFF) * alpha;
          g += ((c >> 8) & 0xFF) * alpha;
          b += (c & 0xFF) * alpha;
          ++n;
        }
      }
      std::uint32_t alpha = std::uint32_t((a + n / 2) / n);
      // The colour sums are divided by the alpha sum, not by `n`, so a wholly transparent area
      // must be caught first.
      out.colour[at] = a == 0 ? 0
                              : alpha << 24 | std::uint32_t((r + a / 2) / a) << 16 | std::uint32_t((g + a / 2) / a) << 8 |
                                    std::uint32_t((b + a / 2) / a);
    }
  }
  return out;
}

std::shared_ptr<const display::CursorImage> cursor_form(const IconImage& image) {
  auto out = std::make_shared<display::CursorImage>();
  out->width = image.width;
  out->height = image.height;
  out->hotspot = image.hotspot;
  out->argb.resize(image.colour.size());
  for (std::size_t i = 0; i < image.colour.size(); ++i) {
    // The alpha byte is cleared because opaque pictures carry 0xFF there, which would make black
    // under the mask look like an inverting pixel.
    std::uint32_t colour = image.colour[i] & 0x00FFFFFF;
    if (image.has_alpha) {
      out->argb[i] = image.colour[i];
    } else if (image.mask[i]) {
      out->argb[i] = colour ? 0xFF000000u : 0;  // an inverting pixel shows black
    } else {
      out->argb[i] = 0xFF000000u | colour;
    }
  }
  return out;
}

}  // namespace norv::platform::images

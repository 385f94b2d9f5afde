// Copies between Dibs: clones, rectangles, sub-pictures and the transposed picture.
#include <algorithm>
#include <cstring>

#include "dib_internal.h"

namespace norv::foundation::dib {
namespace {

// Pixel index at x of a row of a 1-, 4- or 8-bit picture, and its setter.
unsigned get_index(const std::uint8_t* row, int x, int bits) {
  if (bits == 8) return row[x];
  // The leftmost pixel sits in the highest bits of its byte. With 4 bits and x = 3, per_byte is 2
  // and shift is 8 - 4 * 2 = 0, so the low half of byte 1 is read.
  int per_byte = 8 / bits;
  int shift = 8 - bits * (x % per_byte + 1);
  return (row[x / per_byte] >> shift) & ((1u << bits) - 1);
}

void set_index(std::uint8_t* row, int x, int bits, unsigned value) {
  if (bits == 8) {
    row[x] = static_cast<std::uint8_t>(value);
    return;
  }
  int per_byte = 8 / bits;
  int shift = 8 - bits * (x % per_byte + 1);
  // Only the bits under the mask change, so the neighbouring pixels in the same byte survive; a
  // value too wide for the depth is cut to its low bits.
  unsigned mask = ((1u << bits) - 1) << shift;
  std::uint8_t& byte = row[x / per_byte];
  byte = static_cast<std::uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

}  // namespace

// Neither row is checked against its length here, so callers clip first. A count of zero or less
// copies nothing.
void copy_pixels(std::uint8_t* dst_row, int dst_x, const std::uint8_t* src_row, int src_x, int count, int bits) {
  if (count <= 0) return;
  if (bits >= 8) {
    std::size_t bpp = static_cast<std::size_t>(bits / 8);
    // From 8 bits up pixels are whole bytes, and memmove allows the two spans to overlap.
    std::memmove(dst_row + dst_x * bpp, src_row + src_x * bpp, bpp * static_cast<std::size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i) set_index(dst_row, dst_x + i, bits, get_index(src_row, src_x + i, bits));
}

void copy_palette_and_masks(Dib& target, const Dib& source) {
  BITMAPINFO* to = target.GetInfo();
  const BITMAPINFO* from = source.GetInfo();
  // The table moves only when both have the same non-zero size in bytes, so a target of another
  // depth keeps its own.
  if (target.GetColourTableSize() > 0 && target.GetColourTableSize() == source.GetColourTableSize())
    std::memcpy(target.GetColourTable(), source.GetColourTable(), static_cast<std::size_t>(source.GetColourTableSize()));
  // The three masks lie directly behind the header, where a colour table would otherwise start,
  // and the target's biCompression has to announce them.
  if (from->bmiHeader.biCompression == BI_BITFIELDS && target.GetBitCount() >= 16) {
    to->bmiHeader.biCompression = BI_BITFIELDS;
    std::memcpy(colour_table(to), colour_table(const_cast<BITMAPINFO*>(from)), 3 * sizeof(DWORD));
  }
}

}  // namespace norv::foundation::dib

namespace dib = norv::foundation::dib;

// Returns a new Dib owned by the caller, or nullptr when there are no pixels or the allocation
// fails.
std::unique_ptr<Dib> Dib::Clone() const {
  if (IsEmpty() || bits_ == nullptr) return nullptr;
  auto copy = std::make_unique<Dib>();
  if (!copy->Create(GetWidth(), Rows(), GetBitCount())) return nullptr;
  BITMAPINFOHEADER& h = copy->header_->bmiHeader;
  // The header is about to be overwritten as a whole, so the image size that Create worked out for
  // the copy's own rows is kept aside and put back.
  DWORD size_image = h.biSizeImage;
  h = header_->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biSizeImage = size_image;
  // Starts from plain RGB; copy_palette_and_masks sets BI_BITFIELDS again when it brings the masks
  // along, so the flag and the masks arrive together.
  h.biCompression = BI_RGB;
  dib::copy_palette_and_masks(*copy, *this);
  // The two strides may differ, so the shorter one bounds the copy and neither row is overrun.
  std::size_t row_bytes = std::min<std::size_t>(static_cast<std::size_t>(stride_), static_cast<std::size_t>(copy->stride_));
  for (int y = 0; y < Rows(); ++y) std::memcpy(copy->Row(y), Row(y), row_bytes);
  return copy;
}

// The rectangle is clipped to the source, then to this Dib, and the opposite corner moves along
// each time so that pixels keep their relative position. Nothing is reported when nothing can be
// copied.
void Dib::CopyFrom(const Dib& source, int dst_x, int dst_y, int src_x, int src_y, int width, int height) {
  if (source.IsEmpty() || source.bits_ == nullptr) return;
  auto clip_to_source = [&] {
    // The start is reset last because the other two terms need its old value: src_x = -3, dst_x =
    // 10 and width = 20 become 0, 13 and 17.
    if (src_x < 0) dst_x -= src_x, width += src_x, src_x = 0;
    if (src_y < 0) dst_y -= src_y, height += src_y, src_y = 0;
    width = std::min(width, source.GetWidth() - src_x);
    height = std::min(height, source.Rows() - src_y);
  };
  clip_to_source();
  // An empty Dib takes the size of the part the source can really deliver, which is why clipping
  // to the source comes before this.
  if (IsEmpty() && (width < 1 || height < 1 || !Create(width, height, source.GetBitCount()))) return;
  int bits = GetBitCount();
  int source_bits = source.GetBitCount();
  // Depths must match, except that 24 and 32 bits may be mixed; there is no conversion through a
  // palette.
  if (bits != source_bits && !(bits >= 24 && source_bits >= 24)) return;
  if (bits_ == nullptr) return;
  if (dst_x < 0) src_x -= dst_x, width += dst_x, dst_x = 0;
  if (dst_y < 0) src_y -= dst_y, height += dst_y, dst_y = 0;
  if (dst_x >= GetWidth() || dst_y >= Rows()) return;
  width = std::min(width, GetWidth() - dst_x);
  height = std::min(height, Rows() - dst_y);
  clip_to_source();
  if (width < 1 || height < 1) return;
  dib::flush_gdi();
  for (int row = 0; row < height; ++row) {
    std::uint8_t* to = Row(dst_y + row);
    const std::uint8_t* from = source.Row(src_y + row);
    if (bits == source_bits) {
      dib::copy_pixels(to, dst_x, from, src_x, width, bits);
      continue;
    }
    // 24 and 32 bits mixed: the colour bytes move, a 32-bit destination keeps its fourth byte.
    int to_bpp = bits / 8, from_bpp = source_bits / 8;
    for (int x = 0; x < width; ++x) std::memcpy(to + (dst_x + x) * to_bpp, from + (src_x + x) * from_bpp, 3);
  }
}

// The 2047 is an upper limit for both sides that CopyFrom cuts down to the source; columns and
// rows beyond it are not copied.
void Dib::CopyFromAt(const Dib& source, int x, int y) { CopyFrom(source, x, y, 0, 0, 2047, 2047); }

std::unique_ptr<Dib> Dib::CreateSubDib(int x, int y, int width, int height) const {
  if (IsEmpty() || bits_ == nullptr) return nullptr;
  // Coordinates are taken modulo 65536, so -1 becomes 65535 and normally falls outside the picture
  // instead of being clipped to 0.
  int left = static_cast<std::uint16_t>(x);
  int top = static_cast<std::uint16_t>(y);
  // Only the right and bottom edges are trimmed: in a Dib 100 wide, x = 90 and width = 30 leave 10
  // columns.
  width = left < GetWidth() ? std::min(width, GetWidth() - left) : 0;
  height = top < Rows() ? std::min(height, Rows() - top) : 0;
  if (width <= 0 || height <= 0) return nullptr;
  auto sub = std::make_unique<Dib>();
  if (!sub->Create(width, height, GetBitCount())) return nullptr;
  dib::copy_palette_and_masks(*sub, *this);
  for (int row = 0; row < height; ++row)
    dib::copy_pixels(sub->Row(row), 0, Row(top + row), left, width, GetBitCount());
  return sub;
}

// The pixel in column j of stored row i goes to column i of stored row j, so the new Dib is Rows()
// wide and GetWidth() high. Both sides are addressed by stored rows through bits_ and stride_, not
// through Row().
std::unique_ptr<Dib> Dib::CreateTransposed() const {
  if (IsEmpty() || bits_ == nullptr) return nullptr;
  auto transposed = std::make_unique<Dib>();
  if (!transposed->Create(Rows(), GetWidth(), GetBitCount())) return nullptr;
  dib::copy_palette_and_masks(*transposed, *this);
  int bits = GetBitCount();
  // The colour bytes move; a 32-bit alpha byte does not.
  int moved = bits == 32 ? 3 : bits / 8;
  for (int i = 0; i < Rows(); ++i) {
    const std::uint8_t* from = bits_ + static_cast<std::ptrdiff_t>(i) * stride_;
    for (int j = 0; j < GetWidth(); ++j) {
      std::uint8_t* to = transposed->bits_ + static_cast<std::ptrdiff_t>(j) * transposed->stride_;
      if (bits < 8) {
        // Pixels below 8 bits share bytes, so they go one at a time through the masked setter.
        dib::copy_pixels(to, i, from, j, 1, bits);
      } else {
        std::memcpy(to + i * (bits / 8), from + j * (bits / 8), static_cast<std::size_t>(moved));
      }
    }
  }
  return transposed;
}

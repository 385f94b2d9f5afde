// The Dib object: creation, wrapping, ownership, packing and accessors.
#include "foundation/dib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "dib_internal.h"

// Keeps a bitmap's header, colour table and rows, either in storage the object owns or in memory
// lent by a caller. Create builds owned storage and the copy constructor fills it from another
// Dib; Attach borrows, and MakePacked moves everything into one block. Create, Attach and
// MakePacked release the earlier content through Free, so whatever is still needed from it has to
// be saved before that. Row hides whether rows are stored top-down or bottom-up.
LONG DibStride(LONG width, int bit_count) {
  std::int64_t bits = std::int64_t(width) * bit_count;
  // Rounds up to whole bytes, then to a multiple of four: 5 pixels at 24 bits take 15 bytes and
  // give a stride of 16.
  std::int64_t bytes = (bits + 7) / 8;
  return static_cast<LONG>((bytes + 3) & ~std::int64_t{3});
}

// Four bytes for each of 2^bit_count entries: 8 bits give 4 << 8 = 1024 bytes, 1 bit gives 8.
int DibColourTableBytes(int bit_count) { return bit_count < 16 ? 4 << bit_count : 0; }

namespace norv::foundation::dib {

bool supported_depth(int bit_count) {
  switch (bit_count) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

std::optional<std::size_t> image_bytes(std::int64_t width, std::int64_t height, int bit_count) {
  if (width < 1 || height < 1 || !supported_depth(bit_count)) return std::nullopt;
  std::int64_t stride = ((width * bit_count + 7) / 8 + 3) & ~std::int64_t{3};
  // The header records the size in a DWORD and the stride in a LONG; keep both exact.
  if (stride > kMaxImageBytes || height > kMaxImageBytes / stride) return std::nullopt;
  // The division test above bounds this product before it is computed, so it cannot overflow.
  return static_cast<std::size_t>(stride * height);
}

std::size_t header_block_bytes(int bit_count) {
  // Room for the colour table, or for the three BI_BITFIELDS masks at 16 and 32 bits.
  return sizeof(BITMAPINFOHEADER) + std::max<std::size_t>(DibColourTableBytes(bit_count), 3 * sizeof(DWORD));
}

RGBQUAD* colour_table(BITMAPINFO* info) {
  return reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(info) + sizeof(BITMAPINFOHEADER));
}

// Returns null instead of throwing, and leaves the bytes uninitialised; callers test the pointer
// and fill the block themselves.
std::unique_ptr<std::uint8_t[]> allocate(std::size_t bytes) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]);
}

}  // namespace norv::foundation::dib

namespace dib = norv::foundation::dib;

Dib::Dib() = default;

// A constructor cannot return Create's result; after a failure header_ is still null.
Dib::Dib(int width, int height) { Create(width, height, 24); }

Dib::Dib(int width, int height, int bit_count) { Create(width, height, bit_count); }

Dib::Dib(BITMAPINFO* info, void* bits) { Attach(info, bits); }

Dib::Dib(const Dib& other) {
  // A copy keeps the source's whole picture and its colour table.
  if (other.IsEmpty() || !Create(other.GetWidth(), other.Rows(), other.GetBitCount())) return;
  if (GetColourTableSize() > 0)
    std::memcpy(GetColourTable(), other.GetColourTable(), static_cast<std::size_t>(GetColourTableSize()));
  header_->bmiHeader.biCompression = other.header_->bmiHeader.biCompression;
  if (other.header_->bmiHeader.biCompression == BI_BITFIELDS)
    std::memcpy(dib::colour_table(header_), dib::colour_table(other.header_), 3 * sizeof(DWORD));
  // The strides can differ, because Attach may derive one from biSizeImage; the smaller keeps each
  // copy within both rows.
  std::size_t row_bytes = std::min<std::size_t>(static_cast<std::size_t>(stride_), static_cast<std::size_t>(other.stride_));
  for (int y = 0; y < Rows(); ++y) std::memcpy(Row(y), other.Row(y), row_bytes);
}

Dib::~Dib() { Free(); }

// Only forgets the pointers. Free releases owned storage first, and memory borrowed through Attach
// stays with the caller.
void Dib::reset_fields() {
  header_ = nullptr;
  stride_ = 0;
  bits_ = nullptr;
  packed_ = false;
  owns_header_ = false;
  owns_bits_ = false;
}

void Dib::Free() {
  dib::flush_gdi();
  // Deleting the section also frees its pixels, so bits_ dangles until reset_fields runs.
  if (section_ != nullptr) DeleteObject(section_);
  section_ = nullptr;
  header_block_.reset();
  bits_block_.reset();
  reset_fields();
}

// Sizes below 1 are raised to 1, so Create(0, -5, 24) makes a 1 by 1 bottom-up picture. The old
// picture is gone even when this returns false.
bool Dib::Create(int width, int height, int bit_count) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  Free();
  auto size = dib::image_bytes(width, height, bit_count);
  if (!size) return false;
  auto header_block = dib::allocate(dib::header_block_bytes(bit_count));
  if (!header_block) return false;
  std::memset(header_block.get(), 0, dib::header_block_bytes(bit_count));
  auto* info = reinterpret_cast<BITMAPINFO*>(header_block.get());
  LONG stride = DibStride(width, bit_count);
  info->bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<WORD>(bit_count), BI_RGB,
                     static_cast<DWORD>(*size), 0, 0, 0, 0};
  // Only 8-bit pictures start with a grey ramp; the 1-bit and 4-bit tables stay all zero until
  // entries are set.
  if (bit_count == 8) {
    RGBQUAD* table = dib::colour_table(info);
    for (int i = 0; i < 256; ++i) table[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
  }
  // The bits live in a DIB section so that GDI can draw into them; plain memory serves when no
  // section can be made.
  void* section_bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &section_bits, nullptr, 0);
  if (section != nullptr && section_bits != nullptr) {
    GdiFlush();
    section_ = section;
    bits_ = static_cast<std::uint8_t*>(section_bits);
  } else {
    if (section != nullptr) DeleteObject(section);
    bits_block_ = dib::allocate(*size);
    if (!bits_block_) return false;
    bits_ = bits_block_.get();
  }
  std::memset(bits_, 0, *size);
  // Moving the unique_ptr does not move the block, so info still points at the header.
  header_block_ = std::move(header_block);
  header_ = info;
  stride_ = stride;
  owns_header_ = true;
  owns_bits_ = true;
  return true;
}

// Borrows both pointers, which must outlive their use here. They must not point into this Dib's
// own storage, since Free runs first.
void Dib::Attach(BITMAPINFO* info, void* bits) {
  Free();
  if (info == nullptr) return;
  header_ = info;
  bits_ = static_cast<std::uint8_t*>(bits);
  BITMAPINFOHEADER& h = info->bmiHeader;
  LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Zero rows cannot be a divisor and a zero size says nothing about the stride, so both cases
  // compute it and write the size into the caller's header. Otherwise 4800 bytes over 100 rows
  // give a stride of 48.
  if (h.biSizeImage == 0 || rows == 0) {
    stride_ = DibStride(h.biWidth, h.biBitCount);
    h.biSizeImage = static_cast<DWORD>(stride_) * static_cast<DWORD>(rows);
  } else {
    stride_ = static_cast<LONG>(h.biSizeImage / static_cast<DWORD>(rows));
  }
}

void Dib::AttachInfo(BITMAPINFO* info) { Attach(info, nullptr); }

int Dib::MakePacked() {
  if (packed_) return 1;
  if (IsEmpty() || bits_ == nullptr) return 0;
  std::size_t table = header_->bmiHeader.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD)
                                                                          : static_cast<std::size_t>(GetColourTableSize());
  std::size_t image = header_->bmiHeader.biSizeImage;
  std::size_t head = std::max(sizeof(BITMAPINFOHEADER) + table, dib::header_block_bytes(GetBitCount()));
  auto block = dib::allocate(head + image);
  if (!block) return 0;
  std::memset(block.get(), 0, head);
  std::memcpy(block.get(), header_, sizeof(BITMAPINFOHEADER) + table);
  std::memcpy(block.get() + head, bits_, image);
  // Free clears stride_, so it is saved first; the header and pixels were copied above for the
  // same reason.
  LONG stride = stride_;
  Free();
  header_block_ = std::move(block);
  header_ = reinterpret_cast<BITMAPINFO*>(header_block_.get());
  // Only 40 header bytes were copied, even if the attached header declared a longer size.
  header_->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // The pixels lie inside header_block_ and are released with it, so owns_bits_ stays false.
  bits_ = header_block_.get() + head;
  stride_ = stride;
  packed_ = true;
  owns_header_ = true;
  return 1;
}

std::uint8_t* Dib::GetBits() const {
  dib::flush_gdi();
  return bits_;
}

LONG Dib::GetWidth() const { return header_ ? header_->bmiHeader.biWidth : 0; }

LONG Dib::GetHeight() const { return header_ ? header_->bmiHeader.biHeight : 0; }

int Dib::GetBitCount() const { return header_ ? header_->bmiHeader.biBitCount : 0; }

int Dib::Rows() const {
  LONG h = GetHeight();
  return h < 0 ? -h : h;
}

int Dib::GetColourTableSize() const { return header_ ? DibColourTableBytes(GetBitCount()) : 0; }

RGBQUAD* Dib::GetColourTable() const {
  if (header_ == nullptr || GetBitCount() >= 16) return nullptr;
  return dib::colour_table(header_);
}

void Dib::SetColourTable(const RGBQUAD* entries, int count) {
  RGBQUAD* table = GetColourTable();
  if (table == nullptr || entries == nullptr || count <= 0) return;
  // Surplus entries are cut off: 300 entries for an 8-bit table copy 1024 bytes. A shorter list
  // leaves the remaining entries unchanged.
  std::size_t bytes = std::min<std::size_t>(4 * static_cast<std::size_t>(count), static_cast<std::size_t>(GetColourTableSize()));
  std::memcpy(table, entries, bytes);
}

// Counts y from the top of the picture: with 10 bottom-up rows, y = 0 is stored row 9. The range
// is not checked, so y must lie in 0 to Rows() - 1.
std::uint8_t* Dib::Row(int y) const {
  int stored = GetHeight() > 0 ? Rows() - 1 - y : y;
  return bits_ + static_cast<std::ptrdiff_t>(stored) * stride_;
}

// Kept apart from the picture library's BMP codec: the Dib reads only uncompressed rows into its own bitmap, where the codec serves every depth and compression.
// BMP files and streams as the Dib reads and writes them: uncompressed rows at 1, 4, 8, 16, 24
// and 32 bits. The reader checks every header field against what it will hold, reads at most
// the picture's bytes and fails on data that ends early.
#include "bmp_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "dib_internal.h"

namespace norv::foundation::dib {
namespace {

static_assert(std::endian::native == std::endian::little, "BMP records are copied as little-endian memory");

constexpr std::size_t kFileHeaderBytes = 14;
constexpr DWORD kMaskBytes = 3 * sizeof(DWORD);

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Masks {
  std::uint32_t red, green, blue;
};

// Header sizes of the Windows bitmap header family (40 and its V2, V3, V4 and V5 extensions).
bool known_header_size(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

enum class Layout { kPlain, kRgb565, kUnsupported };

// What a set of BI_BITFIELDS masks means for a Dib: the standard layout of its depth (read as
// BI_RGB), 5-6-5 at 16 bits (kept as BI_BITFIELDS), or something a Dib does not hold.
Layout bitfields_layout(int bits, const Masks& m) {
  if (bits == 16 && m.red == 0x7C00 && m.green == 0x03E0 && m.blue == 0x001F) return Layout::kPlain;
  if (bits == 16 && m.red == 0xF800 && m.green == 0x07E0 && m.blue == 0x001F) return Layout::kRgb565;
  if (bits == 32 && m.red == 0xFF0000 && m.green == 0xFF00 && m.blue == 0xFF) return Layout::kPlain;
  return Layout::kUnsupported;
}

}  // namespace

int read_bmp(ByteSource& source, Dib& dib) {
  dib.Free();
  std::array<std::uint8_t, kFileHeaderBytes> file_header{};
  if (!source.read_exact(file_header)) return kBmpShortFileHeader;
  if (file_header[0] != 'B' || file_header[1] != 'M') return kBmpNotBitmap;
  const std::uint64_t bits_offset = le32(&file_header[10]);

  std::array<std::uint8_t, 124> info{};
  if (!source.read_exact(std::span(info).first(4))) return kBmpShortData;
  const std::uint32_t info_size = le32(info.data());
  if (!known_header_size(info_size)) return kBmpBadHeader;
  if (!source.read_exact(std::span(info).subspan(4, info_size - 4))) return kBmpShortData;

  const std::int32_t width = static_cast<std::int32_t>(le32(&info[4]));
  const std::int32_t height = static_cast<std::int32_t>(le32(&info[8]));
  const int planes = le16(&info[12]);
  const int bits = le16(&info[14]);
  const std::uint32_t compression = le32(&info[16]);
  const std::uint32_t colours_used = le32(&info[32]);
  if (planes != 1 || !supported_depth(bits)) return kBmpBadHeader;
  if (width < 1 || height == 0 || height == INT32_MIN) return kBmpBadHeader;
  const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;

  Layout layout = Layout::kPlain;
  std::uint64_t table_start = kFileHeaderBytes + info_size;
  if (compression == BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return kBmpBadHeader;
    Masks masks{};
    if (info_size >= 52) {
      masks = {le32(&info[40]), le32(&info[44]), le32(&info[48])};
    } else {
      // A plain 40-byte header keeps its masks right behind it, before the pixels.
      std::array<std::uint8_t, kMaskBytes> raw{};
      if (bits_offset < table_start + kMaskBytes) return kBmpBadHeader;
      if (!source.read_exact(raw)) return kBmpShortData;
      masks = {le32(&raw[0]), le32(&raw[4]), le32(&raw[8])};
      table_start += kMaskBytes;
    }
    layout = bitfields_layout(bits, masks);
    if (layout == Layout::kUnsupported) return kBmpBadHeader;
  } else if (compression != BI_RGB) {
    return kBmpBadHeader;
  }

  std::uint64_t table_entries = 0;
  if (bits < 16) {
    const std::uint64_t full = 1u << bits;
    if (colours_used > full) return kBmpBadHeader;
    table_entries = colours_used != 0 ? colours_used : full;
  }
  if (bits_offset < table_start) return kBmpBadHeader;
  // A colour table shorter than declared ends where the pixels begin.
  table_entries = std::min(table_entries, (bits_offset - table_start) / 4);

  auto image = image_bytes(width, rows, bits);
  if (!image) return kBmpBadHeader;
  // Refuse a picture larger than the data behind its header before allocating it.
  if (auto left = source.remaining(); left && *left < (bits_offset - source.position()) + *image) return kBmpShortData;
  if (!dib.Create(width, static_cast<int>(rows), bits)) return kBmpBadHeader;

  BITMAPINFO* header = dib.GetInfo();
  if (layout == Layout::kRgb565) {
    header->bmiHeader.biCompression = BI_BITFIELDS;
    auto* masks = reinterpret_cast<std::uint8_t*>(colour_table(header));
    put32(masks, 0xF800);
    put32(masks + 4, 0x07E0);
    put32(masks + 8, 0x001F);
  }
  header->bmiHeader.biXPelsPerMeter = static_cast<LONG>(le32(&info[24]));
  header->bmiHeader.biYPelsPerMeter = static_cast<LONG>(le32(&info[28]));

  auto fail = [&](int code) {
    dib.Free();
    return code;
  };
  if (table_entries > 0) {
    auto* table = reinterpret_cast<std::uint8_t*>(dib.GetColourTable());
    if (!source.seek(table_start) || !source.read_exact(std::span(table, table_entries * 4))) return fail(kBmpShortData);
  }
  if (!source.seek(bits_offset)) return fail(kBmpShortData);
  const std::size_t stride = static_cast<std::size_t>(dib.GetStride());
  if (height > 0) {
    if (!source.read_exact(std::span(dib.GetBits(), *image))) return fail(kBmpShortData);
  } else {
    // Top-down rows are turned into the Dib's bottom-up order.
    for (int y = 0; y < rows; ++y)
      if (!source.read_exact(std::span(dib.Row(y), stride))) return fail(kBmpShortData);
  }
  return kBmpDone;
}

int write_bmp(ByteSink& sink, const Dib& dib) {
  if (dib.IsEmpty() || dib.GetBits() == nullptr) return kBmpWriteEmpty;
  const BITMAPINFO* info = dib.GetInfo();
  const bool bitfields = info->bmiHeader.biCompression == BI_BITFIELDS && dib.GetBitCount() >= 16;
  const std::uint32_t table_bytes = bitfields ? kMaskBytes : static_cast<std::uint32_t>(dib.GetColourTableSize());
  const std::uint64_t image = static_cast<std::uint64_t>(dib.GetStride()) * static_cast<std::uint64_t>(dib.Rows());
  const std::uint32_t offset = static_cast<std::uint32_t>(kFileHeaderBytes + sizeof(BITMAPINFOHEADER) + table_bytes);

  std::array<std::uint8_t, kFileHeaderBytes> file_header{'B', 'M'};
  put32(&file_header[2], static_cast<std::uint32_t>(offset + image));
  put32(&file_header[10], offset);
  if (!sink.write(file_header)) return kBmpWriteFileHeaderFailed;

  BITMAPINFOHEADER header = info->bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biSizeImage = static_cast<DWORD>(image);
  header.biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
  std::array<std::uint8_t, sizeof(BITMAPINFOHEADER)> header_bytes{};
  std::memcpy(header_bytes.data(), &header, sizeof header);  // little-endian host, as the file
  auto* table = reinterpret_cast<const std::uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
  if (!sink.write(header_bytes) || !sink.write(std::span(table, table_bytes)) ||
      !sink.write(std::span<const std::uint8_t>(dib.GetBits(), image)))
    return kBmpWriteFailed;
  return kBmpDone;
}

}  // namespace norv::foundation::dib

namespace dib = norv::foundation::dib;

int Dib::ReadBMPFile(const char* path) {
  Free();
  auto source = dib::open_file_source(path);
  if (!source) return dib::kBmpCannotOpen;
  return dib::read_bmp(*source, *this);
}

int Dib::WriteBMPFile(const char* path) const {
  if (IsEmpty() || bits_ == nullptr) return dib::kBmpWriteEmpty;
  dib::FileSink sink;
  if (!sink.open(path)) return dib::kBmpCannotOpen;
  int result = dib::write_bmp(sink, *this);
  if (result != dib::kBmpDone) return result;
  return sink.commit() ? dib::kBmpDone : dib::kBmpWriteFailed;
}

int Dib::ReadBMPStream(IStream* stream) {
  Free();
  auto source = dib::make_stream_source(stream);
  if (!source) return dib::kBmpShortFileHeader;
  return dib::read_bmp(*source, *this);
}

int Dib::WriteBMPStream(IStream* stream) const {
  if (IsEmpty() || bits_ == nullptr) return dib::kBmpWriteEmpty;
  if (stream == nullptr) return dib::kBmpWriteFileHeaderFailed;
  dib::StreamSink sink(stream);
  return dib::write_bmp(sink, *this);
}

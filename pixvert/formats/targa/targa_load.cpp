// Loading a Targa file. The colour map and the pixel data are read at once and the rows taken
// from there, bottom row first unless the file says top-down, mirrored back when stored right to
// left. A short map or data, packets that end before the picture does, or a load the progress
// sink stops, fail with nothing handed out.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/targa/targa_format.h"

namespace pixvert {
namespace {

// A packet header and one pixel stand for at most 128 pixels.
constexpr std::uint64_t kBestTargaRatio = 128;

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 255, 16 gives
// 132 and 0 stays 0.
BYTE scale5(unsigned value) { return static_cast<BYTE>(value << 3 | value >> 2); }

// The colours pixel values stand for: the file's colour map (entries of 15, 16, 24 or 32
// bits), else black and white for 1 bit and a grey ramp for the other depths.
std::array<RGBQUAD, 256> file_palette(const TargaHeader& header, std::span<const std::uint8_t> map) {
  std::array<RGBQUAD, 256> palette;
  // Entries the map does not supply stay opaque black, so a pixel value beyond a short map still
  // finds a defined colour.
  palette.fill(RGBQUAD{0, 0, 0, 255});
  if (!map.empty()) {
    const std::size_t entryBytes = header.map_entry_bytes();
    // Pixel values that use the palette fit in a byte, so entries past 256 are left out. The
    // division cannot be by 0, as an entry size of 0 makes the map empty.
    const std::size_t entries = std::min<std::size_t>(map.size() / entryBytes, palette.size());
    for (std::size_t k = 0; k < entries; ++k) {
      const std::uint8_t* e = &map[k * entryBytes];
      if (entryBytes == 2) {
        const unsigned word = e[0] | e[1] << 8;
        // Blue is in the low five bits, then green, then red; the top bit is ignored. The word
        // 0x7C00 becomes pure red, 255.
        palette[k] = RGBQUAD{scale5(word & 31), scale5(word >> 5 & 31), scale5(word >> 10 & 31), 255};
      } else {
        // Entries of 3 and 4 bytes both start blue, green, red; a fourth byte is passed over and
        // 255 put in its place.
        palette[k] = RGBQUAD{e[0], e[1], e[2], 255};
      }
    }
    return palette;
  }
  if (header.depth == 1) {
    palette[1] = RGBQUAD{255, 255, 255, 255};
    return palette;
  }
  const unsigned levels = header.depth == 4 ? 16 : 256;
  for (unsigned k = 0; k < levels; ++k) {
    // The step is 17 for 16 levels and 1 for 256, so the last level comes out at exactly 255 in
    // both.
    const auto v = static_cast<BYTE>(k * (255 / (levels - 1)));
    palette[k] = RGBQUAD{v, v, v, 255};
  }
  return palette;
}

// One stored row as one unit a pixel: pixels of 1 and 4 bits become a byte each.
void unpack_row(const TargaHeader& header, std::span<const std::uint8_t> stored, std::size_t width,
                std::vector<std::uint8_t>& pixels) {
  // The highest bit is the leftmost pixel: a stored byte 0xA0 begins 1, 0, 1.
  if (header.depth == 1) {
    for (std::size_t x = 0; x < width; ++x) pixels[x] = static_cast<std::uint8_t>(stored[x / 8] >> (7 - x % 8) & 1);
  } else if (header.depth == 4) {
    // The high half of a byte is the left pixel, so 0x5C gives 5 and then 12.
    for (std::size_t x = 0; x < width; ++x)
      pixels[x] = static_cast<std::uint8_t>(x % 2 == 0 ? stored[x / 2] >> 4 : stored[x / 2] & 15);
  } else {
    // From 8 bits up, a stored row and the pixel buffer are both width times the pixel's bytes, so
    // the sizes agree.
    std::memcpy(pixels.data(), stored.data(), pixels.size());
  }
}

void mirror_row(std::vector<std::uint8_t>& pixels, std::size_t width, std::size_t unit) {
  // Whole pixels are swapped, which keeps the bytes inside each in order. The width must be at
  // least 1, since width - 1 wraps at 0; a middle pixel stays where it is.
  for (std::size_t left = 0, right = width - 1; left < right; ++left, --right)
    std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(left * unit),
                     pixels.begin() + static_cast<std::ptrdiff_t>((left + 1) * unit),
                     pixels.begin() + static_cast<std::ptrdiff_t>(right * unit));
}

void place_row(const TargaHeader& header, const std::vector<std::uint8_t>& pixels, std::size_t width,
               const std::array<RGBQUAD, 256>& palette, BYTE* out) {
  switch (header.depth) {
    case 1:
      // The pixels are merged in with OR, so the bytes have to start at 0. Rounding up covers an
      // odd width: pixels 1, 0, 1 become 0x10, 0x10.
      std::fill_n(out, (width + 1) / 2, BYTE{0});
      for (std::size_t x = 0; x < width; ++x) out[x / 2] |= static_cast<BYTE>(pixels[x] << (x % 2 == 0 ? 4 : 0));
      break;
    // The picture is 24-bit here, so each value is replaced by its colour. Values from unpack_row
    // are at most 15, well inside the palette.
    case 4:
      for (std::size_t x = 0; x < width; ++x) {
        const RGBQUAD& c = palette[pixels[x]];
        out[3 * x] = c.rgbBlue;
        out[3 * x + 1] = c.rgbGreen;
        out[3 * x + 2] = c.rgbRed;
      }
      break;
    default: std::memcpy(out, pixels.data(), pixels.size()); break;
  }
}

}  // namespace

HRESULT TargaFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                              IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                              DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  // A caller that says it gives a size must pass both the size and the header to go with it.
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  const std::optional<TargaHeader> header = probe(name);
  if (!header) return refuse(E_FAIL, name, "not a Targa file this translator reads");
  header_ = *header;
  // A recognised header can still pair a type with a depth that does not suit it, such as
  // colour-mapped with 24 bits, so this second test comes before load.
  if (!targa_pixels_placeable(*header))
    return refuse(E_FAIL, name, "Targa image type %u cannot hold %u-bit pixels", header->imageType, header->depth);
  return load(name, *header, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT TargaFormat::load(const char* name, const TargaHeader& header, DWORD pixelFormat, IPixvertImage2** result,
                          IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                          DWORD* targetSize, BOOL sizeGiven) {
  const std::size_t width = header.width;
  const LONG rows = header.height;
  const DWORD produced = targa_produced_format(header.depth);
  if (!picture_size_acceptable(name, header.width, header.height, produced, pixelFormat)) return E_FAIL;

  ProgressScope scope(progress);
  StreamCloser closer{stream_};
  const HRESULT opened = stream_->Open(name, kAccessRead);
  if (FAILED(opened)) return opened;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  LONG size = 0;
  if (FAILED(stream_->GetSize(&size)) || size < 0) return E_FAIL;
  const auto fileSize = static_cast<std::uint64_t>(size);
  // The offset counts header, id field and map, so past this point the map lies wholly inside the
  // file.
  if (fileSize < header.pixel_offset()) return refuse(E_FAIL, name, "the Targa file ends inside its colour map");

  std::optional<TargaFooter> footer;
  std::array<std::uint8_t, kTargaFooterSize> tail{};
  ExactReader reader(stream_);
  // Below 44 bytes a footer would overlap the header, and the subtraction for the seek could wrap.
  if (fileSize >= kTargaHeaderSize + kTargaFooterSize) {
    if (FAILED(stream_->Seek(static_cast<LONG>(fileSize - kTargaFooterSize), kSeekFromStart)) ||
        FAILED(reader.read(tail.data(), static_cast<DWORD>(tail.size()))))
      return E_FAIL;
    footer = targa_footer_from_bytes(tail);
  }
  const std::uint64_t dataSize = targa_pixel_data_size(header, fileSize, footer);
  const std::uint64_t rowBytes = targa_row_bytes(width, header.depth);
  const std::uint64_t decodedBytes = rowBytes * static_cast<std::uint64_t>(rows);
  // Plain rows have an exact size, so a shortage shows before anything is allocated. Rows of less
  // than 8 bits round up to bytes: 10 pixels of 1 bit take 2.
  if (!header.run_length() && decodedBytes > dataSize)
    return refuse(E_FAIL, name, "the Targa file holds %llu of its %llu pixel bytes",
                  static_cast<unsigned long long>(dataSize), static_cast<unsigned long long>(decodedBytes));
  // Packets reveal their true size only when decoded, so here the claimed size is just weighed
  // against the data, and decode catches a shortage row by row. The floor of 1 keeps the size
  // passed on from being 0.
  if (header.run_length() && !declared_size_plausible(name, decodedBytes, std::max<std::uint64_t>(dataSize, 1), kBestTargaRatio))
    return E_FAIL;

  // A second pass is announced when the finished rows still have to be converted to the format
  // asked for.
  ProgressInfo record{0, rows, 0, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), rows, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;

  const std::size_t unit = targa_pixel_bytes(header.depth);
  std::vector<std::uint8_t> map, data, stored, pixels;
  try {
    map.resize(header.map_bytes());
    // Packets need everything up to the end of the pixel area, as their length is not declared;
    // plain data takes just the rows, leaving extra bytes unread.
    data.resize(static_cast<std::size_t>(header.run_length() ? dataSize : decodedBytes));
    stored.resize(static_cast<std::size_t>(rowBytes));
    pixels.resize(width * unit);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Reading the footer moved the stream, so it is set again, past the id field. The map and the
  // pixels follow each other, so the loop below needs no further seek but must read them in this
  // order.
  if (FAILED(stream_->Seek(static_cast<LONG>(kTargaHeaderSize + header.idLength), kSeekFromStart))) return E_FAIL;
  for (std::vector<std::uint8_t>* part : {&map, &data}) {
    if (part->empty()) continue;
    if (FAILED(reader.read(part->data(), static_cast<DWORD>(part->size()))))
      return refuse(E_FAIL, name, "the Targa file is cut short");
  }
  const std::array<RGBQUAD, 256> palette = file_palette(header, map);
  // As many entries as the picture's format holds: 16 for the 4-bit palette.
  const std::size_t entries = (GetInfoSizeForBitmap(produced) - sizeof(BITMAPINFOHEADER)) / sizeof(RGBQUAD);
  // The colour table sits directly behind the bitmap's header; the smaller count keeps the copy
  // inside both tables.
  std::copy_n(palette.begin(), std::min(entries, palette.size()), reinterpret_cast<RGBQUAD*>(bitmap->header + 1));

  const std::size_t pitch = GetImageBytesForFormat(produced, static_cast<LONG>(width));
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  const bool topDown = (header.descriptor & kTargaTopDown) != 0;
  // Made once, outside the loop, because a packet may run on from one row into the next.
  TargaRunDecoder decoder(data, unit);
  for (LONG y = 0; y < rows; ++y) {
    if (header.run_length()) {
      if (!decoder.decode(stored))
        return refuse(E_FAIL, name, "the Targa packets end at row %ld of %ld", static_cast<long>(y),
                      static_cast<long>(rows));
    } else {
      std::memcpy(stored.data(), data.data() + static_cast<std::size_t>(y) * stored.size(), stored.size());
    }
    unpack_row(header, stored, width, pixels);
    // Mirrored after unpacking, when each pixel has bytes of its own; packed 1-bit and 4-bit
    // pixels could not be swapped by bytes.
    if ((header.descriptor & kTargaRightToLeft) != 0) mirror_row(pixels, width, unit);
    // Memory holds the bottom row first, as the file does by default. In a top-down file of 3
    // rows, row 0 goes to memory row 2.
    const LONG memoryRow = topDown ? rows - 1 - y : y;
    place_row(header, pixels, width, palette, bits + static_cast<std::size_t>(memoryRow) * pitch);
    if (progress != nullptr) {
      record.rowsDone = y;
      if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // a stopped load hands out nothing
    }
  }

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  // The caller's pointer is passed on only here; ReadStep set it to null, so each earlier return
  // in load leaves it null.
  return hand_out_loaded(loaded, size, result);
}

}  // namespace pixvert

// Loading a PCX file. The whole coded body is read at once and decoded line by line from there,
// the top line into the last memory row. A file that ends before its last line, or whose lines
// are too short for the width, fails; so does a load the progress sink stops.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/pcx/pcx_format.h"

namespace pixvert {
namespace {

// A coded byte pair stands for at most 63 bytes of a line.
constexpr std::uint64_t kBestPcxRatio = 64;

// The arrangements place_line can unpack. Any other mix of bits and planes is Unknown, which load
// refuses before it opens the stream or makes a picture.
enum class PcxLayout { Bilevel, Palette8, Planes16, Rgb24, Unknown };

PcxLayout layout_of(const PcxHeader& header) {
  if (header.bitsPerPixel == 1 && header.planes == 1) return PcxLayout::Bilevel;
  if (header.bitsPerPixel == 8 && header.planes == 1) return PcxLayout::Palette8;
  if (header.bitsPerPixel == 1 && header.planes == 4) return PcxLayout::Planes16;
  if (header.bitsPerPixel == 8 && header.planes == 3) return PcxLayout::Rgb24;
  return PcxLayout::Unknown;
}

// Bytes of one plane of one line that the width needs.
std::size_t plane_bytes_needed(PcxLayout layout, std::size_t width) {
  // Eight pixels share a byte in the 1-bit layouts, rounded up, so 17 pixels need 3 bytes.
  return layout == PcxLayout::Bilevel || layout == PcxLayout::Planes16 ? (width + 7) / 8 : width;
}

// The file has red, green, blue and RGBQUAD starts with blue, hence the reversed indexes. The
// span's length sets how many entries are written: 6 bytes fill 2 entries and leave the rest of
// the palette alone.
void set_entries(RGBQUAD* palette, std::span<const std::uint8_t> rgb) {
  for (std::size_t k = 0; k < rgb.size() / 3; ++k)
    palette[k] = RGBQUAD{rgb[3 * k + 2], rgb[3 * k + 1], rgb[3 * k], 255};
}

// One decoded line (planes one after the other) into one memory row of the produced format.
void place_line(PcxLayout layout, std::span<const std::uint8_t> line, std::size_t planeBytes, std::size_t width,
                BYTE* row) {
  switch (layout) {
    case PcxLayout::Bilevel:
      // Two pixels share a byte and are OR-ed in below, so old contents must be cleared first.
      std::memset(row, 0, (width + 1) / 2);
      for (std::size_t x = 0; x < width; ++x) {
        // The leftmost pixel is the top bit. Pixel 10 is bit 5 of line[1] and, being even, lands
        // in the high half of row[5].
        const BYTE bit = (line[x / 8] >> (7 - x % 8)) & 1;
        row[x / 2] = static_cast<BYTE>(row[x / 2] | (x % 2 == 0 ? bit << 4 : bit));
      }
      break;
    // Copies the width and not the plane's length, as the file's lines may carry padding.
    case PcxLayout::Palette8: std::memcpy(row, line.data(), width); break;
    case PcxLayout::Planes16:
      for (std::size_t x = 0; x < width; ++x) {
        BYTE value = 0;
        // Plane k supplies bit k of the colour index: bits 1, 0, 1, 0 from planes 0 to 3 give 1 +
        // 4 = 5.
        for (std::size_t plane = 0; plane < 4; ++plane)
          value = static_cast<BYTE>(value | ((line[plane * planeBytes + x / 8] >> (7 - x % 8)) & 1) << plane);
        row[x] = value;
      }
      break;
    case PcxLayout::Rgb24:
      for (std::size_t x = 0; x < width; ++x) {
        // The planes come red, green, blue, while the memory row wants blue first.
        row[3 * x] = line[2 * planeBytes + x];
        row[3 * x + 1] = line[planeBytes + x];
        row[3 * x + 2] = line[x];
      }
      break;
    case PcxLayout::Unknown: break;
  }
}

}  // namespace

HRESULT PcxFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                            IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                            DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  // With a caller's size given, targetSize and targetInfo must both be there; targetBits may be
  // null as far as this check goes.
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  const std::optional<PcxHeader> header = probe(name);
  if (!header) return refuse(E_FAIL, name, "not a PCX file this translator reads");
  // Set only once the probe has passed, so a refused file leaves the earlier header in place.
  header_ = *header;
  return load(name, *header, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT PcxFormat::load(const char* name, const PcxHeader& header, DWORD pixelFormat, IPixvertImage2** result,
                        IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                        DWORD* targetSize, BOOL sizeGiven) {
  const PcxLayout layout = layout_of(header);
  if (layout == PcxLayout::Unknown)
    return refuse(E_FAIL, name, "PCX of %u planes of %u bits", static_cast<unsigned>(header.planes),
                  static_cast<unsigned>(header.bitsPerPixel));
  // The corners are inclusive, so 0 to 639 is 640 pixels. Signed 64-bit arithmetic makes reversed
  // corners come out as zero or negative (10 to 9 gives 0) instead of wrapping to a huge size.
  const std::int64_t width = std::int64_t{header.xMax} - header.xMin + 1;
  const std::int64_t height = std::int64_t{header.yMax} - header.yMin + 1;
  const DWORD produced = pcx_produced_format(std::uint32_t{header.bitsPerPixel} * header.planes);
  if (!picture_size_acceptable(name, width, height, produced, pixelFormat)) return E_FAIL;
  // This is the file's own line length, which may be more than the width needs. A smaller one must
  // be refused, or place_line would read beyond its plane.
  const std::size_t planeBytes = header.bytesPerLine;
  if (planeBytes < plane_bytes_needed(layout, static_cast<std::size_t>(width)))
    return refuse(E_FAIL, name, "PCX lines of %zu bytes for %lld pixels", planeBytes, static_cast<long long>(width));
  const std::size_t lineBytes = planeBytes * header.planes;

  ProgressScope scope(progress);
  StreamCloser closer{stream_};
  const HRESULT opened = stream_->Open(name, kAccessRead);
  if (FAILED(opened)) return opened;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  stream_->SetByteOrder(kLittleEndian);
  LONG fileSize = 0;
  // A file shorter than the header would make the unsigned subtraction below wrap.
  if (FAILED(stream_->GetSize(&fileSize)) || fileSize < static_cast<LONG>(kPcxHeaderSize)) return E_FAIL;
  const auto bodySize = static_cast<std::size_t>(fileSize) - kPcxHeaderSize;
  // Weighs the decoded size against the coded bytes before any picture or buffer of that size is
  // made. An empty body is counted as one byte.
  if (!declared_size_plausible(name, std::uint64_t{lineBytes} * static_cast<std::uint64_t>(height),
                               std::max<std::uint64_t>(bodySize, 1), kBestPcxRatio))
    return E_FAIL;

  const LONG rows = static_cast<LONG>(height);
  // A second pass is counted when another format is wanted, since convert_loaded_picture runs
  // after the decoding with the same progress sink.
  ProgressInfo record{0, rows, 0, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  // The picture is made in the produced format, not the requested one; the conversion comes after
  // the last line.
  HRESULT hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), rows, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;

  // The palette: the header's 16 entries, or for 256 colours the table at the end when its
  // marker is there.
  const std::uint32_t colours = 1u << (header.bitsPerPixel * header.planes % 32);
  // For other versions the palette stays as it came with the new picture. The colour count above
  // is 2, 16 or 256 for the palette layouts, and the % 32 keeps the shift within a 32-bit number.
  if (pcx_version_has_palette(header.version) && layout != PcxLayout::Rgb24) {
    // The colour table lies directly behind the bitmap header in memory.
    auto* palette = reinterpret_cast<RGBQUAD*>(bitmap->header + 1);
    bool fromEnd = false;
    // The table is the last 769 bytes of the file, so it is looked for only when the body can hold
    // that many.
    if (colours == 256 && bodySize >= kPcxEndPaletteSize) {
      std::array<std::uint8_t, kPcxEndPaletteSize> table{};
      DWORD count = table.size();
      hr = stream_->Seek(fileSize - static_cast<LONG>(kPcxEndPaletteSize), kSeekFromStart);
      if (FAILED(hr)) return hr;
      hr = stream_->Read(table.data(), &count);
      if (FAILED(hr) || count != table.size()) return FAILED(hr) ? hr : E_FAIL;
      if (table[0] == kPcxPaletteMarker) {
        set_entries(palette, std::span<const std::uint8_t>(table).subspan(1));
        fromEnd = true;
      }
    }
    // Without the end table a 256-colour picture gets only its first 16 entries, from the header.
    // A bilevel one takes 2 entries, 6 bytes.
    if (!fromEnd && (colours <= 16 || colours == 256))
      set_entries(palette, std::span<const std::uint8_t>(header.colours).first(3 * std::min<std::uint32_t>(colours, 16)));
  }

  std::vector<std::uint8_t> body, line;
  try {
    // The body includes the end palette if there is one. Decoding stops by line count and not at
    // the marker.
    body.resize(bodySize);
    line.resize(lineBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Reading the palette may have moved the stream to the end of the file, so the body's start has
  // to be sought again.
  hr = stream_->Seek(static_cast<LONG>(kPcxHeaderSize), kSeekFromStart);
  if (FAILED(hr)) return hr;
  DWORD count = static_cast<DWORD>(body.size());
  if (count > 0) {
    hr = stream_->Read(body.data(), &count);
    if (FAILED(hr) || count != body.size()) return FAILED(hr) ? hr : E_FAIL;
  }

  const std::size_t pitch = GetImageBytesForFormat(produced, static_cast<LONG>(width));
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  PcxLineDecoder decoder(body);
  for (LONG y = 0; y < rows; ++y) {
    if (!decoder.decode(line))
      return refuse(E_FAIL, name, "the PCX data ends at line %ld of %ld", static_cast<long>(y), static_cast<long>(rows));
    place_line(layout, line, planeBytes, static_cast<std::size_t>(width),
               bits + static_cast<std::size_t>(rows - 1 - y) * pitch);
    if (progress != nullptr) {
      record.rowsDone = y;
      if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // a stopped load hands out nothing
    }
  }

  ComPtr<IPixvertImage> loaded;
  // The result is handed out only after this step. Every earlier return leaves the caller's
  // pointer at the null that ReadStep stored.
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, fileSize, result);
}

}  // namespace pixvert

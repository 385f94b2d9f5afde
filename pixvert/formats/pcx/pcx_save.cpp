// Saving a PCX file: 256 colours as one 8-bit plane with the colour table at the end, or full
// colour as red, green and blue planes, every line run-length coded on its own.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/pcx/pcx_format.h"

namespace pixvert {
namespace {

// The line's planes as the file stores them, padding bytes cleared.
void split_line(const BYTE* row, int depth, std::size_t width, std::size_t planeBytes, std::vector<std::uint8_t>& line) {
  // The same buffer serves every row, and an odd width leaves one byte at the end of each plane
  // that the copies below don't write.
  std::fill(line.begin(), line.end(), std::uint8_t{0});
  if (depth == 8) {
    std::memcpy(line.data(), row, width);
    return;
  }
  // Turns blue, green, red triples into separate planes. With a width of 3 and planes of 4 bytes,
  // red goes to bytes 0 to 2, green to 4 to 6 and blue to 8 to 10.
  for (std::size_t x = 0; x < width; ++x) {
    line[x] = row[3 * x + 2];
    line[planeBytes + x] = row[3 * x + 1];
    line[2 * planeBytes + x] = row[3 * x];
  }
}

}  // namespace

HRESULT PcxFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  // The image is tested first, so a null one leaves saveName_ as it was.
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

// Settles the format, the size limits and the buffers before the target is opened, so a picture
// that can't be saved is refused without touching the file. After that the order is the file's
// own: header, lines, colour table, commit.
HRESULT PcxFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  // The depth chosen, else 256 colours for palette pictures and full colour for the others,
  // for this save only.
  int depth = saveDepth_;
  // Four-bit pictures are widened to 8 bits, as the only palette form written here has one byte
  // per pixel.
  if (depth == 0) depth = source->pixelFormat == PF_PAL8 || source->pixelFormat == PF_PAL4 ? 8 : 24;
  const DWORD format = depth == 8 ? PF_PAL8 : PF_RGB24;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  // From here on the pixels, size and palette come from bitmap; source is used again only for the
  // pass count.
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  // The sign of the stored height tells only the row order, so the file gets the absolute value.
  const LONG height = std::abs(storedHeight);
  if (width <= 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
    return refuse(E_INVALIDARG, saveName_, "a PCX side is 1 to 65535 pixels, not %ld x %ld", static_cast<long>(width),
                  static_cast<long>(height));

  // Plane lines are rounded up to an even length: 5 pixels take 6 bytes.
  const std::size_t planeBytes = (static_cast<std::size_t>(width) + 1) / 2 * 2;
  PcxHeader header{};
  header.manufacturer = kPcxManufacturer;
  header.version = kPcxWrittenVersion;
  header.encoding = kPcxRunLengthEncoding;
  header.bitsPerPixel = 8;
  // The far corner is inclusive and the near one stays 0 from the initialiser, so 640 pixels give
  // 639.
  header.xMax = static_cast<std::uint16_t>(width - 1);
  header.yMax = static_cast<std::uint16_t>(height - 1);
  header.xResolution = 72;
  header.yResolution = 72;
  header.planes = depth == 8 ? 1 : 3;
  header.bytesPerLine = static_cast<std::uint16_t>(planeBytes);
  header.paletteInfo = 1;

  std::vector<std::uint8_t> line, coded;
  try {
    line.resize(planeBytes * header.planes);
    // No byte codes to more than two, so twice the line is the worst case. Reserving it here means
    // pcx_encode, called outside this try block, never has to allocate.
    coded.reserve(2 * line.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  stream_->SetByteOrder(kLittleEndian);
  if (FAILED(target.write(pcx_header_bytes(header)))) return E_FAIL;

  const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
  const auto* bits = static_cast<const BYTE*>(bitmap->bits);
  ProgressInfo record{0, height, 0, source->pixelFormat == PF_RGB24 || source->pixelFormat == PF_PAL8 ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  for (LONG y = 0; y < height; ++y) {
    // Bottom-up pictures (positive height) keep the top line in the last memory row.
    const LONG memoryRow = storedHeight > 0 ? height - 1 - y : y;
    split_line(bits + static_cast<std::size_t>(memoryRow) * pitch, depth, static_cast<std::size_t>(width), planeBytes,
               line);
    // Empties the vector but keeps the reserved capacity.
    coded.clear();
    // The planes of a line are coded as one stretch, padding included, so a run may pass from one
    // plane into the next.
    pcx_encode(line, coded);
    if (FAILED(target.write(coded))) return E_FAIL;
    if (progress != nullptr) {
      record.rowsDone = y;
      if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // the old file stays
    }
  }
  if (depth == 8) {
    // The marker takes byte 0, so entry k starts at 1 + 3k and entry 255 ends at byte 768, the
    // last of the table.
    std::array<std::uint8_t, kPcxEndPaletteSize> table{};
    table[0] = kPcxPaletteMarker;
    const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap->header + 1);
    for (std::size_t k = 0; k < 256; ++k) {
      table[1 + 3 * k] = palette[k].rgbRed;
      table[2 + 3 * k] = palette[k].rgbGreen;
      table[3 + 3 * k] = palette[k].rgbBlue;
    }
    if (FAILED(target.write(table))) return E_FAIL;
  }
  // Reached only when every write has succeeded; each earlier return leaves the target
  // uncommitted.
  return target.commit();
}

}  // namespace pixvert

// Saving a Targa file: 256 colours with a full 24-bit colour map, or 16-, 24- or 32-bit true
// colour, rows from the bottom up, uncompressed, then the footer.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/targa/targa_format.h"

namespace pixvert {
namespace {

DWORD format_of_depth(int depth) {
  switch (depth) {
    case 8: return PF_PAL8;
    case 16: return PF_RGB555;
    case 32: return PF_RGBA32;
    default: return PF_RGB24;
  }
}

// The depth chosen, else the picture's own where the file holds it as it is, else 24 bits.
int depth_for(int chosen, DWORD pictureFormat) {
  if (chosen != 0) return chosen;
  switch (pictureFormat) {
    case PF_PAL8: return 8;
    case PF_RGB555: return 16;
    case PF_RGBA32: return 32;
    default: return 24;
  }
}

}  // namespace

HRESULT TargaFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  // The name goes into saveName_ here because save() takes it from there for its refusals and for
  // opening the target.
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

// Converts first, checks the size next and opens the target last, so a picture that cannot be
// saved is turned down before the output is touched.
HRESULT TargaFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  const int depth = depth_for(saveDepth_, source->pixelFormat);
  const DWORD format = format_of_depth(depth);
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  // A negative height marks a top-down bitmap; the file header takes only the magnitude, while the
  // sign picks the row order in the loop below.
  const LONG height = std::abs(storedHeight);
  if (width <= 0 || height == 0) return refuse(E_INVALIDARG, saveName_, "an empty picture cannot be saved");
  // The header stores each side in 16 bits, so the casts below would turn a width of 65536 into 0.
  if (width > 0xFFFF || height > 0xFFFF)
    return refuse(E_INVALIDARG, saveName_, "a Targa file holds at most 65535 pixels a side");

  TargaHeader header;
  // Only the 8-bit form carries a colour map: 256 entries of 24 bits, the 768 bytes written right
  // after the header.
  header.mapType = depth == 8 ? 1 : 0;
  header.imageType = depth == 8 ? kTargaMapped : kTargaTrueColour;
  header.mapLength = depth == 8 ? 256 : 0;
  header.mapEntryBits = depth == 8 ? 24 : 0;
  header.width = static_cast<std::uint16_t>(width);
  header.height = static_cast<std::uint16_t>(height);
  header.depth = static_cast<std::uint8_t>(depth);
  // The low four bits of the descriptor count the alpha bits per pixel, 8 at 32 bits; the origin
  // bit stays clear, which tells readers that rows run from the bottom up.
  header.descriptor = depth == 32 ? 8 : 0;

  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  if (FAILED(target.write(targa_header_bytes(header)))) return E_FAIL;
  if (depth == 8) {
    std::array<std::uint8_t, 768> map{};
    // The colour table lies directly behind the bitmap header; entries go out as blue, green, red
    // without their fourth byte, so entry 2 fills map bytes 6 to 8.
    const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap->header + 1);
    for (std::size_t k = 0; k < 256; ++k) {
      map[3 * k] = palette[k].rgbBlue;
      map[3 * k + 1] = palette[k].rgbGreen;
      map[3 * k + 2] = palette[k].rgbRed;
    }
    if (FAILED(target.write(map))) return E_FAIL;
  }
  // A file row is packed: 3 pixels at 24 bits take 9 bytes. The pitch below is the step between
  // rows in memory, and the two must not be interchanged.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * targa_pixel_bytes(static_cast<std::uint32_t>(depth));
  std::vector<std::uint8_t> row;
  try {
    row.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
  const auto* bits = static_cast<const BYTE*>(bitmap->bits);
  ProgressInfo record{0, height, 0, source->pixelFormat == format ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  for (LONG y = 0; y < height; ++y) {
    // The file's rows go from the bottom up; a top-down picture (negative height) has its
    // bottom row last in memory.
    const LONG memoryRow = storedHeight > 0 ? y : height - 1 - y;
    // With a stored height of -3, y = 0 copies memory row 2 and y = 2 copies row 0. Working on a
    // copy also keeps the mask below from changing the picture itself.
    std::memcpy(row.data(), bits + static_cast<std::size_t>(memoryRow) * pitch, rowBytes);
    // Pixels are stored low byte first, so odd offsets hold the high bytes: 0xFFFF becomes 0x7FFF.
    if (depth == 16)
      for (std::size_t x = 1; x < rowBytes; x += 2) row[x] &= 0x7F;  // the unused top bit stays clear
    if (FAILED(target.write(row))) return E_FAIL;
    if (progress != nullptr) {
      record.rowsDone = y;
      if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // the old file stays
    }
  }
  if (FAILED(target.write(targa_footer_bytes()))) return E_FAIL;
  return target.commit();
}

}  // namespace pixvert

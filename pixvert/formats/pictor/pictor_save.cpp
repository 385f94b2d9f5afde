// Saving a Pictor paint file: 8-bit palette pictures with a 256-entry palette of 6-bit values,
// 16-bit (5-5-5) and 24-bit pictures, rows from the bottom of the picture up, plain or packed
// one block per row.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/pictor/pictor_format.h"

namespace pixvert {
namespace {

// Rows longer than this are packed in several blocks, so that no block's packed bytes can
// outgrow its 16-bit size (the rarest byte value costs at most two bytes per 255).
constexpr std::size_t kLargestPackedPiece = 60000;

// The video-mode letter the paint program expects for a depth and picture size.
std::uint8_t video_mode(int depth, std::size_t width, std::size_t height) {
  // Both sides must fit a class, so 300 x 300 misses the first and lands in class 1. Anything
  // beyond 1024 x 768 keeps class 4, the last of the five letters.
  int sizeClass = 4;
  if (width <= 320 && height <= 200) sizeClass = 0;
  else if (width <= 640 && height <= 480) sizeClass = 1;
  else if (width <= 800 && height <= 600) sizeClass = 2;
  else if (width <= 1024 && height <= 768) sizeClass = 3;
  static constexpr char kModes[3][6] = {"LSTXZ", "Lstxz", "lSTXZ"};
  const char* modes = depth == 8 ? kModes[0] : depth == 16 ? kModes[1] : kModes[2];
  return static_cast<std::uint8_t>(modes[sizeClass]);
}

}  // namespace

// The name is kept in saveName_ because save takes no name: it opens the target and words its
// refusals from that field.
HRESULT PictorFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

// Builds the block count and all pixel data in memory before the target is opened. A refused size,
// a stopped save or a lack of memory therefore ends the call before anything is written.
HRESULT PictorFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  // The choice goes into a local, so saveDepth_ stays 0 and the next save follows its own picture.
  // 4-bit palette pictures are widened to 8 bits, and formats other than the palette ones and
  // PF_RGB555 are saved as 24-bit.
  int depth = saveDepth_;
  if (depth == 0) {
    if (source->pixelFormat == PF_PAL8 || source->pixelFormat == PF_PAL4) depth = 8;
    else if (source->pixelFormat == PF_RGB555) depth = 16;
    else depth = 24;
  }
  const DWORD format = depth == 8 ? PF_PAL8 : depth == 16 ? PF_RGB555 : PF_RGB24;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  // From here on pixels, size and palette come from bitmap, the picture in the format to be saved;
  // source only tells whether a conversion was needed.
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  const LONG height = std::abs(storedHeight);
  if (width <= 0 || height == 0) return refuse(E_INVALIDARG, saveName_, "an empty picture cannot be saved");
  if (width > 0xFFFF || height > 0xFFFF)
    return refuse(E_INVALIDARG, saveName_, "a Pictor file holds at most 65535 x 65535 pixels");

  const std::size_t rowLength = static_cast<std::size_t>(width) * static_cast<std::size_t>(depth / 8);
  // Rounds up to the number of blocks one row needs. A 24-bit row of 65535 pixels has 196605 bytes
  // and takes 4 blocks, so such a picture can have at most 16383 rows before the 16-bit block
  // count overflows.
  const std::size_t piecesPerRow = (rowLength + kLargestPackedPiece - 1) / kLargestPackedPiece;
  if (compression_ == 1 && piecesPerRow * static_cast<std::size_t>(height) > 0xFFFF)
    return refuse(E_INVALIDARG, saveName_, "the picture needs more blocks than a Pictor file counts");

  PictorHeader header{};
  header.magic = kPictorMagic;
  header.width = static_cast<std::uint16_t>(width);
  header.height = static_cast<std::uint16_t>(height);
  // The depth itself serves as the plane byte: pictor_planes reads 8 as one plane of 8 bits and
  // has cases of its own for 16 and 24.
  header.planeByte = static_cast<std::uint8_t>(depth);
  // These values must stay among the ones pictor_header_recognised accepts, or the translator
  // could not load its own files. They do not steer the packing, as each block carries its own
  // marker.
  header.marker = depth == 8 ? 0xFF : depth == 16 ? 0x31 : 0x33;
  header.videoMode = video_mode(depth, static_cast<std::size_t>(width), static_cast<std::size_t>(height));
  header.paletteType = depth == 8 ? 4 : 0;
  header.paletteLength = depth == 8 ? 768 : 0;

  std::vector<std::uint8_t> body;
  try {
    body.reserve(compression_ == 1 ? rowLength + rowLength / 64 + 16 : rowLength * static_cast<std::size_t>(height));
    // Holds the place of the block count, which is known only after the last row.
    body.resize(2);
    const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
    const auto* bits = static_cast<const BYTE*>(bitmap->bits);
    // A picture that had to be converted counts as two passes, the conversion and this loop.
    ProgressInfo record{0, height, 0, source->pixelFormat == format ? 1 : 2};
    if (progress != nullptr) progress->SetProgressState(record.passCount);
    std::size_t blocks = 0;
    for (LONG y = 0; y < height; ++y) {
      // The file starts with the bottom row: the first memory row of a bottom-up picture.
      const LONG memoryRow = storedHeight > 0 ? y : height - 1 - y;
      // The pitch steps from row to row in memory, while only rowLength bytes are taken, so row
      // padding stays out of the file. For a top-down picture of 3 rows, y = 0 reads memory row 2.
      const std::span<const std::uint8_t> row(bits + static_cast<std::size_t>(memoryRow) * pitch, rowLength);
      if (compression_ == 1) blocks += pictor_pack_blocks(row, kLargestPackedPiece, body);
      else body.insert(body.end(), row.begin(), row.end());
      record.rowsDone = y;
      if (scope.update(record, true) != S_OK) return E_ABORT;  // the old file stays
    }
    // A plain save leaves this at 0, which is how the loader tells plain pixels from blocks. A
    // packed save has at least one block per row, so its count cannot be 0, and the earlier check
    // keeps it within 16 bits.
    body[0] = static_cast<std::uint8_t>(blocks & 0xFF);
    body[1] = static_cast<std::uint8_t>(blocks >> 8);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  // The order is fixed: header, palette, then the body with the count in front. The loader looks
  // for the count right after the palette, at byte 785 for 8-bit files and byte 17 for the others.
  if (FAILED(target.write(pictor_header_bytes(header)))) return E_FAIL;
  if (depth == 8) {
    std::array<std::uint8_t, 768> palette{};
    const auto* entries = reinterpret_cast<const RGBQUAD*>(bitmap->header + 1);
    for (std::size_t k = 0; k < 256; ++k) {
      // Shifting by 2 turns 0 to 255 into the file's 0 to 63, so 200 becomes 50 and the lowest two
      // bits are lost. The colours are written one by one because an RGBQUAD holds blue first and
      // has a fourth byte.
      palette[3 * k] = static_cast<std::uint8_t>(entries[k].rgbRed >> 2);
      palette[3 * k + 1] = static_cast<std::uint8_t>(entries[k].rgbGreen >> 2);
      palette[3 * k + 2] = static_cast<std::uint8_t>(entries[k].rgbBlue >> 2);
    }
    if (FAILED(target.write(palette))) return E_FAIL;
  }
  if (FAILED(target.write(body))) return E_FAIL;
  // Reached only when every write has succeeded; a failed one returns without committing.
  return target.commit();
}

}  // namespace pixvert

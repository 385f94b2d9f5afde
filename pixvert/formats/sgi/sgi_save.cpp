// Saving an SGI file: three channels (24-bit pictures) or four (with alpha) of 1 byte a sample,
// verbatim or run-length packed with the row tables right after the header.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/sgi/sgi_format.h"

namespace pixvert {
namespace {

// Overwrites four bytes, highest first, and does not grow the vector, so the place must already
// exist: 512 becomes 00 00 02 00.
void put_number(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) out[offset + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

}  // namespace

// The name is kept in saveName_ before anything is saved, because save takes the target's name and
// the name for its refusals from there.
HRESULT SgiFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

// Brings the picture to 24 or 32 bits, builds tables and rows in memory, and opens the target only
// when the body is complete. An abort, a refusal or a lack of memory during building therefore
// happens before the target is opened.
HRESULT SgiFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  // The depth chosen, else four channels for pictures with alpha and three for the others.
  int depth = saveDepth_;
  if (depth == 0) depth = source->pixelFormat == PF_RGBA32 ? 32 : 24;
  const DWORD format = depth == 32 ? PF_RGBA32 : PF_RGB24;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  // A negative height marks rows stored from the top down; its size is used here, and the sign
  // decides the row order further on.
  const LONG height = std::abs(storedHeight);
  // The header holds each side in 16 bits, so this test must come before the casts that would cut
  // larger values.
  if (width <= 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
    return refuse(E_INVALIDARG, saveName_, "an SGI side is 1 to 65535 pixels, not %ld x %ld", static_cast<long>(width),
                  static_cast<long>(height));

  const std::size_t channels = static_cast<std::size_t>(depth) / 8;
  const auto rows = static_cast<std::size_t>(height);
  const auto columns = static_cast<std::size_t>(width);
  SgiHeader header{};
  header.magic = kSgiMagic;
  // The compression choice is written as it is, so its numbers must stay those of the file's
  // storage byte: 0 verbatim, 1 run-length.
  header.storage = static_cast<std::uint8_t>(compression_);
  header.bytesPerChannel = 1;
  header.dimension = 3;
  header.width = static_cast<std::uint16_t>(width);
  header.height = static_cast<std::uint16_t>(height);
  header.channels = static_cast<std::uint16_t>(channels);
  // The fields not set here stay 0 from the initialiser, which makes the minimum 0 and the colour
  // map kSgiMapNormal.
  header.maximum = 255;

  // The whole body is built first, tables included, and written in one go.
  const bool packed = compression_ == kSgiRunLength;
  const std::size_t tableBytes = packed ? 8 * rows * channels : 0;
  std::vector<std::uint8_t> body, samples;
  try {
    // The tables' room is laid down first and filled in row by row, while the packed rows are
    // appended behind it. Verbatim files have no tables, so their body starts with the samples.
    body.resize(tableBytes);
    // This is the unpacked size. Rows that pack badly can exceed it, since literals add count
    // bytes; the vector then grows, still inside the try block.
    body.reserve(tableBytes + rows * channels * columns);
    samples.resize(columns);
    const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
    const auto* bits = static_cast<const BYTE*>(bitmap->bits);
    ProgressInfo record{0, height, 0, source->pixelFormat == format ? 1 : 2};
    if (progress != nullptr) progress->SetProgressState(record.passCount);
    for (std::size_t c = 0; c < channels; ++c) {
      // The file's order is red, green, blue, alpha, while a pixel in memory holds blue, green,
      // red, alpha: channel 0 is read from byte 2.
      const std::size_t offset = c < 3 ? 2 - c : 3;
      for (std::size_t r = 0; r < rows; ++r) {
        // The file's first row is the bottom one: memory row 0 of bottom-up pictures.
        const std::size_t memoryRow = storedHeight > 0 ? r : rows - 1 - r;
        const BYTE* in = bits + memoryRow * pitch;
        for (std::size_t x = 0; x < columns; ++x) samples[x] = in[channels * x + offset];
        // Taken before the row is appended, this is its offset in the file. With 100 rows and 3
        // channels packed, the first row starts at 512 + 2400 = 2912.
        const std::size_t start = kSgiHeaderSize + body.size();
        if (packed) sgi_pack_row(samples, body);
        else body.insert(body.end(), samples.begin(), samples.end());
        if (packed) {
          const std::size_t index = c * rows + r;
          // A table entry has 32 bits, so a later start could not be recorded. Verbatim files
          // store no starts and skip this test.
          if (start > 0xFFFFFFFFu) return refuse(E_INVALIDARG, saveName_, "the picture is too large for an SGI file");
          put_number(body, 4 * index, static_cast<std::uint32_t>(start));
          // The length is what packing added to the body, closing 0 included.
          put_number(body, 4 * (rows * channels + index), static_cast<std::uint32_t>(kSgiHeaderSize + body.size() - start));
        }
        if (progress != nullptr && c + 1 == channels) {
          record.rowsDone = static_cast<LONG>(r);
          if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // the old file stays
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  // Header and body are written separately, in file order, and commit is reached only when both
  // writes have succeeded.
  if (FAILED(target.write(sgi_header_bytes(header)))) return E_FAIL;
  if (FAILED(target.write(body))) return E_FAIL;
  return target.commit();
}

}  // namespace pixvert

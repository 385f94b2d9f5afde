// Saving a 3-D studio still: one red-green-blue packet, and an alpha packet after it for 32-bit
// pictures, every row from the top of the picture down, plain or mixed run-length coded.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/softimage/softimage_format.h"

namespace pixvert {

// save() takes the name from saveName_, both for its refusals and to open the target, so it must
// be kept first.
HRESULT SoftImageFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

// The whole file is built in body, and the target is opened only after the last row is coded, so a
// stopped or out-of-memory save returns before touching it.
HRESULT SoftImageFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  // A chosen depth of 32 forces an alpha packet, 0 follows the picture's own format, and another
  // depth gives colour only, even when the picture has alpha.
  bool alpha = saveDepth_ == 32;
  if (saveDepth_ == 0)
    alpha = source->pixelFormat == PF_YUVA4224 || source->pixelFormat == PF_RGBA32 || source->pixelFormat == PF_YUVA4224_F1;
  const DWORD format = alpha ? PF_RGBA32 : PF_RGB24;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  // A negative biHeight means a top-down picture. The file gets the absolute height, while
  // storedHeight keeps the sign to pick the memory row.
  const LONG height = std::abs(storedHeight);
  if (width <= 0 || height == 0) return refuse(E_INVALIDARG, saveName_, "an empty picture cannot be saved");
  // Both sizes go into 16-bit fields: 65535 still fits, but 65536 would be stored as 0.
  if (width > 0xFFFF || height > 0xFFFF)
    return refuse(E_INVALIDARG, saveName_, "the file holds at most 65535 x 65535 pixels");

  SoftImageHeader header{};
  header.magic = kSoftImageMagic;
  header.version = kSoftImageOne;
  header.identifier = {'P', 'I', 'C', 'T'};
  header.width = static_cast<std::uint16_t>(width);
  header.height = static_cast<std::uint16_t>(height);
  header.ratio = kSoftImageOne;
  // With 1 or 2 here, softimage_picture_height would double the height and the loader would look
  // for only every other line.
  header.fields = 3;
  const std::uint8_t type = compression_ == 1 ? kPacketMixed : kPacketPlain;

  const auto w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> body, rgb, key;
  try {
    const auto head = softimage_header_bytes(header);
    body.assign(head.begin(), head.end());
    // A packet's first byte is 1 while another follows. 0xE0 is red, green and blue together (0x80
    // + 0x40 + 0x20), so the rows start at byte 112 with alpha and at 108 without.
    if (alpha) body.insert(body.end(), {1, 8, type, 0xE0, 0, 8, type, 0x10});
    else body.insert(body.end(), {0, 8, type, 0xE0});
    rgb.resize(3 * w);
    key.resize(w);
    const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
    const std::size_t pixelBytes = alpha ? 4 : 3;
    const auto* bits = static_cast<const BYTE*>(bitmap->bits);
    ProgressInfo record{0, height, 0, source->pixelFormat == format ? 1 : 2};
    if (progress != nullptr) progress->SetProgressState(record.passCount);
    for (LONG y = 0; y < height; ++y) {
      // The top row first: the last memory row of a bottom-up picture.
      const LONG memoryRow = storedHeight > 0 ? height - 1 - y : y;
      const BYTE* row = bits + static_cast<std::size_t>(memoryRow) * pitch;
      // Memory pixels run blue, green, red, alpha. Alpha goes to its own buffer because a row
      // holds its packets one after another: two pixels give six colour bytes, then two alpha
      // bytes.
      for (std::size_t x = 0; x < w; ++x) {
        const BYTE* p = row + x * pixelBytes;
        rgb[3 * x] = p[2];
        rgb[3 * x + 1] = p[1];
        rgb[3 * x + 2] = p[0];
        if (alpha) key[x] = p[3];
      }
      if (type == kPacketMixed) {
        softimage_encode_mixed(rgb, 3, body);
        if (alpha) softimage_encode_mixed(key, 1, body);
      } else {
        body.insert(body.end(), rgb.begin(), rgb.end());
        if (alpha) body.insert(body.end(), key.begin(), key.end());
      }
      record.rowsDone = y;
      if (scope.update(record, true) != S_OK) return E_ABORT;  // the old file stays
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  stream_->SetByteOrder(2);
  const bool written = SUCCEEDED(target.write(body));
  stream_->SetByteOrder(1);
  if (!written) return E_FAIL;
  return target.commit();
}

}  // namespace pixvert

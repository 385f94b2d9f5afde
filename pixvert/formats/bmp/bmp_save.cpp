// Saving a BMP file through the BMP codec: the translator header, filled from the picture and
// the depth chosen, becomes the file's headers, and the picture's rows reach the file through
// the codec's row writer and whatever conversion chain lies between the two layouts.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "pixvert/core/bmp_codec/bmp_save.h"
#include "pixvert/core/engine/video_format.h"
#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/formats/bmp/bmp_format.h"
#include "pixvert/formats/bmp/bmp_layout.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"

namespace pixvert {
namespace {

// The picture format a file of `bits` per pixel is written from: the file's own layout, except
// for 1 bit, whose two colours the row chain builds from a 24-bit picture as it writes; 0 for
// bit counts the files do not take.
DWORD format_for_bits(WORD bits) {
  switch (bits) {
    case 1: return PF_RGB24;
    case 4: return PF_PAL4;
    case 8: return PF_PAL8;
    case 16: return PF_RGB555;
    case 24: return PF_RGB24;
    case 32: return PF_RGBA32;
    default: return 0;
  }
}

bool is_file_depth(WORD bits) { return format_for_bits(bits) != 0; }

}  // namespace

// The header takes the picture's size and the depth of the next save; the codec works over it.
std::unique_ptr<BmpCodec> BmpFormat::make_codec(const SNorvBitMap* picture, WORD bits) {
  if (picture != nullptr && picture->header != nullptr) {
    header_.info.biSize = kBmpInfoHeaderSize;
    header_.info.biWidth = picture->header->biWidth;
    header_.info.biHeight = picture->header->biHeight;
    header_.info.biPlanes = 1;
    header_.info.biBitCount = bits;
    // The codec's row writer stores rows as they are; run-length files are only read.
    header_.info.biCompression = kBmpUncompressed;
    header_.info.biSizeImage = 0;
    header_.info.biClrUsed = 0;
    header_.info.biClrImportant = 0;
  }
  return std::unique_ptr<BmpCodec>(new (std::nothrow) BmpCodec(&header_.info));
}

void* BmpFormat::CreateSettings(const void* source) {
  const auto* picture = static_cast<const SNorvBitMap*>(source);
  const WORD bits = picture != nullptr && picture->header != nullptr ? picture->header->biBitCount
                                                                      : header_.info.biBitCount;
  return make_codec(picture, bits).release();  // the caller owns the codec
}

HRESULT BmpFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

HRESULT BmpFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  stream_->SetByteOrder(kLittleEndian);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;

  // The depth chosen with SetDepth or SetSettings, else the picture's own; never the last
  // file's. A picture of another format is converted first.
  WORD bits = saveBits_;
  if (!is_file_depth(bits)) bits = source->header->biBitCount;
  if (!is_file_depth(bits)) return E_INVALIDARG;
  const DWORD format = format_for_bits(bits);
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  if (bitmap->header->biWidth <= 0 || bitmap->header->biHeight == 0) return E_INVALIDARG;
  if (format != bitmap->pixelFormat) return E_FAIL;
  // The rows go through a conversion chain, whose row count is 16-bit: a taller picture is
  // refused before anything is written.
  if (std::abs(bitmap->header->biHeight) > kLargestChainRows)
    return refuse(E_INVALIDARG, saveName_, "a BMP of %ld rows is beyond the %ld rows a save converts",
                  static_cast<long>(std::abs(bitmap->header->biHeight)), static_cast<long>(kLargestChainRows));

  ProgressScope scope(progress);
  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;

  // A top-down picture keeps its negative height, so that the file's rows are in its order.
  std::unique_ptr<BmpCodec> codec = make_codec(bitmap, bits);
  if (codec == nullptr) return E_OUTOFMEMORY;
  const std::uint32_t entries = bmp_palette_entries(bits);
  if (entries > 0 && GetInfoSizeForBitmap(bitmap->pixelFormat) > sizeof(BITMAPINFOHEADER))
    std::memcpy(header_.palette.data(), bitmap->header + 1, sizeof(RGBQUAD) * entries);
  hr = codec->WriteHeader(stream_);
  if (SUCCEEDED(hr)) hr = bmp_write_rows(*codec, picture.get(), stream_, progress);
  if (FAILED(hr)) return hr;
  return target.commit();
}

}  // namespace pixvert

// The PNG load: libpng expands every colour type and depth to 8-bit blue, green, red (and
// alpha) rows, read one at a time straight into the picture's rows, pass by pass for
// interlaced files. A grey or palette file of at most 8 bits asked for as a one-component
// picture (as the controls load every 8-bit palette picture, their masks) keeps its one
// component: the grey levels (scaled to 8 bits) or the palette indices, as a palette BMP loads.
#include <algorithm>
#include <mutex>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/png/png_codec.h"
#include "pixvert/formats/png/png_format.h"

namespace pixvert {
namespace {

// Deflate packs at best about 1,032 bytes into one; a file claiming more is damaged.
constexpr std::uint64_t kBestDeflateRatio = 1032;

}  // namespace

HRESULT PngFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                            IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                            void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_FAIL;
  std::lock_guard hold(png_codec_lock());
  if (progress != nullptr) progress->BeginProgress();
  // The probe's signature check is made on the stream the load reads, so the file is opened
  // and its start read once.
  HRESULT hr = keep_name(fileName_, name) ? stream_->Open(name, kAccessRead) : E_INVALIDARG;
  if (SUCCEEDED(hr)) {
    stream_->SetByteOrder(kLittleEndian);
    png_byte signature[kPngSignatureSize] = {};
    DWORD count = kPngSignatureSize;
    stream_->Read(signature, &count);
    if (count == kPngSignatureSize && png_sig_cmp(signature, 0, kPngSignatureSize) == 0)
      hr = decode(pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
    else
      hr = refuse(E_FAIL, fileName_, "no PNG signature");
    stream_->Close();
  }
  if (progress != nullptr) progress->EndProgress();
  return hr;
}

HRESULT PngFormat::decode(DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                          BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize,
                          BOOL sizeGiven) {
  PngReader reader(fileName_);
  if (!reader.created()) return E_FAIL;
  png_structp png = reader.png;
  png_infop info = reader.info;
  int passes = 1;
  int bitDepth = 0;
  bool oneComponent = false;
  if (!png_guarded(png, [&] {
        png_bind_stream_reader(png, stream_);
        png_set_sig_bytes(png, kPngSignatureSize);
        png_read_info(png, info);
        const int colourType = png_get_color_type(png, info);
        bitDepth = png_get_bit_depth(png, info);
        oneComponent = pixelFormat == PF_KEY8 && bitDepth <= 8 &&
                       (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_PALETTE);
        if (oneComponent) {
          // Grey levels below 8 bits are scaled up; palette indices are only unpacked to bytes.
          if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
          if (bitDepth < 8) png_set_packing(png);
          passes = png_set_interlace_handling(png);
          png_read_update_info(png, info);
          return;
        }
        if (colourType == PNG_COLOR_TYPE_PALETTE && bitDepth <= 8) png_set_expand(png);
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand(png);
        if (bitDepth == 16) png_set_strip_16(png);
        if (bitDepth < 8) png_set_packing(png);
        png_set_bgr(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
          png_set_gray_to_rgb(png);
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
      }))
    return E_FAIL;  // reported by the library's error handler

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  DWORD produced = 0;
  if (oneComponent) produced = PF_KEY8;
  else if (colourType == PNG_COLOR_TYPE_RGB) produced = PF_RGB24;
  else if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) produced = PF_RGBA32;
  else return refuse(E_FAIL, fileName_, "PNG colour type %d after expansion cannot load", colourType);
  if (!picture_size_acceptable(fileName_, width, height, produced, pixelFormat)) return E_FAIL;
  LONG fileSize = 0;
  stream_->GetSize(&fileSize);
  // The smallest the file's own rows can be: one filter byte and one bit per row.
  const std::uint64_t fileRows = std::uint64_t{height} * (1 + (std::uint64_t{width} + 7) / 8);
  if (!declared_size_plausible(fileName_, fileRows, fileSize > 0 ? static_cast<std::uint64_t>(fileSize) : 0,
                               kBestDeflateRatio))
    return E_FAIL;

  const LONG stages = passes + (pixelFormat == PF_PAL8 && bitDepth == 8 ? 0 : 1);
  if (progress != nullptr) progress->SetProgressState(stages);

  ComPtr<IPixvertImage> picture;
  const LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture(request, produced, w, h, &picture);
  if (FAILED(hr)) return hr;

  LONG pitch = 0;
  picture->GetImageBytes(&pitch);
  if (pitch <= 0 || static_cast<std::size_t>(pitch) < png_get_rowbytes(png, info))
    return refuse(E_FAIL, fileName_, "PNG rows of %zu bytes do not fit rows of %ld",
                  static_cast<std::size_t>(png_get_rowbytes(png, info)), static_cast<long>(pitch));
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr) return E_FAIL;
  auto* bits = static_cast<png_byte*>(bitmap->bits);
  // A one-component picture keeps the file's colours beside its values, as a palette BMP's
  // indices keep its palette: the palette, or a grey ramp.
  if (oneComponent && !sizeGiven && bitmap->header != nullptr) {
    auto* colours = reinterpret_cast<RGBQUAD*>(bitmap->header + 1);
    png_colorp palette = nullptr;
    int count = 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &count) == PNG_INFO_PLTE) {
      for (int i = 0; i < std::min(count, 256); ++i) {
        colours[i].rgbRed = palette[i].red;
        colours[i].rgbGreen = palette[i].green;
        colours[i].rgbBlue = palette[i].blue;
      }
    } else if (colourType == PNG_COLOR_TYPE_GRAY) {
      for (int i = 0; i < 256; ++i) colours[i].rgbRed = colours[i].rgbGreen = colours[i].rgbBlue = BYTE(i);
    }
  }

  ProgressInfo record{0, h, 0, stages};
  bool stopped = false;
  const bool read = png_guarded(png, [&] {
    for (int pass = 0; pass < passes; ++pass) {
      record.pass = pass;
      for (png_uint_32 i = 0; i < height; ++i) {
        if (progress != nullptr) {
          record.rowsDone = static_cast<std::int32_t>(i);
          if (progress->UpdateProgress(&record) == S_FALSE) {
            stopped = true;
            return;
          }
        }
        png_bytep row = bits + static_cast<std::size_t>(height - 1 - i) * static_cast<std::size_t>(pitch);
        png_read_rows(png, &row, nullptr, 1);
      }
    }
  });
  if (!read) return E_FAIL;  // reported by the library's error handler
  if (stopped) return E_ABORT;

  ComPtr<IPixvertImage> result;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &result);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(result, fileSize, image);
}

}  // namespace pixvert

// The JPEG load: the codec decodes one line at a time straight into the picture's rows.
#include <cstring>
#include <mutex>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/jpeg/jpeg_format.h"

namespace pixvert {
namespace {

// Below this compression value the fast integer inverse DCT is good enough.
constexpr WORD kFastDctBelow = 50;

void fill_grey_ramp(BITMAPINFOHEADER* header) {
  auto* palette = reinterpret_cast<RGBQUAD*>(header + 1);
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<BYTE>(i);
    palette[i] = RGBQUAD{level, level, level, 255};
  }
}

}  // namespace

HRESULT JpegFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                             IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                             void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_FAIL;
  std::lock_guard hold(jpeg_codec_lock());
  if (progress != nullptr) progress->BeginProgress();
  HRESULT hr = stream_->Open(name, kAccessRead);
  if (SUCCEEDED(hr)) {
    stream_->SetByteOrder(kLittleEndian);
    hr = decode(pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
    stream_->Close();
  } else {
    hr = E_FAIL;
  }
  if (progress != nullptr) progress->EndProgress();
  return hr;
}

HRESULT JpegFormat::decode(DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                           BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize,
                           BOOL sizeGiven) {
  jpeg_bind_error_manager(reinterpret_cast<j_common_ptr>(&decompress_), &decompressErrors_, fileName_);
  struct CodecState {
    jpeg_decompress_struct* codec;
    bool created = false;
    ~CodecState() {
      if (created) jpeg_destroy_decompress(codec);
    }
  } state{&decompress_};

  int header = JPEG_SUSPENDED;
  const bool ran = jpeg_guarded(decompressErrors_, [&] {
        jpeg_create_decompress(&decompress_);
        state.created = true;
        jpeg_bind_stream_source(&decompress_, &source_, stream_);
        header = jpeg_read_header(&decompress_, TRUE);
      });
  if (!ran) return E_FAIL;  // reported by the library's error exit
  if (header != JPEG_HEADER_OK) return refuse(E_FAIL, fileName_, "no JPEG picture header");

  const bool grey = decompress_.jpeg_color_space == JCS_GRAYSCALE;
  if (decompress_.out_color_space != JCS_GRAYSCALE && decompress_.out_color_space != JCS_RGB)
    return refuse(E_FAIL, fileName_, "JPEG colour space %d cannot load",
                  static_cast<int>(decompress_.jpeg_color_space));
  const DWORD produced = grey ? PF_PAL8 : PF_RGB24;
  // The codec hands over colour samples in the picture's own order: blue, green, red.
  if (!grey) decompress_.out_color_space = JCS_EXT_BGR;

  const LONG stages = 1 + (pixelFormat != PF_RGB24 ? 1 : 0);
  if (progress != nullptr) progress->SetProgressState(stages);

  decompress_.dct_method = compressionValue_ < kFastDctBelow ? JDCT_IFAST : JDCT_DEFAULT;
  decompress_.scale_num = static_cast<unsigned int>(loadScaleNumerator_);
  decompress_.scale_denom = static_cast<unsigned int>(loadScaleDenominator_);
  if (!jpeg_guarded(decompressErrors_, [&] { jpeg_calc_output_dimensions(&decompress_); }))
    return E_FAIL;  // reported by the library's error exit
  const LONG width = static_cast<LONG>(decompress_.output_width);
  const LONG height = static_cast<LONG>(decompress_.output_height);
  if (!picture_size_acceptable(fileName_, width, height, produced, pixelFormat)) return E_FAIL;
  if (!jpeg_guarded(decompressErrors_, [&] { jpeg_start_decompress(&decompress_); }))
    return E_FAIL;  // reported by the library's error exit

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture_or_fail(request, produced, width, height, &picture);
  if (FAILED(hr)) return hr;

  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr) return E_FAIL;
  const std::size_t pitch = GetImageBytesForFormat(produced, width);
  auto* lastRow = static_cast<BYTE*>(bitmap->bits) + static_cast<std::size_t>(height - 1) * pitch;
  ProgressInfo info{0, height, 0, stages};
  bool stopped = false;
  const bool decoded = jpeg_guarded(decompressErrors_, [&] {
    while (decompress_.output_scanline < decompress_.output_height) {
      JSAMPROW row = lastRow - static_cast<std::size_t>(decompress_.output_scanline) * pitch;
      jpeg_read_scanlines(&decompress_, &row, 1);
      if (progress != nullptr) {
        info.rowsDone = static_cast<std::int32_t>(decompress_.output_scanline);
        if (progress->UpdateProgress(&info) != S_OK) {
          stopped = true;
          return;
        }
      }
    }
    jpeg_finish_decompress(&decompress_);
  });
  if (!decoded) return E_FAIL;  // reported by the library's error exit
  if (stopped) return E_FAIL;
  if (grey) fill_grey_ramp(bitmap->header);
  // Every warning of the codec is damage it decoded around: a cut file, a corrupt stretch of
  // data, a broken marker. The picture is what there is; the caller is told.
  if (decompress_.err->num_warnings > 0) note_damage(fileName_, "JPEG", decompressErrors_.firstWarning);

  ComPtr<IPixvertImage> result;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &result);
  if (FAILED(hr)) return hr;
  LONG fileSize = 0;
  stream_->GetSize(&fileSize);
  return hand_out_loaded(result, fileSize, image);
}

}  // namespace pixvert

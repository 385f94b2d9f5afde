// The JPEG load: the codec decodes one line at a time straight into the picture's rows, or a
// run of lines at a time into a caller's row consumer.
#include <algorithm>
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

// Destroys the codec state a load created, however the load ends.
struct CodecState {
  jpeg_decompress_struct* codec;
  bool created = false;
  ~CodecState() {
    if (created) jpeg_destroy_decompress(codec);
  }
};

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

HRESULT JpegFormat::start_decode(DWORD pixelFormat, bool bgrRows, IFotrixProgress* progress,
                                 bool& created, StartedDecode& started) {
  jpeg_bind_error_manager(reinterpret_cast<j_common_ptr>(&decompress_), &decompressErrors_, fileName_);
  int header = JPEG_SUSPENDED;
  const bool ran = jpeg_guarded(decompressErrors_, [&] {
        jpeg_create_decompress(&decompress_);
        created = true;
        jpeg_bind_stream_source(&decompress_, &source_, stream_);
        header = jpeg_read_header(&decompress_, TRUE);
      });
  if (!ran) return E_FAIL;  // reported by the library's error exit
  if (header != JPEG_HEADER_OK) return refuse(E_FAIL, fileName_, "no JPEG picture header");

  started.grey = decompress_.jpeg_color_space == JCS_GRAYSCALE;
  if (decompress_.out_color_space != JCS_GRAYSCALE && decompress_.out_color_space != JCS_RGB)
    return refuse(E_FAIL, fileName_, "JPEG colour space %d cannot load",
                  static_cast<int>(decompress_.jpeg_color_space));
  started.produced = started.grey ? PF_PAL8 : PF_RGB24;
  // The codec hands over colour samples in the picture's own order: blue, green, red. Rows of a
  // greyscale file come the same way, each level three times, as its grey ramp converts them.
  if (!started.grey || bgrRows) decompress_.out_color_space = JCS_EXT_BGR;

  started.stages = 1 + (pixelFormat != PF_RGB24 ? 1 : 0);
  if (progress != nullptr) progress->SetProgressState(started.stages);

  decompress_.dct_method = compressionValue_ < kFastDctBelow ? JDCT_IFAST : JDCT_DEFAULT;
  decompress_.scale_num = static_cast<unsigned int>(loadScaleNumerator_);
  decompress_.scale_denom = static_cast<unsigned int>(loadScaleDenominator_);
  if (!jpeg_guarded(decompressErrors_, [&] { jpeg_calc_output_dimensions(&decompress_); }))
    return E_FAIL;  // reported by the library's error exit
  started.width = static_cast<LONG>(decompress_.output_width);
  started.height = static_cast<LONG>(decompress_.output_height);
  if (!picture_size_acceptable(fileName_, started.width, started.height, started.produced, pixelFormat))
    return E_FAIL;
  if (!jpeg_guarded(decompressErrors_, [&] { jpeg_start_decompress(&decompress_); }))
    return E_FAIL;  // reported by the library's error exit
  return S_OK;
}

HRESULT JpegFormat::decode(DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                           BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize,
                           BOOL sizeGiven) {
  CodecState state{&decompress_};
  StartedDecode started;
  HRESULT hr = start_decode(pixelFormat, false, progress, state.created, started);
  if (FAILED(hr)) return hr;
  const DWORD produced = started.produced;
  const LONG width = started.width;
  const LONG height = started.height;

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  hr = make_load_picture_or_fail(request, produced, width, height, &picture);
  if (FAILED(hr)) return hr;

  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr) return E_FAIL;
  const std::size_t pitch = GetImageBytesForFormat(produced, width);
  auto* lastRow = static_cast<BYTE*>(bitmap->bits) + static_cast<std::size_t>(height - 1) * pitch;
  ProgressInfo info{0, height, 0, started.stages};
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
  if (started.grey) fill_grey_ramp(bitmap->header);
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

HRESULT JpegFormat::LoadRows(const char* name, DWORD pixelFormat, IPixvertRowSink* sink) {
  if (name == nullptr || sink == nullptr) return E_INVALIDARG;
  // Rows come as the 24-bit format's; any other format is the whole load's conversion.
  if (pixelFormat != PF_RGB24) return PIXVERT_E_ROWS_NOT_OFFERED;
  const HRESULT resolved = resolve_load_name(name);
  if (FAILED(resolved)) return resolved;
  if (stream_ == nullptr) return E_FAIL;
  std::lock_guard hold(jpeg_codec_lock());
  if (FAILED(stream_->Open(fileName_, kAccessRead))) return E_FAIL;
  stream_->SetByteOrder(kLittleEndian);
  const HRESULT hr = decode_rows(*sink);
  stream_->Close();
  return hr;
}

HRESULT JpegFormat::decode_rows(IPixvertRowSink& sink) {
  CodecState state{&decompress_};
  StartedDecode started;
  HRESULT hr = start_decode(PF_RGB24, true, nullptr, state.created, started);
  if (FAILED(hr)) return hr;
  if (decompress_.output_components != 3) return refuse(E_FAIL, fileName_, "JPEG rows are not of three samples");
  hr = sink.Begin(started.width, started.height);
  if (FAILED(hr)) return hr;
  BYTE* rows[IPixvertRowSink::kMostRows] = {};
  bool stalled = false;
  const bool decoded = jpeg_guarded(decompressErrors_, [&] {
    while (decompress_.output_scanline < decompress_.output_height) {
      const auto first = static_cast<LONG>(decompress_.output_scanline);
      const LONG count = std::min(IPixvertRowSink::kMostRows, started.height - first);
      sink.Rows(first, count, rows);
      const JDIMENSION read = jpeg_read_scanlines(&decompress_, rows, static_cast<JDIMENSION>(count));
      if (read == 0) {
        stalled = true;
        return;
      }
      sink.RowsDone(first, static_cast<LONG>(read));
    }
    jpeg_finish_decompress(&decompress_);
  });
  if (!decoded) return E_FAIL;  // reported by the library's error exit
  if (stalled) return refuse(E_FAIL, fileName_, "JPEG decoder gave no rows");
  if (decompress_.err->num_warnings > 0) note_damage(fileName_, "JPEG", decompressErrors_.firstWarning);
  return S_OK;
}

}  // namespace pixvert

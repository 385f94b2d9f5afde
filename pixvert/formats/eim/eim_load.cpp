// Loading the current frame of a studio renderer's still: the frame's palette and data are read
// at once and decoded from memory, the top row into the last memory row. A frame cut short,
// data not used up exactly, or a frame no decoder reads, fail with nothing handed out.
#include <algorithm>
#include <cstring>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/eim/eim_format.h"

namespace pixvert {

// Property id of the number of frames a loaded picture's file holds.
inline constexpr DWORD kPropFrameCount = 136;

HRESULT ElectricImageFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                      IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                                      DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_INVALIDARG;
  return load(name, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT ElectricImageFormat::load(const char* name, DWORD pixelFormat, IPixvertImage2** result,
                                  IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                                  DWORD* targetSize, BOOL sizeGiven) {
  ProgressScope scope(progress);
  if (progress != nullptr) progress->SetProgressState(1);
  StreamCloser closer{stream_};
  HRESULT hr = open_file(name, false);
  if (FAILED(hr)) return hr;
  const std::uint32_t frames = std::max<std::uint32_t>(reader_.frame_count(), 1);
  frameCount_ = static_cast<LONG>(std::min<std::uint32_t>(frames, 0x7FFFFFFF));
  if (FAILED(hr = reader_.ReadFrame(frame_index()))) return hr;
  const EimFrameHeader& frame = reader_.current();
  const DWORD produced = eim_pixel_format(frame.bits_per_pixel()) == PF_RGBA32 ? PF_RGBA32 : PF_RGB24;
  const LONG width = frame.width(), height = frame.height();
  if (!picture_size_acceptable(name, width, height, produced, pixelFormat)) return E_FAIL;
  LONG fileSize = 0;
  stream_->GetSize(&fileSize);
  // A control byte and one packed byte stand for 128 bytes of eight 1-bit pixels each.
  if (!declared_size_plausible(name, GetBitsSizeForFormat(produced, width, height),
                               std::max<std::uint64_t>(frame.dataSize, 1), 2048))
    return E_FAIL;

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  hr = make_load_picture(request, produced, width, height, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;
  if (FAILED(hr = reader_.Decode(bitmap))) return refuse(hr, name, "frame %u does not decode", frame_index());
  ProgressInfo record{height, height, 0, 1};
  if (scope.update(record, true) != S_OK) return E_ABORT;

  if (pixelFormat != produced) {
    PixvertOptions options{};
    if (SUCCEEDED(GetOptions(&options))) picture->SetFrameInfo(&options);
  }
  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  SNorvBitMap* out = nullptr;
  loaded->GetSNorvBitMap(&out);
  if (out != nullptr && out->header != nullptr) {
    // The resolution fields carry the picture's 4:3 display shape.
    out->header->biXPelsPerMeter = 3 * width;
    out->header->biYPelsPerMeter = 4 * height;
  }
  ULARGE_INTEGER frameCount{};
  frameCount.QuadPart = static_cast<DWORD>(frameCount_);
  loaded->SetProperty(kPropFrameCount, &frameCount);
  return hand_out_loaded(loaded, fileSize, result);
}

}  // namespace pixvert

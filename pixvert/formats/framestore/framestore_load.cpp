// Loading a frame store. A frame without a key is read in one piece straight into the picture;
// a keyed frame goes line by line, the video line spread over the three-byte pixels and the key
// line laid into their third bytes. A key plane without its video stream is laid over colour 2.
// Short streams, or a load the progress sink stops, fail with nothing handed out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/formats/framestore/framestore_format.h"

namespace pixvert {
namespace {

bool is_frame_layout(DWORD format) {
  return format == PF_YUV422 || format == PF_YUVA4224 || format == PF_YUV422_F1 || format == PF_YUVA4224_F1;
}

// One video line (Cb Y0 Cr Y1 ...) into the first two bytes of each three-byte pixel.
void spread_video_line(std::span<const std::uint8_t> video, BYTE* pixels) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(kFrameWidth); ++k) {
    pixels[kKeyedPixelBytes * k] = video[2 * k];
    pixels[kKeyedPixelBytes * k + 1] = video[2 * k + 1];
  }
}

}  // namespace

HRESULT FrameStoreFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                                   DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  FrameStoreFile file;
  const HRESULT opened = open_frame_store(name, &file);
  if (FAILED(opened)) return opened;
  standard_ = file.standard;
  keyed_ = file.keyed();
  return load(name, file, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT FrameStoreFormat::load(const char*, FrameStoreFile& file, DWORD pixelFormat, IPixvertImage2** result,
                               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                               DWORD* targetSize, BOOL sizeGiven) {
  ProgressScope scope(progress);
  const LONG lines = file.lines();
  const DWORD produced = frame_pixel_format(file.standard, file.keyed());
  ProgressInfo record{0, kNtscLines, 0, is_frame_layout(pixelFormat) ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  const auto step = [&](LONG done) {
    record.rowsDone = done;
    return progress == nullptr || progress->UpdateProgress(&record) == S_OK;
  };

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture_or_fail(request, produced, kFrameWidth, lines, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr) return E_FAIL;
  const std::size_t pitch = GetImageBytesForFormat(produced, kFrameWidth);
  const std::size_t lineBytes = file.keyed() ? kKeyedPixelBytes * kFrameWidth : kVideoLineBytes;
  if (pitch != lineBytes || GetBitsSizeForFormat(produced, kFrameWidth, lines) < pitch * lines) return E_FAIL;
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  const std::span<std::uint8_t> frame(bits, pitch * static_cast<std::size_t>(lines));

  if (!file.keyed()) {
    if (!step(1)) return E_FAIL;
    hr = read_exactly(file.video.get(), frame);
    if (FAILED(hr)) return hr;
    if (!step(lines)) return E_FAIL;
  } else {
    std::vector<std::uint8_t> videoLine, keyLine;
    try {
      videoLine.resize(kVideoLineBytes);
      keyLine.resize(kKeyLineBytes);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (file.video) {
      for (LONG y = 0; y < lines; ++y) {
        hr = read_exactly(file.video.get(), videoLine);
        if (FAILED(hr)) return hr;
        spread_video_line(videoLine, bits + pitch * static_cast<std::size_t>(y));
        if (!step(y / 2)) return E_FAIL;
      }
    } else {
      // No video: every pixel takes colour 2 (key bytes follow below).
      std::uint16_t luma = 0, cb = 0, cr = 0;
      colours_.Get(&luma, &cb, &cr, ColourValue::kKindYCbCr);
      for (std::size_t k = 0; k < static_cast<std::size_t>(kFrameWidth); ++k) {
        videoLine[2 * k] = static_cast<std::uint8_t>(k % 2 == 0 ? cb : cr);
        videoLine[2 * k + 1] = static_cast<std::uint8_t>(luma);
      }
      for (LONG y = 0; y < lines; ++y) spread_video_line(videoLine, bits + pitch * static_cast<std::size_t>(y));
    }
    for (LONG y = 0; y < lines; ++y) {
      hr = read_exactly(file.key.get(), keyLine);
      if (FAILED(hr)) return hr;
      BYTE* pixels = bits + pitch * static_cast<std::size_t>(y);
      for (std::size_t k = 0; k < kKeyLineBytes; ++k) pixels[kKeyedPixelBytes * k + 2] = keyLine[k];
      if (!step(lines / 2 + y / 2)) return E_FAIL;
    }
  }
  file = FrameStoreFile{};  // the file is let go before the picture is handed on

  ComPtr<IPixvertImage> loaded;
  if (pixelFormat != produced) {
    PixvertOptions options;
    InitOptionsRecord(&options);
    GetOptions(&options);
    picture->SetFrameInfo(&options);
  }
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  SNorvBitMap* out = nullptr;
  loaded->GetSNorvBitMap(&out);
  if (out != nullptr && out->header != nullptr) {
    out->header->biXPelsPerMeter = 3 * out->header->biWidth;
    out->header->biYPelsPerMeter = 4 * std::abs(out->header->biHeight);
  }
  return hand_out_loaded(loaded, 0, result);
}

}  // namespace pixvert

// Loading a clip file: the clip it names is opened on the device (or taken again when it is the
// open one) and its current frame read into a picture of the clip's own Y'CbCr layout, then
// converted when another format was asked for. A sink that stops the load gets no picture.
#include <cstdlib>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/formats/clip/clip_format.h"

namespace pixvert {
namespace {

constexpr DWORD kPropertyValue132 = 132;
constexpr DWORD kPropertyValue133 = 133;
constexpr DWORD kPropertyFrameCount = 136;

bool is_keyed_layout(DWORD format) { return format == PF_YUVA4224 || format == PF_YUVA4224_F1; }
// Any code outside the two 486-line layouts gives 576, so ReadStep checks IsVideoLayout before it
// asks.
LONG lines_of_layout(DWORD format) { return format == PF_YUV422 || format == PF_YUVA4224 ? 486 : 576; }

void set_property(IPixvertImage* picture, DWORD id, std::uint64_t value) {
  ULARGE_INTEGER property{};
  property.QuadPart = value;
  picture->SetProperty(id, &property);
}

}  // namespace

HRESULT ClipFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                             BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  // With sizeGiven the caller promises both a size and a header, so a missing one is refused
  // before the device is touched.
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  ClipStorage* clips = storage();
  if (clips == nullptr) return E_OUTOFMEMORY;

  ProgressScope scope(progress);
  // A target that is no video layout announces two passes; the conversion further down is handed
  // the same sink.
  ProgressInfo record{0, 2, 0, SUCCEEDED(IsVideoLayout(pixelFormat)) ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);

  ComPtr<IDeviceClip> clip;
  HRESULT hr = clips->OpenClip(name, &clip);
  if (FAILED(hr)) return hr;
  // A reference into the storage, not a copy: another OpenClip or RefreshInfo before the
  // properties are set below would change the values under it.
  const ClipInfo& info = clips->info();
  const auto frames = static_cast<LONG>(info.fieldCount / 2);
  // The translator counts at least one frame, while the picture's property further down gets the
  // uncorrected number: a clip of 1 field gives frameCount_ 1 and property 0.
  frameCount_ = frames < 1 ? 1 : frames;

  const DWORD produced = info.pixelFormat;
  if (FAILED(IsVideoLayout(produced))) return E_FAIL;
  const LONG lines = lines_of_layout(produced);
  // Remembered for GetInfo, which has no other source for whether the clip carries a key.
  keyed_ = is_keyed_layout(produced);

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  hr = make_load_picture(request, produced, kClipFrameWidth, lines, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr) return E_FAIL;
  hr = clips->ReadFrame(bitmap, clip.get(), static_cast<LONG>(currentFrame_));
  if (FAILED(hr)) return hr;
  record.rowsDone = 1;
  // Leaving here keeps *image null, as it was set at the start, so a stopped load hands out
  // nothing.
  if (FAILED(hr = scope.update(record, true))) return hr;
  // The clip's own layout now overrides the standard that probe took from the system, so a later
  // save picks its line count and field order by the loaded clip.
  SetCompression(lines == 486 ? kVideoStandardNtsc : kVideoStandardPal);

  ComPtr<IPixvertImage> loaded;
  if (pixelFormat != produced) {
    PixvertOptions options;
    InitOptionsRecord(&options);
    GetOptions(&options);
    // The options have to be on the picture before the conversion, which receives no other copy of
    // them.
    picture->SetFrameInfo(&options);
  }
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  picture.reset();
  if (pixelFormat != produced) {
    record.rowsDone = 2;
    if (FAILED(hr = scope.update(record, true))) return hr;
  }

  SNorvBitMap* out = nullptr;
  loaded->GetSNorvBitMap(&out);
  if (out != nullptr && out->header != nullptr) {
    // Set after the conversion, on the header that is handed out. 720 x 486 gives 2160 and 1944,
    // the same 4:3 densities that GetInfo reports.
    out->header->biXPelsPerMeter = 3 * out->header->biWidth;
    out->header->biYPelsPerMeter = 4 * std::abs(out->header->biHeight);
  }
  set_property(loaded.get(), kPropertyValue132, info.value132);
  set_property(loaded.get(), kPropertyValue133, info.value133);
  // Going through 32 unsigned bits keeps a negative count from being sign-extended over the 64-bit
  // property.
  set_property(loaded.get(), kPropertyFrameCount, static_cast<std::uint32_t>(frames));
  return hand_out_loaded(loaded, static_cast<LONG>(info.sourceSize), image);
}

}  // namespace pixvert

// Saving into a clip file: the picture becomes the current frame of the clip the file names (or
// of a new clip named after the file), in the Y'CbCr layout of the video standard and at its
// frame size, and the clip's properties are written into the file; the picture icon is made once.
// Any failure, a stopped sink among them, is the save's answer even though the clip is closed.
#include <cstdlib>
#include <string>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/translator/pix_translator.h"
#include "pixvert/formats/clip/clip_format.h"

namespace pixvert {
namespace {

// "C:\Clips\Take(3).LCP" and "/clips/Take(3).lcp" give "Take(3)".
std::string base_name(const char* file) {
  std::string name(file);
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// The layout a frame of the standard is written in: the standard's own field order, with a key
// when the picture already has its frames keyed.
DWORD frame_layout_for(std::int32_t standard, DWORD pictureFormat) {
  const bool keyed = pictureFormat == PF_YUVA4224 || pictureFormat == PF_YUVA4224_F1;
  if (standard == kVideoStandardPal) return keyed ? PF_YUVA4224_F1 : PF_YUV422_F1;
  return keyed ? PF_YUVA4224 : PF_YUV422;
}

}  // namespace

HRESULT ClipFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (!keep_name(saveName_, name)) return E_INVALIDARG;
  if (image == nullptr) return E_INVALIDARG;
  ClipStorage* clips = storage();
  if (clips == nullptr) return E_OUTOFMEMORY;
  ComPtr<IDeviceClip> clip;
  HRESULT hr = clips->OpenClip(saveName_, &clip);
  if (FAILED(hr)) {
    hr = clips->CreateClip(base_name(saveName_).c_str(), &clip, true, true);
    if (FAILED(hr)) return hr;
  }
  hr = save(saveName_, image, save_progress_sink(progress), clip.get());
  // The clip is closed whatever happened; its answer counts only when all else went well.
  const HRESULT closed = clip->CloseClip();
  return FAILED(hr) ? hr : closed;
}

HRESULT ClipFormat::save(const char* name, IPixvertImage2* image, IFotrixProgress* progress, IDeviceClip* clip) {
  ClipStorage& clips = *storage_;
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_FAIL;
  const LONG lines = standard_ == kVideoStandardPal ? 576 : 486;
  const DWORD layout = frame_layout_for(standard_, source->pixelFormat);
  // A picture of any other size is scaled to the frame, so the device is never handed fewer
  // lines or pixels than a frame holds.
  const bool scale = source->header->biWidth != kClipFrameWidth || std::abs(source->header->biHeight) != lines;

  ProgressScope scope(progress);
  ProgressInfo record{0, 1, 0, 1};
  if (progress != nullptr) progress->SetProgressState(1);
  record.rowsTotal += (scale ? 1 : 0) + (source->pixelFormat != layout ? 1 : 0);
  const auto step = [&]() {
    ++record.rowsDone;
    return scope.update(record, true);
  };

  ComPtr<IPixvertImage> scaled;
  IPixvertImage* picture = image;
  HRESULT hr = S_OK;
  if (scale) {
    ComPtr<IPixvertTranslator5> translator;
    hr = NewPixTranslator(translator.put());
    if (FAILED(hr)) return hr;
    hr = translator->Scale(image, scaled.put(), kClipFrameWidth, lines, 0);
    if (FAILED(hr)) return hr;
    if (!scaled) return E_FAIL;
    picture = scaled.get();
    if (FAILED(hr = step())) return hr;
  }
  ComPtr<IPixvertImage> converted;
  SNorvBitMap* bitmap = nullptr;
  hr = picture_in_format(picture, layout, nullptr, &converted, &bitmap);
  if (FAILED(hr)) return hr;
  if (converted.get() != picture && FAILED(hr = step())) return hr;

  hr = clips.WriteFrame(bitmap, clip, static_cast<LONG>(currentFrame_));
  if (FAILED(hr)) return hr;
  clips.RefreshInfo();
  hr = clips.WriteClipProperties(name);
  if (FAILED(hr)) return hr;
  if (clips.ReadPicon(name) != S_OK) clips.MakePicon(name, image);

  if (currentFrame_ + 1 > frameCount_) frameCount_ = static_cast<LONG>(currentFrame_) + 1;
  if (frameCount_ < 1) frameCount_ = 1;
  // The frame and the file are written: a sink that asks to stop now stops nothing.
  step();
  return S_OK;
}

}  // namespace pixvert

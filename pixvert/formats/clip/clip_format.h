// The clip translator: a clip file names a clip held on a video device; loading reads the current
// frame of that clip as a standard-definition Y'CbCr picture, saving writes the picture as the
// clip's current frame (making a clip named after the file when the file names none) and records
// the clip's properties in the file.
#pragma once

#include <memory>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/clip/clip_storage.h"

namespace pixvert {

inline constexpr CLSID CLSID_ClipFormat = later_class_id(0x29);
inline constexpr DWORD kClipFormatKey = 0xC1D6D38E;
inline constexpr LONG kClipDepthMask = 0x30;
inline constexpr LONG kClipFrameWidth = 720;

class ClipFormat final : public TranslatorBase {
 public:
  ClipFormat(IUnknown* outer, HRESULT* result);
  ~ClipFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT GetFrameCount(const char* name, LONG* count) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT GetCapabilities(LONG* bits) override;
  HRESULT GetExtraValue(LONG* value) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT GetInfoValue5(LONG* value) override;
  HRESULT SetInfoValue6(LONG value) override;
  HRESULT SetDepth(LONG flag) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

 private:
  // The clip storage, made on first use; null when it cannot be made.
  ClipStorage* storage();
  HRESULT probe(const char* name);
  HRESULT save(const char* name, IPixvertImage2* image, IFotrixProgress* progress, IDeviceClip* clip);

  std::int32_t standard_ = kVideoStandardNtsc;  // kVideoStandardNtsc or kVideoStandardPal
  bool keyed_ = false;
  LONG depth_ = 0;  // the last value SetDepth accepted; kept, not used
  std::unique_ptr<ClipStorage> storage_;
};

TranslatorRow clip_translator_row();

}  // namespace pixvert

// The frame-store translator: one standard-definition video frame (NTSC 720 x 486 or PAL
// 720 x 576 lines) of 8-bit Y'CbCr 4:2:2, optionally with an 8-bit key plane, kept as streams
// of a compound file. Loads into the library's Y'CbCr layouts and saves pictures of those sizes.
#pragma once

#include <cstdint>
#include <optional>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/framestore/framestore_storage.h"

namespace pixvert {

inline constexpr CLSID CLSID_FrameStoreFormat = class_id(0x12);
inline constexpr DWORD kFrameStoreFormatKey = 0x1EB91580;
inline constexpr LONG kFrameStoreDepthMask = 0x30;

class FrameStoreFormat final : public TranslatorBase {
 public:
  FrameStoreFormat(IUnknown* outer, HRESULT* result);
  ~FrameStoreFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT GetCapabilities(LONG* bits) override;
  HRESULT GetKindFlag(LONG* value) override;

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
  // Opens the file and finds its streams; remembers its standard and key. Nothing when the
  // file is not a compound file or holds none of the frame streams.
  std::optional<FrameStoreFile> probe(const char* name);
  HRESULT load(const char* name, FrameStoreFile& file, DWORD pixelFormat, IPixvertImage2** image,
               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
               DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  // 0 NTSC, 1 PAL, 255 not set: as the last probe found or SetCompression stored. Only
  // reported; a save takes the standard from the picture's height.
  std::int32_t standard_ = kStandardNotSet;
  bool keyed_ = false;
  LONG depth_ = 0;  // the last value SetDepth accepted; kept, not used
};

TranslatorRow frame_store_translator_row();

}  // namespace pixvert

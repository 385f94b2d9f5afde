// The interleaved-bitmap translator: loads 1 to 8 planes as palette pictures and 9 to 24 planes
// (three equal groups) as full-colour pictures, plain or ByteRun1-packed, masked or not, and
// saves 8-plane palette and 24-plane pictures uncompressed.
#pragma once

#include <cstdint>
#include <optional>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/iff/iff_layout.h"

namespace pixvert {

inline constexpr CLSID CLSID_IffFormat = class_id(0x11);
inline constexpr DWORD kIffFormatKey = 0x3771A172;
inline constexpr LONG kIffDepthMask = 0x28;
inline constexpr LONG kIffPaletteDepthMask = 0x18;

class IffFormat final : public TranslatorBase {
 public:
  IffFormat(IUnknown* outer, HRESULT* result);
  ~IffFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT SetDepth(LONG flag) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

 private:
  bool probe(const char* name);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  IffBitmapHeader header_{};
  // Chosen with SetDepth only; a depth of 0 follows the picture.
  int saveDepth_ = 0;
};

TranslatorRow iff_translator_row();

}  // namespace pixvert

// The PNG translator: every colour type and bit depth loads as a 24-bit picture, or as a
// 32-bit one when the file carries alpha; 24- and 32-bit pictures save as 8-bit-per-channel
// RGB or RGBA files with Adam7 interlacing, other pictures as RGB after conversion.
#pragma once

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"

namespace pixvert {

inline constexpr CLSID CLSID_PngFormat = class_id(0x0E);
inline constexpr DWORD kPngFormatKey = 0x5FBCF8D6u;

class PngFormat final : public TranslatorBase {
 public:
  PngFormat(IUnknown* outer, HRESULT* result);
  static ComUtilsObject* Create(IUnknown* outer, HRESULT* result);
  static const TranslatorRow& row();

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
  // The load and save proper, run with the lock held and the stream open.
  HRESULT decode(DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                 BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven);
  HRESULT encode(IPixvertImage2* picture, IFotrixProgress* progress);
};

}  // namespace pixvert

// The Pictor paint translator: loads single-plane pictures of 1, 2, 4 and 8 bits as palette
// pictures and of 16 and 24 bits as full colour, plain or in run-length blocks, and saves 8-bit
// palette, 16-bit and 24-bit pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/pictor/pictor_layout.h"

namespace pixvert {

inline constexpr CLSID CLSID_PictorFormat = class_id(0x10);
inline constexpr DWORD kPictorFormatKey = 0x991930E3;
inline constexpr LONG kPictorDepthMask = 0x38;
inline constexpr LONG kPictorPaletteDepthMask = 0x08;

class PictorFormat final : public TranslatorBase {
 public:
  PictorFormat(IUnknown* outer, HRESULT* result);
  ~PictorFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;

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
  std::optional<PictorHeader> probe(const char* name);
  HRESULT load(const char* name, const PictorHeader& header, DWORD pixelFormat, IPixvertImage2** image,
               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
               DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  PictorHeader header_{};
  // 8, 16 or 24 as chosen with SetDepth, 0 until then: a save without a choice follows the picture.
  int saveDepth_ = 0;
  WORD compression_ = 1;  // run-length blocks
};

// The picture format a load produces for bits per pixel; 0 for none.
DWORD pictor_produced_format(int bitsPerPixel);

TranslatorRow pictor_translator_row();

}  // namespace pixvert

// The Targa translator: loads colour-mapped, true-colour and grey files, plain or run-length,
// of 1 to 32 bits a pixel in any of the four pixel orders, and saves 8-bit colour-mapped and
// 16-, 24- and 32-bit true-colour files, each ending with the footer.
#pragma once

#include <cstdint>
#include <optional>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/targa/targa_layout.h"

namespace pixvert {

inline constexpr CLSID CLSID_TargaFormat = class_id(0x0B);
inline constexpr DWORD kTargaFormatKey = 0x25E525C0;
inline constexpr LONG kTargaDepthMask = 0x78;
inline constexpr LONG kTargaPaletteDepthMask = 0x18;

class TargaFormat final : public TranslatorBase {
 public:
  TargaFormat(IUnknown* outer, HRESULT* result);
  ~TargaFormat() override;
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
  std::optional<TargaHeader> probe(const char* name);
  HRESULT load(const char* name, const TargaHeader& header, DWORD pixelFormat, IPixvertImage2** image,
               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
               DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  TargaHeader header_{};
  // Chosen with SetDepth only; a depth of 0 follows the picture.
  int saveDepth_ = 0;
};

// The picture format a load produces for a file's pixel depth.
DWORD targa_produced_format(std::uint32_t depth);

TranslatorRow targa_translator_row();

}  // namespace pixvert

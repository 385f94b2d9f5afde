// The PCX translator: loads 1-bit, 16-colour (four 1-bit planes), 256-colour and 24-bit (three
// 8-bit planes) PC Paintbrush files and saves 256-colour and 24-bit ones.
#pragma once

#include <cstdint>
#include <optional>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/pcx/pcx_layout.h"

namespace pixvert {

inline constexpr CLSID CLSID_PcxFormat = class_id(0x0C);
inline constexpr DWORD kPcxFormatKey = 0xD81CDDB5;
inline constexpr LONG kPcxDepthMask = 0x28;
inline constexpr LONG kPcxPaletteDepthMask = 0x08;

class PcxFormat final : public TranslatorBase {
 public:
  PcxFormat(IUnknown* outer, HRESULT* result);
  ~PcxFormat() override;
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
  // The header of a file that passes the probe; nothing when it does not.
  std::optional<PcxHeader> probe(const char* name);
  HRESULT load(const char* name, const PcxHeader& header, DWORD pixelFormat, IPixvertImage2** image,
               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
               DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  PcxHeader header_{};
  // 8 or 24 as chosen with SetDepth, 0 until then: a save without a choice follows the picture.
  int saveDepth_ = 0;
};

// The picture format a load produces for bits per pixel times planes.
DWORD pcx_produced_format(std::uint32_t bitsTimesPlanes);

TranslatorRow pcx_translator_row();

}  // namespace pixvert

// The office graphic translator: loads the first bitmap of a version-1 file (1, 2, 4 or 8 bits
// per pixel, with the file's colour map) and saves 16- and 256-colour pictures as one
// run-length coded bitmap.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/wpg/wpg_layout.h"

namespace pixvert {

inline constexpr CLSID CLSID_WpgFormat = class_id(0x22);
inline constexpr DWORD kWpgFormatKey = 0xEFA15063;
inline constexpr LONG kWpgDepthMask = 0x0C;

// What a walk over a file's records found before its first bitmap.
struct WpgContents {
  bool haveColourMap = false;
  std::uint16_t firstColour = 0;
  std::vector<std::uint8_t> colours;  // red, green, blue per entry
  std::uint8_t bitmapType = 0;
  WpgBitmapHead bitmap{};
  std::uint32_t dataOffset = 0;  // of the bitmap's pixel data
  std::uint32_t dataLength = 0;
};

class WpgFormat final : public TranslatorBase {
 public:
  WpgFormat(IUnknown* outer, HRESULT* result);
  ~WpgFormat() override;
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
  // With the stream open: the file's colour map and first bitmap. S_FALSE for a file whose
  // records end with a colour map but no bitmap; E_FAIL for one without either, or damaged.
  HRESULT scan(const char* name, WpgContents* contents);
  HRESULT load(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
               BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  int saveDepth_ = 0;  // 4 or 8 as chosen with SetDepth; 0 follows the picture
};

// The picture format a load produces for a bitmap depth; 0 for none.
DWORD wpg_produced_format(int depth);

TranslatorRow wpg_translator_row();

}  // namespace pixvert

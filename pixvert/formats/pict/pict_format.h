// The picture-file translator: loads version-2 pictures whose pixels are packed pixel maps of
// 1, 2, 4, 8, 15, 24 or 32 bits, drawing every band of the picture's depth, and saves 4- and
// 8-bit palette and 16-, 24- and 32-bit pictures as one packed pixel map.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/pict/pict_layout.h"
#include "pixvert/formats/pict/pict_walk.h"

namespace pixvert {

inline constexpr CLSID CLSID_PictFormat = class_id(0x17);
inline constexpr DWORD kPictFormatKey = 0x64E0C896;
inline constexpr LONG kPictDepthMask = 0x7C;
inline constexpr LONG kPictPaletteDepthMask = 0x0C;

class PictFormat final : public TranslatorBase {
 public:
  PictFormat(IUnknown* outer, HRESULT* result);
  ~PictFormat() override;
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
  std::optional<PictRect> probe(const char* name);
  // Reads the whole file and finds its first usable pixel map; E_FAIL when there is none.
  HRESULT scan(const char* name, std::vector<std::uint8_t>& file, PictRect& frame, PictScan& found);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  // Chosen with SetDepth only; a depth of 0 follows the picture.
  int saveDepth_ = 0;
};

TranslatorRow pict_translator_row();

}  // namespace pixvert

// The Sun raster translator: loads 1- and 8-bit files as palette pictures and 24- and 32-bit
// files as full-colour pictures, uncompressed or byte-encoded, and saves 8, 24 and 32 bits.
#pragma once

#include <cstdint>
#include <optional>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/sunras/sunras_layout.h"

namespace pixvert {

inline constexpr CLSID CLSID_SunRasterFormat = class_id(0x26);
inline constexpr DWORD kSunRasterFormatKey = 0x3B901CE4;
inline constexpr LONG kSunRasterDepthMask = 0x68;
inline constexpr LONG kSunRasterPaletteDepthMask = 0x08;

class SunRasterFormat final : public TranslatorBase {
 public:
  SunRasterFormat(IUnknown* outer, HRESULT* result);
  ~SunRasterFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  // Through the compression value: 0 uncompressed, 1 run-length encoded.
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
  std::optional<SunRasterHeader> probe(const char* name);
  HRESULT load(const char* name, const SunRasterHeader& header, DWORD pixelFormat, IPixvertImage2** image,
               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
               DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  SunRasterHeader header_{};
  // Chosen with SetDepth and SetCompressionValue only: what a file read says never carries
  // over into the next save. A depth of 0 follows the picture.
  int saveDepth_ = 0;
  WORD compression_ = 0;
};

// The picture format a load produces for a file's depth.
DWORD sun_produced_format(std::uint32_t depth);

TranslatorRow sun_raster_translator_row();

}  // namespace pixvert

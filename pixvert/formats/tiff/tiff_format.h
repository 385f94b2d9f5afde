// The TIFF translator: loads bilevel, 4- and 8-bit grey or palette and 8-bit-per-sample RGB(A)
// pictures strip by strip and everything else through libtiff's RGBA reader; saves 4- and
// 8-bit palette and 24-bit RGB pictures uncompressed, PackBits- or JPEG-compressed.
#pragma once

#include <cstdint>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"

namespace pixvert {

inline constexpr CLSID CLSID_TiffFormat = class_id(0x0D);
inline constexpr DWORD kTiffFormatKey = 0x76744C24;

// TIFF compression codes the translator writes or refuses to probe.
inline constexpr std::uint16_t kTiffNoCompression = 1;
inline constexpr std::uint16_t kTiffLzw = 5;
inline constexpr std::uint16_t kTiffOldJpeg = 6;
inline constexpr std::uint16_t kTiffJpeg = 7;
inline constexpr std::uint16_t kTiffPackBits = 32773;

// Save depths, as colour-depth flags.
inline constexpr LONG kTiffDepthMask = 0x2C;  // 16 colours, 256 colours, 16M colours
inline constexpr LONG kDepth16Colours = 0x04;
inline constexpr LONG kDepth256Colours = 0x08;
inline constexpr LONG kDepth16M = 0x20;

class TiffFormat final : public TranslatorBase {
 public:
  TiffFormat(IUnknown* outer, HRESULT* result);
  ~TiffFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT SetDepth(LONG flag) override;
  // 100 (the JPEG quality) with the edit flag set, else 2 (the last compression choice).
  HRESULT GetCompressionMax(WORD* value) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

 private:
  HRESULT load(const char* name, DWORD pixelFormat, IPixvertImage2** image,
               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
               DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(const char* name, IPixvertImage2* image, IFotrixProgress* progress);

  std::uint16_t saveCompression_ = kTiffPackBits;
  WORD jpegQuality_ = 75;
  // 0 until SetDepth chooses one: a save then keeps the picture's own depth.
  LONG saveDepth_ = 0;
  ProgressInfo progress_{};
};

// The translator's row of the translator table.
TranslatorRow tiff_translator_row();

}  // namespace pixvert

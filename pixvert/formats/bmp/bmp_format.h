// The BMP translator: loads 1-, 4-, 8-, 16-, 24- and 32-bit Windows bitmap files, uncompressed
// or run-length encoded, and saves 4-, 8-, 16-, 24- and 32-bit files, always uncompressed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pixvert/core/bmp_codec/bmp_codec.h"
#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"

namespace pixvert {

inline constexpr CLSID CLSID_BmpFormat = class_id(0x0A);
inline constexpr DWORD kBmpFormatKey = 0x8B8DB451;
inline constexpr LONG kBmpDepthMask = 0x7D;
inline constexpr LONG kBmpPaletteDepthMask = 0x0D;

class BmpFormat final : public TranslatorBase {
 public:
  BmpFormat(IUnknown* outer, HRESULT* result);
  ~BmpFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;

  // ---- hooks ----
  // A BMP codec over the translator header (which takes the picture's size and bit count when
  // a picture is given); the caller deletes it. Null when memory is short.
  void* CreateSettings(const void* picture) override;
  HRESULT SetSettings(const void* block) override;
  HRESULT GetSettings(void** block) override;
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT SetDepth(LONG flag) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

 private:
  // The information header with room for a 256-entry colour table.
  struct TranslatorHeader {
    BITMAPINFOHEADER info;
    std::array<RGBQUAD, 256> palette;
  };

  HRESULT read_info(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat);
  HRESULT load(const char* name, DWORD pixelFormat, IPixvertImage2** image,
               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
               DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);
  // With a picture, the translator header describes an uncompressed file of its size at `bits`
  // per pixel first.
  std::unique_ptr<BmpCodec> make_codec(const SNorvBitMap* picture, WORD bits);

  TranslatorHeader header_{};
  // The bit count chosen with SetDepth or SetSettings, 0 until then: a save without a choice
  // keeps the picture's own depth, never the depth of the last file read.
  WORD saveBits_ = 0;
  bool topDown_ = false;
};

// The picture format a load produces for a file's bit count and compression; 0 for bit
// counts the translator does not read.
DWORD bmp_produced_format(WORD bits, DWORD compression);

// The translator's row of the translator table.
TranslatorRow bmp_translator_row();

}  // namespace pixvert

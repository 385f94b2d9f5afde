// The SGI translator: loads grey, colour and colour-with-alpha files of 1 or 2 bytes a sample,
// verbatim or run-length packed, and dithered files; saves 24- and 32-bit pictures as three or
// four channels of 1 byte.
#pragma once

#include <cstdint>
#include <optional>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/sgi/sgi_layout.h"

namespace pixvert {

inline constexpr CLSID CLSID_SgiFormat = class_id(0x24);
inline constexpr DWORD kSgiFormatKey = 0xBC303987;
inline constexpr LONG kSgiDepthMask = 0x60;

class SgiFormat final : public TranslatorBase {
 public:
  SgiFormat(IUnknown* outer, HRESULT* result);
  ~SgiFormat() override;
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
  std::optional<SgiHeader> probe(const char* name);
  HRESULT load(const char* name, const SgiHeader& header, DWORD pixelFormat, IPixvertImage2** image,
               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
               DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  SgiHeader header_{};
  // Chosen with SetDepth and SetCompressionValue only: what a file read says never carries
  // over into the next save. A depth of 0 follows the picture.
  int saveDepth_ = 0;
  WORD compression_ = kSgiRunLength;
};

// The picture format a load produces for a file.
DWORD sgi_produced_format(const SgiHeader& header);

TranslatorRow sgi_translator_row();

}  // namespace pixvert

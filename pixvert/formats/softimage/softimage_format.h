// The 3-D studio still translator: loads 24-bit pictures and 32-bit ones with alpha, whole
// frames or single video fields, and saves 24- and 32-bit pictures, plain or run-length coded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/softimage/softimage_layout.h"

namespace pixvert {

inline constexpr CLSID CLSID_SoftImageFormat = class_id(0x16);
inline constexpr DWORD kSoftImageFormatKey = 0xCA885907;
inline constexpr LONG kSoftImageDepthMask = 0x60;

// A file's header and packets as the probe read them.
struct SoftImageFile {
  SoftImageHeader header{};
  std::vector<SoftImagePacket> packets;
  bool alpha = false;
  std::uint32_t dataOffset = 0;  // where the rows start
};

class SoftImageFormat final : public TranslatorBase {
 public:
  SoftImageFormat(IUnknown* outer, HRESULT* result);
  ~SoftImageFormat() override;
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
  // With the stream open: the header and packets; nothing when the file is not of the format.
  std::optional<SoftImageFile> read_head();
  std::optional<SoftImageFile> probe(const char* name);
  HRESULT load(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
               BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  int saveDepth_ = 0;       // 24 or 32 as chosen with SetDepth; 0 follows the picture
  WORD compression_ = 1;    // mixed run-length coding
};

TranslatorRow softimage_translator_row();

}  // namespace pixvert

// The studio renderer's still translator: loads the frame the base's current frame selects as a
// 24-bit or 32-bit picture and saves into that frame, replacing it or appending it, so that a
// client builds a file of several frames one save at a time.
#pragma once

#include <cstdint>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/eim/eim_reader.h"

namespace pixvert {

inline constexpr CLSID CLSID_ElectricImageFormat = later_class_id(0x28);
inline constexpr DWORD kElectricImageFormatKey = 0x6FBE421F;
inline constexpr LONG kElectricImageDepthMask = 0x20;

class ElectricImageFormat final : public TranslatorBase {
 public:
  ElectricImageFormat(IUnknown* outer, HRESULT* result);
  ~ElectricImageFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  // 0 for a file of the format, else a failure (never 1).
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT GetFrameCount(const char* name, LONG* count) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT GetCapabilities(LONG* bits) override;
  HRESULT GetStoredSize(const char* name, DWORD* bytes) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT GetInfoValue5(LONG* value) override;  // 2
  HRESULT SetInfoValue6(LONG value) override;   // 0 for 2, else E_FAIL
  HRESULT SetDepth(LONG flag) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

 private:
  // Opens the stream for reading `name` and reads the file header, and with `frame` the
  // current frame's header; the caller closes the stream.
  HRESULT open_file(const char* name, bool frame);
  std::uint32_t frame_index() const { return currentFrame_ > 0 ? static_cast<std::uint32_t>(currentFrame_) : 0; }
  HRESULT load(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
               BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  EimReader reader_;
  LONG compression_ = 1;  // run-length
  std::uint32_t lastFrameCount_ = 0;  // of the file read last
};

TranslatorRow electric_image_translator_row();

}  // namespace pixvert

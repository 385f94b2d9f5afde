// The Windows metafile translator: placeable Windows metafiles and enhanced metafiles load by
// drawing them with GDI into a 24-bit picture of the size their header gives at the screen's
// resolution; a 24-bit picture saves as a metafile that draws it as one bitmap, placeable or
// enhanced as the compression value chooses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pixvert/core/format_base/translator_base.h"
#include "pixvert/core/format_base/translator_table.h"
#include "pixvert/formats/metafile/metafile_layout.h"
#include "win/gdi_metafile.h"

namespace pixvert {

inline constexpr CLSID CLSID_MetafileFormat = class_id(0x23);
inline constexpr DWORD kMetafileFormatKey = 0x41C9C1F2;
inline constexpr LONG kMetafileDepthMask = 0x20;
// The compression values that choose the kind a save writes.
inline constexpr WORD kSaveWindowsMetafile = 0, kSaveEnhancedMetafile = 1;

// What a probe found: the kind, its header and the size a load draws at.
struct MetafileHead {
  bool enhanced = false;
  PlaceableHeader placeable;
  EnhancedHeader enhancedHeader;
  PictureSize size;
};

// The screen's resolution and size; nothing when no screen device context can be made.
std::optional<ScreenMetrics> screen_metrics();

// The probe over a file's first bytes (at least the placeable header's 22, ideally the
// enhanced head's 100): S_OK with the head filled for either kind, S_FALSE for anything else,
// E_FAIL for a metafile whose size cannot be worked out.
HRESULT read_metafile_head(std::span<const std::uint8_t> bytes, const ScreenMetrics& screen, MetafileHead* head);

// The records of a whole metafile file (its placeable header included), taken and checked by
// the layer before any picture is made for them, and drawn at the head's size.
class MetafileRecords {
 public:
  MetafileRecords(std::span<const std::uint8_t> file, const MetafileHead& head);
  ~MetafileRecords();
  MetafileRecords(const MetafileRecords&) = delete;
  MetafileRecords& operator=(const MetafileRecords&) = delete;

  // Whether the records could be read; those that cannot are never drawn.
  bool loaded() const { return windows_ != nullptr || enhanced_ != nullptr; }
  // Draws into `bits`, 24-bit rows from the bottom up, `pitch` bytes apart (the rows'
  // DWORD-aligned length); E_FAIL when the records cannot be drawn.
  HRESULT draw(BYTE* bits, std::size_t pitch) const;

 private:
  MetafileHead head_;
  HMETAFILE windows_ = nullptr;
  HENHMETAFILE enhanced_ = nullptr;
};

class MetafileFormat final : public TranslatorBase {
 public:
  MetafileFormat(IUnknown* outer, HRESULT* result);
  ~MetafileFormat() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  // ---- IPixvertFormat ----
  HRESULT Open(const char* name) override;
  HRESULT GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) override;
  HRESULT SetCompression(LONG choice) override;
  HRESULT GetCompression(LONG* choice) override;
  HRESULT Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) override;
  HRESULT CreateOptionList(IUnknown** list) override;
  HRESULT GetCapabilities(LONG* bits) override;

  // ---- hooks ----
  HRESULT ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                   IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                   DWORD* targetSize, BOOL sizeGiven) override;

  // ---- IPixvertFormatInfo ----
  HRESULT SetDepth(LONG flag) override;
  HRESULT SetInfoValue6(LONG value) override;
  HRESULT GetCompressionMax(WORD* value) override;
  HRESULT SetCompressionValue(WORD value) override;
  HRESULT GetCompressionValue(WORD* value) override;
  HRESULT CountChoices() override;

 private:
  // The probe of the named file through the stream; on S_OK the head is kept and chooses the
  // kind the next save writes.
  HRESULT probe(const char* name);
  HRESULT load(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
               BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven);
  HRESULT save(IPixvertImage2* image, IFotrixProgress* progress);

  MetafileHead head_;
  bool saveEnhanced_ = false;  // set by every probe that finds a metafile and by the compression value
};

TranslatorRow metafile_translator_row();

}  // namespace pixvert

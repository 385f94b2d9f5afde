// The metafile translator's identity, probe, header report and capability table.
#include "pixvert/formats/metafile/metafile_format.h"

#include <algorithm>
#include <array>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/streams/stream_closer.h"
#include "win/gdi.h"

namespace pixvert {
namespace {

FormatRegistration metafile_registration() {
  FormatRegistration row;
  row.extensions = "WMF|EMF";
  row.longText = "Windows Metafile";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 33;
  return row;
}

constexpr TranslatorTraits kMetafileTraits{
    &CLSID_MetafileFormat, kMetafileFormatKey, /*category*/ 1, /*stringId*/ 33, kMetafileDepthMask,
    /*paletteDepthMask*/ 0, /*infoValue7*/ S_FALSE, /*infoValue9*/ S_OK, /*infoValue10*/ S_FALSE,
    /*compressionMax*/ 0};

// The third value of each choice is the compression value that selects it.
constexpr OptionChoice kChoices[] = {
    {"EMF", "EMF File", 0, kMetafileDepthMask, kSaveEnhancedMetafile},
    {"WMF", "WMF File", 0, kMetafileDepthMask, kSaveWindowsMetafile}};

}  // namespace

TranslatorRow metafile_translator_row() {
  return TranslatorRow{"WMF", CLSID_MetafileFormat, metafile_registration(), MetafileFormat::CreateObject};
}

std::optional<ScreenMetrics> screen_metrics() {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return std::nullopt;
  ScreenMetrics screen;
  screen.pixelsPerInchX = GetDeviceCaps(dc, LOGPIXELSX);
  screen.pixelsPerInchY = GetDeviceCaps(dc, LOGPIXELSY);
  screen.millimetresX = GetDeviceCaps(dc, HORZSIZE);
  screen.millimetresY = GetDeviceCaps(dc, VERTSIZE);
  screen.pixelsX = GetDeviceCaps(dc, HORZRES);
  screen.pixelsY = GetDeviceCaps(dc, VERTRES);
  if (!DeleteDC(dc)) return std::nullopt;
  return screen;
}

HRESULT read_metafile_head(std::span<const std::uint8_t> bytes, const ScreenMetrics& screen, MetafileHead* head) {
  MetafileHead found;
  if (bytes.size() >= kPlaceableHeaderSize && has_placeable_key(bytes)) {
    found.placeable = placeable_header_from_bytes(bytes.first<kPlaceableHeaderSize>());
    const std::optional<PictureSize> size = placeable_picture_size(found.placeable, screen);
    if (!size) return E_FAIL;
    found.size = *size;
  } else if (bytes.size() >= kEnhancedHeadSize) {
    found.enhancedHeader = enhanced_header_from_bytes(bytes.first<kEnhancedHeadSize>());
    if (!enhanced_header_recognised(found.enhancedHeader)) return S_FALSE;
    const std::optional<PictureSize> size = enhanced_picture_size(found.enhancedHeader, screen);
    if (!size) return E_FAIL;
    found.enhanced = true;
    found.size = *size;
  } else {
    return S_FALSE;  // too short for either head: another kind of file
  }
  *head = found;
  return S_OK;
}

MetafileFormat::MetafileFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kMetafileTraits) {
  defaultExtension_ = "WMF";
}

MetafileFormat::~MetafileFormat() = default;

ComUtilsObject* MetafileFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) MetafileFormat(outer, result);
}

HRESULT MetafileFormat::probe(const char* name) {
  if (stream_ == nullptr) return E_UNEXPECTED;
  const std::optional<ScreenMetrics> screen = screen_metrics();
  if (!screen) return E_FAIL;
  const HRESULT opened = stream_->Open(name, kAccessRead);
  if (FAILED(opened)) return opened;
  StreamCloser closer{stream_};
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  stream_->SetByteOrder(1);
  // A file shorter than the enhanced head is still a placeable metafile when it has the key;
  // streams report such a short read differently, so only the count is taken.
  std::array<std::uint8_t, kEnhancedHeadSize> bytes{};
  DWORD count = static_cast<DWORD>(bytes.size());
  stream_->Read(bytes.data(), &count);
  MetafileHead head;
  const HRESULT answer = read_metafile_head(std::span(bytes).first(std::min<std::size_t>(count, bytes.size())),
                                            *screen, &head);
  if (answer == S_OK) {
    head_ = head;
    saveEnhanced_ = head.enhanced;
  }
  return answer;
}

HRESULT MetafileFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  return probe(fileName_);
}

HRESULT MetafileFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (header == nullptr || pixelFormat == nullptr) return E_FAIL;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (probe(fileName_) != S_OK) return E_FAIL;
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = static_cast<LONG>(head_.size.width);
  header->biHeight = static_cast<LONG>(head_.size.height);
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = 0;
  // The bytes a load hands out: whole 24-bit rows, each padded to four bytes.
  header->biSizeImage = GetImageBytesForFormat(PF_RGB24, header->biWidth) * head_.size.height;
  *pixelFormat = PF_RGB24;
  return S_OK;
}

HRESULT MetafileFormat::SetCompression(LONG choice) { return set_compression_choice(choice); }

HRESULT MetafileFormat::GetCompression(LONG* choice) { return get_compression_choice(choice); }

HRESULT MetafileFormat::CreateOptionList(IUnknown** list) { return make_option_list(kChoices, list); }

HRESULT MetafileFormat::GetCapabilities(LONG* bits) {
  if (bits == nullptr) return E_INVALIDARG;
  *bits = 1;  // no preview: drawing a metafile is not a quick look
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT MetafileFormat::SetDepth(LONG flag) { return flag == kMetafileDepthMask ? S_OK : S_FALSE; }

HRESULT MetafileFormat::SetInfoValue6(LONG value) { return value == 1 ? S_OK : S_FALSE; }

// With the edit flag cleared the compression value is the kind a save writes; set, it is the
// base's value, which this translator only keeps.
HRESULT MetafileFormat::GetCompressionMax(WORD* value) {
  const WORD largest = editFlag_ != 0 ? 0 : kSaveEnhancedMetafile;
  if (value != nullptr) *value = largest;
  return largest != 0 ? S_FALSE : S_OK;
}

HRESULT MetafileFormat::SetCompressionValue(WORD value) {
  if (editFlag_ != 0) {
    compressionValue_ = value;
    return S_OK;
  }
  if (value != kSaveWindowsMetafile && value != kSaveEnhancedMetafile) return S_FALSE;
  saveEnhanced_ = value == kSaveEnhancedMetafile;
  return S_OK;
}

HRESULT MetafileFormat::GetCompressionValue(WORD* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = editFlag_ != 0 ? compressionValue_ : (saveEnhanced_ ? kSaveEnhancedMetafile : kSaveWindowsMetafile);
  return S_OK;
}

HRESULT MetafileFormat::CountChoices() {
  const LONG count = option_choice_count();
  choiceCount_ = std::max<LONG>(count, 1);
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

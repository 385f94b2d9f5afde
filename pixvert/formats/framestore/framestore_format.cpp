// The frame-store translator's identity, probe, header report and capability table.
#include "pixvert/formats/framestore/framestore_format.h"

#include <new>

#include "pixvert/core/format_base/option_list.h"

namespace pixvert {
namespace {

FormatRegistration frame_store_registration() {
  FormatRegistration row;
  row.extensions = "MFS";
  row.longText = "Marvane Frame Store";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 1;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 7;
  return row;
}

// The string id 7 is also written into the row built by frame_store_registration, so the two must
// change together.
constexpr TranslatorTraits kFrameStoreTraits{
    &CLSID_FrameStoreFormat, kFrameStoreFormatKey, /*category*/ 0, /*stringId*/ 7, kFrameStoreDepthMask,
    /*paletteDepthMask*/ 0, /*infoValue7*/ S_FALSE, /*infoValue9*/ S_FALSE, /*infoValue10*/ S_FALSE,
    /*compressionMax*/ 0};

// The third value of each choice uses the same numbering as standard_: 0 for NTSC, 1 for PAL.
constexpr OptionChoice kChoices[] = {
    {"NTSC FrameStore", "NTSC Marvane FrameStore", kStandardNtsc, kFrameStoreDepthMask, 0},
    {"PAL FrameStore", "PAL Marvane FrameStore", kStandardPal, kFrameStoreDepthMask, 0}};

}  // namespace

TranslatorRow frame_store_translator_row() {
  return TranslatorRow{"MFS", CLSID_FrameStoreFormat, frame_store_registration(), FrameStoreFormat::CreateObject};
}

FrameStoreFormat::FrameStoreFormat(IUnknown* outer, HRESULT* result)
    : TranslatorBase(outer, result, kFrameStoreTraits) {
  defaultExtension_ = "MFS";
  // Keyed frames converted to a layout without a key are laid over colour 2.
  colours_.set_switches(1, colours_.switchB());
}

FrameStoreFormat::~FrameStoreFormat() = default;

// A failed allocation gives null without running the constructor, so *result is then left as the
// caller set it.
ComUtilsObject* FrameStoreFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) FrameStoreFormat(outer, result);
}

// standard_ and keyed_ change only after a successful open; a file that is refused leaves the
// values of the one before. The returned record holds the storage and its streams open for as long
// as it lives. Open and GetInfo just test it, so the file is released again at once.
std::optional<FrameStoreFile> FrameStoreFormat::probe(const char* name) {
  FrameStoreFile file;
  if (FAILED(open_frame_store(name, &file))) return std::nullopt;
  standard_ = file.standard;
  keyed_ = file.keyed();
  return file;
}

// A file that is not a frame store gives S_FALSE, which still passes SUCCEEDED, so callers have to
// compare with S_OK. GetInfo answers E_FAIL for the same file.
HRESULT FrameStoreFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  return probe(fileName_) ? S_OK : S_FALSE;
}

HRESULT FrameStoreFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // Both outputs are zeroed before the first check, so every failure below hands back an empty
  // header and format 0. Either pointer may be null.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (!probe(fileName_)) return E_FAIL;
  const LONG lines = lines_of(standard_);
  if (header != nullptr) {
    const WORD bits = keyed_ ? 32 : 24;
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = kFrameWidth;
    header->biHeight = lines;
    header->biBitCount = bits;
    // These densities make the frame a 4:3 picture whatever its line count. NTSC gives 3 * 720 =
    // 2160 across and 4 * 486 = 1944 down, so the sides are 720 / 2160 = 1/3 and 486 / 1944 = 1/4.
    // load sets the same ratio on the picture it hands out.
    header->biXPelsPerMeter = 3 * kFrameWidth;
    header->biYPelsPerMeter = 4 * lines;
    // Counted at the 24 or 32 bits reported above: an NTSC frame with a key gives 4 * 486 * 720 =
    // 1399680. The Y'CbCr layout named in pixelFormat takes 2 or 3 bytes per pixel instead.
    header->biSizeImage = static_cast<DWORD>(bits / 8 * lines * kFrameWidth);
  }
  if (pixelFormat != nullptr) *pixelFormat = frame_pixel_format(standard_, keyed_);
  return S_OK;
}

// The choice is stored as given and can be read back until the next successful probe or load
// overwrites it.
HRESULT FrameStoreFormat::SetCompression(LONG choice) {
  standard_ = static_cast<std::int32_t>(choice);
  return S_OK;
}

HRESULT FrameStoreFormat::GetCompression(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  *choice = standard_;
  return S_OK;
}

HRESULT FrameStoreFormat::CreateOptionList(IUnknown** list) { return make_option_list(kChoices, list); }

HRESULT FrameStoreFormat::GetCapabilities(LONG* bits) {
  if (bits == nullptr) return E_INVALIDARG;
  *bits = 1;
  return S_OK;
}

HRESULT FrameStoreFormat::GetKindFlag(LONG* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 0;
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT FrameStoreFormat::GetInfoValue5(LONG* value) {
  if (value == nullptr) return E_INVALIDARG;
  *value = 2;
  return S_OK;
}

// Accepts just the value that GetInfoValue5 reports.
HRESULT FrameStoreFormat::SetInfoValue6(LONG value) { return value == 2 ? S_OK : E_FAIL; }

HRESULT FrameStoreFormat::SetDepth(LONG flag) {
  if (flag != 0x20 && flag != 0x40) return S_FALSE;
  depth_ = flag;
  return S_OK;
}

HRESULT FrameStoreFormat::SetCompressionValue(WORD value) { return value != 0 ? S_FALSE : S_OK; }

HRESULT FrameStoreFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

// The result is S_FALSE when there are choices and S_OK when there are none; the count itself goes
// to choiceCount_.
HRESULT FrameStoreFormat::CountChoices() {
  const LONG count = option_choice_count();
  choiceCount_ = count;
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

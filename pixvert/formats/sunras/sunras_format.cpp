// The Sun raster translator's identity, probe, header report and capability table.
#include "pixvert/formats/sunras/sunras_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

FormatRegistration sun_registration() {
  FormatRegistration row;
  row.extensions = "RAS";
  row.longText = "Sun Raster Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 39;
  return row;
}

// The depth mask 0x68 is the sum of the flags SetDepth takes (0x08, 0x20 and 0x40), and the
// compression maximum of 1 is the limit in SetCompressionValue. A new depth or coding must be
// added in both places.
constexpr TranslatorTraits kSunTraits{
    &CLSID_SunRasterFormat, kSunRasterFormatKey, /*category*/ 2, /*stringId*/ 39, kSunRasterDepthMask,
    kSunRasterPaletteDepthMask, /*infoValue7*/ S_OK, /*infoValue9*/ S_OK, /*infoValue10*/ S_FALSE,
    /*compressionMax*/ 1, /*infoValue6Refused*/ S_FALSE};

constexpr OptionChoice kChoices[] = {{"None", "Uncompressed", 0, kSunRasterDepthMask, 0},
                                     {"RLE", "Run Length Encoded", 1, kSunRasterDepthMask, 0}};

}  // namespace

// Depth 1 shares the palette format with depth 8 because place_row widens each bit to a byte.
// GetInfo and the load both ask here, so the format reported is the one produced.
DWORD sun_produced_format(std::uint32_t depth) {
  if (depth == 32) return PF_RGBA32;
  if (depth == 24) return PF_RGB24;
  return PF_PAL8;
}

TranslatorRow sun_raster_translator_row() {
  return TranslatorRow{"RAS", CLSID_SunRasterFormat, sun_registration(), SunRasterFormat::CreateObject};
}

SunRasterFormat::SunRasterFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kSunTraits) {
  defaultExtension_ = "RAS";
}

SunRasterFormat::~SunRasterFormat() = default;

// Gives null when memory runs out instead of throwing.
ComUtilsObject* SunRasterFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) SunRasterFormat(outer, result);
}

std::optional<SunRasterHeader> SunRasterFormat::probe(const char* name) {
  return probe_fixed_head<kSunRasterHeaderSize>(name, sun_header_from_bytes, sun_header_recognised);
}

HRESULT SunRasterFormat::Open(const char* name) {
  return open_and_keep_header(name, header_, [this](const char* file) { return probe(file); });
}

// The outputs are cleared before the first check, so a failed call leaves zeros in them. header_
// is replaced only after a successful probe.
HRESULT SunRasterFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (header == nullptr || pixelFormat == nullptr) return E_FAIL;
  const std::optional<SunRasterHeader> file = probe(fileName_);
  if (!file) return E_FAIL;
  header_ = *file;
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = static_cast<LONG>(file->width);
  header->biHeight = static_cast<LONG>(file->height);
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(file->depth);
  // Rows are counted as padded to 4 bytes, unlike the 2-byte padding in the file: 3 pixels of 24
  // bits take 9 bytes, so 12 here but 10 in the file. The 64-bit factors keep the row's bit count
  // from overflowing.
  header->biSizeImage =
      static_cast<DWORD>(std::uint64_t{file->height} * (((std::uint64_t{file->width} * file->depth + 7) / 8 + 3) / 4 * 4));
  *pixelFormat = sun_produced_format(file->depth);
  return S_OK;
}

HRESULT SunRasterFormat::CreateOptionList(IUnknown** list) { return make_option_list(kChoices, list); }

HRESULT SunRasterFormat::SetCompression(LONG choice) { return set_16bit_compression_choice(choice); }

HRESULT SunRasterFormat::GetCompression(LONG* choice) { return get_compression_choice(choice); }

// ---- IPixvertFormatInfo ----

HRESULT SunRasterFormat::SetDepth(LONG flag) {
  // The argument is a bit of the depth mask, not a depth: 0x20 selects 24 bits. Another flag
  // leaves the earlier choice in place, and none leads back to the initial 0.
  switch (flag) {
    case 0x08: saveDepth_ = 8; return S_OK;
    case 0x20: saveDepth_ = 24; return S_OK;
    case 0x40: saveDepth_ = 32; return S_OK;
    default: return S_FALSE;
  }
}

// S_FALSE counts as success for FAILED(), so a caller must compare with S_OK to notice a refused
// value.
HRESULT SunRasterFormat::SetCompressionValue(WORD value) {
  if (value > 1) return S_FALSE;
  compression_ = value;
  return S_OK;
}

HRESULT SunRasterFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = compression_;
  return S_OK;
}

// The stored count is at least 1 even without choices: a count of 0 stores 1 and returns S_OK,
// while 2 stores 2 and returns S_FALSE.
HRESULT SunRasterFormat::CountChoices() {
  const LONG count = option_choice_count();
  choiceCount_ = std::max<LONG>(count, 1);
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

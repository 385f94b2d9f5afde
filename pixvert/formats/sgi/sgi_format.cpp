// The SGI translator's identity, probe, header report and capability table.
#include "pixvert/formats/sgi/sgi_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

// Describes the SGI translator to the host and reports what a file holds without decoding its
// picture. Open and GetInfo both go through probe, which reads and recognises the fixed-size
// header, and both keep the result in header_. sgi_produced_format then turns that header into the
// picture format a load delivers. The save settings are stored apart from the header, so probing a
// file does not alter them.
FormatRegistration sgi_registration() {
  FormatRegistration row;
  row.extensions = "SGI|RGB|RGBA";
  row.longText = "Silicon Graphics Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 35;
  return row;
}

// The string id 35 appears in sgi_registration as well; the two have to be changed together.
constexpr TranslatorTraits kSgiTraits{
    &CLSID_SgiFormat, kSgiFormatKey, /*category*/ 2, /*stringId*/ 35, kSgiDepthMask, /*paletteDepthMask*/ 0,
    /*infoValue7*/ S_FALSE, /*infoValue9*/ S_OK, /*infoValue10*/ S_FALSE, /*compressionMax*/ 1,
    /*infoValue6Refused*/ S_FALSE};

constexpr OptionChoice kChoices[] = {{"None", "Uncompressed", 0, kSgiDepthMask, 0},
                                     {"RLE", "Run Length Encoded", 1, kSgiDepthMask, 0}};

}  // namespace

DWORD sgi_produced_format(const SgiHeader& header) {
  // The dithered mark is tested first and wins over the channel count. Otherwise only four
  // channels give 32 bits, and grey files are delivered as 24-bit colour.
  if (header.colourMap == kSgiMapDithered) return PF_RGB555;
  return header.channels == 4 ? PF_RGBA32 : PF_RGB24;
}

TranslatorRow sgi_translator_row() {
  return TranslatorRow{"SGI", CLSID_SgiFormat, sgi_registration(), SgiFormat::CreateObject};
}

SgiFormat::SgiFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kSgiTraits) {
  defaultExtension_ = "SGI";
}

SgiFormat::~SgiFormat() = default;

ComUtilsObject* SgiFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) SgiFormat(outer, result);
}

std::optional<SgiHeader> SgiFormat::probe(const char* name) {
  return probe_fixed_head<kSgiHeaderSize>(name, sgi_header_from_bytes, sgi_header_recognised);
}

HRESULT SgiFormat::Open(const char* name) {
  return open_and_keep_header(name, header_, [this](const char* file) { return probe(file); });
}

HRESULT SgiFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // Cleared before any check, so every failure leaves zeros in the outputs that were given.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (header == nullptr || pixelFormat == nullptr) return E_FAIL;
  // The file is probed afresh, so the report does not depend on an earlier Open, and header_ is
  // replaced only when the probe succeeds.
  const std::optional<SgiHeader> file = probe(fileName_);
  if (!file) return E_FAIL;
  header_ = *file;
  const DWORD produced = sgi_produced_format(*file);
  const WORD bits = produced == PF_RGB555 ? 16 : produced == PF_RGBA32 ? 32 : 24;
  const std::uint32_t rowBytes = std::uint32_t{file->width} * bits / 8;
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = file->width;
  header->biHeight = file->height;
  header->biPlanes = 1;
  header->biBitCount = bits;
  // Each row is rounded up to 4 bytes: a 24-bit file 5 pixels wide has 15 bytes a row, padded to
  // 16, so 10 rows make 160.
  header->biSizeImage = std::uint32_t{file->height} * ((rowBytes + 3) / 4 * 4);
  *pixelFormat = produced;
  return S_OK;
}

HRESULT SgiFormat::CreateOptionList(IUnknown** list) { return make_option_list(kChoices, list); }

HRESULT SgiFormat::SetCompression(LONG choice) { return set_16bit_compression_choice(choice); }

HRESULT SgiFormat::GetCompression(LONG* choice) { return get_compression_choice(choice); }

// ---- IPixvertFormatInfo ----

HRESULT SgiFormat::SetDepth(LONG flag) {
  // The flags are matched whole, so both bits of kSgiDepthMask together are refused and the
  // earlier depth stays. What is stored is the depth in bits, not the flag.
  switch (flag) {
    case 0x20: saveDepth_ = 24; return S_OK;
    case 0x40: saveDepth_ = 32; return S_OK;
    default: return S_FALSE;
  }
}

HRESULT SgiFormat::SetCompressionValue(WORD value) {
  if (value > kSgiRunLength) return S_FALSE;
  compression_ = value;
  return S_OK;
}

HRESULT SgiFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = compression_;
  return S_OK;
}

HRESULT SgiFormat::CountChoices() {
  const LONG count = option_choice_count();
  // At least 1 is stored, so the return value has to tell an empty list from a single choice: a
  // count of 0 stores 1 and returns S_OK, a count of 1 stores 1 and returns S_FALSE.
  choiceCount_ = std::max<LONG>(count, 1);
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

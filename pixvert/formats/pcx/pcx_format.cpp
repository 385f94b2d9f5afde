// The PCX translator's identity, probe, header report and capability table.
#include "pixvert/formats/pcx/pcx_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

FormatRegistration pcx_registration() {
  FormatRegistration row;
  row.extensions = "PCX";
  row.longText = "PC Paintbrush";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 3;
  return row;
}

constexpr TranslatorTraits kPcxTraits{
    &CLSID_PcxFormat, kPcxFormatKey, /*category*/ 0, /*stringId*/ 3, kPcxDepthMask, kPcxPaletteDepthMask,
    /*infoValue7*/ S_OK, /*infoValue9*/ S_OK, /*infoValue10*/ S_FALSE, /*compressionMax*/ 0};

}  // namespace

// Takes bits per pixel times planes. A product of 4, such as 1 bit in 4 planes, already gives
// PF_PAL8, not PF_PAL4; 8 bits in 3 planes give PF_RGB24, as does every product not named here, 0
// included.
DWORD pcx_produced_format(std::uint32_t bitsTimesPlanes) {
  if (bitsTimesPlanes >= 1 && bitsTimesPlanes <= 3) return PF_PAL4;
  if (bitsTimesPlanes == 4 || bitsTimesPlanes == 8) return PF_PAL8;
  return PF_RGB24;
}

TranslatorRow pcx_translator_row() {
  return TranslatorRow{"PCX", CLSID_PcxFormat, pcx_registration(), PcxFormat::CreateObject};
}

PcxFormat::PcxFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kPcxTraits) {
  defaultExtension_ = "PCX";
}

PcxFormat::~PcxFormat() = default;

// Gives null when memory runs out, where a plain new would throw through the caller.
ComUtilsObject* PcxFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) PcxFormat(outer, result);
}

// Only returns the header it read; storing it in `header_` is left to Open and GetInfo.
std::optional<PcxHeader> PcxFormat::probe(const char* name) {
  return probe_fixed_head<kPcxHeaderSize>(name, pcx_header_from_bytes, pcx_header_recognised);
}

HRESULT PcxFormat::Open(const char* name) {
  return open_and_keep_header(name, header_, [this](const char* file) { return probe(file); });
}

// Both outputs are optional and are zeroed first, so a failed call leaves no stale values in them.
// `header_` changes only once the probe has succeeded.
HRESULT PcxFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  const std::optional<PcxHeader> file = probe(fileName_);
  if (!file) return E_FAIL;
  header_ = *file;
  const std::uint32_t bits = std::uint32_t{file->bitsPerPixel} * file->planes;
  if (header != nullptr) {
    // The corners are inclusive: yMin 0 and yMax 479 make 480 rows. Widened to LONG so that the
    // difference can go below zero without wrapping.
    const LONG height = LONG{file->yMax} - LONG{file->yMin} + 1;
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = LONG{file->xMax} - LONG{file->xMin} + 1;
    header->biHeight = height;
    header->biBitCount = static_cast<WORD>(bits);
    // One row of all planes is rounded up to four bytes: 3 planes of 107 bytes are 321, stored as
    // 324. A negative height counts as 0, since the unsigned cast would turn it into a huge one.
    header->biSizeImage = static_cast<DWORD>((std::uint32_t{file->planes} * file->bytesPerLine + 3) / 4 * 4 *
                                             static_cast<std::uint32_t>(std::max<LONG>(height, 0)));
  }
  if (pixelFormat != nullptr) *pixelFormat = pcx_produced_format(bits);
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT PcxFormat::SetDepth(LONG flag) {
  // The flags are not bit counts throughout: 0x20 selects 24 bits. Any other flag leaves
  // `saveDepth_` as it was and answers S_FALSE.
  if (flag == 0x08) {
    saveDepth_ = 8;
    return S_OK;
  }
  if (flag == 0x20) {
    saveDepth_ = 24;
    return S_OK;
  }
  return S_FALSE;
}

// Accepts any value and keeps none, in line with the compressionMax of 0 in the traits and the 0
// reported below.
HRESULT PcxFormat::SetCompressionValue(WORD) { return S_OK; }

HRESULT PcxFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

HRESULT PcxFormat::CountChoices() {
  // At least one choice is reported, even when the option count is 0 or less. The answer is
  // S_FALSE although the count has been set.
  choiceCount_ = std::max<LONG>(option_choice_count(), 1);
  return S_FALSE;
}

}  // namespace pixvert

// The Targa translator's identity, probe, header report and capability table.
#include "pixvert/formats/targa/targa_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

FormatRegistration targa_registration() {
  FormatRegistration row;
  row.extensions = "TGA";
  row.longText = "Targa Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 1;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 8;
  return row;
}

constexpr TranslatorTraits kTargaTraits{
    &CLSID_TargaFormat, kTargaFormatKey, /*category*/ 0, /*stringId*/ 8, kTargaDepthMask, kTargaPaletteDepthMask,
    /*infoValue7*/ S_OK, /*infoValue9*/ S_FALSE, /*infoValue10*/ S_FALSE, /*compressionMax*/ 0};

}  // namespace

// GetInfo and load both take the format from here, so place_row has to write pixels in the layout
// chosen here. A 1-bit file becomes a 4-bit palette picture, while a 4-bit file falls to the
// default with 24 bits because its colours are looked up and written out as three bytes each.
DWORD targa_produced_format(std::uint32_t depth) {
  switch (depth) {
    case 1: return PF_PAL4;
    case 8: return PF_PAL8;
    case 15: case 16: return PF_RGB555;
    case 32: return PF_RGBA32;
    default: return PF_RGB24;
  }
}

TranslatorRow targa_translator_row() {
  return TranslatorRow{"TGA", CLSID_TargaFormat, targa_registration(), TargaFormat::CreateObject};
}

TargaFormat::TargaFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kTargaTraits) {
  defaultExtension_ = "TGA";
}

TargaFormat::~TargaFormat() = default;

ComUtilsObject* TargaFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  // The nothrow form makes a failed allocation come back as null instead of an exception.
  return new (std::nothrow) TargaFormat(outer, result);
}

std::optional<TargaHeader> TargaFormat::probe(const char* name) {
  return probe_fixed_head<kTargaHeaderSize>(name, targa_header_from_bytes, targa_header_recognised);
}

HRESULT TargaFormat::Open(const char* name) {
  return open_and_keep_header(name, header_, [this](const char* file) { return probe(file); });
}

HRESULT TargaFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // Both outputs are zeroed before any check, so a call that fails leaves zeros rather than old
  // values.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  const std::optional<TargaHeader> file = probe(fileName_);
  if (!file) return E_FAIL;
  header_ = *file;
  if (header != nullptr) {
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = file->width;
    header->biHeight = file->height;
    header->biPlanes = 1;
    header->biBitCount = file->depth;
    // Widened before multiplying, since two 16-bit sides promote to int and 65535 x 65535 would
    // overflow it.
    const std::uint64_t pixels = std::uint64_t{file->width} * file->height;
    std::uint64_t bytes = 0;
    // The size follows the produced format, without row padding, while biBitCount keeps the file's
    // own depth: a 10 x 10 file of 4 bits reports 300 bytes.
    switch (file->depth) {
      case 1: bytes = pixels / 2; break;
      case 8: bytes = pixels; break;
      case 15: case 16: bytes = pixels * 2; break;
      case 32: bytes = pixels * 4; break;
      default: bytes = pixels * 3; break;
    }
    header->biSizeImage = static_cast<DWORD>(bytes);
  }
  if (pixelFormat != nullptr) *pixelFormat = targa_produced_format(file->depth);
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT TargaFormat::SetDepth(LONG flag) {
  // Each flag is one bit, and the four together make kTargaDepthMask, 0x78. Any other value, a
  // combination included, leaves the earlier choice in place.
  switch (flag) {
    case 0x08: saveDepth_ = 8; return S_OK;
    case 0x10: saveDepth_ = 16; return S_OK;
    case 0x20: saveDepth_ = 24; return S_OK;
    case 0x40: saveDepth_ = 32; return S_OK;
    default: return S_FALSE;
  }
}

// Nothing is stored: 0 is the only value taken, which is why GetCompressionValue can answer with a
// constant.
HRESULT TargaFormat::SetCompressionValue(WORD value) { return value != 0 ? S_FALSE : S_OK; }

HRESULT TargaFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

HRESULT TargaFormat::CountChoices() {
  const LONG count = option_choice_count();
  // The stored count is at least 1 even without options; the return value still tells the two
  // cases apart, S_FALSE with choices and S_OK with none.
  choiceCount_ = std::max<LONG>(count, 1);
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

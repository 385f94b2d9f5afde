// The interleaved-bitmap translator's identity, probe, header report and capability table.
#include "pixvert/formats/iff/iff_format.h"

#include <algorithm>
#include <new>
#include <vector>

#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

FormatRegistration iff_registration() {
  FormatRegistration row;
  row.extensions = "IFF";
  row.longText = "Amiga Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 6;
  return row;
}

// The string id 6 is repeated in iff_registration; keep the two equal.
constexpr TranslatorTraits kIffTraits{
    &CLSID_IffFormat, kIffFormatKey, /*category*/ 0, /*stringId*/ 6, kIffDepthMask, kIffPaletteDepthMask,
    /*infoValue7*/ S_OK, /*infoValue9*/ S_FALSE, /*infoValue10*/ S_FALSE, /*compressionMax*/ 0};

}  // namespace

TranslatorRow iff_translator_row() {
  return TranslatorRow{"IFF", CLSID_IffFormat, iff_registration(), IffFormat::CreateObject};
}

IffFormat::IffFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kIffTraits) {
  defaultExtension_ = "IFF";
}

IffFormat::~IffFormat() = default;

ComUtilsObject* IffFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) IffFormat(outer, result);
}

// Judges the file by its first kIffFormHeadSize bytes alone. A file that Open accepts can
// therefore still fail in GetInfo, which also needs a complete bitmap header chunk.
bool IffFormat::probe(const char* name) {
  std::array<std::uint8_t, kIffFormHeadSize> head{};
  return read_file_head(name, head) && iff_head_recognised(head);
}

HRESULT IffFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  return probe(fileName_) ? S_OK : S_FALSE;
}

HRESULT IffFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  if (!probe(fileName_)) return E_FAIL;
  std::vector<std::uint8_t> file;
  // The bitmap header is found by walking the chunks and has no fixed offset here, so the whole
  // file is read rather than just its head.
  if (read_whole_file(fileName_, file) != S_OK || file.size() < kIffFormHeadSize) return E_FAIL;
  IffChunkWalker walker(file);
  std::optional<IffBitmapHeader> found;
  while (const std::optional<IffChunk> chunk = walker.next()) {
    // Other chunks are skipped until the first bitmap header, which settles the result: one that
    // is too short fails the call, and later ones are not looked at.
    if (chunk->id != kIffBmhd) continue;
    if (chunk->data.size() < kIffBitmapHeaderSize) return E_FAIL;
    found = iff_header_from_bytes(chunk->data.first<kIffBitmapHeaderSize>());
    break;
  }
  if (!found) return E_FAIL;
  // Reached only with a decoded header, so a failed call leaves header_ as the last successful one
  // set it.
  header_ = *found;
  if (header != nullptr) {
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = found->width;
    header->biHeight = found->height;
    header->biPlanes = 1;
    header->biBitCount = found->planes;
    const std::uint64_t pixels = std::uint64_t{found->width} * found->height;
    // Eight planes count one byte per pixel and any other number three, without row padding: 640 x
    // 400 gives 256000 or 768000. The product is formed in 64 bits and then narrowed to the
    // field's 32.
    header->biSizeImage = static_cast<DWORD>(found->planes == 8 ? pixels : pixels * 3);
  }
  if (pixelFormat != nullptr) *pixelFormat = iff_produced_format(found->planes);
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT IffFormat::SetDepth(LONG flag) {
  // The argument is a flag, not a bit count: 0x08 selects 8 bits and 0x20 selects 24. Any other
  // flag leaves saveDepth_ unchanged and returns S_FALSE.
  switch (flag) {
    case 0x08: saveDepth_ = 8; return S_OK;
    case 0x20: saveDepth_ = 24; return S_OK;
    default: return S_FALSE;
  }
}

// Zero is the one value accepted, in line with compressionMax 0 in the traits and with what
// GetCompressionValue reports.
HRESULT IffFormat::SetCompressionValue(WORD value) { return value != 0 ? S_FALSE : S_OK; }

HRESULT IffFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

HRESULT IffFormat::CountChoices() {
  const LONG count = option_choice_count();
  // At least one choice is recorded even when the option list is empty, while the result below
  // still follows the real count: a count of 0 stores 1 and returns S_OK, a count of 2 stores 2
  // and returns S_FALSE.
  choiceCount_ = std::max<LONG>(count, 1);
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

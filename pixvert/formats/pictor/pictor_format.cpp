// The Pictor paint translator's identity, probe, header report and capability table.
#include "pixvert/formats/pictor/pictor_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

FormatRegistration pictor_registration() {
  FormatRegistration row;
  row.extensions = "PIC|PICT";
  row.longText = "Pictor PC Paint";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 23;
  return row;
}

// The depth mask 0x38 is 0x08 + 0x10 + 0x20, the three flags SetDepth takes, and the highest
// compression, 1, is also the limit in SetCompressionValue. A new depth or packing has to change
// both places.
constexpr TranslatorTraits kPictorTraits{
    &CLSID_PictorFormat, kPictorFormatKey, /*category*/ 2, /*stringId*/ 23, kPictorDepthMask,
    kPictorPaletteDepthMask, /*infoValue7*/ S_OK, /*infoValue9*/ S_OK, /*infoValue10*/ S_FALSE,
    /*compressionMax*/ 1, /*infoValue6Refused*/ S_FALSE};

constexpr OptionChoice kChoices[] = {{"None", "Uncompressed", 0, kPictorDepthMask, 0},
                                     {"RLE", "Run Length Encoded", 1, kPictorDepthMask, 0}};

}  // namespace

// Depths up to 8 bits all become PF_PAL8 because the loader spreads each pixel into a byte of its
// own. GetInfo differs: it reports 2- and 4-bit files as PF_PAL4. The 0 for other depths makes
// load fail at once.
DWORD pictor_produced_format(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: case 2: case 4: case 8: return PF_PAL8;
    case 16: return PF_RGB555;
    case 24: return PF_RGB24;
    default: return 0;
  }
}

TranslatorRow pictor_translator_row() {
  return TranslatorRow{"Pictor", CLSID_PictorFormat, pictor_registration(), PictorFormat::CreateObject};
}

PictorFormat::PictorFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kPictorTraits) {
  defaultExtension_ = "PIC";
}

PictorFormat::~PictorFormat() = default;

// When memory runs out this returns null instead of throwing; the constructor has not run then, so
// nothing here has written *result.
ComUtilsObject* PictorFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) PictorFormat(outer, result);
}

// Open, GetInfo and ReadStep all go through this probe, so a header one of them refuses is refused
// by the others too.
std::optional<PictorHeader> PictorFormat::probe(const char* name) {
  return probe_fixed_head<kPictorHeaderSize>(name, pictor_header_from_bytes, pictor_header_recognised);
}

HRESULT PictorFormat::Open(const char* name) {
  return open_and_keep_header(name, header_, [this](const char* file) { return probe(file); });
}

// Clears the outputs before any check, so a failed call leaves zeros in whichever was given. The
// name is kept even when an output is null, but header_ changes only once the probe accepts the
// file.
HRESULT PictorFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (header == nullptr || pixelFormat == nullptr) return E_FAIL;
  const std::optional<PictorHeader> file = probe(fileName_);
  if (!file) return E_FAIL;
  header_ = *file;
  const int bits = pictor_planes(file->planeByte).bits_per_pixel();
  // 2-bit pictures are reported as 16-colour ones, the nearest the picture formats have.
  const int reportedBits = bits == 2 ? 4 : bits;
  const std::uint64_t width = file->width;
  const std::uint64_t rowBytes = reportedBits == 4 ? (width + 1) / 2 : reportedBits == 1 ? width : width * (reportedBits / 8);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = file->width;
  header->biHeight = file->height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(reportedBits);
  // Each row is rounded up to a multiple of 4 bytes: a 4-bit picture 5 pixels wide needs 3 bytes,
  // padded to 4, so 10 rows take 40.
  header->biSizeImage = static_cast<DWORD>(std::uint64_t{file->height} * ((rowBytes + 3) / 4 * 4));
  switch (bits) {
    case 1: case 8: *pixelFormat = PF_PAL8; break;
    case 2: case 4: *pixelFormat = PF_PAL4; break;
    case 16: *pixelFormat = PF_RGB555; break;
    // Only 24 bits can arrive here, as the probe has refused every depth but 1, 2, 4, 8, 16 and
    // 24.
    default: *pixelFormat = PF_RGB24; break;
  }
  return S_OK;
}

HRESULT PictorFormat::CreateOptionList(IUnknown** list) {
  if (list == nullptr) return E_INVALIDARG;
  return make_option_list(kChoices, list);
}

HRESULT PictorFormat::SetCompression(LONG choice) {
  // The range is checked before narrowing: 65536 cast to a WORD would become 0 and pass for a
  // valid choice. S_FALSE is a success code, so a caller testing with FAILED does not notice the
  // refusal.
  if (choice < 0 || choice > 0xFFFF) return S_FALSE;
  return SetCompressionValue(static_cast<WORD>(choice));
}

HRESULT PictorFormat::GetCompression(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  *choice = compression_;
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT PictorFormat::SetDepth(LONG flag) {
  switch (flag) {
    case 0x08: saveDepth_ = 8; return S_OK;
    case 0x10: saveDepth_ = 16; return S_OK;
    case 0x20: saveDepth_ = 24; return S_OK;
    default: return S_FALSE;
  }
}

HRESULT PictorFormat::SetCompressionValue(WORD value) {
  if (value > 1) return S_FALSE;
  compression_ = value;
  return S_OK;
}

HRESULT PictorFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = compression_;
  return S_OK;
}

HRESULT PictorFormat::CountChoices() {
  choiceCount_ = std::max<LONG>(option_choice_count(), 1);
  return S_FALSE;
}

}  // namespace pixvert

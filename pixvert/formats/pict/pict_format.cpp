// The picture-file translator's identity, probe, header report and capability table.
#include "pixvert/formats/pict/pict_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/translator_checks.h"

namespace pixvert {
namespace {

// The string id 27 also stands in kPictTraits, so change the two together.
FormatRegistration pict_registration() {
  FormatRegistration row;
  row.extensions = "PCT|PIC|PICT";
  row.longText = "Macintosh Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 27;
  return row;
}

constexpr TranslatorTraits kPictTraits{
    &CLSID_PictFormat, kPictFormatKey, /*category*/ 0, /*stringId*/ 27, kPictDepthMask, kPictPaletteDepthMask,
    /*infoValue7*/ S_OK, /*infoValue9*/ S_FALSE, /*infoValue10*/ S_FALSE, /*compressionMax*/ 0,
    /*infoValue6Refused*/ S_FALSE};

// Bytes of one picture row in memory before padding, by depth.
std::uint64_t memory_row_size(std::uint64_t width, int depth) {
  // Depths 1, 2 and 8 fall to the default of one byte per pixel, because 1- and 2-bit pictures are
  // produced as PF_PAL8. Two 4-bit pixels share a byte, so 5 pixels take 3.
  switch (depth) {
    case 4: return (width + 1) / 2;
    case 15: return 2 * width;
    case 24: return 3 * width;
    case 32: return 4 * width;
    default: return width;
  }
}

}  // namespace

TranslatorRow pict_translator_row() {
  return TranslatorRow{"PCT", CLSID_PictFormat, pict_registration(), PictFormat::CreateObject};
}

PictFormat::PictFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kPictTraits) {
  defaultExtension_ = "PCT";
}

PictFormat::~PictFormat() = default;

// Gives null when memory runs out, since the nothrow form of new is used; the constructor gets
// `result` to report through.
ComUtilsObject* PictFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) PictFormat(outer, result);
}

std::optional<PictRect> PictFormat::probe(const char* name) {
  std::array<std::uint8_t, kPictHeadSize> head{};
  if (!read_file_head(name, head)) return std::nullopt;
  return pict_frame_from_head(head);
}

// S_FALSE means the name was kept but the file isn't a picture this translator knows, as against
// the error codes for a bad name or a missing stream.
HRESULT PictFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  return probe(fileName_) ? S_OK : S_FALSE;
}

// Tests the head first, so a foreign file is refused before it is read whole. `frame` is set even
// when a later step fails, so use it only after S_OK.
HRESULT PictFormat::scan(const char* name, std::vector<std::uint8_t>& file, PictRect& frame, PictScan& found) {
  const std::optional<PictRect> head = probe(name);
  if (!head) return refuse(E_FAIL, name, "not a version-2 picture file");
  frame = *head;
  // GetInfo casts both sides to unsigned types and relies on this check having ruled out zero and
  // negative ones.
  if (frame.width() <= 0 || frame.height() <= 0) return refuse(E_FAIL, name, "the picture frame is empty");
  // This is a second read of the file, so its size is checked again before pict_scan starts behind
  // the head.
  if (read_whole_file(name, file) != S_OK || file.size() < kPictHeadSize) return E_FAIL;
  const HRESULT hr = pict_scan(file, kPictHeadSize, frame, found);
  if (hr == S_OK) return S_OK;
  if (hr == E_NOTIMPL) return refuse(E_FAIL, name, "the picture holds movie data");
  return refuse(E_FAIL, name, "the picture has no pixel map this translator places");
}

HRESULT PictFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // The outputs are cleared before any check, so every failure leaves zeros in whichever of the
  // two was passed.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (header == nullptr || pixelFormat == nullptr) return E_FAIL;
  if (stream_ == nullptr) return E_UNEXPECTED;
  std::vector<std::uint8_t> file;
  PictRect frame;
  PictScan found;
  if (scan(fileName_, file, frame, found) != S_OK) return E_FAIL;
  const int depth = found.pixmap.depth();
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = frame.width();
  header->biHeight = frame.height();
  header->biPlanes = 1;
  // This is the depth in the file, not in memory: a 1-bit picture reports 1 here and PF_PAL8 as
  // its pixel format.
  header->biBitCount = static_cast<WORD>(depth);
  // Rows are padded to a multiple of 4 bytes: 101 pixels of 24 bits are 303 bytes, stored as 304.
  header->biSizeImage = static_cast<DWORD>(
      static_cast<std::uint64_t>(frame.height()) * ((memory_row_size(static_cast<std::uint64_t>(frame.width()), depth) + 3) / 4 * 4));
  *pixelFormat = pict_produced_format(depth);
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT PictFormat::SetDepth(LONG flag) {
  // Each depth has its own bit, and the five add up to kPictDepthMask, 0x7C. An unknown flag, or
  // several bits at once, leaves the earlier choice standing.
  switch (flag) {
    case 0x04: saveDepth_ = 4; return S_OK;
    case 0x08: saveDepth_ = 8; return S_OK;
    case 0x10: saveDepth_ = 16; return S_OK;
    case 0x20: saveDepth_ = 24; return S_OK;
    case 0x40: saveDepth_ = 32; return S_OK;
    default: return S_FALSE;
  }
}

// Only 0 is accepted, in line with the compressionMax of 0 in the traits.
HRESULT PictFormat::SetCompressionValue(WORD value) { return value != 0 ? S_FALSE : S_OK; }

HRESULT PictFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

HRESULT PictFormat::CountChoices() {
  const LONG count = option_choice_count();
  // The stored count is at least 1, but the return value follows the raw one: 0 choices store 1
  // and give S_OK, 3 choices store 3 and give S_FALSE.
  choiceCount_ = std::max<LONG>(count, 1);
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

// The TIFF translator's identity, probe, header report and compression choices.
#include "pixvert/formats/tiff/tiff_format.h"

#include <cstring>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/formats/tiff/tiff_client.h"
#include "pixvert/formats/tiff/tiff_library.h"
#include "pixvert/formats/tiff/tiff_layout.h"
#include "win/com.h"

namespace pixvert {
namespace {

FormatRegistration tiff_registration() {
  FormatRegistration row;
  row.extensions = "TIF|TIFF";
  row.longText = "Tagged Image File Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 4;
  return row;
}

// The compression choices: name, description, whether it has a quality, the depths it saves
// and the choice number SetCompressionValue takes.
constexpr OptionChoice kChoices[] = {
    {"No Compression", "No Compression", 0, kTiffDepthMask, 0},
    {"RLE", "RLE Compression", 0, kTiffDepthMask, 1},
    {"Jpeg", "JPEG Compression", 1, kTiffDepthMask, 2},
};

constexpr TranslatorTraits kTiffTraits{
    &CLSID_TiffFormat, kTiffFormatKey, /*category*/ 2, /*stringId*/ 4, kTiffDepthMask,
    kDepth16Colours | kDepth256Colours, /*infoValue7*/ S_OK, /*infoValue9*/ S_OK, /*infoValue10*/ S_OK,
    /*compressionMax*/ 2};

}  // namespace

TranslatorRow tiff_translator_row() {
  return TranslatorRow{"TIFF", CLSID_TiffFormat, tiff_registration(), TiffFormat::CreateObject};
}

TiffFormat::TiffFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kTiffTraits) {
  defaultExtension_ = "TIF";
  compressionValue_ = 75;
}

TiffFormat::~TiffFormat() = default;

ComUtilsObject* TiffFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  // A failed allocation gives null instead of an exception, so the caller has to check the pointer
  // as well as the result the constructor reports.
  return new (std::nothrow) TiffFormat(outer, result);
}

// The answers no and yes are both success codes, S_FALSE and S_OK, so a caller has to compare with
// S_OK; SUCCEEDED would accept either.
HRESULT TiffFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return S_FALSE;
  // The lock is declared before the handle and so released after it, which keeps the closing in
  // the handle's destructor under the lock on each way out.
  std::lock_guard lock(tiff_codec_lock());
  TiffHandle tiff(stream_, name, "ru");
  if (!tiff) return S_FALSE;
  std::uint16_t compression = kTiffNoCompression;
  tiff_calls().GetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  tiff.close();
  // LZW and old-style JPEG files are turned down here although they opened; GetInfo makes no such
  // check.
  return compression == kTiffLzw || compression == kTiffOldJpeg ? S_FALSE : S_OK;
}

HRESULT TiffFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // Both outputs are cleared first, so a failing call leaves zeros and no stale values.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  std::lock_guard lock(tiff_codec_lock());
  TiffHandle tiff(stream_, name, "ru");
  if (!tiff) return E_FAIL;
  TiffLayout layout;
  if (!read_tiff_layout(tiff.get(), &layout)) return E_FAIL;
  // The format the load would produce, so that a caller asking for it loads without a
  // conversion.
  const DWORD format = tiff_produced_format(layout, tiff_placement(tiff.get(), layout));
  // Placement may ask libtiff about the open file, so it comes before the close; the rest works
  // from the copied layout.
  tiff.close();
  if (header != nullptr) {
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(layout.width);
    header->biHeight = static_cast<LONG>(layout.length);
    // This is the file's own depth, which can differ from the format reported: a bilevel file
    // gives 1 here while pixelFormat says 4-bit palette.
    header->biBitCount = static_cast<WORD>(layout.total_bits());
    header->biCompression = 0;
    // Each row is rounded up to four bytes in 64-bit arithmetic: a 13-byte scanline counts as 16,
    // so 10 rows give 160.
    header->biSizeImage =
        static_cast<DWORD>(static_cast<std::uint64_t>(layout.length) * ((layout.scanline + 3) & ~std::uint64_t{3}));
  }
  if (pixelFormat != nullptr) *pixelFormat = format;
  return S_OK;
}

HRESULT TiffFormat::SetCompression(LONG choice) { return set_compression_choice(choice); }

HRESULT TiffFormat::GetCompression(LONG* choice) { return get_compression_choice(choice); }

HRESULT TiffFormat::CreateOptionList(IUnknown** list) { return make_option_list(kChoices, list); }

// ---- IPixvertFormatInfo ----

HRESULT TiffFormat::SetDepth(LONG flag) {
  // A flag sharing no bit with the mask, such as 0x10, is refused and the earlier choice stays.
  if ((flag & kTiffDepthMask) == 0) return S_FALSE;
  saveDepth_ = flag;
  return S_OK;
}

HRESULT TiffFormat::GetCompressionMax(WORD* value) {
  if (value != nullptr) *value = editFlag_ != 0 ? 100 : 2;
  return S_OK;
}

// Answers 1 whatever it did, as callers of this slot expect.
HRESULT TiffFormat::SetCompressionValue(WORD value) {
  // The edit flag decides what the value means: a JPEG quality from 0 to 100 when set, otherwise a
  // compression choice. A value out of range changes nothing, and the answer is the same.
  if (editFlag_ != 0) {
    if (value <= 100) jpegQuality_ = compressionValue_ = value;
    return S_FALSE;
  }
  switch (value) {
    case 0: saveCompression_ = kTiffNoCompression; break;
    case 1: saveCompression_ = kTiffPackBits; break;
    case 2: saveCompression_ = kTiffJpeg; break;
    default: break;
  }
  return S_FALSE;
}

HRESULT TiffFormat::GetCompressionValue(WORD* value) {
  // A null pointer is accepted and nothing is written.
  if (value == nullptr) return S_OK;
  if (editFlag_ != 0) {
    *value = jpegQuality_;
    return S_OK;
  }
  switch (saveCompression_) {
    case kTiffPackBits: *value = 1; break;
    case kTiffJpeg: *value = 2; break;
    case kTiffLzw: *value = 3; break;
    default: *value = 0; break;
  }
  return S_OK;
}

// Answers 1 with the choices counted, 0 when the list cannot be built.
HRESULT TiffFormat::CountChoices() {
  // A zero count leaves choiceCount_ as it was.
  const LONG count = option_choice_count();
  if (count == 0) return S_OK;
  choiceCount_ = count;
  return S_FALSE;
}

}  // namespace pixvert

// The PNG translator's identity, probe, file information and capability table.
#include "pixvert/formats/png/png_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "pixvert/formats/png/png_codec.h"

namespace pixvert {
namespace {

// Answers what a PNG file is and what the translator offers, without decoding pixels. Open
// compares the first eight bytes, while GetInfo lets libpng read the chunks ahead of the image
// data and reports the file's own depth. Both keep the name in fileName_ and share stream_, so
// they take the codec lock before opening the stream and release it after closing. The capability
// methods give nearly fixed answers, and row() supplies the table entry that leads to Create.
constexpr LONG kDepthMask = 0x24;

FormatRegistration png_registration() {
  FormatRegistration row;
  row.extensions = "PNG";
  row.longText = "Portable Network Graphic";
  row.priority = 50;
  row.stringId = 5;
  return row;
}

constexpr TranslatorTraits kPngTraits{
    &CLSID_PngFormat, kPngFormatKey, /*category*/ 0, /*stringId*/ 5, kDepthMask, /*paletteDepthMask*/ 0,
    /*infoValue7*/ S_FALSE, /*infoValue9*/ S_FALSE, /*infoValue10*/ S_FALSE, /*compressionMax*/ 0};

// What the file's pixel depth (bits per pixel) tells of it; the load itself always gives
// 24 or 32 bits.
struct DescribedDepth {
  DWORD pixelFormat;
  std::uint64_t (*imageSize)(std::uint64_t pixels);
};
// Takes bit depth times channel count, as GetInfo computes it. Depths without a case of their own,
// such as 48 for 16-bit RGB, are described as 24-bit: 100 x 50 of those pixels count as 15,000
// bytes.
DescribedDepth describe_depth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return {PF_PAL4, [](std::uint64_t pixels) { return pixels / 2; }};
    case 8: return {PF_PAL8, [](std::uint64_t pixels) { return pixels; }};
    case 15:
    case 16: return {PF_RGB555, [](std::uint64_t pixels) { return pixels * 2; }};
    case 32: return {PF_RGBA32, [](std::uint64_t pixels) { return pixels * 4; }};
    default: return {PF_RGB24, [](std::uint64_t pixels) { return pixels * 3; }};
  }
}

}  // namespace

PngFormat::PngFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kPngTraits) {
  defaultExtension_ = "PNG";
}

// Null when memory runs out. The constructor has not run then, so it has put nothing in `result`,
// and the pointer must be checked first.
ComUtilsObject* PngFormat::Create(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) PngFormat(outer, result);
}

const TranslatorRow& PngFormat::row() {
  // Built on the first call and kept for the rest of the process, so the returned reference stays
  // valid.
  static const TranslatorRow kRow{"PNG", CLSID_PngFormat, png_registration(), &PngFormat::Create};
  return kRow;
}

HRESULT PngFormat::Open(const char* name) {
  // A missing stream or a name that cannot be kept gets the same S_FALSE as a file that is no PNG.
  if (stream_ == nullptr || !keep_name(fileName_, name)) return S_FALSE;
  std::lock_guard hold(png_codec_lock());
  if (FAILED(stream_->Open(name, kAccessRead))) return S_FALSE;
  stream_->SetByteOrder(kLittleEndian);
  png_byte signature[kPngSignatureSize] = {};
  DWORD count = kPngSignatureSize;
  // `count` goes in as the size wanted and comes back as the size read; a file shorter than the
  // signature is turned down here.
  const bool read = SUCCEEDED(stream_->Read(signature, &count)) && count == kPngSignatureSize;
  stream_->Close();
  return read && png_sig_cmp(signature, 0, kPngSignatureSize) == 0 ? S_OK : S_FALSE;
}

HRESULT PngFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // The outputs are cleared only after this check, so a refused name leaves them untouched.
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  std::lock_guard hold(png_codec_lock());
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (stream_ == nullptr) return E_FAIL;
  HRESULT hr = stream_->Open(name, kAccessRead);
  if (FAILED(hr)) return hr;
  stream_->SetByteOrder(kLittleEndian);
  // Stays the answer if the structures cannot be made or libpng jumps out of the guarded call.
  hr = E_FAIL;
  {
    // The block destroys the reader, which is bound to the stream, before the stream is closed. No
    // signature bytes were consumed beforehand, so libpng reads them itself.
    PngReader reader(fileName_);
    if (reader.created() && png_guarded(reader.png, [&] {
          png_bind_stream_reader(reader.png, stream_);
          png_read_info(reader.png, reader.info);
        })) {
      const png_uint_32 width = png_get_image_width(reader.png, reader.info);
      const png_uint_32 height = png_get_image_height(reader.png, reader.info);
      // No transformations are set, so this is the depth stored in the file: 8 bits times 4
      // channels gives 32 for RGBA.
      const int bitsPerPixel = png_get_bit_depth(reader.png, reader.info) * png_get_channels(reader.png, reader.info);
      const DescribedDepth described = describe_depth(bitsPerPixel);
      if (header != nullptr) {
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = static_cast<LONG>(width);
        header->biHeight = static_cast<LONG>(height);
        header->biBitCount = static_cast<WORD>(bitsPerPixel);
        header->biCompression = BI_RGB;
        // Sizes beyond 32 bits are shown as the largest, never wrapped.
        header->biSizeImage = static_cast<DWORD>(
            std::min<std::uint64_t>(described.imageSize(std::uint64_t{width} * height), 0xFFFFFFFFu));
      }
      if (pixelFormat != nullptr) *pixelFormat = described.pixelFormat;
      hr = S_OK;
    }
  }
  stream_->Close();
  return hr;
}

// ---- capability table ---------------------------------------------------------------------
// A save writes the picture's own depth (alpha kept): there is nothing to select.
HRESULT PngFormat::SetDepth(LONG flag) { return flag == 0 ? S_FALSE : S_OK; }
HRESULT PngFormat::SetCompressionValue(WORD) { return S_FALSE; }
HRESULT PngFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}
HRESULT PngFormat::CountChoices() {
  // Never below 1, even when the option list is empty.
  choiceCount_ = std::max<LONG>(option_choice_count(), 1);
  return S_FALSE;
}

}  // namespace pixvert

// The JPEG translator's identity, probe, file information, stored size and capability table.
#include "pixvert/formats/jpeg/jpeg_format.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "win/com.h"

namespace pixvert {
namespace {

constexpr LONG kDepthMask = 0x20;  // 16M colours
constexpr WORD kCompressionMax = 100;

FormatRegistration jpeg_registration() {
  FormatRegistration row;
  row.extensions = "JPG|JPEG|JPE|JFIF|JFI";
  row.longText = "JPEG Still";
  row.cache = 1;
  row.priority = 40;
  row.stringId = 2;
  return row;
}

constexpr TranslatorTraits kJpegTraits{
    &CLSID_JpegFormat, kJpegFormatKey, /*category*/ 1, /*stringId*/ 2, kDepthMask, /*paletteDepthMask*/ 0,
    /*infoValue7*/ S_FALSE, /*infoValue9*/ S_OK, /*infoValue10*/ S_OK, kCompressionMax};

// The one compression choice, with a quality.
constexpr OptionChoice kChoices[] = {{"JPEG", "JPEG Compression", 1, kDepthMask, 0}};

// The file's colour space as the codec will deliver it: greyscale and RGB load, nothing else.
bool loadable_colour_space(const jpeg_decompress_struct& codec) {
  return codec.out_color_space == JCS_GRAYSCALE || codec.out_color_space == JCS_RGB;
}

// Reads the header of the open stream with a decompression object of this call's own.
// Answers false for a codec error, a tables-only stream and a colour space that cannot load.
struct HeaderProbe {
  jpeg_decompress_struct codec{};
  JpegErrorManager errors;
  JpegStreamSource source;
  bool created = false;

  bool read(IPixvertStream* stream, const char* file) {
    jpeg_bind_error_manager(reinterpret_cast<j_common_ptr>(&codec), &errors, file);
    int header = JPEG_SUSPENDED;
    const bool ran = jpeg_guarded(errors, [&] {
      jpeg_create_decompress(&codec);
      created = true;
      jpeg_bind_stream_source(&codec, &source, stream);
      header = jpeg_read_header(&codec, FALSE);
    });
    return ran && header == JPEG_HEADER_OK && loadable_colour_space(codec);
  }
  ~HeaderProbe() {
    if (created) jpeg_destroy_decompress(&codec);
  }
};

}  // namespace

JpegFormat::JpegFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kJpegTraits) {
  defaultExtension_ = "JPG";
  jpeg_bind_error_manager(reinterpret_cast<j_common_ptr>(&decompress_), &decompressErrors_, fileName_);
  jpeg_bind_error_manager(reinterpret_cast<j_common_ptr>(&compress_), &compressErrors_, saveName_);
  // The codec picks its processor-specific routines itself: the MMX flag has nothing to set.
}

ComUtilsObject* JpegFormat::Create(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) JpegFormat(outer, result);
}

HRESULT JpegFormat::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertFormatRows) return ComUtilsGetInterface(static_cast<IPixvertFormatRows*>(this), ppv);
  return TranslatorBase::NonDelegatingQueryInterface(iid, ppv);
}

const TranslatorRow& JpegFormat::row() {
  static const TranslatorRow kRow{"JPEG", CLSID_JpegFormat, jpeg_registration(), &JpegFormat::Create};
  return kRow;
}

HRESULT JpegFormat::Open(const char* name) {
  if (stream_ == nullptr || !keep_name(fileName_, name)) return S_FALSE;
  std::lock_guard hold(jpeg_codec_lock());
  if (FAILED(stream_->Open(name, kAccessRead))) return S_FALSE;
  stream_->SetByteOrder(kLittleEndian);
  bool loadable = false;
  {
    HeaderProbe probe;
    loadable = probe.read(stream_, fileName_);
  }
  stream_->Close();
  return loadable ? S_OK : S_FALSE;
}

HRESULT JpegFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  std::lock_guard hold(jpeg_codec_lock());
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (stream_ == nullptr || FAILED(stream_->Open(name, kAccessRead))) return E_FAIL;
  stream_->SetByteOrder(kLittleEndian);
  HRESULT hr = E_FAIL;
  {
    HeaderProbe probe;
    if (probe.read(stream_, fileName_)) {
      const bool grey = probe.codec.out_color_space == JCS_GRAYSCALE;
      // The file's own size: the load scale does not apply here.
      const DWORD pixels = probe.codec.image_width * probe.codec.image_height;
      if (header != nullptr) {
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = static_cast<LONG>(probe.codec.image_width);
        header->biHeight = static_cast<LONG>(probe.codec.image_height);
        header->biBitCount = grey ? 8 : 24;
        header->biCompression = BI_RGB;
        header->biSizeImage = grey ? pixels : pixels * 3;
      }
      if (pixelFormat != nullptr) *pixelFormat = grey ? PF_PAL8 : PF_RGB24;
      hr = S_OK;
    }
  }
  stream_->Close();
  return hr;
}

HRESULT JpegFormat::SetLoadScale(LONG numerator, LONG denominator) {
  const bool known = numerator == 1 &&
                     (denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8);
  if (!known) return E_INVALIDARG;
  loadScaleNumerator_ = numerator;
  loadScaleDenominator_ = denominator;
  return S_OK;
}

HRESULT JpegFormat::CreateOptionList(IUnknown** list) { return make_option_list(kChoices, list); }

// What of the file lies beyond the header: the codec's consumption is counted, not how far
// its buffered reads have carried the stream.
HRESULT JpegFormat::GetStoredSize(const char* name, DWORD* bytes) {
  if (name == nullptr || bytes == nullptr) return E_INVALIDARG;
  *bytes = 0;
  std::lock_guard hold(jpeg_codec_lock());
  if (stream_ == nullptr || FAILED(stream_->Open(name, kAccessRead))) return S_OK;
  stream_->SetByteOrder(kLittleEndian);
  jpeg_bind_error_manager(reinterpret_cast<j_common_ptr>(&decompress_), &decompressErrors_, fileName_);
  bool created = false;
  int header = JPEG_SUSPENDED;
  jpeg_guarded(decompressErrors_, [&] {
    jpeg_create_decompress(&decompress_);
    created = true;
    jpeg_bind_stream_source(&decompress_, &source_, stream_);
    header = jpeg_read_header(&decompress_, TRUE);
  });
  LONG size = 0;
  if (header == JPEG_HEADER_OK && SUCCEEDED(stream_->GetSize(&size))) {
    const std::size_t consumed = source_.bytes_consumed();
    if (size > 0 && static_cast<std::size_t>(size) > consumed)
      *bytes = static_cast<DWORD>(static_cast<std::size_t>(size) - consumed);
  }
  if (created) jpeg_destroy_decompress(&decompress_);
  stream_->Close();
  return S_OK;
}

// ---- capability table ---------------------------------------------------------------------
// Only the one depth: there is nothing to select.
HRESULT JpegFormat::SetDepth(LONG flag) { return flag == 0 ? S_FALSE : S_OK; }
HRESULT JpegFormat::SetCompressionValue(WORD value) {
  if (value > kCompressionMax) return S_FALSE;
  compressionValue_ = value;
  return S_OK;
}
HRESULT JpegFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = compressionValue_;
  return S_OK;
}
HRESULT JpegFormat::CountChoices() {
  choiceCount_ = std::max<LONG>(option_choice_count(), 1);
  return S_FALSE;
}

}  // namespace pixvert

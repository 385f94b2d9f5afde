// The studio renderer's still translator: identity, probe, frame and header reports and the
// capability table.
#include "pixvert/formats/eim/eim_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/streams/stream_closer.h"

namespace pixvert {
namespace {

FormatRegistration electric_image_registration() {
  FormatRegistration row;
  row.extensions = "IMG|EIM|EIDI|EID";
  row.longText = "Electric Image Still File";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 1;
  row.useBruteForce = 0;
  row.priority = 50;
  row.stringId = 95;
  return row;
}

constexpr TranslatorTraits kElectricImageTraits{
    &CLSID_ElectricImageFormat, kElectricImageFormatKey, /*category*/ 2, /*stringId*/ 95, kElectricImageDepthMask,
    /*paletteDepthMask*/ 0, /*infoValue7*/ S_FALSE, /*infoValue9*/ S_OK, /*infoValue10*/ S_FALSE,
    /*compressionMax*/ 0};

constexpr OptionChoice kChoices[] = {{"None", "UnCompressed", 0, kElectricImageDepthMask, 0},
                                     {"RLE", "Run Length Encoding", 1, kElectricImageDepthMask, 0}};

}  // namespace

TranslatorRow electric_image_translator_row() {
  return TranslatorRow{"EIM", CLSID_ElectricImageFormat, electric_image_registration(),
                       ElectricImageFormat::CreateObject};
}

ElectricImageFormat::ElectricImageFormat(IUnknown* outer, HRESULT* result)
    : TranslatorBase(outer, result, kElectricImageTraits) {
  // The extension and its flag are members of the base class, set once here for every object of
  // this type.
  defaultExtension_ = "IMG";
  defaultExtensionFlag_ = 0;
}

ElectricImageFormat::~ElectricImageFormat() = default;

// When memory runs out the answer is null instead of an exception. `result` is only passed on to
// the base constructor.
ComUtilsObject* ElectricImageFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) ElectricImageFormat(outer, result);
}

// The steps depend on each other. The reader needs the stream and the name before ReadHeader, and
// ReadFrame checks its index against the count that ReadHeader stores. The stream is not closed
// here on any path, so each caller sets up its StreamCloser before calling.
HRESULT ElectricImageFormat::open_file(const char* name, bool frame) {
  if (stream_ == nullptr || name == nullptr) return E_INVALIDARG;
  HRESULT hr = stream_->Open(name, kAccessRead);
  if (FAILED(hr)) return hr;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  reader_.SetStream(stream_);
  reader_.SetFileName(name);
  if (FAILED(hr = reader_.ReadHeader())) return hr;
  // CountChoices looks at this count later, so it is stored as the file gives it, 0 included.
  lastFrameCount_ = reader_.frame_count();
  return frame ? reader_.ReadFrame(frame_index()) : S_OK;
}

HRESULT ElectricImageFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_INVALIDARG;
  StreamCloser closer{stream_};
  const HRESULT hr = open_file(fileName_, false);
  // Any other success code is turned into S_OK, which keeps the promise that 1 (S_FALSE) is never
  // returned.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT ElectricImageFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header == nullptr) return E_INVALIDARG;
  *header = BITMAPINFOHEADER{};
  // Both outputs are cleared before the remaining checks, so a call that fails later leaves zeros
  // and no stale values.
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name) || stream_ == nullptr) return E_INVALIDARG;
  StreamCloser closer{stream_};
  const HRESULT hr = open_file(fileName_, true);
  if (FAILED(hr)) return hr;
  const EimFrameHeader& frame = reader_.current();
  // Only a sum of 32 bits, such as 24 colour and 8 alpha, gives PF_RGBA32. Every other sum is
  // reported as PF_RGB24, even one for which eim_pixel_format returns 0; it is Decode that refuses
  // frames it cannot read.
  const DWORD format = eim_pixel_format(frame.bits_per_pixel()) == PF_RGBA32 ? PF_RGBA32 : PF_RGB24;
  const LONG width = frame.width(), height = frame.height();
  // The sizes are differences of signed coordinates, so a rectangle with right at or before left
  // gives zero or less.
  if (width <= 0 || height <= 0) return E_FAIL;
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  // This is the depth stored in the file, while biSizeImage below is the size of the decoded
  // 24-bit or 32-bit picture.
  header->biBitCount = static_cast<WORD>(frame.bits_per_pixel());
  header->biSizeImage = GetBitsSizeForFormat(format, width, height);
  if (pixelFormat != nullptr) *pixelFormat = format;
  return S_OK;
}

HRESULT ElectricImageFormat::GetFrameCount(const char* name, LONG* count) {
  if (name == nullptr || count == nullptr) return E_INVALIDARG;
  *count = 1;
  if (stream_ == nullptr) return E_INVALIDARG;
  StreamCloser closer{stream_};
  const HRESULT hr = open_file(name, false);
  if (FAILED(hr)) return hr;
  // A file that counts no frames is reported as having one, in step with SeekFrame, which lets
  // frame 0 through in that case.
  const std::uint32_t frames = std::max<std::uint32_t>(reader_.frame_count(), 1);
  // The file's count is unsigned and LONG is signed: without the limit, 0xFFFFFFFF would come out
  // as -1.
  frameCount_ = static_cast<LONG>(std::min<std::uint32_t>(frames, 0x7FFFFFFF));
  *count = frameCount_;
  return S_OK;
}

// Any value is kept here without a check against kChoices.
HRESULT ElectricImageFormat::SetCompression(LONG choice) {
  compression_ = choice;
  return S_OK;
}

HRESULT ElectricImageFormat::GetCompression(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  *choice = compression_;
  return S_OK;
}

HRESULT ElectricImageFormat::CreateOptionList(IUnknown** list) {
  if (list == nullptr) return E_INVALIDARG;
  return make_option_list(kChoices, list);
}

HRESULT ElectricImageFormat::GetCapabilities(LONG* bits) {
  if (bits != nullptr) *bits = 2;
  return S_OK;
}

// Reports dataSize of the current frame as its header states it. The 32-byte frame header and the
// palette are not counted, and no pixel data is read.
HRESULT ElectricImageFormat::GetStoredSize(const char* name, DWORD* bytes) {
  if (name == nullptr || bytes == nullptr) return E_INVALIDARG;
  *bytes = 0;
  if (stream_ == nullptr) return E_INVALIDARG;
  StreamCloser closer{stream_};
  const HRESULT hr = open_file(name, true);
  if (FAILED(hr)) return hr;
  *bytes = reader_.current().dataSize;
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT ElectricImageFormat::GetInfoValue5(LONG* value) {
  if (value != nullptr) *value = 2;
  return S_OK;
}

HRESULT ElectricImageFormat::SetInfoValue6(LONG value) { return value == 2 ? S_OK : E_FAIL; }

HRESULT ElectricImageFormat::SetDepth(LONG flag) {
  // Frames are always saved at 24 bits (32 with alpha); the choice is taken and changes nothing.
  return flag == 0x20 ? S_OK : S_FALSE;
}

// Nothing is stored. A value other than 0 gets S_FALSE, which FAILED() does not count as a
// failure.
HRESULT ElectricImageFormat::SetCompressionValue(WORD value) { return value == 0 ? S_OK : S_FALSE; }

HRESULT ElectricImageFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

// Depends on the last file whose header was read. With more than one frame it returns at once and
// choiceCount_ keeps its old value. Otherwise a count of 2 stores 2 and returns S_FALSE, while a
// count of 0 stores 1 and returns S_OK.
HRESULT ElectricImageFormat::CountChoices() {
  if (lastFrameCount_ > 1) return S_FALSE;
  const LONG count = option_choice_count();
  choiceCount_ = std::max<LONG>(count, 1);
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

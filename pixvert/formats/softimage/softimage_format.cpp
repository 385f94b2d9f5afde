// The 3-D studio still translator's identity, probe, header report and capability table.
#include "pixvert/formats/softimage/softimage_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/streams/stream_closer.h"

namespace pixvert {
namespace {

FormatRegistration softimage_registration() {
  FormatRegistration row;
  row.extensions = "PIC|PICT";
  row.longText = "SoftImage Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 25;
  return row;
}

// The values are matched to the members by position, so their order matters. The compression
// maximum of 1 agrees with the limit in SetCompressionValue, and string 25 also stands in the
// registration.
constexpr TranslatorTraits kSoftImageTraits{
    &CLSID_SoftImageFormat, kSoftImageFormatKey, /*category*/ 2, /*stringId*/ 25, kSoftImageDepthMask,
    /*paletteDepthMask*/ 0, /*infoValue7*/ S_FALSE, /*infoValue9*/ S_OK, /*infoValue10*/ S_FALSE,
    /*compressionMax*/ 1, /*infoValue6Refused*/ S_FALSE};

// The numbers 0 and 1 are the values that SetCompressionValue accepts and compression_ holds.
constexpr OptionChoice kChoices[] = {{"None", "Uncompressed", 0, kSoftImageDepthMask, 0},
                                     {"RLE", "Run Length Encoded", 1, kSoftImageDepthMask, 0}};

}  // namespace

TranslatorRow softimage_translator_row() {
  return TranslatorRow{"SoftImage", CLSID_SoftImageFormat, softimage_registration(), SoftImageFormat::CreateObject};
}

SoftImageFormat::SoftImageFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kSoftImageTraits) {
  defaultExtension_ = "PICT";
}

SoftImageFormat::~SoftImageFormat() = default;

// The non-throwing new gives null when memory runs out, so the caller must test the pointer as
// well as the result.
ComUtilsObject* SoftImageFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) SoftImageFormat(outer, result);
}

// Reads the header, then packets until one is not chained to a next. Reading is sequential, so the
// stream must stand at the file's start. A short read, an unknown header or an unknown packet all
// give an empty result.
std::optional<SoftImageFile> SoftImageFormat::read_head() {
  ExactReader reader(stream_);
  std::array<std::uint8_t, kSoftImageHeaderSize> bytes{};
  if (FAILED(reader.read(bytes.data(), static_cast<DWORD>(bytes.size())))) return std::nullopt;
  SoftImageFile file;
  file.header = softimage_header_from_bytes(bytes);
  if (!softimage_header_recognised(file.header)) return std::nullopt;
  for (;;) {
    // Tested before each further read, this bounds a chain that does not end: exactly
    // kSoftImageMaxPackets packets are accepted if the last one is unchained.
    if (file.packets.size() == kSoftImageMaxPackets) return std::nullopt;
    std::array<std::uint8_t, kSoftImagePacketSize> p{};
    if (FAILED(reader.read(p.data(), static_cast<DWORD>(p.size())))) return std::nullopt;
    const SoftImagePacket packet{p[0], p[1], p[2], p[3]};
    if (!softimage_packet_recognised(packet)) return std::nullopt;
    file.packets.push_back(packet);
    // One packet with alpha is enough to make the whole picture a 32-bit one, even when the
    // colours come in another packet.
    file.alpha = file.alpha || (packet.channels & kChannelAlpha) != 0;
    if (packet.chained == 0) break;
  }
  // The rows follow the last packet directly, so each further packet moves them on by
  // kSoftImagePacketSize.
  file.dataOffset = static_cast<std::uint32_t>(kSoftImageHeaderSize + kSoftImagePacketSize * file.packets.size());
  return file;
}

std::optional<SoftImageFile> SoftImageFormat::probe(const char* name) {
  if (stream_ == nullptr || FAILED(stream_->Open(name, kAccessRead))) return std::nullopt;
  StreamCloser closer{stream_};
  if (stream_->IsClosed() != S_OK) return std::nullopt;
  // The byte order is changed only around read_head and set to 1 afterwards, whether or not a file
  // was recognised. An early return between the two calls would leave the stream with the other
  // setting.
  stream_->SetByteOrder(2);
  std::optional<SoftImageFile> file = read_head();
  stream_->SetByteOrder(1);
  return file;
}

// An unrecognised file gives S_FALSE, which is a success code: callers must compare with S_OK, as
// FAILED would not notice it. The name stays kept either way.
HRESULT SoftImageFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  return probe(fileName_) ? S_OK : S_FALSE;
}

// Both outputs are cleared before any check, so a failed call leaves zeros and not old values. The
// name is kept even when a missing output pointer then makes the call fail.
HRESULT SoftImageFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (header == nullptr || pixelFormat == nullptr) return E_FAIL;
  const std::optional<SoftImageFile> file = probe(fileName_);
  if (!file) return E_FAIL;
  const std::uint64_t width = file->header.width;
  const std::uint64_t height = softimage_picture_height(file->header);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = static_cast<LONG>(width);
  header->biHeight = static_cast<LONG>(height);
  header->biPlanes = 1;
  header->biBitCount = file->alpha ? 32 : 24;
  // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, which becomes 16.
  // The product is formed in 64 bits and narrowed only at the end.
  header->biSizeImage = static_cast<DWORD>(height * (((file->alpha ? 4 : 3) * width + 3) / 4 * 4));
  *pixelFormat = file->alpha ? PF_RGBA32 : PF_RGB24;
  return S_OK;
}

HRESULT SoftImageFormat::CreateOptionList(IUnknown** list) {
  if (list == nullptr) return E_INVALIDARG;
  return make_option_list(kChoices, list);
}

HRESULT SoftImageFormat::SetCompression(LONG choice) {
  // The range is tested before narrowing to a WORD; otherwise 0x10001 would pass as 1.
  if (choice < 0 || choice > 0xFFFF) return S_FALSE;
  return SetCompressionValue(static_cast<WORD>(choice));
}

HRESULT SoftImageFormat::GetCompression(LONG* choice) {
  if (choice == nullptr) return E_INVALIDARG;
  *choice = compression_;
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT SoftImageFormat::SetDepth(LONG flag) {
  // The two flags together make up kSoftImageDepthMask. Any other flag leaves the earlier depth in
  // force, and no flag brings back 0, the setting that follows the picture.
  switch (flag) {
    case 0x20: saveDepth_ = 24; return S_OK;
    case 0x40: saveDepth_ = 32; return S_OK;
    default: return S_FALSE;
  }
}

HRESULT SoftImageFormat::SetCompressionValue(WORD value) {
  // A refused value leaves the earlier choice in force and is reported with a success code.
  if (value > 1) return S_FALSE;
  compression_ = value;
  return S_OK;
}

HRESULT SoftImageFormat::GetCompressionValue(WORD* value) {
  // A null pointer is let through with S_OK here, while GetCompression refuses it.
  if (value != nullptr) *value = compression_;
  return S_OK;
}

HRESULT SoftImageFormat::CountChoices() {
  // The result is left in choiceCount_ and is at least 1; the return value is S_FALSE in every
  // case.
  choiceCount_ = std::max<LONG>(option_choice_count(), 1);
  return S_FALSE;
}

}  // namespace pixvert

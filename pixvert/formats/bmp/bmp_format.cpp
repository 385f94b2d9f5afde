// The BMP translator's identity, probe, header report and capability table.
#include "pixvert/formats/bmp/bmp_format.h"

#include "pixvert/core/format_base/translator_checks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pixvert/formats/bmp/bmp_layout.h"
#include "win/com.h"
#include "pixvert/core/streams/stream_closer.h"

namespace pixvert {
namespace {

FormatRegistration bmp_registration() {
  FormatRegistration row;
  row.extensions = "BMP|RLE|DIB";
  row.longText = "Windows Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 1;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 1;
  return row;
}

constexpr TranslatorTraits kBmpTraits{
    &CLSID_BmpFormat, kBmpFormatKey, /*category*/ 0, /*stringId*/ 1, kBmpDepthMask, kBmpPaletteDepthMask,
    /*infoValue7*/ S_OK, /*infoValue9*/ S_FALSE, /*infoValue10*/ S_FALSE, /*compressionMax*/ 0};

}  // namespace

DWORD bmp_produced_format(WORD bits, DWORD compression) {
  switch (bits) {
    case 1: return PF_PAL8;
    case 4: return compression == kBmpRle4 ? PF_PAL8 : PF_PAL4;
    case 8: return PF_PAL8;
    case 16: return PF_RGB555;
    case 24: return PF_RGB24;
    case 32: return PF_RGBA32;
    default: return 0;
  }
}

TranslatorRow bmp_translator_row() {
  return TranslatorRow{"BMP", CLSID_BmpFormat, bmp_registration(), BmpFormat::CreateObject};
}

BmpFormat::BmpFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kBmpTraits) {
  defaultExtension_ = "BMP";
  header_.info.biSize = kBmpInfoHeaderSize;
  header_.info.biPlanes = 1;
  header_.info.biBitCount = 24;
  if (stream_ != nullptr) stream_->SetByteOrder(kLittleEndian);
}

BmpFormat::~BmpFormat() = default;

ComUtilsObject* BmpFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) BmpFormat(outer, result);
}

// The codec's probe: the file is this format when its first 18 bytes begin "BM" and its
// information header says 40 bytes.
HRESULT BmpFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  const HRESULT opened = stream_->Open(name, kAccessRead);
  if (FAILED(opened)) return opened;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  StreamCloser closer{stream_};
  std::unique_ptr<BmpCodec> codec = make_codec(nullptr, 0);
  if (codec == nullptr) return E_OUTOFMEMORY;
  if (codec->Probe(stream_) == S_OK) return S_OK;
  // A bitmap with a later header version is a BMP this translator does not read: say so.
  std::uint8_t start[kBmpFileHeaderSize + 4] = {};
  DWORD count = sizeof start;
  stream_->SetByteOrder(kLittleEndian);
  if (SUCCEEDED(stream_->Seek(0, kSeekFromStart)) && SUCCEEDED(stream_->Read(start, &count)) &&
      count == sizeof start && start[0] == 'B' && start[1] == 'M') {
    const std::uint32_t headerSize = start[14] | start[15] << 8 | start[16] << 16 | std::uint32_t{start[17]} << 24;
    return refuse(S_FALSE, name, "BMP information header of %u bytes; only %u-byte headers are read",
                  static_cast<unsigned>(headerSize), static_cast<unsigned>(kBmpInfoHeaderSize));
  }
  return S_FALSE;
}

HRESULT BmpFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  return read_info(name, header, pixelFormat);
}

HRESULT BmpFormat::read_info(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  if (stream_ == nullptr) return E_UNEXPECTED;
  stream_->SetByteOrder(kLittleEndian);
  if (FAILED(stream_->Open(name, kAccessRead)) || stream_->IsClosed() != S_OK) return E_FAIL;
  StreamCloser closer{stream_};
  BITMAPINFOHEADER info{};
  DWORD count = sizeof info;
  if (FAILED(stream_->Seek(kBmpFileHeaderSize, kSeekFromStart))) return E_FAIL;
  stream_->Read(&info, &count);
  if (count != sizeof info) return refuse(E_FAIL, name, "the file ends inside the BMP headers");
  if (info.biSize != kBmpInfoHeaderSize)
    return refuse(E_FAIL, name, "BMP information header of %u bytes; only %u-byte headers are read",
                  static_cast<unsigned>(info.biSize), static_cast<unsigned>(kBmpInfoHeaderSize));
  if (header != nullptr) *header = info;
  if (pixelFormat != nullptr) *pixelFormat = bmp_produced_format(info.biBitCount, info.biCompression);
  return S_OK;
}

// A bitmap record's header and colour table become the translator header; its bit count is
// the depth of the next save, as SetDepth would make it.
HRESULT BmpFormat::SetSettings(const void* block) {
  if (block == nullptr) return E_INVALIDARG;
  const auto* record = static_cast<const SNorvBitMap*>(block);
  if (record->header == nullptr) return E_FAIL;
  const std::size_t size = GetInfoSizeForBitmap(record->pixelFormat);
  std::memcpy(&header_, record->header, std::min(size, sizeof header_));
  saveBits_ = header_.info.biBitCount;
  return S_OK;
}

// A copy of the translator header with its colour table, in a block the caller frees with
// CoTaskMemFree; a block the pointer held before is freed.
HRESULT BmpFormat::GetSettings(void** block) {
  if (block == nullptr) return E_INVALIDARG;
  CoTaskMemFree(*block);
  *block = CoTaskMemAlloc(sizeof header_);
  if (*block == nullptr) return E_FAIL;
  std::memcpy(*block, &header_, sizeof header_);
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT BmpFormat::SetDepth(LONG flag) {
  if (flag == 0) return S_FALSE;
  saveBits_ = static_cast<WORD>(flag & 0xFFFF);
  header_.info.biBitCount = saveBits_;
  return S_OK;
}

HRESULT BmpFormat::SetCompressionValue(WORD) { return S_OK; }

HRESULT BmpFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

HRESULT BmpFormat::CountChoices() { return S_OK; }

}  // namespace pixvert

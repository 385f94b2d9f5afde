// The layered-document translator's identity, probe, header report, capability table, the
// document reader that every load starts with, and the current layer's properties.
#include "pixvert/formats/psd/psd_format.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pixvert/core/format_base/option_list.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/streams/stream_closer.h"

namespace pixvert {
namespace {

// Identifies layered documents, reports their size and depth, reads them whole for the loads, and
// holds the settings and layer properties that callers get and set. Open, GetInfo and
// read_document all go through probe, which judges the fixed-size header alone. read_document then
// loads every byte and cuts the sections out in file order. Layer properties pass through
// current_: take_layer fills it from a record, SetLayerProperty edits it, and GetLayerProperty
// reads it only while layerCurrent_ is set.
FormatRegistration psd_registration() {
  FormatRegistration row;
  row.extensions = "PSD";
  row.longText = "Photoshop Still";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 1;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 37;
  return row;
}

constexpr TranslatorTraits kPsdTraits{
    &CLSID_PhotoshopFormat, kPhotoshopFormatKey, /*category*/ 2, /*stringId*/ 37, kPsdDepthMask, /*paletteDepthMask*/ 8,
    /*infoValue7*/ S_OK, /*infoValue9*/ S_OK, /*infoValue10*/ S_FALSE, /*compressionMax*/ 1,
    /*infoValue6Refused*/ S_FALSE};

// The third value of each choice, 0 or 1, stays within the compressionMax of 1 in the traits
// above. Both choices carry the full depth mask.
constexpr OptionChoice kChoices[] = {{"None", "Uncompressed", 0, kPsdDepthMask, 0},
                                     {"RLE", "Run Length Encoded", 1, kPsdDepthMask, 0}};

}  // namespace

// Goes through the same plane count as GetInfo, so the format reported and the format produced
// agree.
DWORD psd_produced_format(const PsdHeader& header) {
  return psd_pixel_format(psd_merged_planes(header).output_channels());
}

TranslatorRow psd_translator_row() {
  return TranslatorRow{"PSD", CLSID_PhotoshopFormat, psd_registration(), PhotoshopFormat::CreateObject};
}

PhotoshopFormat::PhotoshopFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kPsdTraits) {
  defaultExtension_ = "PSD";
}

PhotoshopFormat::~PhotoshopFormat() = default;

ComUtilsObject* PhotoshopFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) PhotoshopFormat(outer, result);
}

std::optional<PsdHeader> PhotoshopFormat::probe(const char* name) {
  return probe_fixed_head<kPsdHeaderSize>(name, psd_header_from_bytes, psd_header_recognised);
}

HRESULT PhotoshopFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  // A name that cannot be kept is E_INVALIDARG, but a file whose header is not recognised is
  // S_FALSE, not an error.
  return probe(fileName_) ? S_OK : S_FALSE;
}

HRESULT PhotoshopFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // From here GetLayerProperty fails until the flag is set again, even if this call itself fails;
  // the values in current_ stay.
  layerCurrent_ = false;
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (header == nullptr || pixelFormat == nullptr) return E_FAIL;
  const std::optional<PsdHeader> file = probe(fileName_);
  if (!file) return E_FAIL;
  const std::size_t channels = psd_merged_planes(*file).output_channels();
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = static_cast<LONG>(file->width);
  header->biHeight = static_cast<LONG>(file->height);
  header->biPlanes = 1;
  // Counts 8 bits for each output channel whatever the file's own channel depth, so three channels
  // give 24.
  header->biBitCount = static_cast<WORD>(8 * channels);
  // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 3 channels take 15 bytes, stored as
  // 16, so 10 rows make 160.
  header->biSizeImage = static_cast<DWORD>(file->height * ((file->width * channels + 3) / 4 * 4));
  *pixelFormat = psd_pixel_format(channels);
  return S_OK;
}

HRESULT PhotoshopFormat::read_document(const char* name, PsdDocument& document) {
  if (stream_ == nullptr) return E_UNEXPECTED;
  const std::optional<PsdHeader> header = probe(name);
  if (!header) return refuse(E_FAIL, name, "not a layered document this translator reads");
  // This function never calls Close itself; the returns below rely on this guard.
  StreamCloser closer{stream_};
  const HRESULT opened = stream_->Open(name, kAccessRead);
  if (FAILED(opened)) return opened;
  LONG size = 0;
  if (stream_->IsClosed() != S_OK || FAILED(stream_->GetSize(&size)) || size < static_cast<LONG>(kPsdHeaderSize))
    return E_FAIL;
  try {
    // The size check above has ruled out negative sizes, so the cast cannot turn one into a huge
    // allocation.
    document.bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  DWORD count = static_cast<DWORD>(size);
  // Rewinds first because section positions count from the start of the file. `count` comes back
  // as the bytes read, and anything short of the whole file is refused.
  if (FAILED(stream_->Seek(0, kSeekFromStart)) || FAILED(stream_->Read(document.bytes.data(), &count)) ||
      count != document.bytes.size())
    return refuse(E_FAIL, name, "the document cannot be read whole");
  document.header = *header;
  // The spans set below point into document.bytes, which must not be resized afterwards. A copied
  // PsdDocument would still point into the original's bytes.
  PsdReader in(document.bytes);
  in.skip(kPsdHeaderSize);
  document.palette = in.section();
  // Called only to move past this section; without it the next call would return the resources as
  // the layer section.
  in.section();  // image resources
  document.layerSection = in.section();
  // One check covers all three sections, and it must come before in.position() is used to cut out
  // the image data, which is everything that remains.
  if (!in.ok()) return refuse(E_FAIL, name, "a section runs past the end of the document");
  document.imageData = std::span<const std::uint8_t>(document.bytes).subspan(in.position());
  // Only indexed documents may carry a colour table, and it must have exactly this size; in other
  // modes the section has to be empty.
  const std::size_t expected = header->mode == kPsdIndexed ? kPsdPaletteBytes : 0;
  if (document.palette.size() != expected)
    return refuse(E_FAIL, name, "a colour table of %zu bytes where %zu belong", document.palette.size(), expected);
  return S_OK;
}

HRESULT PhotoshopFormat::CreateOptionList(IUnknown** list) { return make_option_list(kChoices, list); }

HRESULT PhotoshopFormat::SetCompression(LONG choice) { return set_16bit_compression_choice(choice); }

HRESULT PhotoshopFormat::GetCompression(LONG* choice) { return get_compression_choice(choice); }

// ---- IPixvertFormatInfo ----

HRESULT PhotoshopFormat::SetDepth(LONG flag) {
  // Together the three flags make up kPsdDepthMask: 0x08 + 0x20 + 0x40 = 0x68. Just one is
  // accepted at a time; a combination such as 0x28 is refused and the earlier depth stays.
  switch (flag) {
    case 0x08: saveDepth_ = 8; return S_OK;
    case 0x20: saveDepth_ = 24; return S_OK;
    case 0x40: saveDepth_ = 32; return S_OK;
    default: return S_FALSE;
  }
}

HRESULT PhotoshopFormat::SetCompressionValue(WORD value) {
  // A refused value leaves the earlier choice in place.
  if (value != kPsdRaw && value != kPsdPackBits) return S_FALSE;
  compression_ = value;
  return S_OK;
}

HRESULT PhotoshopFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = compression_;
  return S_OK;
}

HRESULT PhotoshopFormat::CountChoices() {
  const LONG count = option_choice_count();
  choiceCount_ = std::max<LONG>(count, 1);
  // The result tells whether options exist, S_FALSE when there are some; choiceCount_ is at least
  // 1 either way.
  return count > 0 ? S_FALSE : S_OK;
}

// ---- the current layer's properties ----

void PhotoshopFormat::take_layer(const PsdLayerRecord& layer) {
  // Copies the values, so the record need not outlive the call. layerCurrent_ is not touched here;
  // the caller has to set it before GetLayerProperty will answer.
  current_.top = layer.top;
  current_.left = layer.left;
  current_.blendKey = layer.blendKey;
  current_.opacity = layer.opacity;
  current_.name = layer.name;
}

HRESULT PhotoshopFormat::GetLayerProperty(LONG property, LONG length, LONG, void* buffer) {
  if (!layerCurrent_) return E_FAIL;
  if (buffer == nullptr) return E_POINTER;
  // The caller's length must match the value's size exactly: 4 bytes for the positions and blend
  // mode, 2 for the opacity. memcpy lets the buffer have any alignment.
  const auto put = [&](const auto& value) {
    if (length != static_cast<LONG>(sizeof(value))) return E_INVALIDARG;
    std::memcpy(buffer, &value, sizeof(value));
    return S_OK;
  };
  switch (property) {
    case kPsdPropertyName: {
      if (length <= 0) return E_INVALIDARG;
      auto* text = static_cast<char*>(buffer);
      // Keeps one byte for the terminator and cuts longer names: a length of 5 turns "Background"
      // into "Back", and a length of 1 gives an empty string.
      const std::size_t copied = std::min(current_.name.size(), static_cast<std::size_t>(length) - 1);
      std::memcpy(text, current_.name.data(), copied);
      text[copied] = '\0';
      return S_OK;
    }
    case kPsdPropertyTop: return put(std::int32_t{current_.top});
    case kPsdPropertyLeft: return put(std::int32_t{current_.left});
    case kPsdPropertyBlendMode: {
      if (length != 4) return E_INVALIDARG;
      const int index = psd_blend_index(current_.blendKey);
      // The layer's key is not in the table, so there is no index to report.
      if (index < 0) return E_UNEXPECTED;
      return put(std::int32_t{index});
    }
    // Stretches 0-255 over the full 16 bits: 255 becomes 65535 and 128 becomes 32896. The high
    // byte is the original value, which SetLayerProperty takes back.
    case kPsdPropertyOpacity: return put(static_cast<std::uint16_t>(current_.opacity * 257));
    default: return E_NOTIMPL;
  }
}

// No length is passed, so `buffer` must hold what the property needs: 4 bytes for a position or
// blend index, 2 for the opacity. Works whether or not layerCurrent_ is set, and leaves that flag
// alone.
HRESULT PhotoshopFormat::SetLayerProperty(LONG property, LONG, const void* buffer) {
  if (buffer == nullptr) return E_POINTER;
  const auto number = [buffer] {
    std::int32_t value = 0;
    std::memcpy(&value, buffer, sizeof(value));
    return value;
  };
  switch (property) {
    case kPsdPropertyName:
      // Takes at most kPsdLongestName bytes; a terminator is needed only in a shorter name.
      current_.name.assign(static_cast<const char*>(buffer), strnlen(static_cast<const char*>(buffer), kPsdLongestName));
      return S_OK;
    case kPsdPropertyTop: current_.top = number(); return S_OK;
    case kPsdPropertyLeft: current_.left = number(); return S_OK;
    case kPsdPropertyBlendMode: {
      const std::int32_t index = number();
      // Must come before the table lookup, where the cast would turn a negative index into a huge
      // one.
      if (index < 0 || index >= static_cast<std::int32_t>(kPsdBlendKeyCount)) return E_INVALIDARG;
      current_.blendKey = kPsdBlendKeys[static_cast<std::size_t>(index)];
      return S_OK;
    }
    case kPsdPropertyOpacity: {
      std::uint16_t value = 0;
      std::memcpy(&value, buffer, sizeof(value));
      // Keeps the high byte: 32896 gives 128, and any value below 256 gives 0.
      current_.opacity = static_cast<std::uint8_t>(value >> 8);
      return S_OK;
    }
    default: return E_NOTIMPL;
  }
}

}  // namespace pixvert

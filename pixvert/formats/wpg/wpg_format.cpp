// The office graphic translator's identity, probe, record walk, header report and capability
// table.
#include "pixvert/formats/wpg/wpg_format.h"

#include <algorithm>
#include <new>

#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/streams/stream_closer.h"

namespace pixvert {
namespace {

// The string id 31 stands here and again in kWpgTraits; change both together.
FormatRegistration wpg_registration() {
  FormatRegistration row;
  row.extensions = "WPG";
  row.longText = "WordPerfect Graphic";
  row.loads = 1;
  row.saves = 1;
  row.movie = 0;
  row.cache = 0;
  row.useBruteForce = 1;
  row.priority = 50;
  row.stringId = 31;
  return row;
}

// The depth mask 0x0C is 4 | 8, the same two depths that SetDepth accepts.
constexpr TranslatorTraits kWpgTraits{
    &CLSID_WpgFormat, kWpgFormatKey, /*category*/ 0, /*stringId*/ 31, kWpgDepthMask,
    /*paletteDepthMask*/ 0x0C, /*infoValue7*/ S_OK, /*infoValue9*/ S_FALSE, /*infoValue10*/ S_FALSE,
    /*compressionMax*/ 0, /*infoValue6Refused*/ S_FALSE};

// A record's length: one byte, or 0xFF and 16 bits, whose bit 15 calls for 16 more.
HRESULT read_length(ExactReader& reader, std::uint32_t* length) {
  BYTE first = 0;
  if (FAILED(reader.read_byte(&first))) return E_FAIL;
  if (first != 0xFF) {
    *length = first;
    return S_OK;
  }
  // With little-endian words, the bytes FF 34 12 give 0x1234. FF 01 80 02 00 give a high word of
  // 0x8001, whose flag bit is dropped, and a low word of 2: 0x10002, or 65538 bytes.
  WORD high = 0;
  if (FAILED(reader.read_word(&high))) return E_FAIL;
  if ((high & 0x8000) == 0) {
    *length = high;
    return S_OK;
  }
  WORD low = 0;
  if (FAILED(reader.read_word(&low))) return E_FAIL;
  *length = static_cast<std::uint32_t>(high & 0x7FFF) << 16 | low;
  return S_OK;
}

}  // namespace

// Depths 1 and 2 share the 8-bit palette format, so their pixels have to be widened to one byte
// each.
DWORD wpg_produced_format(int depth) {
  switch (depth) {
    case 1: case 2: case 8: return PF_PAL8;
    case 4: return PF_PAL4;
    default: return 0;
  }
}

TranslatorRow wpg_translator_row() {
  return TranslatorRow{"WPG", CLSID_WpgFormat, wpg_registration(), WpgFormat::CreateObject};
}

WpgFormat::WpgFormat(IUnknown* outer, HRESULT* result) : TranslatorBase(outer, result, kWpgTraits) {
  defaultExtension_ = "WPG";
}

WpgFormat::~WpgFormat() = default;

ComUtilsObject* WpgFormat::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) WpgFormat(outer, result);
}

HRESULT WpgFormat::Open(const char* name) {
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  std::array<std::uint8_t, kWpgHeaderSize> head{};
  // A file that cannot be read and one with another magic both answer S_FALSE; E_INVALIDARG is
  // kept for a bad name. Only the four magic bytes are compared, not the version or file type.
  if (!read_file_head(fileName_, head)) return S_FALSE;
  return std::equal(kWpgMagic.begin(), kWpgMagic.end(), head.begin()) ? S_OK : S_FALSE;
}

// Stops at the first bitmap with S_OK and the stream at its pixel data, so a colour map stored
// after that bitmap is not seen.
HRESULT WpgFormat::scan(const char* name, WpgContents* contents) {
  stream_->SetByteOrder(1);
  LONG fileSize = 0;
  if (FAILED(stream_->GetSize(&fileSize)) || fileSize < static_cast<LONG>(kWpgHeaderSize)) return E_FAIL;
  std::array<std::uint8_t, kWpgHeaderSize> head{};
  ExactReader reader(stream_);
  if (FAILED(reader.read(head.data(), kWpgHeaderSize)) || !std::equal(kWpgMagic.begin(), kWpgMagic.end(), head.begin()))
    return E_FAIL;
  // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 does
  // not fit a signed int.
  const std::uint32_t firstRecord = head[4] | head[5] << 8 | head[6] << 16 | static_cast<std::uint32_t>(head[7]) << 24;
  if (firstRecord > static_cast<std::uint32_t>(fileSize) || FAILED(stream_->Seek(static_cast<LONG>(firstRecord), kSeekFromStart)))
    return refuse(E_FAIL, name, "the first record lies outside the file");
  // Every record takes at least two bytes, so the walk ends with the file.
  for (;;) {
    BYTE type = 0;
    std::uint32_t length = 0;
    if (FAILED(reader.read_byte(&type)) || FAILED(read_length(reader, &length)))
      return refuse(E_FAIL, name, "the records end without an end record");
    LONG position = 0;
    // The position is taken after the length field, so it marks the start of the record's
    // contents. In a 100-byte file at position 40, a length of 60 passes and 61 is refused. The
    // seeks and subtractions below rely on this bound.
    if (FAILED(stream_->Tell(&position)) || length > static_cast<std::uint32_t>(fileSize - position))
      return refuse(E_FAIL, name, "a record of %u bytes reaches past the end of the file", length);
    if (type == kWpgColourMap) {
      WORD first = 0, count = 0;
      if (length < 4 || FAILED(reader.read_word(&first)) || FAILED(reader.read_word(&count)))
        return refuse(E_FAIL, name, "a colour map is cut short");
      // Four bytes hold the two words and each entry takes three more, so 16 entries need a length
      // of at least 52. The limit of 256 applies to first + count, not to the count alone.
      if (std::uint32_t{first} + count > 256 || length - 4 < std::uint32_t{count} * 3)
        return refuse(E_FAIL, name, "a colour map of %u entries from %u does not fit", count, first);
      // A later colour map replaces an earlier one whole; entries are not merged. A map of no
      // entries still counts as a colour map.
      contents->haveColourMap = true;
      contents->firstColour = first;
      contents->colours.resize(std::size_t{count} * 3);
      if (count != 0 && FAILED(reader.read(contents->colours.data(), static_cast<DWORD>(contents->colours.size()))))
        return E_FAIL;
      // Skips what the record holds beyond its entries, so that the next pass starts on a type
      // byte.
      if (FAILED(stream_->Seek(static_cast<LONG>(length - 4 - std::uint32_t{count} * 3), kSeekFromCurrent))) return E_FAIL;
      continue;
    }
    if (type == kWpgBitmap1 || type == kWpgBitmap2) {
      const std::size_t headSize = type == kWpgBitmap2 ? kWpgBitmap2HeadSize : kWpgBitmap1HeadSize;
      // Sized for the longer head; a kWpgBitmap1 record fills just the first 10 bytes.
      std::array<std::uint8_t, kWpgBitmap2HeadSize> bitmapHead{};
      if (length < headSize || FAILED(reader.read(bitmapHead.data(), static_cast<DWORD>(headSize))))
        return refuse(E_FAIL, name, "a bitmap record is shorter than its head");
      contents->bitmapType = type;
      contents->bitmap = wpg_bitmap_head(type, bitmapHead);
      // For a kWpgBitmap2 record whose contents start at 40, the pixel data starts at 60. The
      // length was checked against the head size above, so the next subtraction cannot wrap.
      contents->dataOffset = static_cast<std::uint32_t>(position) + static_cast<std::uint32_t>(headSize);
      contents->dataLength = length - static_cast<std::uint32_t>(headSize);
      return S_OK;
    }
    if (type == kWpgEnd) return contents->haveColourMap ? S_FALSE : refuse(E_FAIL, name, "the file holds no bitmap");
    if (FAILED(stream_->Seek(static_cast<LONG>(length), kSeekFromCurrent))) return E_FAIL;
  }
}

HRESULT WpgFormat::GetInfo(const char* name, BITMAPINFOHEADER* header, DWORD* pixelFormat) {
  // Both results are cleared before any check, so a failed call leaves zeros in whichever the
  // caller supplied.
  if (header != nullptr) *header = BITMAPINFOHEADER{};
  if (pixelFormat != nullptr) *pixelFormat = 0;
  if (!keep_name(fileName_, name)) return E_INVALIDARG;
  if (header == nullptr || pixelFormat == nullptr || stream_ == nullptr) return E_FAIL;
  if (FAILED(stream_->Open(fileName_, kAccessRead))) return E_FAIL;
  StreamCloser closer{stream_};
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  WpgContents contents;
  // Demanding S_OK also turns away S_FALSE, the answer for a file with a colour map but no bitmap.
  if (scan(fileName_, &contents) != S_OK) return E_FAIL;
  const std::uint32_t width = contents.bitmap.width, height = contents.bitmap.height;
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = static_cast<LONG>(width);
  header->biHeight = static_cast<LONG>(height);
  header->biPlanes = 1;
  header->biBitCount = 8;
  // Rows are padded to four bytes: width 5 and height 3 give 8 * 3 = 24. Both sides come from
  // 16-bit fields, so the product stays within 32 bits.
  header->biSizeImage = (width + 3) / 4 * 4 * height;
  *pixelFormat = PF_PAL8;
  return S_OK;
}

// ---- IPixvertFormatInfo ----

HRESULT WpgFormat::SetDepth(LONG flag) {
  // A refused depth leaves the earlier choice in place. 0 is refused too, so a choice once made
  // cannot be taken back here.
  if (flag != 4 && flag != 8) return S_FALSE;
  saveDepth_ = static_cast<int>(flag);
  return S_OK;
}

HRESULT WpgFormat::SetCompressionValue(WORD value) { return value == 0 ? S_OK : S_FALSE; }

HRESULT WpgFormat::GetCompressionValue(WORD* value) {
  if (value != nullptr) *value = 0;
  return S_OK;
}

HRESULT WpgFormat::CountChoices() {
  const LONG count = option_choice_count();
  // The stored count is at least 1 even without options, while the answer tells the cases apart:
  // S_FALSE when there are choices, S_OK when there are none.
  choiceCount_ = std::max<LONG>(count, 1);
  return count > 0 ? S_FALSE : S_OK;
}

}  // namespace pixvert

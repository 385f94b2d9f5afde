// The text boxes' class values and their shared stream.
#include "stringbox/text_box_style.h"

#include <cstdlib>

#include "ctlkit/com_ref.h"
#include "streams/stream_io.h"

namespace ctlkit {

namespace {

// Carries a text box's look between the style struct and three outside forms: configuration
// strings, a fixed little-endian record in a storage stream, and single attributes copied to a
// caller. Saving and loading share the offsets below, so the layout has to change for both at
// once. The control type is written into the record but not read back into the style.
constexpr const OLECHAR* kTextBoxStream = u"NorvStringBoxAttributes";
// The face fills 30 bytes from 16, so the size starts at 46 and the style at 48. Bytes 50 and 51
// stay zero, which puts the alignment at 52 and the record's end at 56.
constexpr std::size_t kFaceOffset = 16, kSizeOffset = 46, kStyleOffset = 48, kAlignmentOffset = 52;

void Put32(BYTE* at, std::uint32_t value) {
  const auto bytes = LittleEndian32(value);
  std::memcpy(at, bytes.data(), 4);
}

// The value is shifted as unsigned so a negative one splits cleanly: -2 is 0xFFFE and is stored as
// FE FF.
void Put16(BYTE* at, std::int16_t value) {
  at[0] = BYTE(std::uint16_t(value));
  at[1] = BYTE(std::uint16_t(value) >> 8);
}

// Undoes Put16: FE FF is joined to 0xFFFE and turns back into -2.
std::int16_t Get16(const BYTE* at) { return std::int16_t(std::uint16_t(at[0] | at[1] << 8)); }

}  // namespace

TextBoxStyle ReadTextBoxClassStyle(const LookConfig* config) {
  TextBoxStyle style;
  if (config == nullptr) return style;
  if (const char* face = config->Find("stringbox.font.name")) CopyBounded(style.face, face);
  // A key that is present wins even when it holds no number: atoi then gives 0, not the default of
  // 14.
  if (const char* size = config->Find("stringbox.font.size")) style.size = std::int16_t(std::atoi(size));
  if (const char* value = config->Find("stringbox.font.style")) style.style = std::int16_t(std::atoi(value));
  if (const char* colour = config->Find("stringbox.text.color")) style.text = ParseLookColour(colour);
  if (const char* colour = config->Find("stringbox.text.color.high")) style.high = ParseLookColour(colour);
  if (const char* colour = config->Find("stringbox.text.color.excited")) style.excited = ParseLookColour(colour);
  return style;
}

HRESULT SaveTextBoxStream(IStorage* storage, long type, const TextBoxStyle& style) {
  ComRef<IStream> stream;
  if (const HRESULT hr = CreateStreamIn(storage, kTextBoxStream, &stream); FAILED(hr)) return hr;
  // Starting from zeros gives the face's unused tail and the two reserved bytes a fixed value in
  // the stream.
  std::array<BYTE, kTextBoxStreamBytes> record{};
  Put32(record.data(), std::uint32_t(type));
  Put32(record.data() + 4, style.text);
  Put32(record.data() + 8, style.high);
  Put32(record.data() + 12, style.excited);
  // At most 29 bytes are copied, so the last byte of the field stays zero and ends the face.
  std::memcpy(record.data() + kFaceOffset, style.face.data(), strnlen(style.face.data(), kBoxFaceBytes - 1));
  Put16(record.data() + kSizeOffset, style.size);
  Put16(record.data() + kStyleOffset, style.style);
  Put32(record.data() + kAlignmentOffset, std::uint32_t(style.alignment));
  return WriteExact(stream.get(), record.data(), kTextBoxStreamBytes);
}

HRESULT LoadTextBoxStream(IStorage* storage, TextBoxStyle* style) {
  ComRef<IStream> stream;
  if (const HRESULT hr = OpenStreamIn(storage, kTextBoxStream, &stream); FAILED(hr)) return hr;
  std::array<BYTE, kTextBoxStreamBytes> record{};
  // The number of bytes read is not checked. A stream that ends after byte 46 gives size, style
  // and alignment 0, not the struct's defaults.
  ReadUpTo(stream.get(), record.data(), kTextBoxStreamBytes);
  style->text = FromLittleEndian32(record.data() + 4);
  style->high = FromLittleEndian32(record.data() + 8);
  style->excited = FromLittleEndian32(record.data() + 12);
  // The face is ended inside its field whether or not the file ended it.
  std::memcpy(style->face.data(), record.data() + kFaceOffset, kBoxFaceBytes);
  style->face[kBoxFaceBytes - 1] = '\0';
  style->size = Get16(record.data() + kSizeOffset);
  style->style = Get16(record.data() + kStyleOffset);
  style->alignment = std::int32_t(FromLittleEndian32(record.data() + kAlignmentOffset));
  return S_OK;
}

}  // namespace ctlkit

namespace ctlkit {

// The switch first settles whether the id belongs to the style, before `out` is looked at. True
// therefore means only that the id was handled, and the caller still has to check `result`, which
// is E_INVALIDARG for a null `out`.
bool GetStyleAttribute(const TextBoxStyle& style, long id, void* out, HRESULT* result) {
  std::int32_t colour = 0;
  switch (id) {
    case kAttrBoxTextColor: colour = std::int32_t(style.text); break;
    case kAttrBoxTextColorHigh: colour = std::int32_t(style.high); break;
    case kAttrBoxTextColorExcited: colour = std::int32_t(style.excited); break;
    case kAttrBoxFontName:
    case kAttrBoxFontSize:
    case kAttrBoxFontStyle: break;
    default: return false;
  }
  if (out == nullptr) {
    *result = E_INVALIDARG;
    return true;
  }
  // No buffer size is passed in, so the caller must provide up to 30 bytes for the face, two for
  // the size or style and four for a colour.
  if (id == kAttrBoxFontName)
    std::memcpy(out, style.face.data(), strnlen(style.face.data(), kBoxFaceBytes - 1) + 1);
  else if (id == kAttrBoxFontSize || id == kAttrBoxFontStyle)
    std::memcpy(out, id == kAttrBoxFontSize ? &style.size : &style.style, sizeof(std::int16_t));
  else
    std::memcpy(out, &colour, sizeof colour);
  *result = S_OK;
  return true;
}

HRESULT CopyTextOut(const char* text, char* buffer, long size) {
  if (buffer == nullptr) return E_INVALIDARG;
  const std::size_t length = std::strlen(text);
  // The size includes the terminator: "abc" needs 4, and with 3 the buffer is left untouched. The
  // sign is tested first because a negative size would turn into a huge unsigned one.
  if (size < 0 || std::size_t(size) < length + 1) return E_FAIL;
  std::memcpy(buffer, text, length + 1);
  return S_OK;
}

}  // namespace ctlkit

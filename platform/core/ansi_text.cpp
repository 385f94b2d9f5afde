/*
 * Decodes "A" text one character at a time, trying UTF-8 first and falling back to code page 1252
 * for a single byte. No input is refused, and each step consumes at least one byte, so the walk
 * over a string ends. The same table serves both directions of the code page conversion.
 */
#include "core/ansi_text.h"

namespace norv::platform {
namespace {

// Code points of bytes 0x80-0x9F in code page 1252 (unassigned ones map to themselves).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t cp1252_char(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<unsigned char> cp1252_byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  // U+0081 is found here as byte 0x81, but U+0080 is not in the table and gives nullopt.
  for (unsigned i = 0; i < 32; ++i)
    if (kHighControls[i] == c) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

TextChar decode_ansi_char(std::string_view bytes, std::size_t i) {
  auto b = static_cast<unsigned char>(bytes[i]);
  // The lead byte's top bits give the length; 0 marks a stray continuation byte or 0xF8 and above.
  std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 1) return {b, 1};
  char32_t code = 0;
  bool valid = length > 1 && i + length <= bytes.size();
  if (valid) {
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // thus builds 0x2, 0x82, 0x20AC.
    code = b & (0x7F >> length);
    for (std::size_t k = 1; k < length && valid; ++k) {
      auto c = static_cast<unsigned char>(bytes[i + k]);
      valid = (c & 0xC0) == 0x80;
      code = (code << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && code >= kMinimum[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  }
  if (valid) return {code, length};
  // Only the first byte is consumed, so C3 28 reads as U+00C3 and then "(".
  return {cp1252_char(b), 1};
}

std::u32string decode_ansi(std::string_view bytes, std::vector<std::size_t>* offsets) {
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size();) {
    TextChar c = decode_ansi_char(bytes, i);
    if (offsets) offsets->push_back(i);
    out.push_back(c.code);
    i += c.bytes;
  }
  return out;
}

}  // namespace norv::platform

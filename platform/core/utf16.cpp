/*
 * Converts between UTF-8 and UTF-16, with code points as the step between. Neither direction
 * fails: whatever is malformed becomes U+FFFD and the walk goes on. Only the conversion from UTF-8
 * can tell the caller that it replaced something.
 */
#include "norv/utf16.h"

namespace norv::platform {

// Does not check the code point; callers must exclude surrogates and values above 0x10FFFF.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string utf8_from_utf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    const bool high = c >= 0xD800 && c < 0xDC00;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

// The count is in 16-bit units, so the buffer must hold twice as many bytes. Reading by bytes
// needs no alignment and ignores the host's byte order.
std::string utf8_from_utf16le(const std::uint8_t* units, std::size_t count) {
  std::u16string text(count, u'\0');
  for (std::size_t i = 0; i < count; ++i) text[i] = char16_t(units[2 * i] | units[2 * i + 1] << 8);
  return utf8_from_utf16(text);
}

std::u16string utf16_from_utf8(std::string_view text, bool* replaced) {
  if (replaced) *replaced = false;
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 4;
    char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    // An extra of 4 marks a byte that cannot start a sequence.
    bool valid = extra < 4 && extra < text.size() - i;
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) valid = false;
      else c = (c << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // The validity test must come first, as kSmallest has no entry for 4. The minimum refuses
    // overlong forms: C0 80 decodes to 0, below 0x80.
    if (!valid || c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      out += u'\uFFFD';
      if (replaced) *replaced = true;
      // Skips one byte only, so the encoded surrogate ED A0 80 becomes three U+FFFD.
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
    i += extra + 1;
  }
  return out;
}

}  // namespace norv::platform

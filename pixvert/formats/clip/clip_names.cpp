/*
 * Converts names between UTF-8 and UTF-16 for the clip storage, which keeps narrow names and calls
 * the device with wide ones. Widening is left to the framestore's file name helper, while
 * narrowing is done here unit by unit. Malformed or null UTF-16 gives no string at all, never a
 * partial one.
 */
#include "pixvert/formats/clip/clip_names.h"

#include <cstdint>

#include "pixvert/formats/framestore/framestore_storage.h"

namespace pixvert {

std::optional<std::u16string> to_wide(const std::string& text) { return wide_file_name(text.c_str()); }

std::optional<std::string> to_narrow(const char16_t* text) {
  if (text == nullptr) return std::nullopt;
  std::string out;
  for (const char16_t* p = text; *p != 0; ++p) {
    std::uint32_t code = *p;
    if (code >= 0xDC00 && code < 0xE000) return std::nullopt;
    if (code >= 0xD800 && code < 0xDC00) {
      const std::uint32_t low = p[1];
      // At the end of the text p[1] is the terminator, which fails this test, so nothing past it
      // is read.
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, four bytes in UTF-8.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace pixvert

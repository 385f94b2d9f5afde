// The text of the "A" functions: UTF-8, where a byte that starts no valid UTF-8 sequence is read
// as a character of the Windows Latin 1 code page (1252), so text written in that code page still
// reads. GDI's text output and the code-page conversions share this rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norv/utf8_text.h"

namespace norv::platform {

// The character of a byte in code page 1252 (bytes 0x80-0x9F that the code page leaves unassigned
// stand for themselves).
char32_t cp1252_char(unsigned char byte);
// The byte of code page 1252 for a character, or nullopt when the code page lacks it.
std::optional<unsigned char> cp1252_byte(char32_t c);

// The character that starts at byte `at` (< the text's size): a valid UTF-8 sequence, or the one
// byte read in code page 1252.
TextChar decode_ansi_char(std::string_view bytes, std::size_t at);

// "A" text as code points; `offsets`, when given, receives each code point's first byte.
std::u32string decode_ansi(std::string_view bytes, std::vector<std::size_t>* offsets = nullptr);

}  // namespace norv::platform

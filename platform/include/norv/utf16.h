// Text between UTF-8 (the layer's narrow text, file names among it) and UTF-16 (the wide text of
// the Windows calls and of stored names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norv::platform {

// Appends one code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

// UTF-16 text as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);

// The same from `count` little-endian UTF-16 units as stored in resources and files.
std::string utf8_from_utf16le(const std::uint8_t* units, std::size_t count);

// UTF-8 text as UTF-16; a byte that starts no valid sequence becomes U+FFFD (and *replaced, when
// given, is set).
std::u16string utf16_from_utf8(std::string_view text, bool* replaced = nullptr);

}  // namespace norv::platform

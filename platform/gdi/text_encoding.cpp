/*
 * Decodes single character codes as Windows-1252 and hands whole strings, with their byte offsets,
 * to the ANSI decoder.
 */
#include "core/ansi_text.h"
#include "gdi/font.h"

namespace norv::gdi {

char32_t decode_char(UINT code) { return platform::cp1252_char(static_cast<unsigned char>(code & 0xFF)); }

std::u32string decode_text(std::string_view bytes, std::vector<std::size_t>* offsets) {
  return platform::decode_ansi(bytes, offsets);
}

}  // namespace norv::gdi

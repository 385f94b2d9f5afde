// Which glyph of a glyph font draws a character of the layer's UTF-8 text. A glyph font keeps
// one table entry per byte code, read in code page 1252 (the system's outlines are asked for
// that way), and extra entries beyond them in an atlas of their own: the characters of codes
// 128-255 that the set did not ask for, Latin Extended-A and a replacement mark. A font whose
// set wants every printable ASCII code is built with all of these, so that names in the Latin
// scripts draw whole; a character beyond ASCII that such a font lacks draws the mark.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "norv/utf8_text.h"

namespace zxr {

// Extra entries: byte codes 128-255 (entry code - 128), U+0100-U+017F that code page 1252
// lacks (entry 128 + character - U+0100), then the replacement mark.
inline constexpr int kExtraCodeEntries = 128;
inline constexpr char32_t kFirstExtraCharacter = 0x100;
inline constexpr int kExtraCharacters = 0x80;
inline constexpr int kReplacementEntry = kExtraCodeEntries + kExtraCharacters;
inline constexpr int kExtraEntries = kReplacementEntry + 1;

// Where a font may keep a character: its byte code entry and its extra entry (-1 for none).
struct GlyphSlots {
  int code;
  int extra;
};
GlyphSlots glyph_slots_of(char32_t c);

// Whether a font built from this 256-byte set carries the characters beyond ASCII: it wants
// every code from 32 to 126.
bool wants_extended_characters(const unsigned char* characterSet);

// An extra entry a font is built with, and the code its outline is asked by (a byte code, or the
// character itself beyond them).
struct ExtraCharacter {
  int entry;
  int outlineCode;
};
// The extra entries of a font built from the set (none unless it wants the extension), in entry
// order, the mark left out.
std::vector<ExtraCharacter> extra_characters(const unsigned char* characterSet);

// Walks the text by whole characters, handing each one and its byte count to `visit`, which
// returns false to stop.
template <class Visit>
void for_each_char(std::string_view text, Visit&& visit) {
  for (std::size_t at = 0; at < text.size();) {
    const norv::platform::TextChar c = norv::platform::char_at(text, at);
    if (!visit(c.code, c.bytes)) return;
    at += c.bytes;
  }
}

// The entry of a font (a pair of pointers to its metrics and glyph, `extra` telling which table)
// that draws `c`: ASCII always by its code; a character beyond it by its byte code when the set
// asked for it, else by its extra entry, and the mark when the font has neither. `present` says
// whether an entry has the character (it draws or moves the pen).
template <class Entry, class ByCode, class ByExtra, class Present>
Entry pick_entry(char32_t c, ByCode by_code, ByExtra by_extra, Present present) {
  const GlyphSlots slots = glyph_slots_of(c);
  if (c < 0x80) return by_code(slots.code);
  if (slots.code >= 0) {
    const Entry e = by_code(slots.code);
    if (present(e)) return e;
  }
  if (slots.extra >= 0) {
    const Entry e = by_extra(slots.extra);
    if (present(e)) return e;
  }
  return by_extra(kReplacementEntry);
}

}  // namespace zxr

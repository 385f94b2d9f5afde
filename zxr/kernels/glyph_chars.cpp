#include "zxr/kernels/glyph_chars.h"

#include <array>

#include "zxr/zxr_font.h"

namespace zxr {

namespace {

constexpr int kByteCodes = 256;
static_assert(ZXR_EXTRA_GLYPHS == kExtraEntries);

// The characters code page 1252 gives byte codes 128-255, found by reading each byte alone as
// the layer's text (a lone byte from 128 on is never valid UTF-8).
struct HighCodes {
  std::array<char32_t, 128> character{};
  // Characters of U+0100-U+017F that a byte code already holds.
  std::array<bool, kExtraCharacters> heldByCode{};
};

const HighCodes& high_codes() {
  static const HighCodes codes = [] {
    HighCodes made;
    for (int code = 128; code < kByteCodes; ++code) {
      const char byte = static_cast<char>(code);
      const char32_t c = norv::platform::char_at(std::string_view(&byte, 1), 0).code;
      made.character[code - 128] = c;
      if (c >= kFirstExtraCharacter && c < kFirstExtraCharacter + kExtraCharacters) {
        made.heldByCode[c - kFirstExtraCharacter] = true;
      }
    }
    return made;
  }();
  return codes;
}

}  // namespace

GlyphSlots glyph_slots_of(char32_t c) {
  if (c < 0x80) return {static_cast<int>(c), -1};
  if (c >= 0xA0 && c <= 0xFF) return {static_cast<int>(c), static_cast<int>(c) - 128};
  const HighCodes& codes = high_codes();
  for (int i = 0; i < 0x20; ++i) {
    if (codes.character[i] == c) return {0x80 + i, i};
  }
  if (c >= kFirstExtraCharacter && c < kFirstExtraCharacter + kExtraCharacters) {
    return {-1, kExtraCodeEntries + static_cast<int>(c - kFirstExtraCharacter)};
  }
  return {-1, -1};
}

bool wants_extended_characters(const unsigned char* characterSet) {
  for (int code = 32; code <= 126; ++code) {
    if (characterSet[code] == 0) return false;
  }
  return true;
}

std::vector<ExtraCharacter> extra_characters(const unsigned char* characterSet) {
  std::vector<ExtraCharacter> characters;
  if (!wants_extended_characters(characterSet)) return characters;
  const HighCodes& codes = high_codes();
  for (int code = 128; code < kByteCodes; ++code) {
    // Control characters of the code page draw nothing.
    if (characterSet[code] == 0 && norv::platform::is_text_char(codes.character[code - 128])) {
      characters.push_back({code - 128, code});
    }
  }
  for (int i = 0; i < kExtraCharacters; ++i) {
    if (!codes.heldByCode[i]) {
      characters.push_back({kExtraCodeEntries + i, static_cast<int>(kFirstExtraCharacter) + i});
    }
  }
  return characters;
}

}  // namespace zxr

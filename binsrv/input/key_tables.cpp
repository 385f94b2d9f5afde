/*
 * Builds two 256-entry lookup tables, each on the first call of its accessor, and returns the same
 * array by reference from then on. A virtual key goes through the first to a key code, and a code
 * below 128 through the second to its character. Entries without a mapping keep the marker they
 * were filled with.
 */
#include "input/key_tables.h"

namespace binsrv {

namespace {

std::array<std::uint32_t, 256> make_codes() {
  std::array<std::uint32_t, 256> codes;
  codes.fill(kNoKey);
  // Several keys may share a code: 0x10 and 0xA0 both give 0xA1, while 0xA1 has its own, 0xA2.
  const std::pair<int, int> named[] = {
      {0x08, 0xC3}, {0x09, 0xC2}, {0x0D, 0xC4}, {0x1B, 0xA7}, {0x10, 0xA1}, {0xA0, 0xA1}, {0xA1, 0xA2},
      {0x11, 0xA3}, {0xA2, 0xA3}, {0xA3, 0xA4}, {0x12, 0xA5}, {0xA4, 0xA5}, {0xA5, 0xA6}, {0x13, 0xC1},
      {0x14, 0xD0}, {0x20, 0x20}, {0x21, 0x88}, {0x22, 0x89}, {0x23, 0x87}, {0x24, 0x86}, {0x25, 0x81},
      {0x26, 0x80}, {0x27, 0x82}, {0x28, 0x83}, {0x2C, 0xC0}, {0x2D, 0x84}, {0x2E, 0x85}, {0x6A, 0x9C},
      {0x6B, 0x9E}, {0x6D, 0x9D}, {0x6E, 0x9F}, {0x6F, 0x9B}, {0x90, 0xD2}, {0x91, 0xD1}, {0xC0, 0x60},
      {0xBD, 0x2D}, {0xBB, 0x3D}, {0xDC, 0x5C}, {0xDB, 0x5B}, {0xDD, 0x5D}, {0xBA, 0x3B}, {0xDE, 0x27},
      {0xBC, 0x2C}, {0xBE, 0x2E}, {0xBF, 0x2F},
  };
  for (const auto& [key, code] : named) codes[std::size_t(key)] = std::uint32_t(code);
  for (int key = 0x30; key <= 0x39; ++key) codes[std::size_t(key)] = std::uint32_t(key);
  for (int key = 0x41; key <= 0x5A; ++key) codes[std::size_t(key)] = std::uint32_t(key);
  // The range keeps its order at a new base: key 0x65 becomes code 0x95.
  for (int key = 0x60; key <= 0x69; ++key) codes[std::size_t(key)] = std::uint32_t(0x90 + key - 0x60);
  for (int key = 0x70; key <= 0x7B; ++key) codes[std::size_t(key)] = std::uint32_t(0xB0 + key - 0x70);
  return codes;
}

std::array<std::uint32_t, 256> make_characters() {
  std::array<std::uint32_t, 256> characters;
  characters.fill(kNoCharacter);
  // Codes must stay below 128, since the shifted half starts there: '2' is stored at 50 and its
  // '@' at 178.
  auto both = [&](int code, char plain, char shifted) {
    characters[std::size_t(code)] = std::uint32_t(plain);
    characters[std::size_t(128 + code)] = std::uint32_t(shifted);
  };
  both(' ', ' ', ' ');
  const char* shiftedDigits = ")!@#$%^&*(";
  for (int d = 0; d < 10; ++d) both('0' + d, char('0' + d), shiftedDigits[d]);
  // Letter codes are the capitals, so code 65 gives 'a' unshifted and 'A' at 193.
  for (int l = 0; l < 26; ++l) both('A' + l, char('a' + l), char('A' + l));
  const char punctuation[][2] = {{',', '<'}, {'-', '_'}, {'.', '>'}, {'/', '?'}, {';', ':'}, {'\'', '"'},
                                 {'[', '{'}, {']', '}'}, {'\\', '|'}, {'=', '+'}, {'`', '~'}};
  for (const auto& pair : punctuation) both(pair[0], pair[0], pair[1]);
  return characters;
}

}  // namespace

const std::array<std::uint32_t, 256>& key_codes() {
  static const std::array<std::uint32_t, 256> codes = make_codes();
  return codes;
}

const std::array<std::uint32_t, 256>& key_characters() {
  static const std::array<std::uint32_t, 256> characters = make_characters();
  return characters;
}

}  // namespace binsrv

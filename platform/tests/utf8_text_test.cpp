// Whole-character steps through the layer's text: UTF-8, with stray bytes read as code page 1252.
#include "norv/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace norv::platform;

namespace {

// Every character start of a text, found by walking it from the front.
std::vector<std::size_t> starts_of(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at = next_char_start(text, at)) starts.push_back(at);
  return starts;
}

struct Case {
  const char* name;
  std::string text;
  std::vector<std::size_t> starts;
  std::u32string codes;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"ascii", "ab", {0, 1}, U"ab"},
      {"two-byte letters", "\xC3\x9C" "b\xC3\x9F", {0, 2, 3}, U"\u00DCb\u00DF"},
      {"three and four bytes", "\xE2\x82\xAC\xF0\x9F\x98\x80!", {0, 3, 7}, U"\u20AC\U0001F600!"},
      // A byte that starts no UTF-8 sequence is one character of code page 1252.
      {"code page 1252 bytes", "caf\xE9 \x80", {0, 1, 2, 3, 4, 5}, U"caf\u00E9 \u20AC"},
      {"cut sequence at the end", "a\xE2\x82", {0, 1, 2}, U"a\u00E2\u201A"},
      {"lone continuation bytes", "\xA9\xA9\xC3\xA9", {0, 1, 2}, U"\u00A9\u00A9\u00E9"},
      {"overlong form", "\xC0\xAF", {0, 1}, U"\u00C0\u00AF"},
  };
  return all;
}

}  // namespace

TEST(Utf8Text, WalksForwardAndBackOverTheSameCharacters) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(starts_of(c.text), c.starts);
    std::u32string codes;
    for (std::size_t at : c.starts) codes.push_back(char_at(c.text, at).code);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(char_count(c.text), c.starts.size());
    // Backwards from the end visits the same starts, and every byte belongs to the character
    // whose start lies at or before it.
    std::vector<std::size_t> back;
    for (std::size_t at = c.text.size(); at > 0;) back.insert(back.begin(), at = previous_char_start(c.text, at));
    EXPECT_EQ(back, c.starts);
    for (std::size_t byte = 0; byte < c.text.size(); ++byte) {
      std::size_t start = char_start_at_or_before(c.text, byte);
      EXPECT_LE(start, byte);
      EXPECT_GT(start + char_at(c.text, start).bytes, byte) << "byte " << byte;
    }
    for (std::size_t i = 0; i < c.starts.size(); ++i) EXPECT_EQ(byte_offset_of_char(c.text, i), c.starts[i]);
    EXPECT_EQ(byte_offset_of_char(c.text, c.starts.size() + 3), c.text.size());
  }
}

TEST(Utf8Text, ALimitNeverCutsACharacterInHalf) {
  const std::string text = "a\xC3\xBC\xE2\x82\xAC";  // a, ü, €
  struct Limit {
    std::size_t max_bytes;
    std::string kept;
  };
  for (const Limit& l : std::vector<Limit>{{0, ""},
                                           {1, "a"},
                                           {2, "a"},
                                           {3, "a\xC3\xBC"},
                                           {5, "a\xC3\xBC"},
                                           {6, text},
                                           {99, text}}) {
    EXPECT_EQ(std::string(cut_to_whole_chars(text, l.max_bytes)), l.kept) << l.max_bytes;
  }
}

TEST(Utf8Text, EncodesCharactersAndTellsTextFromControls) {
  EXPECT_EQ(utf8_of(U'A'), "A");
  EXPECT_EQ(utf8_of(0xE9), "\xC3\xA9");
  EXPECT_EQ(utf8_of(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(utf8_of(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8_of(0xD800), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8_of(0x110000), "\xEF\xBF\xBD");

  struct Kind {
    char32_t c;
    bool text;
  };
  for (const Kind& k : std::vector<Kind>{{U' ', true},   {U'~', true},   {0x7F, false},   {U'\b', false},
                                         {U'\r', false}, {0x85, false},  {0xA0, true},    {0xDF, true},
                                         {0x17F, true},  {0xD800, false}, {0xFDD0, false}, {0xFFFE, false},
                                         {0x1F600, true}, {0x110000, false}}) {
    EXPECT_EQ(is_text_char(k.c), k.text) << std::hex << std::uint32_t(k.c);
  }
}

TEST(Utf8Text, ComparesNamesByCaseFoldedCharacters) {
  struct Order {
    std::string a, b;
    int sign;
  };
  for (const Order& o : std::vector<Order>{
           {"apple", "Banana", -1},
           {"_x", "a", -1},  // lower-cased ASCII: '_' before the letters
           {"Zeta", "alpha", 1},
           {"ab", "ABC", -1},
           {"\xC3\x84pfel", "\xC3\xA4PFEL", 0},          // Äpfel, äPFEL
           {"\xC3\x84pfel", "\xC3\x9C" "ber", -1},       // Äpfel before Über, not by their shared first byte
           {"\xC3\xA4rger", "\xC3\x84pfel", 1},          // ärger after Äpfel, whatever the case
           {"zebra", "\xC3\x84pfel", -1},                // a letter beyond ASCII after every ASCII one
           {"caf\xE9", "CAF\xC3\x89", 0},                // a code page 1252 é is the UTF-8 É's small letter
           {"\xC5\xB8", "\xC3\xBF", 0},                  // Ÿ and ÿ
           {"\xC4\x8C" "ech", "\xC4\x8D" "ECH", 0},      // Čech, čECH
           {"\xC3\x9F", "ss", 1},                        // ß is no pair of letters
       }) {
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(compare_case_folded(o.a, o.b)), o.sign) << o.a << " : " << o.b;
    EXPECT_EQ(sign(compare_case_folded(o.b, o.a)), -o.sign) << o.b << " : " << o.a;
    EXPECT_EQ(sign(case_folded_chars(o.a).compare(case_folded_chars(o.b))), o.sign) << o.a << " : " << o.b;
  }
  EXPECT_EQ(case_folded_chars("\xC3\x84" "bC\xE9"), U"\u00E4bc\u00E9");
}

TEST(Utf8Text, ChangesTheCaseOfLatinLettersBothWays) {
  struct Pair {
    char32_t capital, small;
  };
  for (const Pair& p : std::vector<Pair>{{U'A', U'a'},   {U'Z', U'z'},   {0xC0, 0xE0},   {0xC4, 0xE4},
                                         {0xDE, 0xFE},   {0x178, 0xFF},  {0x100, 0x101}, {0x136, 0x137},
                                         {0x139, 0x13A}, {0x147, 0x148}, {0x14A, 0x14B}, {0x176, 0x177},
                                         {0x179, 0x17A}, {0x17D, 0x17E}}) {
    EXPECT_EQ(lower_case_char(p.capital), p.small) << std::hex << std::uint32_t(p.capital);
    EXPECT_EQ(upper_case_char(p.small), p.capital) << std::hex << std::uint32_t(p.small);
  }
  // Characters without the other case stay.
  for (char32_t c : {char32_t(U'1'), char32_t(0xD7), char32_t(0xF7), char32_t(0xDF), char32_t(0x138), char32_t(0x149),
                     char32_t(0x20AC)}) {
    EXPECT_EQ(upper_case_char(c), c) << std::hex << std::uint32_t(c);
    EXPECT_EQ(lower_case_char(c), c) << std::hex << std::uint32_t(c);
  }
  EXPECT_EQ(upper_case_char(0x131), U'I');
  EXPECT_EQ(upper_case_char(0x17F), U'S');

  EXPECT_EQ(upper_cased("Stra\xC3\x9F" "e caf\xC3\xA9 \xC3\xBF"), "STRA\xC3\x9F" "E CAF\xC3\x89 \xC5\xB8");
  EXPECT_EQ(lower_cased("\xC3\x9C" "BER \xC5\xBD"), "\xC3\xBC" "ber \xC5\xBE");
  // A code page 1252 byte keeps its byte when its case stays, and is written as UTF-8 when it
  // changes.
  EXPECT_EQ(upper_cased("\x80x"), "\x80X");
  EXPECT_EQ(upper_cased("\xE9"), "\xC3\x89");
}

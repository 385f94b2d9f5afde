// Stepping through the layer's narrow text by whole characters. The text is UTF-8, and a byte
// that starts no valid UTF-8 sequence is one character of code page 1252 (the rule of the "A"
// functions), so every byte of any text belongs to exactly one character.
//
// Controls that keep text in byte buffers use these to move the caret, to delete with Backspace
// and Delete, to cut a text to a byte limit and to count characters, so that a character beyond
// ASCII is never split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norv::platform {

struct TextChar {
  char32_t code = 0;       // the character; 0 past the end of the text
  std::size_t bytes = 0;   // how many bytes of the text it takes; 0 past the end
};

// The character that starts at byte `at` (0 bytes when `at` is at or past the end).
TextChar char_at(std::string_view text, std::size_t at);
// Where the character after the one starting at `at` starts (the text's length at the end).
std::size_t next_char_start(std::string_view text, std::size_t at);
// Where the character that ends at byte `at` starts (0 at the start). `at` inside a character
// steps to that character's start.
std::size_t previous_char_start(std::string_view text, std::size_t at);
// The start of the character that holds byte `at` (`at` itself when a character starts there).
std::size_t char_start_at_or_before(std::string_view text, std::size_t at);
// The longest start of the text of at most `max_bytes` bytes that ends between two characters.
std::size_t whole_chars_within(std::string_view text, std::size_t max_bytes);
// The text cut to at most `max_bytes` bytes without splitting a character.
std::string_view cut_to_whole_chars(std::string_view text, std::size_t max_bytes);
// The number of characters in the text.
std::size_t char_count(std::string_view text);
// The byte offset of character number `index` (the text's length when it has fewer).
std::size_t byte_offset_of_char(std::string_view text, std::size_t index);

// A character as UTF-8 (one to four bytes); U+FFFD for a surrogate or a code beyond U+10FFFF.
std::string utf8_of(char32_t c);
// Whether a character that WM_CHAR brings is text to insert, not a control: ASCII 32-126 or a
// character from U+00A0 on that is no surrogate, no noncharacter and no formatting control of
// the C1 range.
bool is_text_char(char32_t c);
// The lower-case form of a letter of ASCII, the Latin-1 Supplement or Latin Extended-A (the
// letters that "&" shortcuts of dialogs and menus are matched by); any other character as it is.
char32_t lower_case_char(char32_t c);
// The capital of a small letter of ASCII, the Latin-1 Supplement or Latin Extended-A (ÿ gives Ÿ,
// ı and ſ give I and S); any other character, ß among them, as it is.
char32_t upper_case_char(char32_t c);
// The text with every letter upper-cased or lower-cased as the two functions above do; the bytes
// of a character whose case stays are kept as they are.
std::string upper_cased(std::string_view text);
std::string lower_cased(std::string_view text);

// The text's characters, each lower-cased as lower_case_char does: the key by which names are
// ordered without regard to case.
std::u32string case_folded_chars(std::string_view text);
// Compares two texts character by character, lower-cased (negative, zero or positive). Codes
// are compared, so ASCII keeps the order of comparing lower-cased bytes, and a letter beyond
// ASCII sorts after every ASCII character.
int compare_case_folded(std::string_view a, std::string_view b);

}  // namespace norv::platform

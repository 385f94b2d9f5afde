#include "norv/utf8_text.h"

#include "core/ansi_text.h"
#include "norv/utf16.h"

namespace norv::platform {

TextChar char_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  return decode_ansi_char(text, at);
}

std::size_t next_char_start(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  return at + decode_ansi_char(text, at).bytes;
}

std::size_t char_start_at_or_before(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  // A character is at most four bytes long: decoding from four bytes before `at` (or from a
  // byte that can only start a character) finds the character boundaries near it as a walk from
  // the text's start would, for UTF-8 and for code page 1252 bytes alike.
  std::size_t from = at > 3 ? at - 3 : 0;
  while (from < at && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  std::size_t start = from;
  while (start < at) {
    std::size_t next = start + decode_ansi_char(text, start).bytes;
    if (next > at) break;
    start = next;
  }
  return start;
}

std::size_t previous_char_start(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  if (at > text.size()) at = text.size();
  return char_start_at_or_before(text, at - 1);
}

std::size_t whole_chars_within(std::string_view text, std::size_t max_bytes) {
  if (max_bytes >= text.size()) return text.size();
  return char_start_at_or_before(text, max_bytes);
}

std::string_view cut_to_whole_chars(std::string_view text, std::size_t max_bytes) {
  return text.substr(0, whole_chars_within(text, max_bytes));
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += decode_ansi_char(text, at).bytes) ++count;
  return count;
}

std::size_t byte_offset_of_char(std::string_view text, std::size_t index) {
  std::size_t at = 0;
  for (; index > 0 && at < text.size(); --index) at += decode_ansi_char(text, at).bytes;
  return at;
}

std::string utf8_of(char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  std::string out;
  append_utf8(out, c);
  return out;
}

bool is_text_char(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c <= 0x7E;
  if (c < 0xA0) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  if ((c & 0xFFFE) == 0xFFFE) return false;
  return c <= 0x10FFFF;
}

char32_t lower_case_char(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if ((c >= 0xC0 && c <= 0xDE) && c != 0xD7) return c + 0x20;  // À..Þ, not ×
  if (c == 0x178) return 0xFF;                                  // Ÿ
  if (c == 0x130) return 'i';                                   // İ
  // Latin Extended-A pairs each capital with the small letter after it, from an even code
  // up to U+0137 and from U+014A to U+0177, from an odd code in between and after.
  const bool even_pairs = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  const bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((even_pairs && c % 2 == 0) || (odd_pairs && c % 2 == 1)) return c + 1;
  return c;
}

char32_t upper_case_char(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if ((c >= 0xE0 && c <= 0xFE) && c != 0xF7) return c - 0x20;  // à..þ, not ÷
  if (c == 0xFF) return 0x178;                                  // ÿ
  if (c == 0x131) return 'I';                                   // ı
  if (c == 0x17F) return 'S';                                   // ſ
  // The small letters of Latin Extended-A's pairs (see lower_case_char): odd codes up to U+0137
  // and from U+014B to U+0177, even codes in between and after.
  const bool odd_smalls = (c >= 0x101 && c <= 0x137) || (c >= 0x14B && c <= 0x177);
  const bool even_smalls = (c >= 0x13A && c <= 0x148) || (c >= 0x17A && c <= 0x17E);
  if ((odd_smalls && c % 2 == 1) || (even_smalls && c % 2 == 0)) return c - 1;
  return c;
}

namespace {

std::string with_case(std::string_view text, char32_t (*change)(char32_t)) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const TextChar c = decode_ansi_char(text, at);
    const char32_t changed = change(c.code);
    if (changed == c.code) out.append(text.substr(at, c.bytes));
    else append_utf8(out, changed);
    at += c.bytes;
  }
  return out;
}

}  // namespace

std::string upper_cased(std::string_view text) { return with_case(text, upper_case_char); }
std::string lower_cased(std::string_view text) { return with_case(text, lower_case_char); }

std::u32string case_folded_chars(std::string_view text) {
  std::u32string folded;
  for (std::size_t at = 0; at < text.size();) {
    const TextChar c = decode_ansi_char(text, at);
    folded.push_back(lower_case_char(c.code));
    at += c.bytes;
  }
  return folded;
}

int compare_case_folded(std::string_view a, std::string_view b) {
  std::size_t at_a = 0, at_b = 0;
  while (at_a < a.size() && at_b < b.size()) {
    const TextChar ca = decode_ansi_char(a, at_a), cb = decode_ansi_char(b, at_b);
    const char32_t la = lower_case_char(ca.code), lb = lower_case_char(cb.code);
    if (la != lb) return la < lb ? -1 : 1;
    at_a += ca.bytes;
    at_b += cb.bytes;
  }
  if (at_a < a.size()) return 1;
  if (at_b < b.size()) return -1;
  return 0;
}

}  // namespace norv::platform

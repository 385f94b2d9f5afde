/*
 * Translates between key-file text and lists of registry operations, without touching the
 * registry. Parsing joins physical lines into logical ones, tells them apart by their first
 * character and appends one operation for each key or value line. A value line belongs to the last
 * key line before it, so the order of lines matters. Its data is turned into a type and raw bytes,
 * and formatting does the reverse, choosing a readable form when the bytes fit one and hex
 * otherwise. Both directions agree on the escapes and on least-significant-byte-first dwords.
 */
#include "reg_text.h"

#include <cstdio>

namespace norv::regtool {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters alone, so the comparison does not depend on the locale.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The result is a view into the same characters, which must outlive it. Dropping a trailing '\r'
// lets CRLF files parse like LF ones.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A quoted string starting at text[0] == '"'; advances past the closing quote.
bool read_quoted(std::string_view& text, std::string& out) {
  out.clear();
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\') {
      // Just two escapes exist, for the backslash and the quote; a backslash before any other
      // character, or at the end of the text, makes the string malformed.
      if (++i >= text.size()) return false;
      c = text[i];
      if (c != '\\' && c != '"') return false;
    }
    out += c;
  }
  return false;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blank text succeeds with zero bytes. Otherwise each byte needs two digits, with a comma between
// bytes: "01, ff" gives 01 ff, "1,2" fails because the comma is read as a digit, and "01," fails
// because nothing follows the comma.
bool read_hex_bytes(std::string_view text, std::vector<BYTE>& out) {
  out.clear();
  text = trim(text);
  if (text.empty()) return true;
  while (true) {
    text = trim(text);
    if (text.size() < 2) return false;
    int high = hex_digit(text[0]), low = hex_digit(text[1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<BYTE>(high * 16 + low));
    text = trim(text.substr(2));
    if (text.empty()) return true;
    if (text.front() != ',') return false;
    text.remove_prefix(1);
  }
}

bool parse_data(std::string_view text, Value& value, std::string& message) {
  text = trim(text);
  if (!text.empty() && text.front() == '"') {
    std::string content;
    // The comma operator stores the message and still returns false. Text left over after the
    // closing quote is an error too.
    if (!read_quoted(text, content) || !trim(text).empty()) return message = "unterminated or malformed text", false;
    value.type = REG_SZ;
    value.data.assign(content.begin(), content.end());
    value.data.push_back(0);
    return true;
  }
  if (text.starts_with("dword:")) {
    auto digits = text.substr(6);
    // Eight hex digits fill exactly 32 bits, so the limit keeps the sum below from overflowing.
    if (digits.empty() || digits.size() > 8) return message = "a dword needs 1 to 8 hex digits", false;
    DWORD number = 0;
    for (char c : digits) {
      int d = hex_digit(c);
      if (d < 0) return message = "a dword needs 1 to 8 hex digits", false;
      number = number * 16 + static_cast<DWORD>(d);
    }
    value.type = REG_DWORD;
    // Stored least significant byte first on any host: dword:8000000a becomes 0a 00 00 80.
    value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                  static_cast<BYTE>(number >> 24)};
    return true;
  }
  if (text.starts_with("hex:")) {
    value.type = REG_BINARY;
    if (!read_hex_bytes(text.substr(4), value.data)) return message = "malformed hex bytes", false;
    return true;
  }
  if (text.starts_with("hex(")) {
    auto close = text.find("):");
    // The type digits start at offset 4, so close == 4 means there are none and close > 12 means
    // more than eight. For "hex(2):25,00" close is 5 and the type is 2.
    if (close == std::string_view::npos || close == 4 || close > 12) return message = "malformed hex(type)", false;
    DWORD type = 0;
    for (char c : text.substr(4, close - 4)) {
      int d = hex_digit(c);
      if (d < 0) return message = "malformed hex(type)", false;
      type = type * 16 + static_cast<DWORD>(d);
    }
    value.type = type;
    if (!read_hex_bytes(text.substr(close + 2), value.data)) return message = "malformed hex bytes", false;
    return true;
  }
  message = "unknown value data";
  return false;
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

// rest is a view into path and must not outlive it. "HKCU\Software\Norv" gives "Software\Norv"; a
// bare root gives an empty rest.
HKEY split_root(std::string_view path, std::string_view& rest) {
  auto separator = path.find('\\');
  auto root = path.substr(0, separator);
  rest = separator == std::string_view::npos ? std::string_view() : path.substr(separator + 1);
  if (iequals(root, "HKEY_CLASSES_ROOT") || iequals(root, "HKCR")) return HKEY_CLASSES_ROOT;
  if (iequals(root, "HKEY_LOCAL_MACHINE") || iequals(root, "HKLM")) return HKEY_LOCAL_MACHINE;
  if (iequals(root, "HKEY_CURRENT_USER") || iequals(root, "HKCU")) return HKEY_CURRENT_USER;
  return nullptr;
}

bool parse_reg_text(std::string_view text, std::vector<Operation>& operations, ParseError& error) {
  operations.clear();
  std::string current_key;
  int line_number = 0;
  bool first = true;
  while (!text.empty()) {
    // One logical line: physical lines joined where one ends in '\'.
    std::string line;
    // Errors report the first physical line of a joined line, even if the bad text stands on a
    // later one.
    int starts_at = line_number + 1;
    while (true) {
      auto end = text.find('\n');
      auto physical = trim(text.substr(0, end));
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++line_number;
      // With no text left there is nothing to join, so a backslash ending the last line stays in
      // it.
      bool continues = !physical.empty() && physical.back() == '\\' && !text.empty();
      if (continues) physical.remove_suffix(1);
      // Later pieces lose their indentation, so "hex:01,\" followed by "  02" becomes "hex:01,02".
      line += line.empty() ? physical : trim(physical);
      if (!continues) break;
    }
    // Operations from earlier lines stay in the list after a failure, so the caller must discard
    // them.
    auto fail = [&](std::string message) {
      error = ParseError{starts_at, std::move(message)};
      return false;
    };
    std::string_view view = line;
    if (view.empty() || view.front() == ';') continue;
    if (first) {
      first = false;
      // The header is optional and is accepted just once, as the first line that is neither blank
      // nor a comment.
      if (view == "REGEDIT4" || view == "Windows Registry Editor Version 5.00") continue;
    }
    if (view.front() == '[') {
      if (view.back() != ']') return fail("a key line must end with ']'");
      view = view.substr(1, view.size() - 2);
      bool remove = !view.empty() && view.front() == '-';
      if (remove) view.remove_prefix(1);
      std::string_view rest;
      if (!split_root(view, rest)) return fail("unknown root key in \"" + std::string(view) + "\"");
      if (remove && rest.empty()) return fail("a root key cannot be deleted");
      // Clearing the key after a deletion makes a value line that follows it fail, since its key
      // would no longer exist.
      current_key = remove ? std::string() : std::string(view);
      operations.push_back(Operation{remove ? Operation::Kind::delete_key : Operation::Kind::create_key,
                                     std::string(view), {}});
      continue;
    }
    if (current_key.empty()) return fail("a value before any key");
    Value value;
    if (view.front() == '@') {
      view.remove_prefix(1);
    } else if (view.front() == '"') {
      if (!read_quoted(view, value.name)) return fail("unterminated value name");
    } else {
      return fail("expected a key, a value or a comment");
    }
    view = trim(view);
    if (view.empty() || view.front() != '=') return fail("expected '=' after the value name");
    view.remove_prefix(1);
    // A bare - deletes the value; a quoted "-" is ordinary text, because the quotes are still in
    // view here.
    if (trim(view) == "-") {
      operations.push_back(Operation{Operation::Kind::delete_value, current_key, std::move(value)});
      continue;
    }
    std::string message;
    if (!parse_data(view, value, message)) return fail(message);
    operations.push_back(Operation{Operation::Kind::set_value, current_key, std::move(value)});
  }
  return true;
}

std::string format_value(const Value& value) {
  std::string line = value.name.empty() ? "@=" : quote(value.name) + "=";
  auto& data = value.data;
  // Quoted text implies one terminating NUL, so the bytes must end in one and hold no other. Line
  // breaks rule it out as well, since the parser splits lines before it reads quotes. What fails
  // here is written as hex(1).
  bool plain_text = value.type == REG_SZ && !data.empty() && data.back() == 0;
  for (std::size_t i = 0; plain_text && i + 1 < data.size(); ++i)
    plain_text = data[i] != 0 && data[i] != '\n' && data[i] != '\r';
  if (plain_text) return line + quote(std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 1));
  // A REG_DWORD of another size cannot be written as dword: and falls through to hex(4).
  if (value.type == REG_DWORD && data.size() == 4) {
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x",
                  unsigned(data[0]) | unsigned(data[1]) << 8 | unsigned(data[2]) << 16 | unsigned(data[3]) << 24);
    return line + text;
  }
  char head[24];
  if (value.type == REG_BINARY) std::snprintf(head, sizeof head, "hex:");
  else std::snprintf(head, sizeof head, "hex(%x):", static_cast<unsigned>(value.type));
  line += head;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char byte[4];
    // The comma goes before every byte but the first; four chars hold a comma, two digits and the
    // NUL.
    std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", data[i]);
    line += byte;
  }
  return line;
}

}  // namespace norv::regtool

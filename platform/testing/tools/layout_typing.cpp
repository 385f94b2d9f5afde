// Typing on an X server's keyboard layouts with xdotool (norv/layout_typing.h).
#include "norv/layout_typing.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "norv/run_program.h"

namespace norv::layout_typing {

namespace {

// The bytes of the UTF-8 character that starts with `lead` (1 for a byte that starts none).
std::size_t char_length(unsigned char lead) {
  // Lead bytes 0xF0 to 0xF7 open four bytes, 0xE0 to 0xEF three, 0xC2 to 0xDF two. The rest,
  // continuation bytes among them, count as one, so a caller that steps by this length moves on
  // even in malformed text.
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// The underscore counts as part of a word because keysym names hold it: a search for "tilde" must
// not succeed inside "dead_tilde".
bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether `keysym` stands on a key of the keymap xkbcomp printed (in a symbols list, as a word).
bool keymap_has(const std::string& keymap, std::string_view keysym) {
  std::istringstream lines(keymap);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("symbols[") == std::string::npos) continue;
    // A hit inside a longer name is no match, so the search goes on one byte further: "e" is found
    // in "eacute" first, and only an "e" standing alone counts.
    for (std::size_t at = line.find(keysym); at != std::string::npos; at = line.find(keysym, at + 1)) {
      const std::size_t end = at + keysym.size();
      if ((at == 0 || !word_char(line[at - 1])) && (end == line.size() || !word_char(line[end]))) return true;
    }
  }
  return false;
}

}  // namespace

// Built on the first call and kept for the life of the process, so the span and the pointers from
// find_layout stay valid. An entry with two keys is a dead key and then its base letter.
std::span<const Layout> layouts() {
  static const std::vector<Layout> all{
      Layout{"de", "deadtilde",
             {{"Ü", {"Udiaeresis"}},
              {"ß", {"ssharp"}},
              {"é", {"dead_acute", "e"}},
              {"ñ", {"dead_tilde", "n"}},
              {"ô", {"dead_circumflex", "o"}},
              {"(", {"parenleft"}},
              {")", {"parenright"}}}},
      Layout{"fr", "oss",
             {{"Ü", {"dead_diaeresis", "U"}},
              {"ß", {"ssharp"}},
              {"é", {"eacute"}},
              {"ñ", {"dead_tilde", "n"}},
              {"ô", {"dead_circumflex", "o"}},
              {"(", {"parenleft"}},
              {")", {"parenright"}}}},
  };
  return all;
}

const Layout* find_layout(std::string_view name) {
  for (const Layout& layout : layouts())
    if (layout.name == name) return &layout;
  return nullptr;
}

// On "de", "é 1" becomes dead_acute, e, space, 1. Letters and digits of ASCII are their own keysym
// names and need no table entry.
std::vector<std::string> keys_for(const Layout& layout, std::string_view text) {
  std::vector<std::string> keys;
  for (std::size_t at = 0; at < text.size();) {
    // A character cut off by the end of the text is taken as the bytes that remain.
    const std::size_t length = std::min(char_length(static_cast<unsigned char>(text[at])), text.size() - at);
    const std::string_view c = text.substr(at, length);
    at += length;
    const char ascii = c[0];
    if (c.size() == 1 && ((ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') || (ascii >= '0' && ascii <= '9'))) {
      keys.emplace_back(c);
      continue;
    }
    if (c == " ") {
      keys.emplace_back("space");
      continue;
    }
    bool found = false;
    for (const CharKeys& entry : layout.chars) {
      if (entry.text != c) continue;
      for (std::string_view key : entry.keys) keys.emplace_back(key);
      found = true;
      break;
    }
    // One character without an entry empties the whole answer, so type_on_layout never types part
    // of a text.
    if (!found) return {};
  }
  return keys;
}

bool set_layout(const Layout& layout) {
  std::vector<std::string> args{"setxkbmap", "-layout", std::string(layout.name)};
  if (!layout.variant.empty()) args.insert(args.end(), {"-variant", std::string(layout.variant)});
  if (!run_program(args)) return false;
  const char* display = std::getenv("DISPLAY");
  if (!display) return false;
  // The keymap is read back from the server, since success of setxkbmap alone does not show that
  // the keysyms of the table are on keys.
  const std::string keymap = program_output({"xkbcomp", "-w0", display, "-"});
  if (keymap.empty()) return false;
  for (const CharKeys& entry : layout.chars)
    for (std::string_view key : entry.keys)
      if (!keymap_has(keymap, key)) return false;
  return true;
}

// False for an empty text too, as that gives no keys either. All keys go into one xdotool call,
// which spaces them by the delay.
bool type_on_layout(const Layout& layout, std::string_view text, int delay_ms) {
  std::vector<std::string> keys = keys_for(layout, text);
  if (keys.empty()) return false;
  std::vector<std::string> args{"xdotool", "key", "--delay", std::to_string(delay_ms)};
  args.insert(args.end(), keys.begin(), keys.end());
  return run_program(args);
}

// Each byte gives two digits and a space, the last one included: "é" is "c3 a9 ". The unsigned
// loop variable keeps bytes above 0x7F from being widened to negative numbers.
std::string hex_bytes(std::string_view text) {
  std::string out;
  char byte[4];
  for (unsigned char c : text) {
    std::snprintf(byte, sizeof byte, "%02x ", c);
    out += byte;
  }
  return out;
}

}  // namespace norv::layout_typing

/*
 * Maps a tag's text to its token by comparing it with a fixed table of names, ignoring case.
 */
#include "page/html_tags.h"

#include <array>

namespace help {

namespace {

// An entry's position must equal its HtmlTag value. Since the first matching prefix wins, longer
// names stand before the short ones that begin them: PRE and PARAM before P, IMG before I.
constexpr std::array<std::string_view, kTagCount> kTagNames = {
    "HTML",  "HEAD", "BODY",   "BR",     "H1",    "H2", "H3",      "H4", "H5",     "H6", "H7", "CENTER",
    "PRE",   "TITLE", "HR",    "DT",     "DD",    "DL", "IMG",     "B",  "APPLET", "PARAM", "P", "ADDRESS",
    "STRONG", "A",   "OL",     "UL",     "LI",    "CODE", "EM",    "I",  "U",      "META", "MARGIN", "FIELD"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithName(std::string_view text, std::string_view name) {
  if (text.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Upper(text[i]) != name[i]) return false;
  }
  return true;
}

}  // namespace

int TagToken(std::string_view tag) {
  const bool closing = !tag.empty() && tag.front() == '/';
  if (closing) tag.remove_prefix(1);
  for (std::size_t i = 0; i < kTagNames.size(); ++i) {
    // "br clear=all" matches BR at index 3 and gives 6; "/BR" gives 7.
    if (StartsWithName(tag, kTagNames[i])) return static_cast<int>(2 * i) + (closing ? 1 : 0);
  }
  return kUnknownTagToken;
}

}  // namespace help

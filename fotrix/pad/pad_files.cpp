/*
 * Builds and reads the pad's file names, and searches its folder for the next free raw number or
 * the highest variant of a raw frame. Numbers are hexadecimal in names and decimal in captions:
 * S002A0003.spd is raw number 42, variant 3, captioned "42.3". Nothing is cached, so an answer
 * reflects the folder at the time of the call.
 */
#include "pad/pad_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "files/path_parts.h"
#include "win/file.h"

namespace fotrix {
namespace {

// The value of the hexadecimal digits from `text`'s start, at most `digits` of them; nothing
// when there is none.
std::optional<int> HexPrefix(const char* text, std::size_t length, std::size_t digits) {
  // Reading stops at the first character that is no hexadecimal digit: "2AG1" gives 42.
  int value = 0;
  std::size_t taken = 0;
  for (; taken < length && taken < digits && std::isxdigit(static_cast<unsigned char>(text[taken])); ++taken) {
    const char c = char(std::toupper(static_cast<unsigned char>(text[taken])));
    value = value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
  }
  if (taken == 0) return std::nullopt;
  return value;
}

// Calls `each` with the name of every file (not folder) that the pattern finds in `folder`.
template <class Each>
void ForEachFile(const std::string& folder, const char* pattern, Each each) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((folder + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) each(std::string(found.cFileName));
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

std::string RawFileName(int raw_number) {
  char name[16];
  // The mask keeps the number to four digits, so 0x1002A is named as 0x002A.
  std::snprintf(name, sizeof name, "S%04X.fud", unsigned(raw_number) & 0xFFFFu);
  return name;
}

std::string SnapFileName(int raw_number, int variant) {
  char name[24];
  std::snprintf(name, sizeof name, "S%04X%04X.spd", unsigned(raw_number) & 0xFFFFu, unsigned(variant) & 0xFFFFu);
  return name;
}

namespace {

int NameField(const std::string& name, std::size_t from) {
  if (name.size() <= from) return 0;
  return HexPrefix(name.c_str() + from, std::min<std::size_t>(name.size() - from, 4), 4).value_or(0);
}

}  // namespace

int RawNumberOf(const std::string& name) { return NameField(name, 1); }
int VariantOf(const std::string& name) { return NameField(name, 5); }

std::string SnapCaption(const std::string& name) {
  const int variant = VariantOf(name);
  char caption[24];
  if (variant == 0)
    std::snprintf(caption, sizeof caption, "%d", RawNumberOf(name));
  else
    std::snprintf(caption, sizeof caption, "%d.%d", RawNumberOf(name), variant);
  return caption;
}

std::optional<int> NewRawNumber(const std::string& folder) {
  std::vector<bool> taken(kLargestPadNumber + 1, false);
  int highest = -1;
  ForEachFile(folder, "*.fud", [&](const std::string& name) {
    // Numbers past four digits are not the pad's; they take no place.
    const std::optional<int> number = HexPrefix(name.c_str() + 1, name.size() - 1, 5);
    if (!number || *number > kLargestPadNumber) return;
    taken[std::size_t(*number)] = true;
    highest = std::max(highest, *number);
  });
  // An empty folder leaves `highest` at -1 and gives 0. Gaps are filled only once 0xFFFF is taken.
  if (highest < kLargestPadNumber) return highest + 1;
  for (int number = 0; number <= kLargestPadNumber; ++number)
    if (!taken[std::size_t(number)]) return number;
  return std::nullopt;
}

std::optional<int> HighestVariant(const std::string& folder, int raw_number) {
  if (!PathExists(folder + RawFileName(raw_number))) return std::nullopt;
  const std::string prefix = RawFileName(raw_number).substr(0, 5);
  int highest = -1;
  ForEachFile(folder, (prefix + "*").c_str(), [&](const std::string& name) {
    // The pattern also finds the raw file itself, such as S002A.fud, whose sixth character is the
    // dot.
    if (name.size() < 6 || !std::isxdigit(static_cast<unsigned char>(name[5]))) return;
    const std::size_t dot = name.rfind('.');
    // A dot before the sixth character would make `end - 5` wrap round, so the whole name is used
    // then.
    const std::size_t end = dot == std::string::npos || dot < 5 ? name.size() : dot;
    const std::optional<int> variant = HexPrefix(name.c_str() + 5, end - 5, 5);
    if (variant && *variant <= kLargestPadNumber) highest = std::max(highest, *variant);
  });
  return highest;
}

}  // namespace fotrix

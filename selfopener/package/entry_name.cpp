/*
 * Judges names by their text alone, without looking anything up on disk. CheckEntryName cuts a
 * path at its separators and rebuilds it from parts that each pass is_safe_part. IsSafeSingleName
 * puts a whole name through that same test, so a separator in it is refused.
 */
#include "package/entry_name.h"

#include <array>
#include <cctype>

namespace selfopener {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool is_device_name(std::string_view part) {
  // A device name stays a device whatever extension follows it.
  const std::string_view stem = part.substr(0, part.find('.'));
  static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
  std::string lowered;
  for (char c : stem) lowered += lower(c);
  for (auto device : kPlain)
    if (lowered == device) return true;
  if (lowered == "clock$" || lowered == "conin$" || lowered == "conout$") return true;
  // "COM7.txt" has the stem "com7" and is refused; "com10" has five characters and passes.
  return lowered.size() == 4 && (lowered.starts_with("com") || lowered.starts_with("lpt")) && lowered[3] >= '0' &&
         lowered[3] <= '9';
}

bool is_safe_part(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char c : part) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // refused as control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    switch (c) {
      case ':':  // drive letters and alternate streams
      case '<':
      case '>':
      case '"':
      case '|':
      case '?':
      case '*':
      case '\\':
      case '/':
        return false;
      default:
        break;
    }
  }
  // Windows drops trailing dots and spaces, so such a part would name another file.
  if (part.back() == '.' || part.back() == ' ') return false;
  return !is_device_name(part);
}

}  // namespace

std::optional<std::string> CheckEntryName(std::string_view name) {
  if (name.empty() || name.size() > kLongestPath) return std::nullopt;
  // Only one separator is dropped: "/a" becomes "a", while "//a" leaves "/a", whose empty first
  // part is refused.
  if (name.front() == '\\' || name.front() == '/') name.remove_prefix(1);
  std::string checked;
  while (true) {
    const auto separator = name.find_first_of("\\/");
    const std::string_view part = name.substr(0, separator);
    if (!is_safe_part(part)) return std::nullopt;
    if (!checked.empty()) checked += '\\';
    checked += part;
    if (separator == std::string_view::npos) break;
    // After "a/" the rest is empty, so the next turn refuses it as an empty part.
    name.remove_prefix(separator + 1);
  }
  return checked;
}

bool IsSafeSingleName(std::string_view name) { return name.size() <= kLongestPath && is_safe_part(name); }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace selfopener

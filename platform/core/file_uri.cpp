/*
 * Converts between host paths and file URIs, byte by byte, so a path need not be valid UTF-8.
 * Writing escapes all but a small set of ASCII characters; reading splits a list into lines, drops
 * each line's scheme and host, and undoes the escapes. An entry that cannot be decoded is left out
 * without stopping the rest.
 */
#include "core/file_uri.h"

#include <cstdio>
#include <cstring>

namespace norv::platform {

std::string file_uri(const std::filesystem::path& host_path) {
  std::string uri = "file://";
  for (unsigned char c : host_path.string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("/-._~", c);
    // strchr also matches the string's terminator, so a zero byte would pass as plain without the
    // second test.
    if (plain && c != 0) {
      uri.push_back(char(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Nullopt for an escape that is cut short or names no byte, and for an encoded NUL.
std::optional<std::string> percent_decoded(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      plain.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" at the end gives -1 and fails. The low digit is
    // read only after a valid high one.
    const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
    if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
    plain.push_back(char(high * 16 + low));
    i += 2;
  }
  return plain;
}

}  // namespace

std::vector<std::filesystem::path> host_paths_of_uri_list(std::string_view uri_list) {
  std::vector<std::filesystem::path> paths;
  while (!uri_list.empty()) {
    const std::size_t end = uri_list.find_first_of("\r\n");
    std::string_view line = uri_list.substr(0, end);
    // A CRLF is cut at the CR, which leaves an empty line before the LF; the scheme test drops it,
    // as it does "#" comments.
    uri_list = end == std::string_view::npos ? std::string_view{} : uri_list.substr(end + 1);
    constexpr std::string_view kScheme = "file://";
    if (!line.starts_with(kScheme)) continue;
    line.remove_prefix(kScheme.size());
    // "file://host/path": the path starts at the first slash after the host.
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos) continue;
    if (auto path = percent_decoded(line.substr(slash)); path && !path->empty()) paths.emplace_back(*path);
  }
  return paths;
}

}  // namespace norv::platform

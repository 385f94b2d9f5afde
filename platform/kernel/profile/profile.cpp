// GetPrivateProfileStringA and friends over "[section] key=value" files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "kernel/files/special_folders.h"
#include "norv/host_temporary_file.h"
#include "win/profile.h"

namespace norv::platform {
namespace {

constexpr const char* kWindowsProfile = "win.ini";

std::string trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// Compares without regard to case, one byte at a time. Section and key lookups both go through it,
// so "[Fonts]" answers to "fonts".
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One line of the file, understood.
struct Line {
  std::string text;     // as read, without its line end
  std::string section;  // for "[name]" lines
  std::string key;      // for "key=value" lines
  std::string value;
  bool is_section = false;
  bool is_entry = false;
};

// Keeps every line, blank lines and comments included, with its text as read, so
// WritePrivateProfileStringA can write back what it does not change.
std::vector<Line> parse(const std::string& content) {
  std::vector<Line> lines;
  std::istringstream in(content);
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line line;
    line.text = text;
    std::string stripped = trim(text);
    if (!stripped.empty() && stripped[0] == '[') {
      auto close = stripped.find(']');
      line.is_section = true;
      // For "[a]" the bracket is at 2, so one character is taken from position 1. Without a
      // closing bracket the rest of the line is the name.
      line.section = trim(stripped.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!stripped.empty() && stripped[0] != ';') {
      // A line without '=' is still an entry: the whole line becomes its key and the value stays
      // empty.
      auto equals = stripped.find('=');
      line.is_entry = true;
      line.key = trim(stripped.substr(0, equals));
      if (equals != std::string::npos) {
        line.value = trim(stripped.substr(equals + 1));
        // One pair of matching quotes around a value is not part of it.
        if (line.value.size() >= 2 && (line.value.front() == '"' || line.value.front() == '\'') &&
            line.value.back() == line.value.front())
          line.value = line.value.substr(1, line.value.size() - 2);
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Serializes writers within this process. Readers do not take it.
std::mutex& write_lock() {
  static std::mutex lock;
  return lock;
}

// A bare name such as "app.ini" is placed in the Windows folder, and a null one means win.ini. A
// name holding a slash, backslash or colon is translated as given. On failure the last error is
// already set for the caller.
std::optional<std::filesystem::path> profile_path(LPCSTR file) {
  std::string name = file ? file : kWindowsProfile;
  if (name.find_first_of("\\/:") == std::string::npos)
    name = to_windows_path(special_folder(SpecialFolder::windows)) + "\\" + name;
  DWORD error = ERROR_SUCCESS;
  auto host = to_host_path(name, &error);
  if (!host) SetLastError(error);
  return host;
}

// A file that cannot be opened gives no lines rather than an error, so reads fall back to their
// defaults and a write starts from an empty file.
std::vector<Line> load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return parse(content.str());
}

// Writes the whole content to a temporary file and replaces the profile only after the write and
// close succeed, so a failed write does not leave a half-written profile. Every line gets CRLF,
// even if it was read with a bare LF.
bool save(const std::filesystem::path& path, const std::vector<Line>& lines) {
  std::string content;
  for (const auto& line : lines) content += line.text + "\r\n";
  norv::HostTemporaryFile temporary(path);
  const int fd = temporary.take_descriptor();
  if (fd < 0) return false;
  bool ok = write(fd, content.data(), content.size()) == ssize_t(content.size());
  fchmod(fd, 0644);
  // close comes first in the expression so that the descriptor is closed even when the write
  // failed.
  ok = close(fd) == 0 && ok;
  return ok && temporary.replace(path);
}

// Copies a list of NUL-terminated strings with a final NUL; when it does not fit, as much as
// fits and size - 2 is returned, as Windows does.
DWORD copy_list(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  // Handled apart because size - 2 would wrap below.
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  DWORD used = 0;
  for (const auto& item : items) {
    for (std::size_t i = 0; i <= item.size(); ++i) {
      // One byte is kept back for the final NUL. Items "ab" and "c" need 6 bytes: with size 6 the
      // result is 5. With size 5 the check stops at used = 4, bytes 3 and 4 become NUL, and the
      // result is 3.
      if (used + 1 >= size) {
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
      }
      buffer[used++] = i < item.size() ? item[i] : '\0';
    }
  }
  buffer[used] = '\0';
  return used;
}

// Cuts the value to size - 1 bytes and returns the length without the NUL: "hello" with size 4
// stores "hel" and returns 3.
DWORD copy_value(const std::string& value, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  std::size_t length = std::min<std::size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
  return DWORD(length);
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

// A null section lists the section names, a null key lists the keys of the section, and otherwise
// the first matching key wins. A key that is present with an empty value returns the empty text,
// not the fallback. If the path cannot be translated, the search runs over no lines.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size,
                               LPCSTR file) {
  auto path = profile_path(file);
  std::vector<Line> lines;
  if (path) lines = load(*path);
  if (section == nullptr) {
    std::vector<std::string> names;
    for (const auto& line : lines)
      if (line.is_section) names.push_back(line.section);
    return copy_list(names, buffer, size);
  }
  std::vector<std::string> keys;
  bool inside = false;
  for (const auto& line : lines) {
    if (line.is_section) {
      // Worked out again at each header, so a section that appears twice is read as one.
      inside = same(line.section, section);
    } else if (inside && line.is_entry) {
      if (key == nullptr) {
        keys.push_back(line.key);
      } else if (same(line.key, key)) {
        return copy_value(line.value, buffer, size);
      }
    }
  }
  if (key == nullptr) return copy_list(keys, buffer, size);
  // The fallback loses its trailing blanks.
  std::string text = fallback ? fallback : "";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return copy_value(text, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file) {
  char text[64];
  // Passed as the fallback to tell a missing key from a real value: getting it back means nothing
  // was found. An existing value that does not start with a number gives 0 instead, and "12abc"
  // gives 12.
  char marker[] = "\x01norv-missing";
  GetPrivateProfileStringA(section, key, marker, text, sizeof text, file);
  if (std::strcmp(text, marker) == 0) return UINT(fallback);
  return UINT(std::strtol(text, nullptr, 10));
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
  auto path = profile_path(file);
  std::vector<std::string> entries;
  if (path && section) {
    bool inside = false;
    for (const auto& line : load(*path)) {
      if (line.is_section)
        inside = same(line.section, section);
      else if (inside && line.is_entry)
        entries.push_back(trim(line.text));
    }
  }
  return copy_list(entries, buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, file);
}

// Rebuilds the file line by line: a null key drops the section with its header, a null value drops
// the key, and anything else replaces the key or adds it.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto path = profile_path(file);
  if (!path) return FALSE;
  // Held from load to save, so that two threads writing different keys do not overwrite each
  // other's change.
  std::lock_guard guard(write_lock());
  auto lines = load(*path);
  std::vector<Line> result;
  bool inside = false, section_found = false, done = false;
  std::size_t section_end = 0;  // where a new key of the section goes
  for (auto& line : lines) {
    if (line.is_section) {
      inside = same(line.section, section);
      if (inside) section_found = true;
    }
    // Must come before the key comparison, which cannot take a null key.
    if (inside && key == nullptr) continue;  // dropping the whole section
    if (inside && line.is_entry && same(line.key, key) && !done) {
      done = true;
      if (value == nullptr) continue;
      // Keeps the key's spelling from the file. Only the first match is changed, as done then
      // blocks later ones.
      line.text = line.key + "=" + value;
    }
    result.push_back(std::move(line));
    // Follows the last header or entry of the section, not its blank lines or comments. For "[a]",
    // "x=1", "", "[b]" it ends at 2, so a new key goes right after "x=1" and before the blank
    // line.
    if (inside && (result.back().is_section || result.back().is_entry)) section_end = result.size();
  }
  if (key != nullptr && value != nullptr && !done) {
    Line entry;
    entry.text = std::string(key) + "=" + value;
    if (section_found) {
      result.insert(result.begin() + std::ptrdiff_t(section_end), entry);
    } else {
      Line header;
      header.text = std::string("[") + section + "]";
      result.push_back(header);
      result.push_back(entry);
    }
  }
  if (!save(*path, result)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, DWORD size) {
  return GetPrivateProfileStringA(section, key, fallback, buffer, size, kWindowsProfile);
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT fallback) {
  return GetPrivateProfileIntA(section, key, fallback, kWindowsProfile);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileStringA(section, key, value, kWindowsProfile);
}

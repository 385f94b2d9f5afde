// Reading and rewriting single keys of key=value files. A rewrite builds the new text in
// memory, writes it to a temporary file beside the target and renames it over the target, so
// the old file stays whole until the new one is complete.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ctlkit/look_config.h"
#include "norv/temporary_file.h"
#include "win/file.h"
#include "win/kernel.h"

namespace {

constexpr std::size_t kValueRoom = 119;  // the longest line piece the reader takes, terminator included

bool WriteAll(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = text.empty() || (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                             written == text.size());
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  return ok;
}

// The file's text with the key set: matching entries rewritten, other entries normalised to
// "key=value\n", comments and other lines kept as they were.
std::string Rewritten(std::string_view text, std::string_view key, std::string_view value) {
  std::string out;
  bool matched = false;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::size_t length = feed == std::string_view::npos ? text.size() : feed + 1;
    const std::string_view line = text.substr(0, length);
    text.remove_prefix(length);
    const std::size_t equals = line.find('=');
    if (line.front() == ';' || equals == std::string_view::npos) {
      out.append(line);
      continue;
    }
    std::string_view line_key = line.substr(0, equals);
    std::string_view line_value = line.substr(equals + 1);
    line_value = line_value.substr(0, std::min(line_value.find('\n'), line_value.find('\r')));
    if (ctlkit::KeysEqual(line_key, key)) {
      matched = true;
      line_key = key;
      line_value = value;
    }
    out.append(line_key).append("=").append(line_value).append("\n");
  }
  if (!matched) {
    // A last line without a line break keeps to itself.
    if (!out.empty() && out.back() != '\n') out.append("\n");
    out.append(key).append("=").append(value).append("\n");
  }
  return out;
}

}  // namespace

int GetConfigValue(const char* path, const char* key, char* value) {
  if (value == nullptr) return 0;
  value[0] = '\0';
  std::string text;
  if (path == nullptr || key == nullptr || !ctlkit::ReadWholeFile(path, &text)) return 0;
  bool found = false;
  ctlkit::VisitConfigLines(text, [&](std::string_view line_key, std::string_view line_value) {
    if (found || !ctlkit::KeysEqual(line_key, key)) return;
    const std::size_t length = std::min(line_value.size(), kValueRoom - 1);
    std::memcpy(value, line_value.data(), length);
    value[length] = '\0';
    found = true;
  });
  return found ? 1 : 0;
}

long GetConfigInt(const char* path, const char* key) {
  char value[kValueRoom];
  return GetConfigValue(path, key, value) ? std::atol(value) : -1;
}

COLORREF GetConfigColour(const char* path, const char* key) {
  char value[kValueRoom];
  return GetConfigValue(path, key, value) ? ParseLookColour(value) : static_cast<COLORREF>(-1);
}

bool SetConfigValue(const char* path, const char* key, const char* value) {
  if (path == nullptr || key == nullptr || value == nullptr) return false;
  std::string text;
  if (!ctlkit::ReadWholeFile(path, &text) && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return false;
  norv::TemporaryFile temporary(path, "ctl");
  return !temporary.name().empty() && WriteAll(temporary.name(), Rewritten(text, key, value)) &&
         SUCCEEDED(temporary.replace(path));
}

bool SetConfigInt(const char* path, const char* key, long value) {
  return SetConfigValue(path, key, std::to_string(value).c_str());
}

bool SetConfigColour(const char* path, const char* key, COLORREF value) {
  const std::string text = std::to_string(GetRValue(value)) + "," + std::to_string(GetGValue(value)) + "," +
                           std::to_string(GetBValue(value));
  return SetConfigValue(path, key, text.c_str());
}

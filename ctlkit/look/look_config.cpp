// Reading look configuration files: the whole-file table of LookConfig, the line reader of the
// key=value functions, and the colour values.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "ctlkit/look_config.h"
#include "norv/whole_file.h"
#include "win/file.h"
#include "win/kernel.h"

namespace ctlkit {

bool KeysEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool ReadWholeFile(const char* path, std::string* text) {
  // A configuration is a few kilobytes; anything past this is not one.
  constexpr std::uint64_t kMaxFile = 16u << 20;
  std::optional<std::string> bytes = norv::read_whole_text(path, kMaxFile);
  if (!bytes) {
    text->clear();
    return false;
  }
  *text = std::move(*bytes);
  return true;
}

void VisitConfigLines(std::string_view text,
                      const std::function<void(std::string_view key, std::string_view value)>& visit) {
  constexpr std::size_t kLinePiece = 119;
  while (!text.empty()) {
    // A piece runs through its line feed or stops at 119 characters, the rest of a longer line
    // being read as the next piece.
    std::size_t length = std::min(text.size(), kLinePiece);
    const std::size_t feed = text.substr(0, length).find('\n');
    if (feed != std::string_view::npos) length = feed + 1;
    std::string_view line = text.substr(0, length);
    text.remove_prefix(length);
    if (line.empty() || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view value = line.substr(equals + 1);
    value = value.substr(0, std::min(value.find('\n'), value.find('\r')));
    visit(line.substr(0, equals), value);
  }
}

}  // namespace ctlkit

using ctlkit::KeysEqual;

HRESULT LookConfig::Read(const char* path) {
  entries_.clear();
  std::string text;
  if (path == nullptr || !ctlkit::ReadWholeFile(path, &text)) return E_FAIL;
  return Parse(text);
}

HRESULT LookConfig::Parse(std::string_view text) {
  entries_.clear();
  while (!text.empty()) {
    // Only lines that end with a line break count: LF, CR LF or CR.
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(0, end);
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
    if (line.empty() || !std::isalnum(static_cast<unsigned char>(line.front()))) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    entries_.push_back({std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
  }
  return entries_.empty() ? E_FAIL : S_OK;
}

const char* LookConfig::Find(const char* key) const {
  if (key == nullptr) return nullptr;
  for (const Entry& entry : entries_) {
    if (KeysEqual(entry.key, key)) return entry.value.c_str();
  }
  return nullptr;
}

COLORREF ParseLookColour(const char* value) {
  int parts[3] = {0, 0, 0};
  const char* p = value;
  for (int i = 0; i < 3 && p != nullptr; ++i) {
    parts[i] = std::atoi(p) & 0xFF;
    p = std::strchr(p, ',');
    if (p != nullptr) ++p;
  }
  return RGB(static_cast<BYTE>(parts[0]), static_cast<BYTE>(parts[1]), static_cast<BYTE>(parts[2]));
}

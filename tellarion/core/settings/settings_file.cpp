/*
 * Keeps key and value texts in a list and moves them between memory and a text file of "key=value"
 * lines. Load and LoadFromStream feed ParseLines, which stores through SetString, so texts read
 * from disk obey the same length limit and replacement rule as texts set by the program. The typed
 * getters and setters are conversions around GetString and SetString. Save builds the whole text
 * in a TextWriter before it touches the disk, and needs a path from SetPath first.
 */
#include "tellarion/settings_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tellarion/text_file.h"
#include "win/crt.h"

namespace tellarion {
namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Keys and values are both held to kMaxText characters; the rest is dropped without an error.
std::string Cut(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), SettingsFile::kMaxText)));
}

// The runtime's atol: leading blanks, a sign, digits; no number gives 0. Values beyond 32 bits
// saturate instead of being undefined.
std::int32_t TextToLong(const std::string& text) {
  errno = 0;
  // strtoll itself stops at the 64-bit limits, so the two tests below also catch longer numbers:
  // "4294967296" gives INT32_MAX, "12abc" gives 12.
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Equal sizes are checked first because the loop indexes both texts by the length of a.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualsNoCase(text.substr(0, start.size()), start);
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
  // The size test must come first: without it the subtraction would wrap for a text shorter than
  // the ending.
  return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

SettingsFile::~SettingsFile() = default;

const SettingsFile::Entry* SettingsFile::Find(const char* key) const {
  if (key == nullptr || *key == '\0') return nullptr;
  // The wanted key is cut as SetString cuts it, so an overlong key still finds the entry it was
  // stored under.
  std::string wanted = Cut(key);
  for (const Entry& entry : entries_)
    if (!entry.key.empty() && EqualsNoCase(entry.key, wanted)) return &entry;
  return nullptr;
}

bool SettingsFile::RemoveKey(const char* key) {
  const Entry* found = Find(key);
  if (found == nullptr) return false;
  // Compares addresses, not keys, so exactly the entry that Find returned goes.
  entries_.remove_if([found](const Entry& entry) { return &entry == found; });
  return true;
}

bool SettingsFile::GetString(const char* key, std::string* out) const {
  const Entry* found = Find(key);
  if (found == nullptr || out == nullptr) return false;
  *out = found->value;
  return true;
}

// A missing key leaves *out alone and gives false; a text that is no number gives true with 0.
bool SettingsFile::GetLong(const char* key, std::int32_t* out) const {
  std::string text;
  if (!GetString(key, &text)) return false;
  *out = TextToLong(text);
  return true;
}

bool SettingsFile::GetDouble(const char* key, double* out) const {
  std::string text;
  if (!GetString(key, &text)) return false;
  *out = std::atof(text.c_str());
  return true;
}

// Only "true" and "false" count, in either case. Another text, such as "1", gives false just as a
// missing key does, and *out keeps its value.
bool SettingsFile::GetBool(const char* key, bool* out) const {
  std::string text;
  if (!GetString(key, &text)) return false;
  if (EqualsNoCase(text, "true")) {
    *out = true;
    return true;
  }
  if (EqualsNoCase(text, "false")) {
    *out = false;
    return true;
  }
  return false;
}

bool SettingsFile::SetString(const char* key, const char* value) {
  std::string new_key = key == nullptr ? std::string() : Cut(key);
  // Removing the old entry first keeps a non-empty key unique, ignoring case. The new entry goes
  // to the end of the list, so setting a key again also changes its place in the saved file.
  if (!new_key.empty()) RemoveKey(new_key.c_str());
  // Without a key the value is still stored; Find skips such an entry and WriteToStream writes its
  // value alone on a line.
  entries_.push_back(Entry{std::move(new_key), Cut(value == nullptr ? "" : value)});
  return true;
}

bool SettingsFile::SetBool(const char* key, bool value) { return SetString(key, value ? "true" : "false"); }

bool SettingsFile::SetLong(const char* key, std::int32_t value) {
  char text[40];
  _ltoa(value, text, 10);
  return SetString(key, text);
}

bool SettingsFile::SetDouble(const char* key, double value) {
  char text[64];
  // 17 significant digits already tell two doubles apart, so 20 ask for more than reading the
  // value back needs.
  _gcvt(value, 20, text);
  return SetString(key, text);
}

bool SettingsFile::SetPath(const char* path) {
  // A refused path leaves the earlier one in force.
  if (path == nullptr || std::strlen(path) > kMaxPath) return false;
  path_ = path;
  return true;
}

void SettingsFile::ParseLines(TextReader* reader, bool strip_line_feed) {
  std::string line;
  while (reader->ReadRawLine(&line, kLineBuffer)) {
    if (strip_line_feed && !line.empty() && line.back() == '\n') line.pop_back();
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    // Comment lines and lines without "=" are not stored, so they are absent from what
    // WriteToStream produces.
    if (first < line.size() && line[first] == ';') continue;
    // The first "=" divides the line, so a value may contain more of them: "Name  = a=b" gives the
    // key "Name" and the value "a=b".
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::size_t key_end = equals;
    while (key_end > 0 && IsBlank(line[key_end - 1])) --key_end;
    std::size_t value_start = equals + 1;
    while (value_start < line.size() && IsBlank(line[value_start])) ++value_start;
    std::string key = line.substr(0, key_end);
    std::string value = line.substr(value_start);
    SetString(key.c_str(), value.c_str());
  }
}

// Entries already in the list stay unless the file names the same key; nothing is cleared first.
bool SettingsFile::Load() {
  if (path_.empty()) return false;
  auto reader = TextReader::Open(path_.c_str());
  if (!reader) return false;
  ParseLines(&*reader, true);
  return true;
}

bool SettingsFile::LoadFromStream(TextReader* stream) {
  if (stream == nullptr) return false;
  if (stream->AtEnd()) return true;
  // Read as Load reads, line feeds included: the streams carry whole lines.
  ParseLines(stream, true);
  return true;
}

bool SettingsFile::WriteToStream(TextWriter* stream) const {
  if (stream == nullptr) return false;
  for (const Entry& entry : entries_) {
    if (!entry.key.empty()) {
      stream->Write(entry.key);
      stream->Write("=");
    }
    stream->Write(entry.value);
    stream->Write("\n");
  }
  return true;
}

bool SettingsFile::Save() const {
  if (path_.empty()) return false;
  TextWriter writer;
  WriteToStream(&writer);
  const std::string bytes = writer.DiskBytes();
  // Settings that did not change leave their file as it is: a program's end does not rewrite it
  // (nor wait for the disk) every time.
  if (ReadWholeFile(path_.c_str()) == bytes) return true;
  return SaveFileReplacing(path_.c_str(), bytes);
}

}  // namespace tellarion

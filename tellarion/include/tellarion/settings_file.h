// SettingsFile: the show programs' key=value text file, kept in memory in file order. The
// program object holds two: the settings "Tellarion.ini" and the log "TellarionLog.txt".
// Keys compare without regard to ASCII case; values are kept as they are. An entry with an
// empty key is a line that holds only a value (log lines). The class takes no lock: its owner
// serialises use from several threads.
#pragma once

#include <cstdint>
#include <list>
#include <string>

namespace tellarion {

class TextReader;
class TextWriter;

class SettingsFile {
 public:
  // Keys and values are cut to this many characters.
  static constexpr std::size_t kMaxText = 511;
  // A path has at most this many characters; a longer one is refused, never cut.
  static constexpr std::size_t kMaxPath = 259;
  // Lines are read in pieces of at most this many characters.
  static constexpr std::size_t kLineBuffer = 1024;

  struct Entry {
    std::string key;
    std::string value;
  };

  SettingsFile() = default;
  virtual ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  virtual bool RemoveKey(const char* key);
  // Getters leave *out unchanged when they answer false.
  virtual bool GetDouble(const char* key, double* out) const;
  virtual bool GetLong(const char* key, std::int32_t* out) const;
  virtual bool GetString(const char* key, std::string* out) const;
  virtual bool GetBool(const char* key, bool* out) const;
  virtual bool LoadFromStream(TextReader* stream);
  virtual bool Load();
  virtual bool SetPath(const char* path);
  virtual bool SetDouble(const char* key, double value);
  virtual bool SetLong(const char* key, std::int32_t value);
  virtual bool SetString(const char* key, const char* value);
  virtual bool SetBool(const char* key, bool value);
  virtual bool WriteToStream(TextWriter* stream) const;
  virtual bool Save() const;
  virtual const char* GetPath() const { return path_.c_str(); }

  const std::list<Entry>& entries() const { return entries_; }
  std::size_t entry_count() const { return entries_.size(); }
  // Appends a value-only line (a log line).
  bool AppendLine(const char* line) { return SetString(nullptr, line); }

 private:
  const Entry* Find(const char* key) const;
  void ParseLines(TextReader* reader, bool strip_line_feed);

  std::string path_;
  std::list<Entry> entries_;
};

// Compares two texts without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view start);
bool EndsWithNoCase(std::string_view text, std::string_view end);

}  // namespace tellarion

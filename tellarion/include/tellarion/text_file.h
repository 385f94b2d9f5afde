// Text files as the show programs read and write them: the runtime library's text mode, where
// lines end in CR LF on disk and "\n" in memory. Readers accept CR LF and LF alike. A file is
// saved by writing a temporary file beside it and renaming it over the old one, so a failed
// save leaves the previous file as it was.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tellarion {

// Lines of a text held in memory, handed out as the runtime's line reader (fgets) does.
class TextReader {
 public:
  explicit TextReader(std::string_view text);
  // The file at a Windows path, read whole; nullopt when it cannot be opened for reading.
  static std::optional<TextReader> Open(const char* path);

  bool AtEnd() const { return position_ >= text_.size(); }
  // The next line of at most buffer_size - 1 characters, its line feed included when it fits;
  // false at the end. A longer line comes out in pieces.
  bool ReadRawLine(std::string* line, std::size_t buffer_size);
  // ReadRawLine without the line feed.
  bool ReadLine(std::string* line, std::size_t buffer_size);
  // The next character, without taking it (0 at the end).
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }

 private:
  std::string text_;  // "\n" line ends
  std::size_t position_ = 0;
};

// Text collected in memory ("\n" line ends) and written out in one piece.
class TextWriter {
 public:
  void Write(std::string_view text) { text_ += text; }
  const std::string& text() const { return text_; }
  // The bytes on disk: every "\n" as CR LF.
  std::string DiskBytes() const;

 private:
  std::string text_;
};

// Replaces the file at a Windows path by `bytes` through a temporary file in the same folder
// and a rename; checks every write and the close. On failure the old file stays as it was and
// no temporary file is left. False on failure.
bool SaveFileReplacing(const char* path, std::string_view bytes);
// Appends `bytes` to the file, creating it when missing. False when it cannot be opened or a
// write fails.
bool AppendToFile(const char* path, std::string_view bytes);
// The whole file in binary; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const char* path);

}  // namespace tellarion

// Logfile.ini as lines and sections, read the way the disk description reads it: a section starts
// at a line whose first character is "[" and whose text up to "]" is its name (without regard to
// case); its lines end at the end of the file, at an empty line or at the next line that begins
// with "[". Lines end at a line feed, with or without a carriage return before it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// Line numbers (from 0) of one section: its header, and its lines [first, end).
struct LogfileSection {
  std::size_t header = 0;
  std::size_t first = 0;
  std::size_t end = 0;
};

class LogfileText {
 public:
  explicit LogfileText(std::string text);
  LogfileText(const LogfileText&) = delete;
  LogfileText& operator=(const LogfileText&) = delete;

  // Every line without its line end.
  const std::vector<std::string_view>& lines() const { return lines_; }
  // The first section named `name`, found from the start of the file.
  std::optional<LogfileSection> Find(std::string_view name) const;
  // The name a header line gives, or nullopt when the line is no section header.
  static std::optional<std::string_view> SectionName(std::string_view line);

 private:
  std::string text_;
  std::vector<std::string_view> lines_;
};

}  // namespace setup

/*
 * Splits a logfile's text into lines and finds its bracketed sections. The constructor cuts text_
 * into views at each line feed, and Find returns indexes into those views. The views point into
 * text_, which must therefore stay unchanged while they are in use.
 */
#include "setup/logfile_text.h"

#include "common/ascii.h"

namespace setup {

LogfileText::LogfileText(std::string text) : text_(std::move(text)) {
  std::string_view rest = text_;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(line);
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
}

std::optional<std::string_view> LogfileText::SectionName(std::string_view line) {
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return line.substr(1, close - 1);
}

std::optional<LogfileSection> LogfileText::Find(std::string_view name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto found = SectionName(lines_[i]);
    if (!found || !EqualsNoCase(*found, name)) continue;
    // Starts out empty, with `end` just past the header. A blank line ends the section as a new
    // header does, so lines after a blank belong to no section.
    LogfileSection section{i, i + 1, i + 1};
    while (section.end < lines_.size() && !lines_[section.end].empty() && lines_[section.end].front() != '[')
      ++section.end;
    return section;
  }
  return std::nullopt;
}

}  // namespace setup

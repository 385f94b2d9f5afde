#include "program/command_line.h"

#include <cctype>

namespace tellarion::app {

namespace {

constexpr std::string_view kAutoload = "AUTOLOAD:";
constexpr std::string_view kAutoplay = "AUTOPLAY:";

bool SameLetters(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

// Where the switch (its "/" or "-") starts, when it starts a word: at the start, after white
// space or after an opening quotation mark.
std::optional<std::size_t> FindSwitch(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '/' && text[at] != '-') continue;
    if (at > 0) {
      const char before = text[at - 1];
      if (!std::isspace(static_cast<unsigned char>(before)) && before != '"') continue;
    }
    if (SameLetters(text, at + 1, word)) return at;
  }
  return std::nullopt;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string NameAfter(std::string_view text, std::size_t switch_at, std::size_t word_size,
                      std::optional<std::size_t> other_switch) {
  const std::size_t start = switch_at + 1 + word_size;
  std::size_t end = text.size();
  if (other_switch && *other_switch > switch_at) end = *other_switch;
  std::string_view name = Trim(text.substr(start, end - start));
  // A quotation mark that opened before the switch closes after the name; quotes round the
  // name itself go as well.
  while (!name.empty() && name.front() == '"') name = Trim(name.substr(1));
  while (!name.empty() && name.back() == '"') name = Trim(name.substr(0, name.size() - 1));
  return std::string(name);
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
  }
  return true;
}

}  // namespace

CommandLineShows ParseCommandLine(std::string_view command_line) {
  CommandLineShows shows;
  const auto load_at = FindSwitch(command_line, kAutoload);
  const auto play_at = FindSwitch(command_line, kAutoplay);
  if (load_at) shows.autoload = NameAfter(command_line, *load_at, kAutoload.size(), play_at);
  if (play_at) shows.autoplay = NameAfter(command_line, *play_at, kAutoplay.size(), load_at);
  return shows;
}

std::string FormatMissingFile(std::string_view format, std::string_view name) {
  std::string text;
  const std::size_t at = format.find("%s");
  if (at == std::string_view::npos) return std::string(format);
  text.reserve(format.size() + name.size());
  text.append(format.substr(0, at));
  text.append(name);
  text.append(format.substr(at + 2));
  return text;
}

std::string NextFreeShowName(const std::string& shows_folder, const std::function<bool(const std::string&)>& exists) {
  for (unsigned number = 1;; ++number) {
    std::string candidate = shows_folder + "\\Show_" + std::to_string(number) + ".tlv";
    if (!exists(candidate) || number == 0xFFFFFFFFu) return candidate;
  }
}

ShowPathParts SplitShowPath(std::string_view path) {
  ShowPathParts parts;
  std::string full(path);
  if (!EndsWithNoCase(full, ".tlv") && !EndsWithNoCase(full, ".shw")) full += ".tlv";
  const std::size_t slash = full.find_last_of("\\/");
  if (slash == std::string::npos) {
    parts.name = full;
  } else {
    parts.folder = full.substr(0, slash + 1);
    parts.name = full.substr(slash + 1);
  }
  parts.path = full;
  return parts;
}

}  // namespace tellarion::app

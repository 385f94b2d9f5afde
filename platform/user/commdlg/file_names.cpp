// Name work of the file dialogs.
#include "user/commdlg/file_names.h"

#include <algorithm>
#include <cstring>

#include "kernel/files/find_files.h"
#include "win/file.h"

namespace norv::platform::user::commdlg {

namespace {

// Turns filter strings and typed text into patterns, names and full paths, and packs the chosen
// paths into the caller's buffer. It keeps no state and touches no window; only resolve_path asks
// the system, for the full form of a path. Parsed filters feed matching and the choice of a
// default extension, while typed names go through resolve_path, whose results folder_of and
// name_of then split and write_result joins again.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::vector<std::string> split_patterns(std::string_view patterns) {
  std::vector<std::string> out;
  while (!patterns.empty()) {
    std::size_t end = patterns.find(';');
    // When no ';' is left, end is npos and substr takes the rest. "*.txt; *.doc;" gives two
    // patterns, as the empty piece at the end is dropped.
    std::string_view one = trimmed(patterns.substr(0, end));
    if (!one.empty()) out.emplace_back(one);
    if (end == std::string_view::npos) break;
    patterns.remove_prefix(end + 1);
  }
  return out;
}

std::vector<FileFilter> parse_filters(LPCSTR filters) {
  std::vector<FileFilter> out;
  if (!filters) return out;
  const char* p = filters;
  while (*p) {
    FileFilter f;
    f.description = p;
    // Steps over the description's zero to its patterns, so the list must end in a double zero for
    // the loop to stop.
    p += f.description.size() + 1;
    // A description without patterns ends the list: its zero is the list's end.
    if (*p == '\0') {
      out.push_back(std::move(f));
      break;
    }
    f.patterns = split_patterns(p);
    p += std::strlen(p) + 1;
    out.push_back(std::move(f));
  }
  return out;
}

bool matches_any(const std::vector<std::string>& patterns, std::string_view name) {
  if (patterns.empty()) return true;
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return norv::platform::wildcard_match(p, name); });
}

std::vector<std::string> typed_names(std::string_view text, bool multiple) {
  text = trimmed(text);
  std::vector<std::string> out;
  if (text.empty()) return out;
  // Unquoted text is one name, blanks and all: my file.txt is not split.
  if (text.front() != '"') {
    out.emplace_back(text);
    return out;
  }
  while (!text.empty()) {
    if (text.front() != '"') {
      // Text outside the quotes is a name of its own, up to the next quote.
      std::size_t end = text.find('"');
      std::string_view one = trimmed(text.substr(0, end));
      if (!one.empty()) out.emplace_back(one);
      if (end == std::string_view::npos) break;
      // Leaves the quote at the front, so the next pass takes the quoted branch.
      text.remove_prefix(end);
      continue;
    }
    std::size_t close = text.find('"', 1);
    // For "a.txt" with its quotes, close is 6 and five characters are taken. An unclosed quote
    // takes all the rest.
    std::string_view one = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    if (!one.empty()) out.emplace_back(one);
    if (close == std::string_view::npos) break;
    text = trimmed(text.substr(close + 1));
  }
  // Quotes without multiple selection still name a single file: the first.
  if (!multiple && out.size() > 1) out.resize(1);
  return out;
}

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::string resolve_path(const std::string& folder, std::string_view name) {
  if (name.empty() || name.find_first_of("<>|\"") != std::string_view::npos) return {};
  // Any name with a colon in second place counts as absolute, so "D:x" is not joined to the
  // folder.
  bool absolute = (name.size() >= 2 && name[1] == ':') || is_separator(name.front());
  std::string joined;
  if (absolute) {
    joined = std::string(name);
  } else {
    joined = folder;
    if (!joined.empty() && !is_separator(joined.back())) joined += '\\';
    joined += name;
  }
  char full[MAX_PATH] = {};
  DWORD n = GetFullPathNameA(joined.c_str(), DWORD(sizeof full), full, nullptr);
  // A value not below the buffer size is the size needed, so a path that is too long gives an
  // empty result, as a failure does.
  if (n == 0 || n >= sizeof full) return {};
  std::string out(full, n);
  // A trailing separator names a folder; the dialog keeps folders without it (but "C:\").
  while (out.size() > 3 && is_separator(out.back())) out.pop_back();
  return out;
}

std::string folder_of(std::string_view path) {
  std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos) return {};
  // "C:\a.txt" gives "C:\", since "C:" alone would mean the current folder of that drive;
  // "C:\f\a.txt" gives "C:\f".
  if (slash == 2 && path[1] == ':') return std::string(path.substr(0, 3));
  return std::string(path.substr(0, slash));
}

std::string name_of(std::string_view path) {
  std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool has_extension(std::string_view path) {
  std::string name = name_of(path);
  std::size_t dot = name.rfind('.');
  // ".profile" has no extension, but "a." counts as having one, so no default is added to it.
  return dot != std::string::npos && dot > 0;
}

std::string default_extension_for(const FileFilter* filter, std::string_view default_ext) {
  if (filter && !filter->patterns.empty()) {
    const std::string& first = filter->patterns.front();
    // "*.txt" gives "txt" and "*.tar.gz" gives "tar.gz". "*.*" is passed over because its rest
    // still holds a wildcard.
    if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && !has_wildcards(first.substr(2))) return first.substr(2);
  }
  while (!default_ext.empty() && default_ext.front() == '.') default_ext.remove_prefix(1);
  return std::string(default_ext);
}

DWORD write_result(OPENFILENAMEA& ofn, const std::vector<std::string>& paths) {
  std::string block;
  WORD offset = 0, extension = 0;
  if (paths.size() == 1) {
    block = paths.front();
    std::string name = name_of(block);
    // For "C:\f\a.txt" the offset is 10 - 5 = 5, and the extension starts at 5 + 1 + 1 = 7.
    // Without a dot the extension stays 0.
    offset = WORD(block.size() - name.size());
    std::size_t dot = name.rfind('.');
    // Past the dot; a name ending in a dot points at the terminating zero.
    if (dot != std::string::npos) extension = WORD(offset + dot + 1);
    block += '\0';
  } else {
    std::string folder = folder_of(paths.front());
    block = folder;
    block += '\0';
    // The first name starts after the folder's zero. "a.txt" and "b.txt" in "C:\f" give an offset
    // of 5 and a block of 18 characters with all its zeros.
    offset = WORD(block.size());
    for (const std::string& p : paths) {
      block += name_of(p);
      block += '\0';
    }
    block += '\0';
  }
  // The block's size already includes its zeros. The second limit keeps both offsets within a
  // WORD.
  if (block.size() > ofn.nMaxFile || block.size() > 0xFFFF) {
    if (ofn.lpstrFile && ofn.nMaxFile >= 2) {
      WORD needed = WORD(std::min<std::size_t>(block.size(), 0xFFFF));
      std::memcpy(ofn.lpstrFile, &needed, sizeof needed);
    }
    return FNERR_BUFFERTOOSMALL;
  }
  std::memcpy(ofn.lpstrFile, block.data(), block.size());
  ofn.nFileOffset = offset;
  ofn.nFileExtension = extension;
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
    // Several files have no single title, so the title buffer gets an empty string.
    std::string title = paths.size() == 1 ? name_of(paths.front()) : std::string();
    std::size_t n = std::min<std::size_t>(title.size(), ofn.nMaxFileTitle - 1);
    std::memcpy(ofn.lpstrFileTitle, title.data(), n);
    ofn.lpstrFileTitle[n] = '\0';
  }
  return 0;
}

}  // namespace norv::platform::user::commdlg

/*
 * Edits and reads the rename list that WinInit.ini carries to the next restart. For writing,
 * schedule_wininit_line loads the file, has add_wininit_line build the new text in memory and
 * swaps it in through a temporary file. For reading, read_wininit_renames turns text its caller
 * has loaded into pairs of target and source. Both split and recognise lines with the same
 * helpers, which return views into the text they are given, so that text must outlive the views.
 */
#include "norv/temporary_file.h"
#include "restart/wininit_rename.h"

#include <cctype>

#include "core/text_case.h"
#include "win/file.h"

namespace norv::platform::restart {
namespace {

std::string_view trim_left(std::string_view line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  return line;
}

std::string_view trim(std::string_view text) {
  text = trim_left(text);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool starts_section(std::string_view line) {
  line = trim_left(line);
  return !line.empty() && line.front() == '[';
}

bool is_rename_header(std::string_view line) {
  line = trim_left(line);
  // Eight is the length of "[Rename]". What follows the bracket is ignored, so "[rename] x" is a
  // header too.
  return line.size() >= 8 && equal_ignoring_case(line.substr(0, 8), "[Rename]");
}

// A final line end gives no extra empty line: "a\r\nb\n" yields "a" and "b". Otherwise each
// rewrite by add_wininit_line would add one more blank line at the end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

DWORD read_whole(const std::string& path, std::string& text, bool& exists) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    exists = false;
    const DWORD error = GetLastError();
    // A missing file is a success with `exists` false. Other failures must be returned, or an
    // existing list that could not be read would be replaced by one holding the new line alone.
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
  }
  exists = true;
  char buffer[4096];
  DWORD got = 0;
  DWORD error = ERROR_SUCCESS;
  for (;;) {
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      error = GetLastError();
      break;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  CloseHandle(file);
  return error;
}

DWORD write_whole(const std::string& path, std::string_view text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD written = 0;
  DWORD error = ERROR_SUCCESS;
  if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) error = GetLastError();
  // A write error may show only when the file is closed, so that result counts too, without hiding
  // an earlier error.
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  return error;
}

}  // namespace

std::string wininit_line(std::string_view short_path, const char* new_name) {
  return std::string(new_name != nullptr ? new_name : "NUL") + "=" + std::string(short_path);
}

std::string add_wininit_line(std::string_view ini_text, std::string_view line, bool keep_one) {
  std::string out;
  const auto emit = [&out](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  bool in_section = false, section_seen = false, done = false;
  for (std::string_view current : lines_of(ini_text)) {
    if (in_section && !done) {
      if (starts_section(current)) {
        // The new line goes out before the header that ends the section: "[Rename]", "NUL=C:\A",
        // "[x]" becomes "[Rename]", "NUL=C:\A", the new line, "[x]".
        emit(line);
        done = true;
        in_section = false;
      } else if (keep_one && equal_ignoring_case(current, line)) {
        // Only marks the work as done; the matching line itself is copied by the emit below, so it
        // appears once.
        done = true;
      }
    }
    // Tested after the insertion above, so that the opening "[Rename]" is not taken for the end of
    // its own section. A second such header does not open the section again.
    if (!section_seen && is_rename_header(current)) {
      section_seen = true;
      in_section = true;
    }
    emit(current);
  }
  // A section that runs to the end of the text meets no later header, so its line is added here.
  if (in_section && !done) emit(line);
  if (!section_seen) {
    if (!out.empty()) emit("");
    emit("[Rename]");
    emit(line);
  }
  return out;
}

DWORD schedule_wininit_line(const std::string& windows_folder, std::string_view line, bool keep_one) {
  std::string folder = windows_folder;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  const std::string ini = folder + "WinInit.ini";
  std::string text;
  bool exists = false;
  if (DWORD error = read_whole(ini, text, exists); error != ERROR_SUCCESS) return error;
  if (!exists) text.clear();
  // Written beside the old file and renamed over it, so that a failure leaves the old list whole.
  norv::TemporaryFile temporary(ini, "Win");
  if (temporary.name().empty()) return GetLastError() != ERROR_SUCCESS ? GetLastError() : DWORD(ERROR_PATH_NOT_FOUND);
  if (DWORD error = write_whole(temporary.name(), add_wininit_line(text, line, keep_one)); error != ERROR_SUCCESS)
    return error;
  if (FAILED(temporary.replace(ini))) return GetLastError();
  return ERROR_SUCCESS;
}

std::vector<WinInitRename> read_wininit_renames(std::string_view ini_text) {
  std::vector<WinInitRename> renames;
  bool in_section = false;
  for (std::string_view line : lines_of(ini_text)) {
    if (starts_section(line)) {
      in_section = is_rename_header(line);
      continue;
    }
    if (!in_section) continue;
    const std::string_view entry = trim(line);
    if (entry.empty() || entry.front() == ';') continue;
    // The first '=' splits the entry: "NUL=C:\a=b" has the target "NUL" and the source "C:\a=b".
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    WinInitRename rename{std::string(trim(entry.substr(0, equals))), std::string(trim(entry.substr(equals + 1)))};
    if (!rename.target.empty() && !rename.source.empty()) renames.push_back(std::move(rename));
  }
  return renames;
}

}  // namespace norv::platform::restart

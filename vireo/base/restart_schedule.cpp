/*
 * Schedules file renames and deletions for the next restart by adding lines to the [Rename]
 * section of WinInit.ini, which Windows 95, 98 and Me process at startup. WinInitEntry builds a
 * line, AddWinInitEntry merges it into existing text purely in memory, and ScheduleWinInitEntry
 * does the file work around that. An entry already in the section is not added twice.
 */
#include "base/restart_schedule.h"

#include <cctype>
#include <vector>

#include "win/file.h"

namespace vireo {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view TrimLeft(std::string_view line) {
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
  return line;
}

// The views point into the given text, which must outlive them. A final line break adds no empty
// line, but blank lines in between are kept.
std::vector<std::string_view> Lines(std::string_view text) {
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

// A missing file is a success with exists set to false; other open errors return false. After a
// failed read the text may be partial.
bool ReadWhole(const std::string& path, std::string& text, bool& exists) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    exists = false;
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  }
  exists = true;
  char buffer[4096];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  return ok;
}

bool WriteWhole(const std::string& path, std::string_view text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  // CloseHandle comes first so that the handle is closed even when the write failed.
  return CloseHandle(file) && ok;
}

}  // namespace

// Without a new name the target is NUL, which asks for deletion: "NUL=C:\OLD.DLL".
std::string WinInitEntry(std::string_view shortPath, const char* newName) {
  return std::string(newName != nullptr ? newName : "NUL") + "=" + std::string(shortPath);
}

std::string AddWinInitEntry(std::string_view iniText, std::string_view entry) {
  std::string out;
  auto emit = [&out](std::string_view line) {
    out += line;
    out += "\r\n";
  };
  bool inSection = false, sectionSeen = false, done = false;
  for (std::string_view line : Lines(iniText)) {
    const std::string_view trimmed = TrimLeft(line);
    if (inSection && !done) {
      // The next section header ends [Rename], so the entry goes in just before it: "[Rename]",
      // "NUL=A", "[X]" gains "NUL=B" ahead of "[X]".
      if (!trimmed.empty() && trimmed.front() == '[') {
        emit(entry);
        done = true;
        inSection = false;
      } else if (EqualNoCase(line, entry)) {
        done = true;
      }
    }
    // Tested after the block above, or the header would be taken for the end of its own section.
    // Only the first [Rename] counts.
    if (!sectionSeen && trimmed.size() >= 8 && EqualNoCase(trimmed.substr(0, 8), "[Rename]")) {
      sectionSeen = true;
      inSection = true;
    }
    emit(line);
  }
  // The section ran to the end of the text, so no later header triggered the insertion.
  if (inSection && !done) emit(entry);
  if (!sectionSeen) {
    if (!out.empty()) emit("");
    emit("[Rename]");
    emit(entry);
  }
  return out;
}

bool ScheduleWinInitEntry(const std::string& windowsFolder, std::string_view entry) {
  std::string folder = windowsFolder;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  const std::string ini = folder + "WinInit.ini";
  const std::string temporary = folder + "WinInit.tmp";
  std::string text;
  bool exists = false;
  if (!ReadWhole(ini, text, exists)) return false;
  if (!exists) return WriteWhole(ini, "[Rename]\r\n" + std::string(entry) + "\r\n");
  // The merged text goes to a temporary file first, so a failed write leaves the existing ini
  // untouched.
  if (!WriteWhole(temporary, AddWinInitEntry(text, entry))) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  // MoveFileA does not replace an existing file, so the old ini has to go first.
  return DeleteFileA(ini.c_str()) && MoveFileA(temporary.c_str(), ini.c_str());
}

}  // namespace vireo

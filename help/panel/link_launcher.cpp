/*
 * Decides whether the target text of a PROG or VIEW link names something that may be started or
 * opened; the starting itself is left to the caller. SuiteLinkScope turns the library's path into
 * the permitted folders, and ProgramForLink and FileForViewer test a target against them. Both
 * resolve the target with FullPath before Inside compares it, so ".." steps are gone by then. A
 * refused target comes back as an empty optional.
 */
#include "panel/link_launcher.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "directory/page_record.h"
#include "norv/file_access.h"
#include "win/file.h"

namespace help {

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// An empty folder stays empty instead of becoming a lone backslash, so Inside still turns it down.
std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Extensions of files that run when opened.
bool IsProgramFile(const std::string& path) {
  // Upper case and with the dot, the form in which the extension is compared; a lower-case entry
  // would never match.
  static constexpr std::array<const char*, 16> kPrograms = {".EXE", ".COM", ".BAT", ".CMD", ".PIF", ".SCR",
                                                            ".SH",  ".MSI", ".LNK", ".VBS", ".JS",  ".WSF",
                                                            ".CPL", ".DLL", ".SO",  ".DESKTOP"};
  const std::string upper = Upper(path);
  const std::size_t dot = upper.find_last_of('.');
  const std::size_t slash = upper.find_last_of('\\');
  // A dot before the last backslash belongs to a folder: in C:\a.b\readme the dot is at 4 and the
  // slash at 6, so the file counts as a program.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return true;  // no extension
  const std::string extension = upper.substr(dot);
  return std::find(kPrograms.begin(), kPrograms.end(), extension) != kPrograms.end();
}

}  // namespace

std::string FullPath(std::string_view path) {
  if (path.empty()) return "";
  const std::string name(path);
  char buffer[kPagePathBytes] = {};
  const DWORD length = GetFullPathNameA(name.c_str(), sizeof buffer, buffer, nullptr);
  // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small, so
  // neither value describes a path in the buffer.
  if (length == 0 || length >= sizeof buffer) return "";
  return std::string(buffer, length);
}

bool Inside(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty() || path.size() <= folder.size()) return false;
  // A prefix comparison without regard to case; the folder's closing backslash keeps C:\Helper\x
  // out of C:\Help\.
  return Upper(path).compare(0, folder.size(), Upper(folder)) == 0;
}

LinkScope SuiteLinkScope(const std::string& libraryPath) {
  LinkScope scope;
  const std::string programs = FolderOf(libraryPath);
  // Without a library path programFolders stays empty, and ProgramForLink then refuses each
  // target.
  if (!programs.empty()) {
    scope.programFolders.push_back(WithBackslash(programs));
    scope.programFolders.push_back(WithBackslash(FullPath(programs + "..\\Help")));
  }
  scope.contentFolder = WithBackslash(FullPath(kContentFolder));
  return scope;
}

std::optional<ProgramLaunch> ProgramForLink(std::string_view target, const LinkScope& scope) {
  const std::size_t exe = Upper(target).find(".EXE");
  if (exe == std::string::npos) return std::nullopt;
  const std::string_view named = target.substr(0, exe + 4);
  ProgramLaunch launch;
  launch.program = FullPath(named);
  const bool ours = std::any_of(scope.programFolders.begin(), scope.programFolders.end(),
                                [&](const std::string& folder) { return Inside(launch.program, folder); });
  if (!ours) return std::nullopt;
  const std::size_t slash = named.find_last_of("\\/");
  const std::string_view file = slash == std::string_view::npos ? named : named.substr(slash + 1);
  launch.arguments.emplace_back(file.substr(0, file.size() - 4));
  const std::string_view rest = target.substr(exe + 4);
  // For "view.exe 12" the match is at 4, argument 0 is "view" and the rest is " 12", which gives
  // "12"; a lone separator adds no argument.
  if (rest.size() > 1) launch.arguments.emplace_back(rest.substr(1));
  return launch;
}

std::optional<std::string> FileForViewer(std::string_view target, const LinkScope& scope) {
  const std::string file = FullPath(target);
  if (!Inside(file, scope.contentFolder) || IsProgramFile(file)) return std::nullopt;
  const DWORD attributes = GetFileAttributesA(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  // Opening a file that may run would start it, whatever its name says.
  if (norv::owner_may_run(file)) return std::nullopt;
  return file;
}

}  // namespace help

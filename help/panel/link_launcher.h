// What PROG and VIEW links of a help page may start. A page can only start one of the suite's
// own programs (in the program folder or the help folder) and only open a file of the help
// content tree that is no program; a page read from anywhere else (a dropped file, a link to an
// absolute path) starts nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace help {

// The folders a link is judged against, as full Windows paths ending in a backslash.
struct LinkScope {
  std::vector<std::string> programFolders;
  std::string contentFolder;
};

// The folder of the help library (the program folder), its sibling help folder and the help
// content folder ("..\Help\Content\" from the current folder, which is the help folder).
LinkScope SuiteLinkScope(const std::string& libraryPath);

// A full path, "." and ".." resolved, from the current folder ("" when it cannot be made).
std::string FullPath(std::string_view path);
// Whether `path` (a full path) lies inside `folder` (a full path ending in a backslash).
bool Inside(const std::string& path, const std::string& folder);

struct ProgramLaunch {
  std::string program;                 // full path as the link names it
  std::vector<std::string> arguments;  // argument 0 is the program's bare name
};

// The program a PROG target names: the text up to and including ".EXE" (any case), started with
// its bare name (no folder, no extension) and, when more than one character follows ".EXE",
// the rest after the character that follows it as the second argument. None without ".EXE",
// or for a program outside the suite's folders.
std::optional<ProgramLaunch> ProgramForLink(std::string_view target, const LinkScope& scope);
// The file a VIEW target names (a full path) when it lies in the content tree, exists and is no
// program (by its extension, and by its owner not being allowed to run it); none otherwise.
std::optional<std::string> FileForViewer(std::string_view target, const LinkScope& scope);

}  // namespace help

// The program's one optional argument: a picture file to show on its own, or the folder to
// start browsing in.
#pragma once

#include <string>

namespace imageroamer {

enum class StartKind { kNone, kFolder, kPicture };

struct CommandLine {
  StartKind kind = StartKind::kNone;
  std::string text;  // without surrounding blanks and quotes
};

// A folder that exists is the start folder with or without its trailing "\"; a text ending in
// "\" (or "/") is one too; any other text names a file (its name part) and shows that picture.
CommandLine ParseCommandLine(const std::string& command_line);

// Joins a program's arguments back into its one command-line tail.
std::string JoinArguments(int argc, char** argv);

}  // namespace imageroamer

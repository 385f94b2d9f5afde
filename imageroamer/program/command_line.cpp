/*
 * Puts the program's arguments into one text and decides, from the disk and from the text's last
 * character, whether it names a folder or a picture.
 */
#include "program/command_line.h"

#include "win/file.h"

namespace imageroamer {

CommandLine ParseCommandLine(const std::string& command_line) {
  CommandLine result;
  std::string text = command_line;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.erase(0, start);
  // Only a pair around the whole text goes; the size check keeps a lone quote from counting as
  // both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  if (text.empty()) return result;
  result.text = text;
  const DWORD attributes = GetFileAttributesA(text.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // These endings make a folder even when the attribute lookup fails, as "Z:\" does without such a
  // drive.
  const bool no_name_part = text.back() == '\\' || text.back() == '/' || text.back() == ':';
  result.kind = folder || no_name_part ? StartKind::kFolder : StartKind::kPicture;
  return result;
}

std::string JoinArguments(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    // An unquoted path with a blank comes as two arguments; the single blank makes it whole again.
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined;
}

}  // namespace imageroamer

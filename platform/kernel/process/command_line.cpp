/*
 * Turns a Windows command line into an argument list in one pass from left to right, and writes a
 * list back as a line. The program name is read by a simpler rule than the arguments after it.
 * Joining adds backslashes where splitting would take them away, so a change to one side needs its
 * match in the other.
 */
#include "kernel/process/command_line.h"

namespace norv::platform {
namespace {
bool blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  if (i >= line.size()) return arguments;
  // The program name.
  std::string program;
  if (line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) program += line[i];
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !blank(line[i])) program += line[i++];
  }
  arguments.push_back(program);
  for (;;) {
    while (i < line.size() && blank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t slashes = 0;
        while (i < line.size() && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < line.size() && line[i] == '"') {
          // Three backslashes and a quote give one backslash and a literal quote. After an even
          // count the quote is left for the next pass, which switches quoting.
          argument.append(slashes / 2, '\\');
          if (slashes % 2) {
            argument += '"';
            ++i;
          }
        } else {
          argument.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          i += 2;
        } else {
          // A quote does not end the argument: a"b c"d is read as the single argument "ab cd".
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += line[i++];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

std::string join_command_line(const std::vector<std::string>& arguments) {
  std::string line;
  for (std::size_t n = 0; n < arguments.size(); ++n) {
    const std::string& argument = arguments[n];
    if (n > 0) line += ' ';
    if (n == 0) {
      line += '"' + argument + '"';
      continue;
    }
    // An empty argument needs quotes, or it would vanish between the blanks.
    bool needs_quotes = argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
    if (!needs_quotes) {
      line += argument;
      continue;
    }
    line += '"';
    std::size_t slashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      if (c == '"') {
        line.append(slashes * 2 + 1, '\\');
      } else {
        line.append(slashes, '\\');
      }
      slashes = 0;
      line += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled; otherwise that
    // quote would be read as a literal one.
    line.append(slashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace norv::platform

// The command-line tail a show program reads: its arguments joined back with single blanks, as
// the system hands a program its command line.
#pragma once

#include <string>

namespace tellarion {

inline std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace tellarion

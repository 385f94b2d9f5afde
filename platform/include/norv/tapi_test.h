// Line devices for tests: TAPI32 is present while some are installed.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace norv::tapi {

struct TestLine {
  std::string name;
  DWORD max_rate = 0;  // bits per second
};

// Replaces the installed lines; an empty list makes TAPI32 absent again.
void install_test_lines(std::vector<TestLine> lines);

}  // namespace norv::tapi

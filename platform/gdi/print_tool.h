// The printing system's command-line tools (lpstat, lpoptions), asked for what they print.
#pragma once

#include <string>
#include <vector>

namespace norv::gdi {

// What the tool prints on its standard output, cut at 64 KiB; empty when it cannot start or does
// not exit with 0. Started directly by its arguments, never through a shell; its errors are
// dropped.
std::string print_tool_output(std::vector<std::string> args);

}  // namespace norv::gdi

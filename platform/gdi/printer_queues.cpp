// The CUPS queues, as `lpstat` lists them (started directly, never through a shell).
#include <algorithm>
#include <sstream>

#include "gdi/print_tool.h"
#include "gdi/printer_dc.h"

namespace norv::gdi {
namespace {

// What `lpstat` prints for `option`; empty when it cannot run or fails.
std::string lpstat(const char* option) { return print_tool_output({"lpstat", option}); }

}  // namespace

std::vector<std::string> printer_queues() {
  std::vector<std::string> queues;
  std::istringstream lines(lpstat("-e"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) queues.push_back(line);
  // "system default destination: NAME"
  std::string default_line = lpstat("-d");
  if (auto colon = default_line.find(": "); colon != std::string::npos) {
    std::string name = default_line.substr(colon + 2);
    name.erase(name.find_last_not_of("\r\n ") + 1);
    if (auto at = std::find(queues.begin(), queues.end(), name); at != queues.end()) std::rotate(queues.begin(), at, at + 1);
  }
  return queues;
}

}  // namespace norv::gdi

#pragma once
// Runs a driver of the program folder as an outside checker does: in a folder of the test's, with
// extra environment, bounded in time, its standard output and error together.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace drivers {

struct DriverRun {
  int status = -1;  // 124: it did not finish in time
  std::string output;

  // A refusal: exit 1 with the code in hex, and no sign of a sanitizer's finding.
  bool RefusedWith(long code) const {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", code & 0xFFFFFFFFL);
    return status == 1 && output.find(hex) != std::string::npos && Clean();
  }
  bool Clean() const {
    return output.find("Sanitizer") == std::string::npos && output.find("runtime error") == std::string::npos;
  }
};

inline DriverRun RunDriver(const std::string& program, const std::filesystem::path& folder,
                           const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv = {"timeout", "120", "env"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.insert(argv.end(), {"sh", "-c", "cd \"$1\" && shift && exec \"$@\" 2>&1", "sh", folder.string(),
                           (norv::test::bin_dir() / program).string()});
  argv.insert(argv.end(), args.begin(), args.end());
  DriverRun run;
  run.status = norv::test::run_tool(argv, &run.output);
  return run;
}

}  // namespace drivers

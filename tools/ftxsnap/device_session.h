// What ftxsnap does with the camera's device object: its command line, and the run of one
// command through the device as a client uses it (registering the device's library and the
// driver stand-in first when the registry lacks them).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ftxsnap {

struct Options {
  std::string command;
  int mode = 0;
  int colour = 1;
  int negative = 0;
  int camera = 0;
  int frames = 0;
  std::string raw;
  std::string out;
  std::string input;
  std::pair<int, int> size{0, 0};
  int filter = -1;
  std::vector<std::pair<std::string, int>> settings;
  bool preview_colour = false;
  bool preview_chosen = false;
};

// The names --set takes: the nine colour values and the four crops.
bool IsSetting(const std::string& name);

// Runs the command: 0 after printing its JSON line, 1 after printing the device's result.
int Run(const Options& options);

}  // namespace ftxsnap

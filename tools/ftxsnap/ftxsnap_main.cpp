// ftxsnap: snaps, processes and previews through the camera's device object, headless, on the
// virtual clock and the simulated camera unless the caller chose otherwise.
//
//   ftxsnap snap [--mode 0-3] [--colour 0|1] [--negative 0|1] [--camera 0|1] [--raw OUT.fud]
//                [--out OUT.bmp] [--size WxH] [--filter fast|standard|slow] [--set NAME=VALUE]...
//   ftxsnap process IN.fud --out OUT.bmp [--size WxH] [--filter ...] [--set NAME=VALUE]...
//   ftxsnap preview --grey|--colour --frames N --out DIR
//
// It prints one JSON line and exits 0; on failure it prints the device's result in hex, exits 1
// (2 for a command line it cannot read) and writes nothing.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device_session.h"
#include "tool_files.h"

namespace ftxsnap {
namespace {

constexpr const char* kUsage =
    "usage: ftxsnap snap [--mode 0-3] [--colour 0|1] [--negative 0|1] [--camera 0|1] [--raw OUT.fud]\n"
    "                    [--out OUT.bmp] [--size WxH] [--filter fast|standard|slow] [--set NAME=VALUE]...\n"
    "       ftxsnap process IN.fud --out OUT.bmp [--size WxH] [--filter fast|standard|slow] [--set NAME=VALUE]...\n"
    "       ftxsnap preview --grey|--colour --frames N --out DIR\n";

std::optional<int> ParseInt(const std::string& text, int low, int high) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return std::nullopt;
  return int(value);
}

// False (with a message) for anything it cannot read.
bool Parse(int argc, char** argv, Options& out) {
  out.command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    std::string text;
    auto value = [&] {
      if (i + 1 >= argc) return false;
      text = argv[++i];
      return true;
    };
    auto number = [&](int low, int high, int& into) {
      if (!value()) return false;
      const auto parsed = ParseInt(text, low, high);
      if (!parsed) return false;
      into = *parsed;
      return true;
    };
    bool ok = true;
    if (word == "--mode") {
      ok = number(0, 3, out.mode);
    } else if (word == "--colour" && out.command != "preview") {
      ok = number(0, 1, out.colour);
    } else if (word == "--negative") {
      ok = number(0, 1, out.negative);
    } else if (word == "--camera") {
      ok = number(0, 1, out.camera);
    } else if (word == "--frames") {
      ok = number(1, 1000, out.frames);
    } else if (word == "--raw") {
      ok = value() && !(out.raw = text).empty();
    } else if (word == "--out") {
      ok = value() && !(out.out = text).empty();
    } else if (word == "--size") {
      const std::size_t x = value() ? text.find('x') : std::string::npos;
      const auto w = x == std::string::npos ? std::nullopt : ParseInt(text.substr(0, x), 16, 1500);
      const auto h = x == std::string::npos ? std::nullopt : ParseInt(text.substr(x + 1), 16, 1125);
      ok = w && h;
      if (ok) out.size = {*w, *h};
    } else if (word == "--filter") {
      ok = value() && (text == "fast" || text == "standard" || text == "slow");
      if (ok) out.filter = text == "fast" ? 1 : text == "slow" ? 2 : 0;
    } else if (word == "--set") {
      const std::size_t equals = value() ? text.find('=') : std::string::npos;
      const auto parsed = equals == std::string::npos ? std::nullopt : ParseInt(text.substr(equals + 1), -32768, 32767);
      ok = parsed && IsSetting(text.substr(0, equals));
      if (ok) out.settings.emplace_back(text.substr(0, equals), *parsed);
    } else if (word == "--grey" || word == "--colour") {
      out.preview_colour = word == "--colour";
      out.preview_chosen = true;
    } else if (!word.starts_with("--") && out.command == "process" && out.input.empty()) {
      out.input = word;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "ftxsnap: cannot read %s%s%s\n", word.c_str(), text.empty() ? "" : " ", text.c_str());
      return false;
    }
  }
  if (out.command == "snap") return true;
  if (out.command == "process") return !out.input.empty() && !out.out.empty();
  if (out.command == "preview") return out.preview_chosen && out.frames > 0 && !out.out.empty();
  return false;
}

}  // namespace
}  // namespace ftxsnap

int main(int argc, char** argv) {
  ftxsnap::Options options;
  if (argc < 2 || !ftxsnap::Parse(argc, argv, options)) {
    std::fputs(ftxsnap::kUsage, stderr);
    return 2;
  }
  // Headless on the virtual clock and the simulated camera, unless the caller chose.
  setenv("NORV_DISPLAY", "headless", 0);
  setenv("NORV_CLOCK", "virtual", 0);
  setenv("NORV_PARPORT", "sim", 0);
  return toolkit::Main("ftxsnap", [&] { return ftxsnap::Run(options); });
}

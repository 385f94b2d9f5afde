// fxplay: runs effects through the playback engine on the headless display and the virtual clock.
//
//   fxplay info EFFECT
//   fxplay source PICTURE --depth D --out RAW [--aux]
//   fxplay render EFFECT FRAME --depth D --a PIC --b PIC [--aux PIC]... [--backward] --out RAW
//   fxplay play EFFECT --depth D --a PIC --b PIC [--aux PIC]... [--backward] [--options TEXT] [--step]
//
// Exit 0 on success; 1 with the engine's result code in hex when the engine refuses; 2 for a
// command line it cannot read. Nothing is written when a command fails.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine_session.h"
#include "tool_files.h"
#include "win/errors.h"

namespace fxplay {
namespace {

struct Arguments {
  std::vector<std::string> positional;
  std::optional<int> depth;
  std::string out, a, b, options;
  std::vector<std::string> aux;
  bool auxFlag = false;  // `source --aux`
  bool backward = false, step = false;
};

constexpr const char* kUsage =
    "usage: fxplay info EFFECT\n"
    "       fxplay source PICTURE --depth D --out RAW [--aux]\n"
    "       fxplay render EFFECT FRAME --depth D --a PIC --b PIC [--aux PIC]... [--backward] --out RAW\n"
    "       fxplay play EFFECT --depth D --a PIC --b PIC [--aux PIC]... [--backward] [--options TEXT] [--step]\n";

std::optional<int> ParseInt(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < -2147483647L || value > 2147483647L) return std::nullopt;
  return int(value);
}

// False (with a message) for an option it does not know or one missing its value.
bool Parse(const std::string& command, int argc, char** argv, Arguments& out) {
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string text;
    if (word == "--depth") {
      if (!value(text) || !(out.depth = ParseInt(text))) return false;
    } else if (word == "--out") {
      if (!value(out.out)) return false;
    } else if (word == "--a") {
      if (!value(out.a)) return false;
    } else if (word == "--b") {
      if (!value(out.b)) return false;
    } else if (word == "--options") {
      if (!value(out.options)) return false;
    } else if (word == "--aux" && command == "source") {
      out.auxFlag = true;
    } else if (word == "--aux") {
      if (!value(text)) return false;
      out.aux.push_back(text);
    } else if (word == "--backward") {
      out.backward = true;
    } else if (word == "--step") {
      out.step = true;
    } else if (word.starts_with("--")) {
      std::fprintf(stderr, "fxplay: unknown option %s\n", word.c_str());
      return false;
    } else {
      out.positional.push_back(word);
    }
  }
  return true;
}

// Reports a refusal with its code; true when `hr` succeeded.
bool Succeeded(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return true;
  std::fprintf(stderr, "fxplay: %s failed: 0x%08X\n", what, unsigned(hr));
  return false;
}

std::vector<const char*> Names(const std::vector<std::string>& paths) {
  std::vector<const char*> names;
  for (const std::string& path : paths) names.push_back(path.c_str());
  return names;
}

int Info(const Arguments& args) {
  EngineSession session;
  int efx = 0;
  vireo::EffectInfo info{};
  if (!Succeeded(session.Start(16, args.options), "starting the engine") ||
      !Succeeded(session.LoadEffect(args.positional[0].c_str(), {}, efx), "loading the effect") ||
      !Succeeded(session.GetInfo(efx, info), "reading the effect information"))
    return 1;
  std::printf("{\"frameCount\": %u, \"usesA\": %s, \"usesB\": %s, \"auxCount\": %d, \"sourceTableFlags\": %u, "
              "\"colourTableFlags\": %u, \"noSourceTable\": %u}\n",
              info.frameCount, info.usesA ? "true" : "false", info.usesB ? "true" : "false", info.auxCount,
              info.sourceTableFlags, info.colourTableFlags, info.noSourceTable);
  return 0;
}

int Source(const Arguments& args) {
  EngineSession session;
  PackedSurface packed;
  if (!Succeeded(session.Start(*args.depth, args.options), "starting the engine")) return 1;
  const char* picture = args.positional[0].c_str();
  int handle = 0;
  if (args.auxFlag) {
    if (!Succeeded(session.LoadAuxSource(picture, handle), "loading the aux source") ||
        !Succeeded(session.PackAuxSource(handle, 0, packed), "reading the aux source"))
      return 1;
  } else if (!Succeeded(session.LoadGraphic(picture, handle), "loading the picture") ||
             !Succeeded(session.PackGraphic(handle, packed), "reading the picture")) {
    return 1;
  }
  toolkit::SaveBytes(args.out, packed);
  return 0;
}

// Play mode, A and B as graphics, the effect with its aux pictures, and A on the screen.
bool Prepare(EngineSession& session, const Arguments& args, int& efx, int& gfxB) {
  int gfxA = 0;
  const std::vector<const char*> aux = Names(args.aux);
  return Succeeded(session.Start(*args.depth, args.options), "starting the engine") &&
         Succeeded(session.LoadGraphic(args.a.c_str(), gfxA), "loading picture A") &&
         Succeeded(session.LoadGraphic(args.b.c_str(), gfxB), "loading picture B") &&
         Succeeded(session.LoadEffect(args.positional[0].c_str(), aux, efx), "loading the effect") &&
         Succeeded(session.CutToBlackThen(gfxA), "showing picture A");
}

int Render(const Arguments& args) {
  const std::optional<int> frame = ParseInt(args.positional[1]);
  if (!frame) {
    std::fprintf(stderr, "fxplay: the frame is not a number: %s\n", args.positional[1].c_str());
    return 2;
  }
  EngineSession session;
  int efx = 0, gfxB = 0;
  PackedSurface packed;
  if (!Prepare(session, args, efx, gfxB) ||
      !Succeeded(session.RenderFrame(efx, gfxB, *frame, !args.backward, packed), "painting the frame"))
    return 1;
  toolkit::SaveBytes(args.out, packed);
  return 0;
}

int Play(const Arguments& args) {
  EngineSession session;
  int efx = 0, gfxB = 0;
  if (!Prepare(session, args, efx, gfxB)) return 1;
  const HRESULT played = args.step ? session.Step(efx, gfxB, !args.backward) : session.Play(efx, gfxB, !args.backward);
  return Succeeded(played, args.step ? "stepping the effect" : "playing the effect") ? 0 : 1;
}

int Run(int argc, char** argv) {
  // The caller's choice of display and clock holds; otherwise headless on the virtual clock.
  setenv("NORV_DISPLAY", "headless", 0);
  setenv("NORV_CLOCK", "virtual", 0);
  // Nothing the driver does is heard; the analysis still runs the audio path, into silence.
  setenv("NORV_AUDIO", "null", 0);
  const std::string command = argc > 1 ? argv[1] : "";
  Arguments args;
  const bool parsed = Parse(command, argc, argv, args);
  const std::size_t positionals = command == "render" ? 2 : 1;
  const bool needsDepth = command != "info";
  const bool needsOut = command == "source" || command == "render";
  const bool needsPictures = command == "render" || command == "play";
  if (!parsed || (command != "info" && command != "source" && command != "render" && command != "play") ||
      args.positional.size() != positionals || (needsDepth && !args.depth) || (needsOut && args.out.empty()) ||
      (needsPictures && (args.a.empty() || args.b.empty()))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (command == "info") return Info(args);
  if (command == "source") return Source(args);
  if (command == "render") return Render(args);
  return Play(args);
}

}  // namespace
}  // namespace fxplay

int main(int argc, char** argv) {
  return toolkit::Main("fxplay", [&] { return fxplay::Run(argc, argv); });
}

// What the authoring program's X checks share: waiting with a bound for a busy machine, the
// program started in a work folder of its own, its windows found and its keys pressed with
// xdotool, the main window's place, screenshots compared with the headless desktop's pictures,
// clicks and drags of a hand, and show files read back.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main_road.h"
#include "norv/desktop_test.h"
#include "norv/picture_files.h"
#include "norv/run_program.h"

extern char** environ;

namespace tellarion::app::test::x_check {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A bound for a busy machine, never a measurement.
inline constexpr double kPatience = 120;
inline constexpr const char* kMainTitle = "^Tellarion   $";

// The name the checks' messages begin with: the running check's own.
inline std::string& check_name() {
  static std::string name = "tellarion_x_check";
  return name;
}

inline int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", check_name().c_str(), message.c_str());
  return 1;
}

using norv::wait_until;

inline std::string first_window(const std::string& name) {
  std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--name", name}));
  std::string window;
  found >> window;
  return window;
}

inline bool key(const std::string& window, const std::string& keys) {
  return norv::run_program({"xdotool", "windowfocus", "--sync", window}) &&
         norv::run_program({"xdotool", "key", "--window", window, keys});
}

// Keys pressed on the whole screen once the window has the input focus: a window that goes on the
// press (a dialog's Return, Alt+F4) cannot then make the release fail, which would leave the keys
// held down on the X server for whatever program comes next.
inline bool press_on(const std::string& window, const std::string& keys) {
  norv::run_program({"xdotool", "windowfocus", "--sync", window});
  return norv::run_program({"xdotool", "key", keys});
}

// The window that has the input focus, as X reports it.
inline std::string focused_window() {
  std::istringstream answer(norv::program_output({"xdotool", "getwindowfocus"}));
  std::string now;
  answer >> now;
  return now;
}

// Gives the window the input focus and waits until X reports it there (a window just mapped can
// refuse it at first); false when it does not get it, or has gone.
inline bool focus_window(const std::string& window) {
  auto focused = [&] { return focused_window() == window; };
  bool gone = false;
  wait_until(kPatience, [&] {
    gone = !norv::run_program({"xdotool", "getwindowname", window});
    if (!gone) norv::run_program({"xdotool", "windowfocus", window});
    return gone || focused();
  });
  return !gone && focused();
}

using norv::wait_for_exit;

inline bool alive(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// The number of distinct colours in the screenshot's rectangle (ImageMagick's %k).
inline int colours_in(const fs::path& shot, int x, int y, int width, int height) {
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                           std::to_string(y);
  const std::string out = norv::program_output({"convert", shot.string(), "-crop", crop, "+repage", "-format", "%k", "info:"});
  return out.empty() ? -1 : std::atoi(out.c_str());
}

// Copies the program (or the given stand-in for it) and the servers into folder/Program,
// registers the servers and starts it there with the arguments.
inline bool start(const fs::path& folder, const fs::path& bin, const char* executable, const std::vector<std::string>& args,
           pid_t* pid) {
  const fs::path program = folder / "Program";
  fs::create_directories(program / "Shows");
  fs::copy_file(bin / executable, program / "Tellarion", fs::copy_options::overwrite_existing);
  for (const char* file : {"vireo.so", "zxr_mmx.so", "ctlkit2.so", "pixvert2.so", "rvx.so", "binlook.so", "rvx.rjv",
                           "SelfOpener.bin", "TellarionPlayer"})
    fs::copy_file(bin / file, program / file, fs::copy_options::overwrite_existing);
  // The program's pictures and panel files, as an installed program has them.
  fs::copy(bin / "Config", program / "Config", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(bin))
    if (entry.path().extension() == ".pnl")
      fs::copy_file(entry.path(), program / entry.path().filename(), fs::copy_options::overwrite_existing);
  for (const char* server : {"zxr_mmx.so", "ctlkit2.so", "pixvert2.so", "rvx.so", "binlook.so"})
    if (!norv::run_program({(bin / "regsvr32").string(), "/s", (program / server).string()}))
      return fail(std::string("cannot register ") + server) == 0;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, program.c_str());
  std::string path = (program / "Tellarion").string();
  std::vector<std::string> words = args;
  std::vector<char*> argv{path.data()};
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fail("cannot start Tellarion") == 0;
  return true;
}

// Answers the warning or error box a starting program shows, if one is up, with its default
// button, as a user does.
inline void answer_start_box() {
  for (const char* box : {"^Tellarion Warning", "^Tellarion Error"})
    if (std::string found = first_window(box); !found.empty()) key(found, "Return");
}

// The engine's first start may warn or report before the window shows: each box is answered.
inline std::string wait_for_main_window(pid_t pid) {
  std::string main;
  wait_until(kPatience, [&] {
    main = first_window(kMainTitle);
    if (!main.empty()) return true;
    answer_start_box();
    return !alive(pid);
  });
  return main;
}

inline std::string windows_path(const fs::path& host) { return main_road::WindowsPath(host.string()); }

// A picture of 1 x 1 blue pixel, so that loading it reports nothing.
inline void write_picture(const fs::path& path) {
  norv::test::write_bmp(path, 1, 1, [](int, int) { return 0x0000FFu; });
}

// The place and size of a window as xdotool reads them.
struct Geometry {
  std::string window;
  int x = -1, y = -1, width = -1, height = -1;
};

inline Geometry geometry_of(const std::string& window) {
  Geometry g{window};
  std::istringstream shell(norv::program_output({"xdotool", "getwindowgeometry", "--shell", window}));
  for (std::string line; std::getline(shell, line);) {
    if (line.rfind("X=", 0) == 0) g.x = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) g.y = std::atoi(line.c_str() + 2);
    if (line.rfind("WIDTH=", 0) == 0) g.width = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) g.height = std::atoi(line.c_str() + 7);
  }
  return g;
}

// Waits until the main window is centred on the screen at 640 x 480; its place is left in *g.
inline bool wait_centred(const std::string& main, Geometry* g) {
  return wait_until(kPatience, [&] {
    *g = geometry_of(main);
    return g->width == 640 && g->height == 480 && g->x == (1024 - 640) / 2 && g->y == (768 - 480) / 2;
  });
}

// A rectangle of the main window's client area (empty: none).
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  constexpr bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Pixels of the screenshot's 640 x 480 rectangle at (x, y) that differ from the headless picture
// by more than two levels in a colour, outside `left_out`; -1 when a picture cannot be read.
inline long differing_from(const fs::path& shot, int x, int y, const norv::desktop::Image& wanted,
                           const Area& left_out = {}) {
  norv::desktop::Image screen;
  if (!norv::desktop::load_png(shot, &screen) || wanted.width != 640 || wanted.height != 480 ||
      screen.width < x + 640 || screen.height < y + 480)
    return -1;
  long differing = 0;
  for (int row = 0; row < 480; ++row)
    for (int column = 0; column < 640; ++column) {
      if (left_out.holds(column, row)) continue;
      const std::uint32_t a = screen.at(x + column, y + row), b = wanted.at(column, row);
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
          ++differing;
          break;
        }
    }
  return differing;
}

// A click (or a double click) at a point of the main window's client area.
inline bool click(const Geometry& main, int x, int y, int count = 1) {
  return norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(main.x + x), std::to_string(main.y + y),
                            "click", "--repeat", std::to_string(count), "--delay", "80", "1"});
}

// A drag with the left button between two points of the main window's client area, in steps a
// hand would make.
inline bool drag(const Geometry& main, int x0, int y0, int x1, int y1) {
  if (!norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(main.x + x0), std::to_string(main.y + y0),
                          "mousedown", "1"}))
    return false;
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    norv::run_program({"xdotool", "mousemove", "--sync", std::to_string(main.x + x0 + (x1 - x0) * step / kSteps),
                       std::to_string(main.y + y0 + (y1 - y0) * step / kSteps)});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return norv::run_program({"xdotool", "mouseup", "1"});
}

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "Key=value" lines of each "[section]" of a show file, by section name.
inline std::vector<std::pair<std::string, std::string>> show_sections(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> sections;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      sections.emplace_back(line, "");
    } else if (!sections.empty() && !line.empty()) {
      sections.back().second += line + "\n";
    }
  }
  return sections;
}

// Runs a program in a folder and waits for its end; its exit status, or -1.
inline int run_in(const fs::path& folder, const std::vector<std::string>& args, double seconds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? wait_for_exit(pid, seconds) : -1;
}

// The types of a show file's items in order ("2 5 2 "), its first item's keys and its show-wide keys.
struct ShowContents {
  std::string types, first_item, show_object;
};
inline ShowContents read_show(const fs::path& path) {
  ShowContents contents;
  bool first = true;
  for (const auto& [name, keys] : show_sections(read_text(path))) {
    if (name == "[Show Object]") contents.show_object = keys;
    if (name.rfind("[Object ", 0) != 0) continue;
    if (first) contents.first_item = keys;
    first = false;
    const std::size_t at = keys.find("Type=");
    contents.types += (at == std::string::npos ? "?" : keys.substr(at + 5, keys.find('\n', at) - at - 5)) + " ";
  }
  return contents;
}

// The work folder of the main road: WORK/content with three pictures, an effect and a sound, a
// help host that is only recorded as started (WORK/starts.log), and the registry naming the
// content folder, the player and the help.
inline bool prepare_main_road(const fs::path& folder, const fs::path& bin) {
  const fs::path content = folder / "content";
  for (const char* name : {"Pictures", "Effects", "Sounds", "Shows", "Music"}) fs::create_directories(content / name);
  for (const char* name : {"Greyscale.jpg", "Landscape.jpg", "Portrait.jpg"})
    fs::copy_file(bin / "content" / "Pictures" / name, content / "Pictures" / name);
  fs::copy_file(bin / "content" / "Effects" / "PushRight.nfx", content / "Effects" / "PushRight.nfx");
  fs::copy_file(bin / "content" / "Sounds" / "Chime11k.wav", content / "Sounds" / "Chime11k.wav");
  fs::create_directories(folder / "help");
  std::ofstream(folder / "help" / "Fhelp.Exe") << "#!/bin/sh\n";
  fs::permissions(folder / "help" / "Fhelp.Exe", fs::perms::owner_all);
  setenv("NORV_PROCESS_LOG", (folder / "starts.log").c_str(), 1);
  const std::string suite = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Norv\\Wexlo";
  // The player the package's opener starts once it has unpacked the show.
  const fs::path player = folder / "Program" / "TellarionPlayer";
  if (!norv::run_program({(bin / "regtool").string(), "set", suite, "Content", "sz", windows_path(content)}) ||
      !norv::run_program(
          {(bin / "regtool").string(), "set", suite, "TellarionPlayer", "sz", windows_path(player) + ".exe"}) ||
      !norv::run_program(
          {(bin / "regtool").string(), "set", suite, "Help", "sz", windows_path(folder / "help" / "Fhelp.hlp")}))
    return fail("cannot write the registry") == 0;
  return true;
}

// The engine's saved display analysis, in the program's folder: the X run starts from the one
// its headless twin made (on the virtual clock), not from timings of a busy X server, since it
// decides which colour depth the show's panel offers.
inline constexpr const char* kDisplayAnalysis = "vireoState.dat";

// A file saved through the program's save dialog (found by its title): the name typed into it and
// Return pressed. Typing can fail while the dialog's window is still being mapped on a busy
// machine: the name is erased and typed again into the dialog found afresh, until the file exists.
inline bool save_through_dialog(const std::string& title, const fs::path& file, pid_t pid) {
  std::string dialog;
  if (!wait_until(kPatience, [&] { return !(dialog = first_window(title)).empty() || !alive(pid); }) ||
      dialog.empty())
    return fail("no save dialog came (" + title + ")") == 0;
  auto type_name = [&] {
    std::vector<std::string> erase = {"xdotool", "key", "--window", dialog, "--delay", "20", "End"};
    for (int i = 0; i < 80; ++i) erase.push_back("BackSpace");
    return focus_window(dialog) && norv::run_program(erase) &&
           norv::run_program({"xdotool", "type", "--window", dialog, "--delay", "40", windows_path(file)}) &&
           press_on(dialog, "Return");
  };
  bool typed = type_name();
  for (int attempt = 1; attempt < 4 && !typed; ++attempt) {
    if (!wait_until(kPatience, [&] { return fs::exists(file) || !alive(pid) || !(dialog = first_window(title)).empty(); }))
      break;
    if (fs::exists(file) || !alive(pid)) {
      typed = true;
      break;
    }
    typed = type_name();
  }
  if (!typed) return fail("xdotool could not type the name " + file.string()) == 0;
  if (!wait_until(kPatience, [&] { return fs::exists(file) || !alive(pid); }) || !fs::exists(file))
    return fail("nothing was saved as " + file.string()) == 0;
  return true;
}

}  // namespace tellarion::app::test::x_check

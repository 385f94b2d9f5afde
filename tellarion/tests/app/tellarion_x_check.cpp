// The authoring program on the SDL2 display of a real X server (under Xvfb), as a person starts
// it: the boxes the engine's first start may show are answered with Return, the main window
// appears centred on the screen at 640 x 480 with its title, the screenshot that ImageMagick's
// import takes of it is the main panel's picture (not the empty screen), End, Home and Escape
// with nothing to play leave the program running, and Alt+F4 ends it with status 0.
// With --edited, the program runs with a loaded show it has changed: Alt+F4 asks whether to save
// the changes, Return answers Yes, a click on "Save" in the save-as panel writes the show, and the
// program ends with status 0.
// With --properties, the program runs with a loaded show of three pictures: a double click on the
// first storyboard slot opens the property window at its place, Tab, Tab and Shift+Tab each put a
// new one in its place (never two at once), and Alt+F4 ends the program with it open.
// Arguments: a work folder, the folder of the built programs, and --edited or --properties.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "norv/run_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A bound for a busy machine, never a measurement.
constexpr double kPatience = 120;
constexpr const char* kMainTitle = "^Tellarion   $";

int fail(const std::string& message) {
  std::fprintf(stderr, "tellarion_x_check: %s\n", message.c_str());
  return 1;
}

template <typename Done>
bool wait_until(double seconds, Done&& done) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

std::string first_window(const std::string& name) {
  std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--name", name}));
  std::string window;
  found >> window;
  return window;
}

bool key(const std::string& window, const std::string& keys) {
  return norv::run_program({"xdotool", "windowfocus", "--sync", window}) &&
         norv::run_program({"xdotool", "key", "--window", window, keys});
}

int wait_for_exit(pid_t pid, double seconds) {
  int status = 0;
  if (wait_until(seconds, [&] { return waitpid(pid, &status, WNOHANG) == pid; }))
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool alive(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// The number of distinct colours in the screenshot's rectangle (ImageMagick's %k).
int colours_in(const fs::path& shot, int x, int y, int width, int height) {
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                           std::to_string(y);
  const std::string out = norv::program_output({"convert", shot.string(), "-crop", crop, "+repage", "-format", "%k", "info:"});
  return out.empty() ? -1 : std::atoi(out.c_str());
}

// Copies the program (or the given stand-in for it) and the servers into folder/Program,
// registers the servers and starts it there with the arguments.
bool start(const fs::path& folder, const fs::path& bin, const char* executable, const std::vector<std::string>& args,
           pid_t* pid) {
  const fs::path program = folder / "Program";
  fs::create_directories(program / "Shows");
  fs::copy_file(bin / executable, program / "Tellarion", fs::copy_options::overwrite_existing);
  for (const char* file : {"vireo.so", "zxr_mmx.so", "ctlkit2.so", "pixvert2.so", "rvx.so", "binlook.so", "rvx.rjv"})
    fs::copy_file(bin / file, program / file, fs::copy_options::overwrite_existing);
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

// The engine's first start may warn or report before the window shows: each box is answered.
std::string wait_for_main_window(pid_t pid) {
  std::string main;
  wait_until(kPatience, [&] {
    main = first_window(kMainTitle);
    if (!main.empty()) return true;
    for (const char* box : {"^Tellarion Warning", "^Tellarion Error"})
      if (std::string found = first_window(box); !found.empty()) key(found, "Return");
    return !alive(pid);
  });
  return main;
}

// The Windows path of a host path (drive C: is the host's root).
std::string windows_path(const fs::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// A picture of 1 x 1 blue pixel, so that loading it reports nothing.
void write_picture(const fs::path& path) {
  const unsigned char picture[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
                                     0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4,  0, 0, 0, 0, 0,
                                     0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(picture), sizeof picture);
}

// The place and size of a window as xdotool reads them.
struct Geometry {
  std::string window;
  int x = -1, y = -1, width = -1, height = -1;
};

Geometry geometry_of(const std::string& window) {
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
bool wait_centred(const std::string& main, Geometry* g) {
  return wait_until(kPatience, [&] {
    *g = geometry_of(main);
    return g->width == 640 && g->height == 480 && g->x == (1024 - 640) / 2 && g->y == (768 - 480) / 2;
  });
}

int check_edited(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path show = folder / "Trip.tlv";
  write_picture(folder / "Sea.bmp");
  std::ofstream(show) << "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\n\n[Object 0]\nFilename=Sea.bmp\n";
  const fs::path save_rect = folder / "save_rect.txt";
  setenv("NORV_X_SAVE_RECT", save_rect.c_str(), 1);
  if (!start(folder, bin, "tellarion_x_edit", {"/AUTOLOAD:" + windows_path(show)}, pid)) return 1;
  const std::string main = wait_for_main_window(*pid);
  if (main.empty()) return fail("the main window did not appear");

  // The window goes only once the question is answered and the panel closed.
  key(main, "alt+F4");
  std::string question;
  if (!wait_until(kPatience, [&] {
        std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--name", kMainTitle}));
        for (std::string window; found >> window;)
          if (window != main) question = window;
        return !question.empty() || !alive(*pid);
      }) ||
      question.empty()) {
    if (!alive(*pid)) return fail("Alt+F4 on an edited show ended the program without asking");
    norv::run_program({"import", "-window", "root", (folder / "asked_nothing.png").string()});
    return fail("Alt+F4 on an edited show asked nothing; windows: " +
                norv::program_output({"xdotool", "search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}));
  }
  // Return answers Yes, the default button; a key that came before the box could take it is
  // pressed again while the box is there.
  auto question_open = [&] {
    std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--name", kMainTitle}));
    for (std::string window; found >> window;)
      if (window == question) return true;
    return false;
  };
  std::ifstream where;
  long left = 0, top = 0, right = 0, bottom = 0;
  if (!wait_until(kPatience, [&] {
        where = std::ifstream(save_rect);
        if (where >> left >> top >> right >> bottom) return true;
        if (question_open()) key(question, "Return");
        return !alive(*pid);
      }) ||
      right <= left)
    return fail("Yes did not open the save-as panel");
  if (!alive(*pid)) return fail("the program ended before the show was saved");
  const std::string x = std::to_string((left + right) / 2), y = std::to_string((top + bottom) / 2);
  if (!norv::run_program({"xdotool", "mousemove", "--sync", x, y, "click", "1"}))
    return fail("xdotool could not click Save");
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("saving before the end did not end the program with 0 but " + std::to_string(status));
  if (!fs::exists(folder / "Program" / "Shows" / "Trip.tlv")) return fail("the show was not written");
  return 0;
}

int check(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  if (!start(folder, bin, "Tellarion", {}, pid)) return 1;
  const std::string main = wait_for_main_window(*pid);
  if (main.empty()) return fail("the main window did not appear");

  // The window can be shown before the program has moved it to the centre, so its place is waited for.
  Geometry place;
  if (!wait_centred(main, &place))
    return fail("the main window is at " + std::to_string(place.x) + "," + std::to_string(place.y) + " size " +
                std::to_string(place.width) + "x" + std::to_string(place.height) + ", not centred at 640 x 480");
  const int x = place.x, y = place.y;
  // The panel draws the window: its picture has more than the one colour of an empty screen.
  const fs::path shot = folder / "main.png";
  int colours = 0;
  wait_until(kPatience, [&] {
    colours = norv::run_program({"import", "-window", "root", shot.string()}) ? colours_in(shot, x, y, 640, 480) : -1;
    return colours > 1;
  });
  if (colours <= 1) return fail("the main window shows nothing of the main panel (" + std::to_string(colours) + ")");

  for (const char* keys : {"End", "Home", "Escape"}) {
    if (!key(main, keys)) return fail(std::string("xdotool could not press ") + keys);
    if (!alive(*pid)) return fail(std::string(keys) + " ended the program");
  }
  if (first_window(kMainTitle).empty()) return fail("the main window went after End, Home and Escape");
  // The window goes on the key's press: xdotool may then fail to send its release to it.
  key(main, "alt+F4");
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Alt+F4 did not end the program with 0 but " + std::to_string(status));
  return 0;
}

// The one visible window (not the main window, not the screen's root) at the property window's
// place; empty while there is none, "several" while there are more.
std::string property_window(const std::string& main, const Geometry& main_place) {
  std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--name", ".*"}));
  std::string result;
  for (std::string window; found >> window;) {
    if (window == main) continue;
    const Geometry g = geometry_of(window);
    if (g.x == main_place.x + 208 && g.y == main_place.y + 192 && g.width == 380 && g.height == 275)
      result = result.empty() ? window : "several";
  }
  return result;
}

int check_properties(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path show = folder / "Trip.tlv";
  std::string text = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
  for (int i = 0; i < 3; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    write_picture(folder / name);
    text += "\n[Object " + std::to_string(i) + "]\nFilename=" + name + "\nType=2\n";
  }
  std::ofstream(show) << text;
  if (!start(folder, bin, "Tellarion", {"/AUTOLOAD:" + windows_path(show)}, pid)) return 1;
  const std::string main = wait_for_main_window(*pid);
  if (main.empty()) return fail("the main window did not appear");
  Geometry place;
  if (!wait_centred(main, &place)) return fail("the main window did not come to the centre");

  // A double click on the storyboard's first slot opens the property window at its place.
  const std::string slot_x = std::to_string(place.x + 50 + 40), slot_y = std::to_string(place.y + 24 + 30);
  if (!norv::run_program({"xdotool", "mousemove", "--sync", slot_x, slot_y, "click", "--repeat", "2", "--delay",
                          "80", "1"}))
    return fail("xdotool could not double-click the storyboard");
  std::string shown;
  if (!wait_until(kPatience, [&] { return !(shown = property_window(main, place)).empty() || !alive(*pid); }) ||
      shown.empty() || shown == "several")
    return fail("a double click on the first slot opened no property window (" + shown + ")");
  const fs::path shot = folder / "properties.png";
  int colours = 0;
  wait_until(kPatience, [&] {
    colours = norv::run_program({"import", "-window", "root", shot.string()})
                  ? colours_in(shot, place.x + 208, place.y + 192, 380, 275)
                  : -1;
    return colours > 1;
  });
  if (colours <= 1) return fail("the property window shows no panel");

  // Tab and Shift+Tab put a new window with the next item's panel in the old one's place.
  for (const char* keys : {"Tab", "Tab", "shift+Tab"}) {
    const std::string before = shown;
    if (!key(main, keys)) return fail(std::string("xdotool could not press ") + keys);
    if (!wait_until(kPatience, [&] {
          shown = property_window(main, place);
          return (!shown.empty() && shown != before && shown != "several") || !alive(*pid);
        }) ||
        shown == before || shown.empty() || shown == "several")
      return fail(std::string(keys) + " did not move the property window on (" + shown + ")");
  }
  // The program ends with its property window open and nothing to save.
  key(main, "alt+F4");
  const int status = wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Alt+F4 with the property window open ended with " + std::to_string(status));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: tellarion_x_check WORK_FOLDER PROGRAM_FOLDER [--edited | --properties]");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string mode = argc > 3 ? argv[3] : "";
  pid_t pid = -1;
  const int result = mode == "--edited"       ? check_edited(folder, argv[2], &pid)
                     : mode == "--properties" ? check_properties(folder, argv[2], &pid)
                                              : check(folder, argv[2], &pid);
  if (pid > 0) wait_for_exit(pid, 0);
  if (result == 0)
    std::puts(mode == "--edited"       ? "tellarion_x_check: Alt+F4 on an edited show asked, saved it and ended"
              : mode == "--properties" ? "tellarion_x_check: the property window opened and followed Tab and Shift+Tab"
                                       : "tellarion_x_check: the main window came centred, took its keys and closed on Alt+F4");
  return result;
}

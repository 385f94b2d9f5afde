// The authoring program on the SDL2 display of a real X server (under Xvfb), as a person starts
// it: the boxes the engine's first start may show are answered with Return, the main window
// appears centred on the screen at 640 x 480 with its title, the screenshot that ImageMagick's
// import takes of it is the main panel's picture (not the empty screen), End, Home and Escape
// with nothing to play leave the program running, and Alt+F4 ends it with status 0.
// Arguments: a work folder and the folder of the built programs.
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

std::string output_of(const std::vector<std::string>& args) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
  close(pipe_ends[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return out;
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
  std::istringstream found(output_of({"xdotool", "search", "--onlyvisible", "--name", name}));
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
  const std::string out = output_of({"convert", shot.string(), "-crop", crop, "+repage", "-format", "%k", "info:"});
  return out.empty() ? -1 : std::atoi(out.c_str());
}

int check(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path program = folder / "Program";
  fs::create_directories(program);
  for (const char* file : {"Tellarion", "vireo.so", "zxr_mmx.so", "ctlkit2.so", "pixvert2.so"})
    fs::copy_file(bin / file, program / file, fs::copy_options::overwrite_existing);
  for (const char* server : {"zxr_mmx.so", "ctlkit2.so", "pixvert2.so"})
    if (!norv::run_program({(bin / "regsvr32").string(), "/s", (program / server).string()}))
      return fail(std::string("cannot register ") + server);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, program.c_str());
  std::string path = (program / "Tellarion").string();
  char* argv[] = {path.data(), nullptr};
  const int spawned = posix_spawn(pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fail("cannot start Tellarion");

  // The engine's first start may warn or report before the window shows: each box is answered.
  std::string main;
  if (!wait_until(kPatience, [&] {
        main = first_window(kMainTitle);
        if (!main.empty()) return true;
        for (const char* box : {"^Tellarion Warning", "^Tellarion Error"})
          if (std::string found = first_window(box); !found.empty()) key(found, "Return");
        return !alive(*pid);
      }) ||
      main.empty())
    return fail("the main window did not appear");

  std::istringstream geometry(output_of({"xdotool", "getwindowgeometry", "--shell", main}));
  int x = -1, y = -1, width = -1, height = -1;
  for (std::string line; std::getline(geometry, line);) {
    if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
    if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
    if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
  }
  if (width != 640 || height != 480 || x != (1024 - 640) / 2 || y != (768 - 480) / 2)
    return fail("the main window is at " + std::to_string(x) + "," + std::to_string(y) + " size " +
                std::to_string(width) + "x" + std::to_string(height) + ", not centred at 640 x 480");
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: tellarion_x_check WORK_FOLDER PROGRAM_FOLDER");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  pid_t pid = -1;
  const int result = check(folder, argv[2], &pid);
  if (pid > 0) wait_for_exit(pid, 0);
  if (result == 0) std::puts("tellarion_x_check: the main window came centred, took its keys and closed on Alt+F4");
  return result;
}

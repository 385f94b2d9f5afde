// The player in chooser mode on the SDL2 display of a real X server (under Xvfb), used as a
// person uses it: the chooser opens in the Shows folder of the recorded content folder, the
// show's name is typed with xdotool, "What's this?" from a right click opens a control's help,
// high colour is chosen and Enter presses Play. The show plays full screen with the real
// engine, and screenshots taken with ImageMagick's import show the show's last picture when it
// comes and half-way through its time; when the show has ended the chooser comes back, Escape
// cancels it and the program ends.
// Arguments: a work folder and the folder of the built programs (TellarionPlayer, vireo.so).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "win/registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kChooserTitle = "Choose Tellarion Show file";
constexpr const char* kWarningTitle = "Tellarion Warning";
constexpr double kItemSeconds = 5.0;
// The high-colour choice and the repeat box in the chooser's window: the standard controls and the template laid
// out in dialog units of the layer's pinned dialog font.
constexpr struct {
  int x, y;
} kHighColourAt{371, 284}, kRepeatAt{110, 272};

int fail(const std::string& message) {
  std::fprintf(stderr, "chooser_x_check: %s\n", message.c_str());
  return 1;
}

// Runs a program and answers what it printed; empty when it failed.
bool press(const std::string& window, const std::vector<std::string>& action) {
  std::vector<std::string> args = {"xdotool", "windowfocus", "--sync", window};
  if (!norv::run_program(args)) return false;
  args = {"xdotool"};
  args.insert(args.end(), action.begin(), action.end());
  return norv::run_program(args);
}

// How long the check waits for the player, the X server or the engine: a bound for a machine whose
// every core is busy, never a measurement.
constexpr double kPatience = 60;

// Asks `done` every fifth of a second until it holds or `seconds` have passed; answers whether it
// holds.
template <typename Done>
bool wait_until(double seconds, Done done) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// The player's windows that are on the screen.
std::vector<std::string> player_windows(pid_t pid) {
  std::vector<std::string> windows;
  std::istringstream found(norv::program_output({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
  for (std::string window; std::getline(found, window);)
    if (!window.empty()) windows.push_back(window);
  return windows;
}

std::string first_window(const char* title) {
  const std::string found = norv::program_output({"xdotool", "search", "--onlyvisible", "--name", title});
  return found.substr(0, found.find('\n'));
}

// Presses Return on a warning and waits until it has gone, so that no second Return meant for it
// reaches the window behind it.
void accept_warning(const std::string& warning) {
  std::fprintf(stderr, "chooser_x_check: a warning came; OK\n");
  press(warning, {"key", "Return"});
  wait_until(kPatience, [&] { return first_window(kWarningTitle) != warning; });
}

// The X window of the chooser, waited for up to `seconds`; empty when it did not come. The
// program's warnings on the way (the display test before the engine's first start) are
// answered with OK, as the person would.
std::string wait_for_chooser(double seconds) {
  std::string chooser;
  wait_until(seconds, [&] {
    chooser = first_window(kChooserTitle);
    if (chooser.empty())
      if (std::string warning = first_window(kWarningTitle); !warning.empty()) accept_warning(warning);
    return !chooser.empty();
  });
  return chooser;
}

// Makes a 640x480 JPEG of four quadrants in the given colours (ImageMagick names).
bool make_quadrants(const fs::path& file, const std::vector<std::string>& colours) {
  return norv::run_program({"convert", "(", "-size", "320x240", "xc:" + colours[0], "xc:" + colours[1], "+append",
                            ")", "(", "-size", "320x240", "xc:" + colours[2], "xc:" + colours[3], "+append", ")",
                            "-append", "-quality", "95", file.string()});
}

struct Probe {
  int x, y;
  std::uint32_t colour;
};

// The quadrants' centres on the screen, wherever the scaled frame lies.
std::vector<Probe> probes(int screen_width, int screen_height, const std::vector<std::uint32_t>& colours) {
  const double scale = std::min(screen_width / 640.0, screen_height / 480.0);
  const int left = int((screen_width - 640 * scale) / 2), top = int((screen_height - 480 * scale) / 2);
  auto at = [&](int x, int y, std::uint32_t colour) { return Probe{left + int(x * scale), top + int(y * scale), colour}; };
  return {at(160, 120, colours[0]), at(480, 120, colours[1]), at(160, 360, colours[2]), at(480, 360, colours[3])};
}

bool near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40) return false;
  return true;
}

// Takes a screenshot and counts the probes that do not show their colour (the first is printed
// when `report` is set); -1 when no screenshot could be taken.
int mismatches(const fs::path& file, const std::vector<std::uint32_t>& colours, bool report) {
  norv::desktop::Image shot;
  if (!norv::screen_check::screenshot(file) || !norv::desktop::load_png(file, &shot)) return -1;
  int wrong = 0;
  for (const Probe& p : probes(shot.width, shot.height, colours)) {
    const std::uint32_t seen = shot.at(p.x, p.y) & 0xFFFFFF;
    if (near(seen, p.colour)) continue;
    if (wrong++ == 0 && report)
      std::fprintf(stderr, "chooser_x_check: at (%d,%d) the screen shows %06X, not %06X\n", p.x, p.y, seen, p.colour);
  }
  return wrong;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string windows_path(const fs::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

bool record_content_folder(const fs::path& content) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const std::string value = windows_path(content);
  const bool ok = RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Starts the player from the content folder, as an installed player starts.
pid_t start_player(const fs::path& player, const fs::path& content) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, content.c_str());
  std::string program = player.string();
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The player's exit status once it has ended within `seconds`; -1 when it had to be stopped.
int wait_for_exit(pid_t pid, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

int check(const fs::path& folder, const fs::path& bin, pid_t* player_pid) {
  const fs::path program = folder / "Player";
  const fs::path content = folder / "Content";
  fs::create_directories(program);
  fs::create_directories(content / "Shows" / "Pics");
  for (const char* file : {"TellarionPlayer", "vireo.so"})
    fs::copy_file(bin / file, program / file, fs::copy_options::overwrite_existing);
  const std::vector<std::string> last_names = {"yellow", "black", "magenta", "cyan"};
  const std::vector<std::uint32_t> last = {0xFFFF00, 0x000000, 0xFF00FF, 0x00FFFF};
  if (!make_quadrants(content / "Shows" / "Pics" / "first.jpg", {"red", "lime", "blue", "white"}) ||
      !make_quadrants(content / "Shows" / "Pics" / "second.jpg", last_names))
    return fail("convert could not make the pictures");
  std::ofstream(content / "Shows" / "x-check.tlv")
      << "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n\r\n[Show Object]\r\nType=1\r\n"
      << "\r\n[Object 0]\r\nDuration=5.000000\r\nDurationEnable=true\r\nFilename=Pics\\first.jpg\r\nType=2\r\n"
      << "\r\n[Object 1]\r\nDuration=5.000000\r\nDurationEnable=true\r\nFilename=Pics\\second.jpg\r\nType=2\r\n";
  if (!record_content_folder(content)) return fail("cannot record the content folder");
  // The help file beside the program folder; what the player starts is recorded, not run.
  fs::create_directories(folder / "Help");
  std::ofstream(folder / "Help" / "TellarionPlayer.hlp") << "help";
  const fs::path starts = folder / "starts.txt";
  setenv("NORV_PROCESS_LOG", starts.c_str(), 1);

  *player_pid = start_player(program / "TellarionPlayer", content);
  if (*player_pid < 0) return fail("cannot start the player");
  // The engine analyses the display before the chooser offers its depths.
  std::string chooser = wait_for_chooser(120);
  if (chooser.empty()) return fail("the chooser did not open");
  // The default extension completes the typed name.
  if (!press(chooser, {"type", "--delay", "40", "x-check"})) return fail("xdotool could not type into the chooser");
  // A right click on the repeat box offers "What's this?" in a popup menu of its own (a window
  // more of the player's on the screen), which opens the box's help.
  const std::size_t windows = player_windows(*player_pid).size();
  if (!norv::run_program({"xdotool", "mousemove", "--window", chooser, std::to_string(kRepeatAt.x),
                          std::to_string(kRepeatAt.y), "click", "3"}))
    return fail("xdotool could not right-click the repeat box");
  if (!wait_until(kPatience, [&] { return player_windows(*player_pid).size() > windows; }))
    return fail("no popup menu came for the right click");
  if (!norv::run_program({"xdotool", "mousemove_relative", "--", "30", "10", "click", "1"}))
    return fail("xdotool could not choose \"What's this?\"");
  wait_until(kPatience, [&] { return read_text(starts).find("TellarionPlayer.hlp\t8\t98311") != std::string::npos; });
  if (read_text(starts).find("TellarionPlayer.hlp\t8\t98311") == std::string::npos)
    return fail("\"What's this?\" did not open the repeat box's help; started: " + read_text(starts));
  // High colour, where the template puts its choice, then Play. The choice may bring a warning
  // (whether it does follows the engine's measure of this machine's display), which is accepted,
  // as the person would; a Return that met the warning rather than the chooser is pressed again.
  if (!norv::run_program({"xdotool", "mousemove", "--window", chooser, std::to_string(kHighColourAt.x),
                          std::to_string(kHighColourAt.y), "click", "1"}))
    return fail("xdotool could not click the high-colour choice");
  Clock::time_point played_at{};
  for (int presses = 0; !first_window(kChooserTitle).empty();) {
    if (std::string warning = first_window(kWarningTitle); !warning.empty()) {
      accept_warning(warning);
      continue;
    }
    if (++presses > 5) return fail("Play did not start the show");
    played_at = Clock::now();
    if (!press(chooser, {"key", "Return"})) return fail("xdotool could not press Play");
    wait_until(kPatience, [&] { return first_window(kChooserTitle).empty() || !first_window(kWarningTitle).empty(); });
  }

  // The show's last picture appears within a bound, in its own colours (high colour holds them).
  // The last screenshot without it started before it came; from then on it is on the screen for
  // its whole time, so a screenshot made half-way must show it. One that ends after that time
  // has run out, on a machine too busy to take it sooner, tells nothing.
  Clock::time_point before = played_at;
  bool no_screenshot = false;
  const bool shown = wait_until(kPatience, [&] {
    const Clock::time_point taken = Clock::now();
    const int wrong = mismatches(folder / "shown.png", last, false);
    if (wrong < 0) return no_screenshot = true;
    if (wrong != 0) before = taken;
    return wrong == 0;
  });
  if (no_screenshot) return fail("import failed");
  if (!shown) {
    mismatches(folder / "shown.png", last, true);
    return fail("the chosen show's last picture did not appear");
  }
  const auto its_time = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kItemSeconds));
  std::this_thread::sleep_until(std::max(Clock::now(), before + its_time / 2));
  const int half_way = mismatches(folder / "half-way.png", last, true);
  if (half_way < 0) return fail("import failed");
  if (half_way != 0) {
    if (Clock::now() <= before + its_time) return fail("the last picture is not on the screen half-way through its time");
    std::fprintf(stderr, "chooser_x_check: the half-way screenshot came after the picture's time; not judged\n");
  }
  // After the show the chooser comes back; Escape cancels it and the program ends.
  chooser = wait_for_chooser(kPatience);
  if (chooser.empty()) return fail("the chooser did not come back after the show");
  if (!press(chooser, {"key", "Escape"})) return fail("xdotool could not press Escape");
  const int status = wait_for_exit(*player_pid, kPatience);
  *player_pid = -1;
  if (status != 0) return fail("the player ended with " + std::to_string(status));
  const std::string log = read_text(program / "TellarionLog.txt");
  if (log.find("TellarionPlayer: played") == std::string::npos || log.find("x-check.tlv") == std::string::npos)
    return fail("the player's log does not say the chosen show played:\n" + log);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: chooser_x_check WORK_FOLDER PROGRAM_FOLDER");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  pid_t player = -1;
  const int result = check(folder, argv[2], &player);
  if (player > 0) wait_for_exit(player, 0);
  if (result == 0) std::puts("chooser_x_check: the chosen show played and the chooser came back");
  return result;
}

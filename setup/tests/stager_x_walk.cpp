// The real installer walked through a full install on a real X server (Xvfb): `_stager` is
// started from the medium and its buttons are clicked with xdotool where the headless walk of
// `setupdriver install --pictures` clicked them. Before each click the X screen must show, where
// the window lies, the headless walk's picture of that page (within two levels of a colour
// channel; the free-space figures, which differ from one run to the next, are left out). After
// the last click the installer must end with 0 and have installed the capture software.
//   stager_x_walk STAGER MEDIUM HEADLESS_FOLDER FOLDER INSTALLED_FILE
// STAGER and MEDIUM are host paths; MEDIUM must be mapped as drive D:. Each wait is bounded so
// that the whole walk ends well within its test's time.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTolerance = 2;
// Bounds for a busy machine: a page is drawn, the copy is made, the program ends.
constexpr double kPagePatienceSeconds = 60;
constexpr double kExitPatienceSeconds = 30;
constexpr POINT kPointerAway{1000, 750};

int Fail(const std::string& why) {
  std::fprintf(stderr, "stager_x_walk: %s\n", why.c_str());
  return 1;
}

// One press of the headless walk: the window's picture before it, where the window lay, where
// the click went, and the rectangles of the window not to compare.
struct Press {
  std::string picture;
  POINT window{};
  POINT click{};
  std::vector<RECT> skipped;
};

std::vector<Press> ReadWalk(const fs::path& file) {
  std::vector<Press> walk;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Press press;
    if (!(fields >> press.picture >> press.window.x >> press.window.y >> press.click.x >> press.click.y)) return {};
    for (RECT r{}; fields >> r.left >> r.top >> r.right >> r.bottom;) press.skipped.push_back(r);
    walk.push_back(std::move(press));
  }
  return walk;
}

bool Skipped(const Press& press, int x, int y) {
  for (const RECT& r : press.skipped)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Pixels of the window's place on the screen that differ from the headless picture; -1 when the
// screen does not hold the window's place.
long Differing(const norv::desktop::Image& screen, const norv::desktop::Image& window, const Press& press) {
  if (press.window.x < 0 || press.window.y < 0 || press.window.x + window.width > screen.width ||
      press.window.y + window.height > screen.height)
    return -1;
  long differing = 0;
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) {
      if (Skipped(press, x, y)) continue;
      const std::uint32_t a = screen.at(press.window.x + x, press.window.y + y), b = window.at(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > kTolerance) {
          ++differing;
          break;
        }
    }
  return differing;
}

pid_t StartInstaller(const fs::path& stager, const fs::path& medium) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, medium.c_str());
  std::string program = stager.string(), argument = "D:\\";
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Whether the installer has ended, keeping its exit status once it has.
bool Ended(pid_t installer, std::optional<int>& ended) {
  int status = 0;
  if (!ended && waitpid(installer, &status, WNOHANG) == installer)
    ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ended.has_value();
}

bool Click(POINT at) {
  return norv::run_program({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}) &&
         norv::run_program({"xdotool", "mousemove", std::to_string(kPointerAway.x), std::to_string(kPointerAway.y)});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return Fail("usage: stager_x_walk STAGER MEDIUM HEADLESS_FOLDER FOLDER INSTALLED_FILE");
  const fs::path stager = argv[1], medium = argv[2], headless = argv[3], folder = argv[4], installed = argv[5];
  fs::create_directories(folder);
  const std::vector<Press> walk = ReadWalk(headless / "walk.txt");
  if (walk.empty()) return Fail("the headless walk left no presses in " + (headless / "walk.txt").string());
  if (!norv::run_program({"xdotool", "mousemove", std::to_string(kPointerAway.x), std::to_string(kPointerAway.y)}))
    return Fail("xdotool cannot move the pointer");

  const pid_t installer = StartInstaller(stager, medium);
  if (installer < 0) return Fail("cannot start " + stager.string());
  int status = 0;
  std::optional<int> ended;
  for (const Press& press : walk) {
    norv::desktop::Image expected;
    if (!norv::desktop::load_png(headless / press.picture, &expected)) {
      status = Fail("cannot read " + press.picture);
      break;
    }
    long differing = -1;
    const fs::path shot = folder / press.picture;
    norv::wait_until(kPagePatienceSeconds, [&] {
      norv::desktop::Image screen;
      differing = norv::screen_check::screenshot(shot) && norv::desktop::load_png(shot, &screen)
                      ? Differing(screen, expected, press)
                      : -2;
      return differing == 0 || Ended(installer, ended);
    });
    std::fprintf(stderr, "%s: %ld differing pixels\n", press.picture.c_str(), differing);
    if (differing != 0) {
      status = Fail("the screen does not show the page of " + press.picture + " (see " + shot.string() + ")");
      break;
    }
    if (!Click(press.click)) {
      status = Fail("xdotool cannot click");
      break;
    }
  }
  // A walk that stopped early leaves the installer waiting: it is stopped then.
  const int exit_code = ended ? *ended : norv::wait_for_exit(installer, status == 0 ? kExitPatienceSeconds : 0);
  if (status != 0) return status;
  if (exit_code != 0) return Fail("the installer ended with " + std::to_string(exit_code));
  if (!fs::exists(installed)) return Fail("the installer did not install " + installed.string());
  return 0;
}

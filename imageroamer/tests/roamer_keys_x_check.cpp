// The picture browser's keys on the SDL2 display of a real X server (under Xvfb), after what takes
// the keyboard away for a while: a picon selected with a click and Delete asks in a dialog, Enter
// there deletes it; Delete then asks again for the next picon; Enter shows the next one full screen
// and Escape ends the view; Delete still asks and deletes. Every key is pressed with xdotool on
// the window the X server gives it to. The same road through the dialog runs on the headless
// desktop in RoamerWindow.KeysStillReachTheBrowserAfterTheDeleteDialog.
// Arguments: a work folder and the folder of the built programs.
#include <spawn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "roamer_x_support.h"

namespace {

namespace fs = std::filesystem;

// A bound for a busy machine, never a measurement.
constexpr double kPatience = 120;

int fail(const std::string& message) {
  std::fprintf(stderr, "roamer_keys_x_check: %s\n", message.c_str());
  return 1;
}

using roamer_x::share_of;

bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return norv::run_program(args);
}

// Whether a window with this exact title is shown on the X screen.
bool window_shown(const std::string& title) {
  return norv::run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
}

class Road {
 public:
  Road(fs::path folder, fs::path photos) : folder_(std::move(folder)), photos_(std::move(photos)) {}

  // The window shows the picons of the pictures still there (the first at the grid's start).
  bool picons_shown(const std::string& first_colour) {
    const fs::path shot = folder_ / "window.png";
    return norv::wait_until(kPatience, [&] {
      return norv::screen_check::screenshot(shot) && share_of(shot, first_colour, 84, 80, 70, 50) > 0.5;
    });
  }

  // Selects the first picon and deletes it through the dialog that Delete opens.
  int delete_first(const std::string& name, const std::string& colour, const std::string& step) {
    if (!picons_shown(colour)) return fail(step + ": the first picon is not " + colour + " (see window.png)");
    if (!xdotool({"mousemove", "118", "105", "sleep", "0.2", "click", "1", "sleep", "0.5", "key", "Delete"}))
      return fail(step + ": xdotool could not select and press Delete");
    if (!norv::wait_until(kPatience, [] { return window_shown("Confirm File Delete"); })) {
      norv::screen_check::screenshot(folder_ / "no_dialog.png");
      return fail(step + ": Delete did not ask (see no_dialog.png)");
    }
    if (!xdotool({"key", "Return"})) return fail(step + ": xdotool could not press Return");
    if (!norv::wait_until(kPatience, [&] { return !fs::exists(photos_ / name); }))
      return fail(step + ": " + name + " was not deleted");
    return 0;
  }

 private:
  fs::path folder_;
  fs::path photos_;
};

int check(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path photos = folder / "drive" / "Photos";
  const std::vector<roamer_x::Drawn> pictures{
      {"a.jpg", "red", ""}, {"b.jpg", "lime", ""}, {"c.jpg", "blue", ""}, {"d.jpg", "yellow", ""}};
  if (const std::string problem = roamer_x::prepare(folder, bin, pictures, "64x48", true); !problem.empty())
    return fail(problem);
  if (!roamer_x::start_roamer(bin, "D:\\Photos", pid)) return fail("cannot start ImageRoamer");

  Road road(folder, photos);
  if (int failed = road.delete_first("a.jpg", "red", "the first dialog")) return failed;
  if (int failed = road.delete_first("b.jpg", "lime", "after the dialog")) return failed;

  // Enter opens the selected picture full screen (the 1024 x 768 screen, the picture in its middle).
  if (!road.picons_shown("blue")) return fail("c.jpg is not the first picon");
  if (!xdotool({"mousemove", "118", "105", "sleep", "0.2", "click", "1", "sleep", "0.5", "key", "Return"}))
    return fail("xdotool could not select and press Return");
  const fs::path view = folder / "view.png";
  const bool viewed = norv::wait_until(kPatience, [&] {
    return norv::screen_check::screenshot(view) && share_of(view, "blue", 492, 364, 40, 40) > 0.95 &&
           share_of(view, "black", 0, 0, 300, 200) > 0.95;
  });
  if (!viewed) return fail("Return does not show c.jpg full screen (see " + view.string() + ")");
  if (!xdotool({"key", "Escape"})) return fail("xdotool could not press Escape");
  const fs::path back = folder / "back.png";
  const bool returned = norv::wait_until(kPatience, [&] {
    return norv::screen_check::screenshot(back) && share_of(back, "black", 0, 0, 300, 200) < 0.5;
  });
  if (!returned) return fail("Escape does not end the view (see " + back.string() + ")");
  if (int failed = road.delete_first("c.jpg", "blue", "after the full-screen view")) return failed;

  // The close button: the fourth of the window buttons at the top right.
  if (!xdotool({"mousemove", "440", "47", "sleep", "0.2", "click", "1"})) return fail("xdotool could not click");
  const int status = norv::wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("the close button did not end the program with 0 but " + std::to_string(status));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: roamer_keys_x_check WORK_FOLDER PROGRAM_FOLDER");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  pid_t pid = -1;
  const int result = check(folder, argv[2], &pid);
  if (pid > 0) norv::wait_for_exit(pid, 0);
  if (result == 0) std::puts("roamer_keys_x_check: Delete asked again after a dialog and after the full-screen view");
  return result;
}

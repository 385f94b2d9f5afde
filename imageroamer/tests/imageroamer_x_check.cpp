// The picture browser on the SDL2 display of a real X server (under Xvfb), as a person uses it:
// started on "D:\Photos" (no trailing backslash) over a mapped drive it shows the folder's
// picons (an ImageMagick screenshot); a picon dragged out with xdotool lands as its file on a
// small XDND drop target of another program; a file dragged in from a small XDND source is
// copied into the folder; a click on the close button ends it with status 0 and its settings
// written.
// Arguments: a work folder, the folder of the built programs, the drop target and drag source
// programs.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "roamer_x_support.h"

namespace {

namespace fs = std::filesystem;

// A bound for a busy machine, never a measurement.
constexpr double kPatience = 120;

int fail(const std::string& message) {
  std::fprintf(stderr, "imageroamer_x_check: %s\n", message.c_str());
  return 1;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using roamer_x::share_of;

int check(const fs::path& folder, const fs::path& bin, const std::string& target_program,
          const std::string& source_program, pid_t* pid) {
  const fs::path photos = folder / "drive" / "Photos";
  if (const std::string problem = roamer_x::prepare(folder, bin, {{"a.jpg", "red", ""}, {"b.jpg", "lime", ""}}, "64x48", true);
      !problem.empty())
    return fail(problem);
  if (!roamer_x::start_roamer(bin, "D:\\Photos", pid)) return fail("cannot start ImageRoamer");

  // The window opens at the screen's corner at 460 x 465; the picons fill in as they are made.
  const fs::path shot = folder / "window.png";
  const bool shown = norv::wait_until(kPatience, [&] {
    return norv::run_program({"import", "-window", "root", shot.string()}) &&
           share_of(shot, "red", 84, 80, 200, 80) > 0.1 && share_of(shot, "lime", 84, 80, 200, 80) > 0.1;
  });
  if (!shown) return fail("the window does not show the two picons (see " + shot.string() + ")");

  // A picon dragged out onto another program's window.
  const fs::path received = folder / "received.txt";
  std::atomic<bool> target_ended{false};
  std::thread target([&] {
    norv::run_program({target_program, "600", "100", "300", "300", received.string()});
    target_ended = true;
  });
  const bool target_ready =
      norv::wait_until(kPatience, [&] { return target_ended || fs::exists(received.string() + ".ready"); }) &&
      fs::exists(received.string() + ".ready");
  if (!target_ready) {
    // A target that never came ends with its own patience; it is not waited for twice.
    target.join();
    return fail("the drop target did not get ready");
  }
  // The first picon's middle; the drag leaves the view to the left, then goes over the target.
  const bool dragged = norv::run_program({"xdotool", "mousemove", "118", "105", "mousedown", "1", "mousemove", "110",
                                          "105", "sleep", "0.2", "mousemove", "40", "105", "sleep", "0.3", "mousemove",
                                          "650", "200", "sleep", "0.3", "mousemove", "700", "250", "sleep", "0.3",
                                          "mouseup", "1"});
  target.join();
  if (!dragged) return fail("xdotool could not drag");
  const std::string uris = read_text(received);
  if (uris.find("file://" + photos.string() + "/a.jpg") == std::string::npos)
    return fail("the drop target received \"" + uris + "\", not the dragged picture");

  // A file dragged in from another program onto the bin window.
  const fs::path outside = folder / "outside" / "c.jpg";
  fs::create_directories(outside.parent_path());
  if (!norv::run_program({"convert", "-size", "64x48", "xc:blue", outside.string()}))
    return fail("ImageMagick cannot draw the dragged picture");
  if (!norv::run_program({source_program, "300,300", "310,320", "--", outside.string()}))
    return fail("the drag from the other program was not taken");
  if (!norv::wait_until(kPatience, [&] { return fs::exists(photos / "c.jpg"); }))
    return fail("the dropped file was not copied into the folder");

  // The close button: the fourth of the window buttons at the top right.
  if (!norv::run_program({"xdotool", "mousemove", "440", "47", "sleep", "0.2", "click", "1"}))
    return fail("xdotool could not click");
  const int status = norv::wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("the close button did not end the program with 0 but " + std::to_string(status));
  const std::string settings = norv::program_output(
      {(bin / "regtool").string(), "dump", "HKEY_CURRENT_USER\\Software\\Norv\\Wexlo\\Image Roamer"});
  if (settings.find("\"Data\"=hex:") == std::string::npos || settings.find("\"Ver\"=dword:00000000") == std::string::npos)
    return fail("the settings were not written:\n" + settings);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return fail("usage: imageroamer_x_check WORK_FOLDER PROGRAM_FOLDER XDND_TARGET XDND_SOURCE");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  pid_t pid = -1;
  const int result = check(folder, argv[2], argv[3], argv[4], &pid);
  if (pid > 0) norv::wait_for_exit(pid, 0);
  if (result == 0) std::puts("imageroamer_x_check: picons shown, dragged out and in, closed with its settings written");
  return result;
}

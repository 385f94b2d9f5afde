// FotrixHost on the SDL2 display of a real X server (under Xvfb), as a person starts it after an
// install: the control's keys loaded and its servers registered, the program opens the capture
// UI's frame in the middle of the screen with the main page of its panel (an ImageMagick
// screenshot), and a click on Quit ends the program with status 0 and the control's properties
// kept in the machine's state folder.
// Arguments: a work folder and the folder of the built programs.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/run_program.h"

namespace {

namespace fs = std::filesystem;

// A bound for a busy machine, never a measurement.
constexpr double kPatience = 120;
// The frame is centred on the 1024 x 768 screen: its panel's top-left corner lands here.
constexpr int kPanelX = (1024 - 630) / 2;
constexpr int kPanelY = (768 - 341) / 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "fotrix_host_x_check: %s\n", message.c_str());
  return 1;
}

// The share of the screenshot's rectangle that is close to a colour (ImageMagick's fuzz).
double share_of(const fs::path& shot, const std::string& colour, int x, int y, int width, int height) {
  const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                           std::to_string(y);
  const std::string out = norv::program_output({"convert", shot.string(), "-crop", crop, "+repage", "-fuzz", "10%",
                                                "-fill", "white", "-opaque", colour, "-fill", "black", "+opaque",
                                                "white", "-format", "%[fx:mean]", "info:"});
  return out.empty() ? -1 : std::atof(out.c_str());
}

int check(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path root = folder / "root";
  fs::create_directories(root);
  setenv("NORV_ROOT", root.c_str(), 1);
  if (!norv::run_program({(bin / "regtool").string(), "load", (bin / "fotrix-keys.txt").string()}))
    return fail("cannot load the capture control's keys");
  for (const char* server : {"pixvert2.so", "ctlkit2.so", "fotrixp.so", "fotrix.so"})
    if (!norv::run_program({(bin / "regsvr32").string(), "/s", (bin / server).string()}))
      return fail(std::string("cannot register ") + server);

  setenv("NORV_PARPORT", "sim", 1);
  std::string path = (bin / "FotrixHost").string();
  char* argv[] = {path.data(), nullptr};
  if (posix_spawn(pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return fail("cannot start FotrixHost");

  // The strip along the top of the main page, above its buttons.
  const fs::path shot = folder / "frame.png";
  const bool shown = norv::wait_until(kPatience, [&] {
    return norv::run_program({"import", "-window", "root", shot.string()}) &&
           share_of(shot, "#3f6a8c", kPanelX + 20, kPanelY + 1, 590, 3) > 0.9;
  });
  if (!shown) return fail("the capture UI's frame does not show its main page (see " + shot.string() + ")");

  // Quit sits at the top right of the main row.
  if (!norv::run_program({"xdotool", "mousemove", std::to_string(kPanelX + 609), std::to_string(kPanelY + 18), "sleep",
                          "0.2", "click", "1"}))
    return fail("xdotool could not click");
  const int status = norv::wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Quit did not end the program with 0 but " + std::to_string(status));
  if (!fs::exists(root / "FotrixHost.ctl")) return fail("the control's properties were not kept");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: fotrix_host_x_check WORK_FOLDER PROGRAM_FOLDER");
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);
  pid_t pid = -1;
  const int result = check(folder, argv[2], &pid);
  if (pid > 0) norv::wait_for_exit(pid, 0);
  if (result == 0) std::puts("fotrix_host_x_check: the frame showed its main page and Quit ended the program");
  return result;
}

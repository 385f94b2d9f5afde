// The picture browser started with a picture's path on the SDL2 display of a real X server
// (under Xvfb): its full-screen view shows the picture centred (an ImageMagick screenshot), F3
// brings in the button panel, a click on Print writes one page (the printer is a PDF file), and
// Escape ends the program with the view's options in its settings.
// Arguments: a work folder and the folder of the built programs.
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "roamer_x_support.h"
#include "settings/roamer_settings.h"

namespace {

namespace fs = std::filesystem;

// A bound for a busy machine, never a measurement.
constexpr double kPatience = 120;

int fail(const std::string& message) {
  std::fprintf(stderr, "picture_view_x_check: %s\n", message.c_str());
  return 1;
}

using roamer_x::share_of;
using norv::screen_check::screenshot;

// The view options in the settings' "Data" value as regtool dumps it ("hex:" and comma-separated bytes).
long view_options(const std::string& dump) {
  const std::size_t start = dump.find("\"Data\"=hex:");
  if (start == std::string::npos) return -1;
  std::string bytes;
  for (std::size_t i = start + 11; i < dump.size() && dump[i] != '\n'; ++i)
    if (std::isxdigit(static_cast<unsigned char>(dump[i]))) bytes += dump[i];
  const std::size_t at = 2 * offsetof(imageroamer::RoamerSettingsData, view_options);
  if (bytes.size() < at + 8) return -1;
  long value = 0;
  for (int i = 3; i >= 0; --i) value = value * 256 + std::stol(bytes.substr(at + 2 * std::size_t(i), 2), nullptr, 16);
  return value;
}

int check(const fs::path& folder, const fs::path& bin, pid_t* pid) {
  const fs::path pdf = folder / "printed.pdf";
  setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
  if (const std::string problem = roamer_x::prepare(folder, bin, {{"big.bmp", "magenta", "BMP3:"}}, "400x300", false);
      !problem.empty())
    return fail(problem);
  if (!roamer_x::start_roamer(bin, "D:\\Photos\\big.bmp", pid)) return fail("cannot start ImageRoamer");

  // The 1024 x 768 screen: the picture (399 x 299 shown) in its middle, black around it.
  const fs::path shot = folder / "view.png";
  const bool shown = norv::wait_until(kPatience, [&] {
    return screenshot(shot) && share_of(shot, "magenta", 362, 284, 300, 200) > 0.95 &&
           share_of(shot, "black", 0, 0, 300, 200) > 0.95;
  });
  if (!shown) return fail("the view does not show the picture centred (see " + shot.string() + ")");

  // F3 acts on its release: the button panel slides in at the right, below the info bar's place.
  if (!norv::run_program({"xdotool", "key", "F3"})) return fail("xdotool could not press F3");
  const fs::path panel = folder / "panel.png";
  const bool panel_shown = norv::wait_until(kPatience, [&] {
    // The Print button's face: its half-transparent red over the black screen.
    return screenshot(panel) && share_of(panel, "#400000", 1024 - 144 + 110, 44 + 26 * 5 + 4, 10, 12) > 0.9;
  });
  if (!panel_shown) return fail("F3 does not show the button panel (see " + panel.string() + ")");

  // Print, the sixth button.
  if (!norv::run_program({"xdotool", "mousemove", "1000", "185", "sleep", "0.2", "click", "1"}))
    return fail("xdotool could not click Print");
  if (!norv::wait_until(kPatience, [&] { return fs::exists(pdf); })) {
    const fs::path after = folder / "print.png";
    screenshot(after);
    return fail("Print wrote no page (see " + after.string() + ")");
  }
  const std::string info = norv::program_output({"pdfinfo", pdf.string()});
  if (info.find("Pages:           1") == std::string::npos) return fail("the printout is not one page:\n" + info);

  if (!norv::run_program({"xdotool", "key", "Escape"})) return fail("xdotool could not press Escape");
  const int status = norv::wait_for_exit(*pid, kPatience);
  *pid = -1;
  if (status != 0) return fail("Escape did not end the program with 0 but " + std::to_string(status));
  const std::string settings = norv::program_output(
      {(bin / "regtool").string(), "dump", "HKEY_CURRENT_USER\\Software\\Norv\\Wexlo\\Image Roamer"});
  if (view_options(settings) != 0x8A) return fail("the view options in the settings are not 0x8A:\n" + settings);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: picture_view_x_check WORK_FOLDER PROGRAM_FOLDER");
  const fs::path folder = argv[1];
  // The folder holds the run's layer root too: every run starts without the settings the last
  // one saved (a view left with its button panel shown would start with it).
  fs::remove_all(folder);
  fs::create_directories(folder);
  pid_t pid = -1;
  const int result = check(folder, argv[2], &pid);
  // A program left running after a failure is ended at once: its display does not act on SIGTERM.
  if (pid > 0) norv::wait_for_exit(pid, 0);
  if (result == 0) std::puts("picture_view_x_check: the picture shown, the button panel on F3, printed, closed by Escape");
  return result;
}

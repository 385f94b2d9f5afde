// A help page in a host's window on the SDL2 display under Xvfb, made the way the help host
// makes it (the help server by class identifier, Open on a 640 x 480 window, ShowPage of a
// topic's page from the help folder): the X screen shows, inside the window, the same pixels as
// the same run on the headless desktop, whose picture the headless run saves.
// Arguments: the program folder, the help folder, the page, the output folder, then the
// headless picture for the X run. With NORV_DISPLAY=headless the program only saves its picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "help/help_server.h"
#include "help_x_support.h"
#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/screen_check.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using help::x_check::Fail;

constexpr RECT kPlace{60, 40, 700, 520};  // 640 x 480

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Fail("usage: help_x_check PROGRAM_FOLDER HELP_FOLDER PAGE FOLDER [HEADLESS_PNG]");
  const std::filesystem::path programs = argv[1];
  const std::filesystem::path help = argv[2];
  const std::string page = argv[3];
  const std::filesystem::path folder = argv[4];
  std::filesystem::create_directories(folder);
  const bool headless = norv::headless_twin::is_twin();
  help::x_check::HostedServer hosted(programs, {"help.so", "ctlkit2.so", "pixvert2.so"}, help, kPlace);
  if (hosted.problem != nullptr) return Fail(hosted.problem);
  HWND host = hosted.host;
  IHelpServer* server = hosted.server;
  HelpError noName{12, 7, E_FAIL};
  const std::string path = "..\\Help\\Content\\Fxd\\" + page;
  if (server->Open(host) != S_OK || server->ShowPage(0, kShowFullPath, path.c_str(), &noName) != S_OK) {
    return Fail("the page is not shown");
  }
  norv::desktop::run_until_idle();
  if (headless) return norv::headless_twin::save_picture(folder / "headless.png") ? 0 : 1;
  if (!norv::screen_check::wait_for_own_window()) return Fail("the window did not come");

  norv::desktop::Image wanted;
  if (argc < 6 || !norv::headless_twin::load_picture(argv[5], &wanted)) return Fail("cannot read the headless picture");
  // The X server shows the window's last picture once SDL has caught up.
  const long differing = norv::headless_twin::wait_for_picture(
      folder / "screen.png",
      [&](const norv::desktop::Image& real) { return norv::screen_check::count_differences(real, wanted, kPlace); });
  if (differing == -2) return Fail("no screenshot");
  std::fprintf(stderr, "%ld differing pixels\n", differing);
  return differing == 0 ? 0 : 1;
}

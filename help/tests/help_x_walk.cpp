// A walk through the help pages in a host's window, made the way the help host makes it, on the
// SDL2 display under Xvfb and on the headless desktop: the home page, a click on its first link,
// Back, the wheel down the page, a larger window, Index after the home page, the wheel up there,
// and a page dragged in from another program whose title is too long for the title label. Each
// step's X screen must show, inside the window, the pixels of the same step on the headless
// desktop. The headless run saves a picture per step and the points it clicked (found on its own
// pictures); the X run clicks there with real input (xdotool), drags the page in with a small
// XDND drag source, and compares, within two levels of a colour channel. The headless run also
// checks what the steps must show: the index page at its top has its scroll thumb at the top
// already (the wheel up changes nothing), and the long title leaves the frame buttons as they were.
// Arguments: the program folder, the help folder, the output folder, then the headless run's
// folder and --drag-source=PROGRAM for the X run. With NORV_DISPLAY=headless the program only
// saves its pictures.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "help/help_server.h"
#include "help_x_support.h"
#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/screen_check.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using help::x_check::Fail;

constexpr RECT kPlace{60, 40, 700, 520};  // 640 x 480
constexpr SIZE kLarger{720, 540};
// The home page's link colour, and where the page view and the Back button sit in the window.
constexpr std::uint32_t kLinkColour = 0x1040A0;
constexpr RECT kView{82, 50, 565, 445};
constexpr POINT kBack{41, 61};
constexpr POINT kIndex{41, 145};
constexpr int kWheelDown = -120;
constexpr int kWheelUp = 120;
// The title label's room, from the panel's left edge: nothing of the title may show right of it.
constexpr long kTitleRoomRight = 82 + 420;
// The page dragged in: a title far longer than the label holds.
constexpr const char* kDroppedPage =
    "<HTML><HEAD><TITLE>A page dragged in from another program, whose title is much too long for the "
    "title label</TITLE></HEAD><BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\"><P>Dropped on the page view.</P>"
    "</BODY></HTML>";
// A button's hover glow may be a step further on one display than on the other.
constexpr int kTolerance = 2;

struct Step {
  const char* name;
  enum Kind { kShow, kClickLink, kClickBack, kWheel, kResize, kClickIndex, kWheelUp, kDrop } kind;
};
constexpr Step kSteps[] = {{"home", Step::kShow},      {"link", Step::kClickLink},   {"back", Step::kClickBack},
                           {"wheel", Step::kWheel},    {"resized", Step::kResize},   {"index", Step::kClickIndex},
                           {"index-top", Step::kWheelUp}, {"dropped", Step::kDrop}};

// A pixel of the link colour inside the page view (screen coordinates).
std::optional<POINT> FindLink(const norv::desktop::Image& screen) {
  for (int y = kPlace.top + kView.top; y < kPlace.top + kView.bottom && y < screen.height; ++y) {
    for (int x = kPlace.left + kView.left; x < kPlace.left + kView.right && x < screen.width; ++x) {
      if ((screen.at(x, y) & 0xFFFFFF) == kLinkColour) return POINT{x, y};
    }
  }
  return std::nullopt;
}

// Off the window, so that no control is left lit by the pointer.
constexpr POINT kAway{1000, 750};

// A click, taken before the pointer moves away: a control tests where the pointer is. (The
// real pointer lights the button it passes over until the pointer has gone; the headless click
// comes without passing over it.)
void HeadlessClick(POINT at) {
  norv::desktop::click(at.x, at.y);
  norv::desktop::run_until_idle();
  norv::desktop::mouse_move(kAway.x, kAway.y);
}

// A real click; the pointer moves away once the screen has left `before` (the click was taken).
bool RealClick(POINT at, const std::filesystem::path& shot, const norv::desktop::Image& before, const RECT& area) {
  if (!norv::run_program({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"})) {
    return false;
  }
  norv::screen_check::pump_messages_until([&] {
    norv::desktop::Image real;
    return norv::headless_twin::take_screenshot(shot, &real) &&
           norv::screen_check::count_differences(real, before, area, kTolerance) != 0;
  });
  return norv::run_program({"xdotool", "mousemove", std::to_string(kAway.x), std::to_string(kAway.y)});
}

bool RealWheel(POINT at, int delta) {
  return norv::run_program(
      {"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", delta < 0 ? "5" : "4"});
}

// A drag from another program (the XDND drag source) from left of the window to `at`, dropped
// there; messages are handled while it goes on, since the drag waits for this program's answers.
bool RealDrop(const std::string& source, POINT at, const std::filesystem::path& file) {
  std::vector<std::string> args = {source, "20," + std::to_string(at.y),
                                   std::to_string(at.x - 40) + "," + std::to_string(at.y),
                                   std::to_string(at.x) + "," + std::to_string(at.y), "--", file.string()};
  std::atomic<bool> done{false}, dropped{false};
  std::thread drag([&] {
    dropped = norv::run_program(args);
    done = true;
  });
  norv::screen_check::pump_messages_until([&] { return done.load(); });
  drag.join();
  return dropped.load();
}

// The pixels of `area` (screen coordinates) in which two pictures differ.
long Differing(const norv::desktop::Image& one, const norv::desktop::Image& other, const RECT& area) {
  return norv::screen_check::count_differences(one, other, area);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string dragSource;
  std::erase_if(args, [&](const std::string& arg) {
    if (!arg.starts_with("--drag-source=")) return false;
    dragSource = arg.substr(14);
    return true;
  });
  if (args.size() < 3) {
    return Fail("usage: help_x_walk PROGRAM_FOLDER HELP_FOLDER FOLDER [HEADLESS_FOLDER --drag-source=PROGRAM]");
  }
  const std::filesystem::path programs = args[0];
  const std::filesystem::path help = args[1];
  const std::filesystem::path folder = args[2];
  std::filesystem::create_directories(folder);
  const bool headless = norv::headless_twin::is_twin();
  if (!headless && (args.size() < 4 || dragSource.empty())) {
    return Fail("the X run needs the headless run's folder and the drag source");
  }
  const std::filesystem::path wanted = headless ? folder : std::filesystem::path(args[3]);
  const std::filesystem::path droppedPage = folder / "dropped page.htm";
  {
    std::ofstream out(droppedPage, std::ios::binary);
    out << kDroppedPage;
    if (!out) return Fail("cannot write the page to drop");
  }
  help::x_check::HostedServer hosted(programs, {"help.so", "ctlkit2.so", "pixvert2.so", "cursorprovider.so"}, help, kPlace);
  if (hosted.problem != nullptr) return Fail(hosted.problem);
  HWND host = hosted.host;
  IHelpServer* server = hosted.server;
  HelpError noName{12, 7, E_FAIL};
  if (server->Open(host) != S_OK || server->ShowPage(0, 0, nullptr, &noName) != S_OK) {
    return Fail("the home page is not shown");
  }
  norv::desktop::run_until_idle();
  if (!headless && !norv::screen_check::wait_for_own_window()) return Fail("the window did not come");

  // The headless run finds the link on its own picture; the X run clicks where it did.
  const std::filesystem::path points = wanted / "points.txt";
  std::vector<POINT> clicked;
  if (!headless) {
    std::ifstream in(points);
    for (POINT p{}; in >> p.x >> p.y;) clicked.push_back(p);
    if (clicked.empty()) return Fail("the headless run clicked nowhere");
  }
  const POINT back{kPlace.left + kBack.x, kPlace.top + kBack.y};
  const POINT inView{kPlace.left + (kView.left + kView.right) / 2, kPlace.top + (kView.top + kView.bottom) / 2};
  RECT area = kPlace;
  int status = 0;
  norv::desktop::Image previous;
  const std::filesystem::path clickShot = folder / "click.png";
  for (const Step& step : kSteps) {
    switch (step.kind) {
      case Step::kShow:
        break;
      case Step::kClickLink:
        if (headless) {
          const auto link = FindLink(norv::desktop::capture_desktop());
          if (!link) return Fail("no link on the home page");
          clicked.push_back(*link);
          HeadlessClick(*link);
        } else if (!RealClick(clicked.front(), clickShot, previous, area)) {
          return Fail("xdotool cannot click");
        }
        break;
      case Step::kClickBack:
        if (headless) {
          HeadlessClick(back);
        } else if (!RealClick(back, clickShot, previous, area)) {
          return Fail("xdotool cannot click");
        }
        break;
      case Step::kWheel:
      case Step::kWheelUp: {
        const int delta = step.kind == Step::kWheel ? kWheelDown : kWheelUp;
        if (headless) {
          norv::desktop::wheel(inView.x, inView.y, delta);
        } else if (!RealWheel(inView, delta)) {
          return Fail("xdotool cannot turn the wheel");
        }
        break;
      }
      case Step::kClickIndex: {
        const POINT index{kPlace.left + kIndex.x, kPlace.top + kIndex.y};
        if (headless) {
          HeadlessClick(index);
        } else if (!RealClick(index, clickShot, previous, area)) {
          return Fail("xdotool cannot click");
        }
        break;
      }
      case Step::kDrop:
        if (headless) {
          if (!norv::desktop::drop_files(inView.x, inView.y, {droppedPage.string()})) return Fail("nothing took the drop");
        } else if (!RealDrop(dragSource, inView, droppedPage)) {
          return Fail("the page could not be dragged in");
        }
        break;
      case Step::kResize:
        SetWindowPos(host, nullptr, 0, 0, kLarger.cx, kLarger.cy, SWP_NOMOVE | SWP_NOZORDER);
        area = {kPlace.left, kPlace.top, kPlace.left + kLarger.cx, kPlace.top + kLarger.cy};
        break;
    }
    const std::filesystem::path picture = wanted / (std::string(step.name) + ".png");
    if (headless) {
      norv::desktop::run_until_idle();
      const norv::desktop::Image shown = norv::desktop::capture_desktop();
      if (!norv::desktop::save_png(shown, picture)) return Fail("cannot save");
      if (step.kind == Step::kWheelUp && Differing(shown, previous, area) != 0) {
        status = Fail("index-top: the page at its top moved its scroll thumb on a turn up");
      }
      const RECT rightOfTitle{kPlace.left + kTitleRoomRight, area.top, area.right, kPlace.top + kView.top};
      if (step.kind == Step::kDrop && Differing(shown, previous, rightOfTitle) != 0) {
        status = Fail("dropped: the long title runs past the title label's room");
      }
      if (step.kind == Step::kDrop &&
          Differing(shown, previous, RECT{kPlace.left + kView.left, kPlace.top + kView.top,
                                          kPlace.left + kView.left + 40, kPlace.top + kView.top + 40}) == 0) {
        status = Fail("dropped: the page view did not change");
      }
      previous = shown;
      continue;
    }
    norv::desktop::Image expected;
    if (!norv::headless_twin::load_picture(picture, &expected)) return Fail("cannot read a headless picture");
    const long differing = norv::headless_twin::wait_for_picture(
        folder / (std::string(step.name) + ".png"), [&](const norv::desktop::Image& real) {
          return norv::screen_check::count_differences(real, expected, area, kTolerance);
        });
    std::fprintf(stderr, "%s: %ld differing pixels\n", step.name, differing);
    if (differing != 0) status = 1;
    previous = std::move(expected);
  }
  if (headless) {
    std::ofstream out(points);
    for (const POINT& p : clicked) out << p.x << ' ' << p.y << '\n';
    if (!out) return Fail("cannot save the points");
  }
  return status;
}

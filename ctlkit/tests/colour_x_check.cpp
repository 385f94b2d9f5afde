// A colour chooser shown in a window on the SDL2 display under Xvfb, its green slider's knob
// dragged with xdotool past the slider's end: the colour becomes pure green, the swatch on the
// screen shows it, and the X screen shows, over the window, the same pixels as the same drag
// played on the headless desktop (whose picture the headless run saves).
// Arguments: the step (drag), the output folder, then (for the X run) the folder of the headless
// run's picture. With NORV_DISPLAY=headless the program only saves its picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "colour/norv_color_selection.h"
#include "ctlkit/classes.h"
#include "ctlkit/color_selection.h"
#include "ctlkit/control_base.h"
#include "norv/desktop_test.h"
#include "norv/register_server.h"
#include "norv/screen_check.h"
#include "win/com.h"
#include "win/file.h"
#include "win/module.h"
#include "x_check.h"

namespace {

using norv::screen_check::pump_messages_until;

constexpr RECT kHost{100, 100, 460, 420};
constexpr COLORREF kGreen = 0x00FF00;

using x_check::Fail;

// The chooser's swatch needs the picture library's server, registered from the build's folder.
bool RegisterPictureLibrary() { return norv::register_server(std::filesystem::path(NORV_BIN_DIR) / "pixvert2.so"); }

RECT ScreenRect(INorvControl* control) {
  return x_check::WindowRect(static_cast<ctlkit::NorvControl*>(control)->window());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "drag") != 0) return Fail("usage: ctlkit_colour_x_check drag FOLDER [HEADLESS_FOLDER]");
  const x_check::Run run = x_check::StartRun(argc, argv);
  if (run.problem != nullptr) return Fail(run.problem);
  const bool headless = run.headless;
  const std::filesystem::path& folder = run.folder;
  const std::filesystem::path& headless_folder = run.headless_folder;
  if (!RegisterPictureLibrary()) return Fail("cannot register the picture library");
  x_check::TurnOffHoverHighlight(folder);

  HWND host = x_check::MakeHost("ColourXHost", "colour", DefWindowProcA, kHost);
  INorvColorSelection* made = nullptr;
  ctlkit::CreateObjectByClass(CLSID_NorvColorSelection, IID_INorvColorSelection, reinterpret_cast<void**>(&made));
  if (host == nullptr || made == nullptr) return Fail("cannot make the window and the chooser");
  auto* chooser = static_cast<ctlkit::NorvColorSelection*>(made);
  INorvControl* slider = nullptr;
  auto finish = [&](int status) {
    if (slider != nullptr) slider->Release();
    if (IsWindow(host)) DestroyWindow(host);
    made->Release();
    CoUninitialize();
    return status;
  };
  if (made->Select(host, nullptr) != S_OK || chooser->panel() == nullptr) return finish(Fail("the chooser did not go in"));
  slider = chooser->panel()->FindControlByCommand(ctlkit::kChooserGreenSlider);
  if (slider == nullptr) return finish(Fail("no green slider"));
  norv::desktop::run_until_idle();
  if (!headless && !norv::screen_check::wait_for_own_window()) return finish(Fail("the window did not come"));

  // The knob sits at the slider's left end; the drag ends past its right end.
  const RECT track = ScreenRect(slider);
  const POINT press{track.left + 5, (track.top + track.bottom) / 2};
  const POINT end{track.right + 40, press.y};
  auto pressed = [&] { return (slider->GetState() & ctlkit::kStatePressed) != 0; };
  const std::string missed =
      x_check::Drag(headless, press, end, "knob", "make green", pressed, [&] { return chooser->colour() == kGreen; });
  if (!missed.empty()) return finish(Fail(missed.c_str()));
  if (slider->GetInt() != 255 || chooser->colour() != kGreen) {
    std::fprintf(stderr, "slider at %ld, colour %06lX\n", slider->GetInt(), static_cast<unsigned long>(chooser->colour()));
    return finish(1);
  }

  x_check::Checker checker{headless, folder, headless_folder};
  checker.Check("colour", {kHost});
  // The swatch on the screen (X's own, or the headless desktop's) is green.
  const RECT swatch = ScreenRect(chooser->swatch_label());
  const POINT middle{(swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2};
  norv::desktop::Image screen;
  const auto shot = folder / "swatch.png";
  if (headless) {
    screen = norv::desktop::capture_desktop();
  } else if (!norv::screen_check::screenshot(shot) || !norv::desktop::load_png(shot, &screen)) {
    return finish(Fail("no screenshot"));
  }
  if (middle.x >= screen.width || middle.y >= screen.height) return finish(Fail("the swatch is off the screen"));
  const std::uint32_t shown = screen.at(middle.x, middle.y);
  // Green, but for the step or two the label's blending over the panel may leave.
  const auto channel = [shown](int shift) { return int((shown >> shift) & 0xFF); };
  if (channel(16) > 3 || channel(8) < 0xFC || channel(0) > 3) {
    std::fprintf(stderr, "the swatch shows %06X\n", shown);
    return finish(1);
  }
  return finish(checker.failed ? 1 : 0);
}

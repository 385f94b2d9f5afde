// A scroom-bar thumb drag on the SDL2 display under Xvfb, driven with xdotool: the press warps
// the pointer to the point of the screen that stands for the bar's state, a move across the
// screen scrolls, and the release puts the pointer back over the same spot of the moved thumb
// (read back with "xdotool getmouselocation"). Afterwards the X screen shows, over the window,
// the same pixels as the same drag played on the headless desktop (whose picture the headless
// run saves).
// Arguments: the step (drag), the output folder, then (for the X run) the folder of the headless
// run's picture. With NORV_DISPLAY=headless the program only saves its picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ctlkit/classes.h"
#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "x_check.h"
#include "scrollbar/norv_scroom_bar.h"
#include "win/com.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/user_constants.h"

namespace {

using norv::screen_check::pump_messages_until;

constexpr RECT kHost{100, 100, 500, 400};
constexpr POINT kBarAt{50, 50};
// On the thumb of the 200 x 20 bar with a quarter view in the middle (drawn from 69 to 131).
constexpr POINT kPress{kHost.left + kBarAt.x + 100, kHost.top + kBarAt.y + 10};

using x_check::Fail;

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) {
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(RGB(40, 90, 120));
    FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
    DeleteObject(brush);
    return 1;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "drag") != 0) return Fail("usage: ctlkit_scroom_x_check drag FOLDER [HEADLESS_FOLDER]");
  const x_check::Run run = x_check::StartRun(argc, argv);
  if (run.problem != nullptr) return Fail(run.problem);
  const bool headless = run.headless;
  const std::filesystem::path& folder = run.folder;
  const std::filesystem::path& headless_folder = run.headless_folder;

  HWND host = x_check::MakeHost("ScroomXHost", "scroom", HostProc, kHost);
  INorvControl* bar = nullptr;
  ctlkit::CreateObjectByClass(CLSID_NorvScroomBar, IID_INorvControl, reinterpret_cast<void**>(&bar));
  if (host == nullptr || bar == nullptr) return Fail("cannot make the window and the bar");
  auto& scroom = *static_cast<ctlkit::NorvScroomBar*>(static_cast<ctlkit::NorvControl*>(bar));
  const SIZE size{200, 20};
  bar->SetSize(ctlkit::kSizeHandle, &size);
  bar->SetAttribute(15, 1000);
  bar->SetDouble(0.25);
  bar->SetInt(375);
  auto finish = [&](int status) {
    bar->DestroyWindow();
    bar->Release();
    if (IsWindow(host)) DestroyWindow(host);
    CoUninitialize();
    return status;
  };
  if (FAILED(bar->CreateWindow(host, kBarAt.x, kBarAt.y))) return finish(Fail("no bar window"));
  norv::desktop::run_until_idle();
  if (!headless && !norv::screen_check::wait_for_own_window()) return finish(Fail("the window did not come"));

  const LONG cx = GetSystemMetrics(SM_CXSCREEN);
  const POINT across{cx * 3 / 4, GetSystemMetrics(SM_CYSCREEN) / 2};
  auto pressed = [&] { return (bar->GetState() & ctlkit::kStatePressed) != 0; };
  const std::string missed = x_check::Drag(headless, kPress, across, "thumb", "scroll", pressed,
                                           [&] { return scroom.position() == double(across.x) / cx; });
  if (!missed.empty()) return finish(Fail(missed.c_str()));
  // The thumb moved from 64 to 96 pixels: the pointer comes back 32 pixels right of the press.
  const POINT over_thumb{kPress.x + scroom.thumb_start() - 64, kPress.y};
  POINT pointer{};
  if (headless) {
    GetCursorPos(&pointer);
  } else if (!x_check::PointerLocation(&pointer)) {
    return finish(Fail("xdotool cannot tell the pointer"));
  }
  if (scroom.thumb_start() != 96 || pointer.x != over_thumb.x || pointer.y != over_thumb.y) {
    std::fprintf(stderr, "thumb at %d, pointer at (%ld,%ld), wanted (%ld,%ld)\n", scroom.thumb_start(), long(pointer.x),
                 long(pointer.y), long(over_thumb.x), long(over_thumb.y));
    return finish(1);
  }

  x_check::Checker checker{headless, folder, headless_folder};
  checker.Check("scroom", {kHost});
  return finish(checker.failed ? 1 : 0);
}

// A popup menu opened from a click in a window, on the SDL2 display under Xvfb, answered with
// xdotool by click-move-click ("click": the opening click's release chooses nothing, three moves
// reach an item and a second click chooses it), by press-drag-release ("drag"), and by
// type-ahead ("type": the key of "ř" on the Czech layout, a character whose low byte is Y, lights
// "Řada", not "Yellow", and Enter chooses it). While the menu is open with the item lit, the X
// screen shows, over the windows, the same pixels as the same script played on the headless
// desktop (whose pictures the headless run saves).
// Arguments: the step (click, drag or type), the output folder, then (for the X run) the folder of
// the headless run's pictures. With NORV_DISPLAY=headless the program only saves its pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ctlkit/classes.h"
#include "ctlkit/popup.h"
#include "lists/norv_popup_menu.h"
#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "win/com.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/user_constants.h"
#include "x_check.h"

namespace {

using norv::desktop::Image;
using norv::screen_check::pump_messages_until;
using x_check::Xdotool;

constexpr RECT kHost{100, 100, 500, 400};
constexpr POINT kOpenAt{300, 200};
constexpr long kChosenRow = 2;

using x_check::Fail;

ctlkit::NorvPopupMenu* g_menu = nullptr;
long g_result = -7;
bool g_tracked = false;

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_LBUTTONDOWN && !g_tracked) {
    g_tracked = true;
    POINT at{};
    GetCursorPos(&at);
    g_menu->Track(at.x, at.y, &g_result);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: ctlkit_popup_x_check click|drag|type FOLDER [HEADLESS_FOLDER]");
  const std::string step = argv[1];
  if (step != "click" && step != "drag" && step != "type") return Fail("the step is click, drag or type");
  const bool typed = step == "type";
  const x_check::Run run = x_check::StartRun(argc, argv);
  if (run.problem != nullptr) return Fail(run.problem);
  const bool headless = run.headless;
  const std::filesystem::path& folder = run.folder;
  const std::filesystem::path& headless_folder = run.headless_folder;

  HWND host = x_check::MakeHost("PopupXHost", "popup", HostProc, kHost);
  INorvPopup* made = nullptr;
  ctlkit::CreateObjectByClass(CLSID_NorvPopupMenu, IID_INorvPopupMenu, reinterpret_cast<void**>(&made));
  if (host == nullptr || made == nullptr) return Fail("cannot make the window and the menu");
  g_menu = static_cast<ctlkit::NorvPopupMenu*>(made);
  const std::vector<const char*> items = typed ? std::vector<const char*>{"Play", "Yellow", "\u0158ada", "Stop"}
                                               : std::vector<const char*>{"Play", "Pause", "Loop", "Stop"};
  for (const char* text : items) g_menu->AddItem(text, -1);
  auto finish = [&](int status) {
    g_menu->Release();
    if (IsWindow(host)) DestroyWindow(host);
    CoUninitialize();
    return status;
  };
  norv::desktop::run_until_idle();
  if (!headless && !norv::screen_check::wait_for_own_window()) return finish(Fail("the window did not come"));
  if (typed && !headless && !norv::run_program({"setxkbmap", "-layout", "cz"}))
    return finish(Fail("setxkbmap cannot set the Czech layout"));

  auto number = [](LONG value) { return std::to_string(value); };
  // The chosen row's centre on the screen, and points beside it the moves pass through.
  auto row_point = [](int dx) {
    RECT window{};
    GetWindowRect(g_menu->window(), &window);
    const RECT& row = g_menu->item(kChosenRow)->row;
    return POINT{window.left + (row.left + row.right) / 2 + dx, window.top + (row.top + row.bottom) / 2};
  };
  bool failed = false;
  int stage = 0;
  const DWORD since = GetTickCount();
  // Inside the menu's loop: move over the row (or type its first letter), look once it is lit,
  // then choose it.
  norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop&) {
    if (g_menu->window() == nullptr) return;
    if (stage == 0 && typed) {
      stage = 1;
      if (headless) norv::desktop::type_text("\u0159");
      else Xdotool({"key", "rcaron"});
      return;
    }
    if (stage == 0) {
      stage = 1;
      for (int dx : {-6, -3, 0}) {
        const POINT p = row_point(dx);
        if (headless) norv::desktop::mouse_move(p.x, p.y);
        else Xdotool({"mousemove", number(p.x), number(p.y)});
      }
      return;
    }
    if (stage == 1) {
      if (g_menu->hot_index() != kChosenRow) {
        // The typed letter has had its effect on the headless desktop; on X it has until the
        // patience runs out. A menu that lit no row or another one is closed with Escape.
        if (typed && (headless || GetTickCount() - since >= norv::screen_check::kPatienceMs)) {
          std::fprintf(stderr, "the typed letter lit row %ld\n", g_menu->hot_index());
          failed = true;
          stage = 2;
          if (headless) norv::desktop::key_press(VK_ESCAPE);
          else Xdotool({"key", "Escape"});
          return;
        }
        if (!headless) {
          Sleep(20);
          PostMessageA(g_menu->window(), WM_NULL, 0, 0);
        }
        return;
      }
      RECT area{};
      GetWindowRect(g_menu->window(), &area);
      const auto picture = headless_folder / ("headless-" + step + ".png");
      if (headless) {
        norv::desktop::save_png(norv::desktop::capture_desktop(), picture);
      } else {
        Image wanted, real;
        const auto shot = folder / ("screen-" + step + ".png");
        const bool same = norv::desktop::load_png(picture, &wanted) && norv::screen_check::screenshot(shot) &&
                          norv::desktop::load_png(shot, &real) && x_check::Compare({area}, real, wanted) == 0;
        if (!same) {
          if (GetTickCount() - since < norv::screen_check::kPatienceMs) {
            Sleep(20);
            PostMessageA(g_menu->window(), WM_NULL, 0, 0);
            return;
          }
          std::fprintf(stderr, "the screen does not show the headless picture\n");
          failed = true;
        }
      }
      stage = 2;
      const POINT p = row_point(0);
      if (typed) {
        if (headless) norv::desktop::key_press(VK_RETURN);
        else Xdotool({"key", "Return"});
      } else if (headless) {
        if (step == "click") norv::desktop::click(p.x, p.y);
        else norv::desktop::mouse_up(p.x, p.y);
      } else {
        Xdotool(step == "click" ? std::vector<std::string>{"click", "1"} : std::vector<std::string>{"mouseup", "1"});
      }
    }
  });
  // Click-move-click opens with a whole click; press-drag-release with the press alone.
  if (headless) {
    norv::desktop::mouse_move(kOpenAt.x, kOpenAt.y);
    if (step != "drag") norv::desktop::click(kOpenAt.x, kOpenAt.y);
    else norv::desktop::mouse_down(kOpenAt.x, kOpenAt.y);
    norv::desktop::run_until_idle();
  } else {
    Xdotool({"mousemove", number(kOpenAt.x), number(kOpenAt.y)});
    Xdotool(step != "drag" ? std::vector<std::string>{"click", "1"} : std::vector<std::string>{"mousedown", "1"});
    pump_messages_until([] { return g_tracked && g_menu->window() == nullptr; });
  }
  norv::desktop::set_idle_hook(nullptr);
  if (!g_tracked) return finish(Fail("the menu did not open"));
  if (g_result != kChosenRow) {
    std::fprintf(stderr, "the menu answered %ld\n", g_result);
    return finish(1);
  }
  return finish(failed ? 1 : 0);
}

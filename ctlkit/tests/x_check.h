// What the X checks of the controls share: the comparison of the X screen with the picture the
// same script left on the headless desktop, xdotool, and a host sink that only hears clicks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "ctlkit/control.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"

namespace x_check {

using norv::desktop::Image;

inline int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// Where a check's run works, from its arguments `STEP FOLDER [HEADLESS_FOLDER]` (the caller has
// checked the first two): its output folder, made and current, and the folder of the headless
// run's pictures (the headless run's own). COM is started. `problem` says what could not be done.
struct Run {
  bool headless = false;
  std::filesystem::path folder, headless_folder;
  const char* problem = nullptr;
};

inline Run StartRun(int argc, char** argv) {
  Run run;
  run.folder = argv[2];
  std::filesystem::create_directories(run.folder);
  run.headless = norv::headless_twin::is_twin();
  if (!run.headless && argc < 4) {
    run.problem = "the X run needs the headless run's folder";
    return run;
  }
  run.headless_folder = run.headless ? run.folder : std::filesystem::path(argv[3]);
  if (!SetCurrentDirectoryA(run.folder.string().c_str())) {
    run.problem = "no working folder";
  } else if (FAILED(CoInitialize(nullptr))) {
    run.problem = "no COM";
  }
  return run;
}

// No hover highlight for the controls of a run working in `folder`. The highlight goes out on a
// timer once the pointer has left, and timers wait on the headless desktop while they run on X,
// so a busy machine would show the two desktops different controls under a pointer that moved.
inline void TurnOffHoverHighlight(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Config");
  std::ofstream(folder / "Config" / "XEng.cfg") << "control.excitement.timeout=0\n";
}

// A visible pop-up host window of its own class at `place`; null when it cannot be made.
inline HWND MakeHost(const char* class_name, const char* title, WNDPROC procedure, const RECT& place) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = procedure;
  wc.lpszClassName = class_name;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (RegisterClassA(&wc) == 0) return nullptr;
  return CreateWindowExA(0, class_name, title, WS_POPUP | WS_VISIBLE, place.left, place.top, place.right - place.left,
                         place.bottom - place.top, nullptr, nullptr, nullptr, nullptr);
}

inline RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Pixels inside the windows that differ between the X screen and the headless picture (outside
// them the X server shows its own root, the headless desktop its background); -1 when a picture
// does not cover them.
inline long Compare(const std::vector<RECT>& windows, const Image& real, const Image& headless) {
  long differing = 0;
  for (const RECT& area : windows) {
    const long in_area = norv::screen_check::count_differences(real, headless, area);
    if (in_area < 0) return -1;
    differing += in_area;
  }
  return differing;
}

// The checked moment: the headless run saves its picture; the X run waits until the screen
// shows the headless run's picture inside the windows.
struct Checker {
  bool headless;
  std::filesystem::path folder, headless_folder;
  bool failed = false;

  bool Matches(const std::string& name, const std::vector<RECT>& windows) {
    if (headless) return norv::headless_twin::save_picture(folder / ("headless-" + name + ".png"));
    Image wanted;
    if (!norv::desktop::load_png(headless_folder / ("headless-" + name + ".png"), &wanted)) return false;
    Image real;
    if (!norv::headless_twin::take_screenshot(folder / ("screen-" + name + ".png"), &real)) return false;
    return Compare(windows, real, wanted) == 0;
  }
  // Pumps until the screen shows it (the X run) or saves it (the headless run).
  void Check(const std::string& name, const std::vector<RECT>& windows) {
    const bool shown = headless ? Matches(name, windows) : norv::screen_check::pump_messages_until([&] { return Matches(name, windows); });
    if (!shown) {
      std::fprintf(stderr, "the screen does not show the headless picture '%s'\n", name.c_str());
      failed = true;
    }
  }
};

// The host's sink, living as long as the check: it answers only OnClick, through Clicked.
class ClickSink : public INorvNotify {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (iid != IID_IUnknown && iid != IID_INorvNotify) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = static_cast<INorvNotify*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT OnDown(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnTrack(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnClick(INorvControl* control) override { return Clicked(control); }
  HRESULT OnRelease(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnPress(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRightClick(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnRightPress(INorvControl*) override { return E_NOTIMPL; }
  HRESULT OnHover(INorvControl*, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT OnDropFiles(INorvControl*, HDROP, IDataObject*) override { return E_NOTIMPL; }

 protected:
  ~ClickSink() = default;
  virtual HRESULT Clicked(INorvControl* control) = 0;
};

inline bool Xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  return norv::run_program(std::move(arguments));
}

// A press at `from`, a move to `to` and the release there: on the headless desktop through its
// mouse, on the X screen with xdotool, waiting after each step until the control has seen it
// (`pressed` after the press, `moved` after the move, no longer `pressed` after the release).
// What did not happen ("the press did not reach the " + `part`, ...), or empty.
template <typename Pressed, typename Moved>
std::string Drag(bool headless, POINT from, POINT to, const std::string& part, const std::string& effect,
                 Pressed&& pressed, Moved&& moved) {
  if (headless) {
    norv::desktop::mouse_move(from.x, from.y);
    norv::desktop::mouse_down(from.x, from.y);
    norv::desktop::run_until_idle();
    norv::desktop::mouse_move(to.x, to.y);
    norv::desktop::mouse_up(to.x, to.y);
    norv::desktop::run_until_idle();
    return {};
  }
  using norv::screen_check::pump_messages_until;
  Xdotool({"mousemove", std::to_string(from.x), std::to_string(from.y)});
  Xdotool({"mousedown", "1"});
  if (!pump_messages_until(pressed)) return "the press did not reach the " + part;
  Xdotool({"mousemove", std::to_string(to.x), std::to_string(to.y)});
  if (!pump_messages_until(moved)) return "the drag did not " + effect;
  Xdotool({"mouseup", "1"});
  if (!pump_messages_until([&] { return !pressed(); })) return "the release did not come";
  return {};
}

// Where X has the pointer, as "xdotool getmouselocation" reports it.
inline bool PointerLocation(POINT* out) {
  FILE* pipe = popen("xdotool getmouselocation", "r");
  if (pipe == nullptr) return false;
  int x = 0, y = 0;
  const bool read = std::fscanf(pipe, "x:%d y:%d", &x, &y) == 2;
  const bool ended = pclose(pipe) == 0;
  *out = POINT{x, y};
  return read && ended;
}

}  // namespace x_check

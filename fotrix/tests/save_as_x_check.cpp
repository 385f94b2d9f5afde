// The picture Save As on the SDL2 display (under Xvfb): the screenshot of the dialog, with
// "Advanced..." below the standard controls, must show the same pixels as the same dialog on the
// headless display, and a name typed with xdotool comes back with the chosen type.
// Run with NORV_DISPLAY=headless, the program only saves its picture of the dialog. Arguments:
// the output folder and, on X, the headless picture.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "dialogs/fotrix_file_dialog.h"
#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/screen_check.h"
#include "win/com.h"
#include "win/commdlg.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"

namespace {

struct Run {
  bool headless = false;
  std::filesystem::path folder, headless_picture;
  RECT dialog{};
  bool advanced_below = false;
  bool looked = false;
  std::thread driver;
  std::atomic<long> differing{-1};
  std::atomic<bool> typed{false};
};

Run& run() {
  static Run r;
  return r;
}

// Where the dialog is and whether its own part sits below the standard controls.
void Look(HWND dialog) {
  Run& r = run();
  r.looked = true;
  GetWindowRect(dialog, &r.dialog);
  HWND advanced = nullptr;
  for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr && advanced == nullptr; w = GetWindow(w, GW_HWNDNEXT))
    advanced = GetDlgItem(w, fotrix::kAdvancedButton);
  RECT button{}, cancel{}, name{};
  GetWindowRect(advanced, &button);
  GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
  GetWindowRect(GetDlgItem(dialog, edt1), &name);
  r.advanced_below = advanced != nullptr && button.top >= cancel.bottom && button.top >= name.bottom &&
                     button.bottom <= r.dialog.bottom;
}

// The user's side on X: waits until the screen shows the headless picture, then types a name
// and presses Enter.
void Drive() {
  Run& r = run();
  norv::desktop::Image headless;
  if (norv::headless_twin::load_picture(r.headless_picture, &headless)) {
    r.differing = norv::headless_twin::watch_for_picture(
        r.folder / "screen.png",
        [&](const norv::desktop::Image& real) { return norv::screen_check::count_differences(real, headless, r.dialog); });
    if (r.differing == -2) std::fprintf(stderr, "no screenshot\n");
  }
  const POINT name{(r.dialog.left + r.dialog.right) / 2, r.dialog.top + 10};
  bool ok = norv::run_program({"xdotool", "mousemove", std::to_string(name.x), std::to_string(name.y)});
  ok = ok && norv::run_program({"xdotool", "type", "--delay", "50", "shot"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ok = ok && norv::run_program({"xdotool", "key", "Return"});
  r.typed = ok;
}

HWND SaveAsDialog() {
  HWND active = GetActiveWindow();
  return active != nullptr && GetDlgItem(active, fotrix::kFileTypeList) != nullptr ? active : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  Run& r = run();
  r.folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(r.folder);
  r.headless = norv::headless_twin::is_twin();
  if (!r.headless && argc < 3) {
    std::fprintf(stderr, "usage: fotrix_save_as_x_check FOLDER HEADLESS_PICTURE\n");
    return 2;
  }
  if (!r.headless) r.headless_picture = argv[2];
  if (FAILED(CoInitialize(nullptr))) return 1;
  // The save types come from the picture library, registered here as the installer does.
  HMODULE library = LoadLibraryA(FOTRIX_PICTURE_LIBRARY);
  using RegisterServer = HRESULT (*)();
  auto entry = library != nullptr ? reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer")) : nullptr;
  if (entry == nullptr || FAILED(entry())) {
    std::fprintf(stderr, "the picture library does not register\n");
    return 1;
  }
  CreateDirectoryA("C:\\snaps", nullptr);
  SetCurrentDirectoryA("C:\\snaps");
  int result = 0;
  CString name = "picture.bmp";
  {
    fotrix::FileTypeCatalog catalogue;
    catalogue.Build("Desktop Wallpaper");
    fotrix::SaveAsContext context;
    context.catalog = &catalogue;
    fotrix::CFotrixFileDialog dialog(context, FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    IPixvertFormat4* format = nullptr;
    if (r.headless) {
      bool saved = false;
      norv::desktop::set_modal_dialog_hook([&](HWND shown) {
        Look(shown);
        saved = norv::headless_twin::save_picture(r.folder / "headless.png");
        norv::desktop::answer_file_dialog(shown, "shot");
      });
      result = dialog.RunSaveAs(name, &format, TRUE, FALSE);
      norv::desktop::set_modal_dialog_hook({});
      if (!saved) std::fprintf(stderr, "no headless picture of the dialog\n");
      result = saved && r.advanced_below && result == IDOK ? IDOK : 0;
    } else {
      // The user's side starts once the dialog's loop first has nothing to do.
      norv::desktop::set_idle_hook([](const norv::desktop::IdleLoop&) {
        Run& state = run();
        HWND shown = SaveAsDialog();
        if (state.looked || shown == nullptr || !IsWindowVisible(shown)) return;
        Look(shown);
        state.driver = std::thread(Drive);
      });
      result = dialog.RunSaveAs(name, &format, TRUE, FALSE);
      norv::desktop::set_idle_hook({});
      if (r.driver.joinable()) r.driver.join();
    }
    if (format != nullptr) format->Release();
  }
  CoUninitialize();
  if (r.headless) return result == IDOK ? 0 : 1;
  bool ok = true;
  auto check = [&ok](bool good, const char* what) {
    if (!good) std::fprintf(stderr, "save_as_x_check: %s\n", what);
    ok = ok && good;
  };
  std::fprintf(stderr, "%ld differing pixels\n", r.differing.load());
  check(r.differing == 0, "the screen does not show the headless picture of the dialog");
  check(r.advanced_below, "Advanced... does not sit below the standard controls");
  check(r.typed, "xdotool failed");
  check(result == IDOK, "the dialog did not answer OK");
  check(_stricmp(name, "shot.bmp") == 0, "the typed name did not come back with the first type's extension");
  if (!ok) std::fprintf(stderr, "answered %d with \"%s\"\n", result, static_cast<const char*>(name));
  return ok ? 0 : 1;
}

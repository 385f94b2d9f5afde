// A hooked open dialog with a child template on the SDL2 display (under Xvfb): the screenshot of
// the dialog must show the same pixels as the same dialog on the headless display (the child
// template below the standard controls included), and a file chosen by real clicks (xdotool) in
// the list, then on Open, comes back with the hook's notifications in order.
// Run with NORV_DISPLAY=headless, the program only saves its picture of the dialog. Arguments:
// the output folder and, on X, the headless picture.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/headless_twin.h"
#include "norv/screen_check.h"
#include "win/commdlg.h"
#include "win/file.h"
#include "win/user.h"

namespace {

constexpr UINT_PTR kLookTimer = 1;

// Screen places the driving thread needs, read on the dialog's thread.
struct Places {
  RECT dialog{};
  RECT template_box{};
  POINT file_item{};
  POINT open_button{};
};

struct Run {
  bool headless = false;
  std::filesystem::path folder;
  std::filesystem::path headless_picture;
  std::vector<UINT> notes;
  std::string file_at_ok;
  bool template_below = false;
  std::thread driver;
  std::atomic<long> differing{-1};
  std::atomic<bool> clicked{false};
};

Run& run() {
  static Run r;
  return r;
}

POINT centre(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The user's side: waits until the screen shows the headless picture of the dialog, then clicks
// the file in the list and the Open button.
void drive(Places places) {
  Run& r = run();
  norv::desktop::Image headless;
  if (norv::headless_twin::load_picture(r.headless_picture, &headless)) {
    // The dialog's thread runs its own loop: this side only looks, until the picture is there or
    // a busy machine's patience has run out.
    r.differing = norv::headless_twin::watch_for_picture(
        r.folder / "screen.png",
        [&](const norv::desktop::Image& real) { return norv::screen_check::count_differences(real, headless, places.dialog); });
    if (r.differing == -2) std::fprintf(stderr, "no screenshot\n");
  }
  auto click = [](POINT p) {
    return norv::run_program({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
  };
  bool ok = click(places.file_item);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ok = ok && click(places.open_button);
  r.clicked = ok;
}

// The dialog as it stands, once shown: what the comparison and the clicks need.
Places look(HWND child) {
  HWND dialog = GetParent(child);
  Places places;
  GetWindowRect(dialog, &places.dialog);
  GetWindowRect(GetDlgItem(child, 500), &places.template_box);
  RECT cancel{};
  GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
  RECT name{};
  GetWindowRect(GetDlgItem(dialog, edt1), &name);
  run().template_below = places.template_box.top >= cancel.bottom && places.template_box.top >= name.bottom &&
                         places.template_box.bottom <= places.dialog.bottom;
  HWND list = GetDlgItem(dialog, lst1);
  // The third entry after "[..]" and "[Sub]": the first file.
  RECT item{};
  SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ClientToScreen(list, &p);
  places.file_item = p;
  places.open_button = centre(GetDlgItem(dialog, IDOK));
  return places;
}

UINT_PTR CALLBACK hook(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  Run& r = run();
  if (message == WM_TIMER && wparam == kLookTimer) {
    KillTimer(child, kLookTimer);
    r.driver = std::thread(drive, look(child));
    return TRUE;
  }
  if (message != WM_NOTIFY) return 0;
  const auto* note = reinterpret_cast<const OFNOTIFYA*>(lparam);
  r.notes.push_back(note->hdr.code);
  // On X, the user's side starts once the dialog has been shown and painted.
  if (note->hdr.code == CDN_INITDONE && !r.headless) SetTimer(child, kLookTimer, 500, nullptr);
  if (note->hdr.code == CDN_FILEOK) r.file_at_ok = note->pszFile;
  return 0;
}

void make_files() {
  CreateDirectoryA("C:\\xdlg", nullptr);
  CreateDirectoryA("C:\\xdlg\\Sub", nullptr);
  for (const char* name : {"C:\\xdlg\\Alpha.txt", "C:\\xdlg\\beta.txt", "C:\\xdlg\\notes.doc"}) {
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Run& r = run();
  r.folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(r.folder);
  r.headless = norv::headless_twin::is_twin();
  if (!r.headless && argc < 3) {
    std::fprintf(stderr, "usage: file_dialog_x_check FOLDER HEADLESS_PICTURE\n");
    return 2;
  }
  if (!r.headless) r.headless_picture = argv[2];
  make_files();

  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "Text files\0*.txt\0All files\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = "C:\\xdlg";
  ofn.lpstrTitle = "Choose a file";
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  ofn.lpfnHook = hook;
  ofn.lpTemplateName = MAKEINTRESOURCEA(200);

  if (r.headless) {
    // The picture of the dialog as the headless display shows it; then the dialog is cancelled.
    bool saved = false;
    norv::desktop::set_modal_dialog_hook([&saved, &r](HWND dialog) {
      saved = norv::headless_twin::save_picture(r.folder / "headless.png");
      norv::desktop::answer_file_dialog(dialog, "", IDCANCEL);
    });
    BOOL chosen = GetOpenFileNameA(&ofn);
    norv::desktop::set_modal_dialog_hook({});
    if (!saved || chosen) std::fprintf(stderr, "no headless picture of the dialog\n");
    return saved && !chosen ? 0 : 1;
  }

  BOOL chosen = GetOpenFileNameA(&ofn);
  if (r.driver.joinable()) r.driver.join();
  bool ok = true;
  auto check = [&ok](bool good, const char* what) {
    if (!good) std::fprintf(stderr, "file_dialog_x_check: %s\n", what);
    ok = ok && good;
  };
  std::fprintf(stderr, "%ld differing pixels\n", r.differing.load());
  check(r.differing == 0, "the screen does not show the headless picture of the dialog");
  check(r.template_below, "the child template does not sit below the standard controls");
  check(r.clicked, "xdotool failed");
  check(chosen != FALSE, "the dialog did not return a file");
  check(std::strcmp(file, "C:\\xdlg\\Alpha.txt") == 0, "the clicked file did not come back");
  check(r.file_at_ok == "C:\\xdlg\\Alpha.txt", "the hook saw another file at OK");
  check(r.notes == std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_SELCHANGE, CDN_FILEOK},
        "the hook's notifications are not in order");
  if (!ok) {
    std::fprintf(stderr, "returned \"%s\", notifications:", file);
    for (UINT n : r.notes) std::fprintf(stderr, " %d", int(n));
    std::fprintf(stderr, "\n");
  }
  return ok ? 0 : 1;
}

// setupdriver: runs the installer `_stager` in this process on the headless desktop and presses
// its controls by their texts with clicks, as a person would.
//
//   setupdriver install MEDIUM [--drive D] [--portions] [--pictures FOLDER]
//                                            the full install from MEDIUM (the command line and the
//                                            current folder), on drive D chosen in the drive
//                                            page's popup; with --portions the portions page is
//                                            opened first (through "Install/Uninstall parts" and
//                                            "Next") and left with "Previous"; leaves the finish
//                                            page with "Later" or "Exit"
//   setupdriver uninstall                    as `_stager` without a command line: the full removal,
//                                            ended with "Now"
//
// It prints each page it sees. Exit 0 only when the finish page was reached; 1 when the installer
// stopped anywhere else; 2 for a command line it cannot read. With --pictures, before each press
// it saves the window as FOLDER/<n>.png and adds a line to FOLDER/walk.txt: the picture, the
// window's screen position, the point it clicks, and the rectangles (left top right bottom, in the
// window) of the figures of free space, which differ from one run to the next; a check on a real
// display walks the same way and compares.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "setup/installer_program.h"
#include "setup/installer_steps.h"
#include "win/sync.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

// Leaks inside system libraries that the layer cannot free: fontconfig keeps part of the
// configuration it parses for the life of the process (the installer adds its own font).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

const char* StageName(setup::InstallerStage stage) {
  switch (stage) {
    case setup::InstallerStage::welcome: return "welcome";
    case setup::InstallerStage::drive: return "drive";
    case setup::InstallerStage::what_to_do: return "what to do";
    case setup::InstallerStage::portions: return "portions";
    case setup::InstallerStage::components: return "components";
    case setup::InstallerStage::copying: return "copying";
    case setup::InstallerStage::post_install: return "post-install";
    case setup::InstallerStage::error: return "error";
    case setup::InstallerStage::disk_full: return "disk full";
    case setup::InstallerStage::not_installed: return "not installed";
    case setup::InstallerStage::finish: return "finish";
    case setup::InstallerStage::closed: return "closed";
  }
  return "?";
}

// Off the window, so that no control is left lit where the pointer clicked.
constexpr POINT kPointerAway{1000, 750};

class Driver {
 public:
  Driver(setup::InstallerProgram& program, std::filesystem::path pictures)
      : window_(program.window()), pictures_(std::move(pictures)) {}

  setup::InstallerApp& app() { return window_.app(); }

  // Dispatches until nothing is left to do and the installer is not copying or finishing its
  // install, then prints the page when it changed.
  void Settle() {
    norv::desktop::run_until_idle();
    MSG message;
    while (IsWindow(window_.hwnd()) && (app().stage() == setup::InstallerStage::copying ||
                                        app().stage() == setup::InstallerStage::post_install) &&
           GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    norv::desktop::run_until_idle();
    const setup::InstallerScreen& screen = app().screen();
    const auto& lines = screen.status.lines;
    const std::string page =
        std::string(StageName(app().stage())) + ": " + lines[0] + " | " + lines[1] + " | " + lines[2];
    if (page != last_page_) std::printf("page %s\n", page.c_str());
    last_page_ = page;
  }

  // Clicks the shown control whose text is `text` (or starts with it, with `prefix`).
  bool Press(const std::string& text, bool prefix = false) {
    if (!IsWindow(window_.hwnd())) return false;
    for (const setup::PressableControl& control : window_.Pressables()) {
      if (prefix ? control.text.rfind(text, 0) != 0 : control.text != text) continue;
      std::printf("press \"%s\"\n", control.text.c_str());
      const POINT at{(control.screen.left + control.screen.right) / 2, (control.screen.top + control.screen.bottom) / 2};
      if (!pictures_.empty() && !SavePicture(at)) return false;
      norv::desktop::click(at.x, at.y);
      Settle();
      norv::desktop::mouse_move(kPointerAway.x, kPointerAway.y);
      norv::desktop::run_until_idle();
      return true;
    }
    std::fprintf(stderr, "setupdriver: no control \"%s\" on the %s page\n", text.c_str(), StageName(app().stage()));
    return false;
  }

  // Opens the drive popup by its field and chooses `drive` in it with the keys, as a person
  // would: Down to the drive's item, then Enter.
  bool ChooseDrive(char drive) {
    const std::vector<char>& drives = app().screen().drives;
    const auto item = std::find(drives.begin(), drives.end(), char(std::toupper(static_cast<unsigned char>(drive))));
    if (item == drives.end()) {
      std::fprintf(stderr, "setupdriver: the drive page does not offer %c:\n", drive);
      return false;
    }
    const char letter = *item;
    std::vector<int> keys(std::size_t(item - drives.begin()) + 1, VK_DOWN);
    keys.push_back(VK_RETURN);
    std::size_t next = 0;
    // The popup's own loop takes the keys while it holds the capture.
    norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop& loop) {
      if (loop.depth >= 1 && next < keys.size() && GetCapture() != nullptr) norv::desktop::key_press(keys[next++]);
    });
    const bool pressed = Press(app().screen().drive_field);
    norv::desktop::set_idle_hook(nullptr);
    const bool chosen = pressed && next == keys.size() && !app().screen().drive_field.empty() &&
                        app().screen().drive_field[0] == letter;
    if (!chosen) std::fprintf(stderr, "setupdriver: the drive popup did not choose %c:\n", letter);
    return chosen;
  }

  // Checks the box whose text starts with `text` unless it is checked.
  bool Choose(const std::string& text) {
    for (const setup::WizardBox& box : app().screen().boxes)
      if (box.text.rfind(text, 0) == 0) return box.checked || Press(text, true);
    std::fprintf(stderr, "setupdriver: no choice \"%s\" on the %s page\n", text.c_str(), StageName(app().stage()));
    return false;
  }

 private:
  bool SavePicture(POINT click) {
    const std::string name = std::to_string(++pictures_saved_) + ".png";
    if (!norv::desktop::save_png(norv::desktop::capture_window(window_.hwnd()), pictures_ / name)) {
      std::fprintf(stderr, "setupdriver: cannot save %s\n", name.c_str());
      return false;
    }
    RECT frame{};
    GetWindowRect(window_.hwnd(), &frame);
    std::ofstream walk(pictures_ / "walk.txt", std::ios::app);
    walk << name << ' ' << frame.left << ' ' << frame.top << ' ' << click.x << ' ' << click.y;
    for (const setup::PressableControl& control : window_.Controls())
      if (control.shown && control.text.find("Free Space Available") != std::string::npos)
        walk << ' ' << control.screen.left - frame.left << ' ' << control.screen.top - frame.top << ' '
             << control.screen.right - frame.left << ' ' << control.screen.bottom - frame.top;
    walk << '\n';
    return bool(walk);
  }

  setup::InstallerWindow& window_;
  std::filesystem::path pictures_;
  int pictures_saved_ = 0;
  std::string last_page_;
};

int Install(Driver& driver, char drive, bool portions) {
  driver.Settle();
  if (!driver.Press("Next")) return 1;
  if (driver.app().stage() == setup::InstallerStage::drive) {
    if (drive != 0 && !driver.ChooseDrive(drive)) return 1;
    if (!driver.Press("Next")) return 1;
  }
  if (portions) {
    if (!driver.Choose("Install/Uninstall parts") || !driver.Press("Next")) return 1;
    if (driver.app().stage() != setup::InstallerStage::portions || !driver.Press("Previous")) return 1;
  }
  if (!driver.Choose("Full Install") || !driver.Press("Begin")) return 1;
  if (driver.app().stage() != setup::InstallerStage::finish) return 1;
  return driver.Press(driver.app().screen().cancel == "Later" ? "Later" : "Exit") ? 0 : 1;
}

int Uninstall(Driver& driver) {
  driver.Settle();
  if (!driver.Press("Next")) return 1;
  if (driver.app().stage() == setup::InstallerStage::drive && !driver.Press("Next")) return 1;
  if (!driver.Choose("Full Uninstall") || !driver.Press("Begin")) return 1;
  if (driver.app().stage() != setup::InstallerStage::finish) return 1;
  return driver.Press("Now") ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: setupdriver install MEDIUM [--drive D] [--portions] [--pictures FOLDER] | setupdriver uninstall\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("NORV_DISPLAY", "headless", 0);
  setenv("NORV_CLOCK", "virtual", 0);
  setenv("NORV_AUDIO", "null", 0);
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::string command_line;
  char drive = 0;
  bool portions = false;
  std::filesystem::path pictures;
  if (command == "install") {
    if (argc < 3) return Usage();
    command_line = argv[2];
    for (int i = 3; i < argc; ++i) {
      if (std::strcmp(argv[i], "--portions") == 0) portions = true;
      else if (i + 1 < argc && std::strcmp(argv[i], "--drive") == 0 && argv[i + 1][0] != 0) drive = argv[++i][0];
      else if (i + 1 < argc && std::strcmp(argv[i], "--pictures") == 0 && argv[i + 1][0] != 0) pictures = argv[++i];
      else return Usage();
    }
  } else if (command != "uninstall" || argc != 2) {
    return Usage();
  }
  if (!pictures.empty()) {
    std::error_code error;
    std::filesystem::remove_all(pictures, error);
    if (!std::filesystem::create_directories(pictures, error)) {
      std::fprintf(stderr, "setupdriver: cannot make %s\n", pictures.c_str());
      return 2;
    }
  }

  HANDLE mutex = CreateMutexA(nullptr, FALSE, setup::kSetupMutex);
  if (mutex == nullptr || WaitForSingleObject(mutex, setup::kSetupMutexWaitMs) == WAIT_TIMEOUT) {
    std::fprintf(stderr, "setupdriver: %s\n", setup::kAlreadyRunning);
    return 1;
  }
  int result = 1;
  {
    int exit_code = 0;
    auto program = setup::InstallerProgram::Start(command_line, exit_code);
    if (!program) {
      std::fprintf(stderr, "setupdriver: the installer ended at its start (exit %d)\n", exit_code);
    } else {
      Driver driver(*program, pictures);
      result = command == "install" ? Install(driver, drive, portions) : Uninstall(driver);
      norv::desktop::run_until_idle();
    }
  }
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return result;
}

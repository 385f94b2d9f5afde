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
#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using norv::screen_check::pump_messages_until;

constexpr RECT kPlace{60, 40, 700, 520};  // 640 x 480

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

bool Register(const std::filesystem::path& library) {
  HMODULE module = LoadLibraryA(library.string().c_str());
  if (module == nullptr) return false;
  auto register_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, "DllRegisterServer"));
  const bool registered = register_server != nullptr && register_server() == S_OK;
  FreeLibrary(module);
  return registered;
}

LRESULT HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// Pixels of the window that differ between the X screen and the headless picture; -1 when a
// picture does not cover the window.
long Compare(const norv::desktop::Image& real, const norv::desktop::Image& headless) {
  long differing = 0;
  for (int y = kPlace.top; y < kPlace.bottom; ++y) {
    for (int x = kPlace.left; x < kPlace.right; ++x) {
      if (x >= real.width || y >= real.height || x >= headless.width || y >= headless.height) return -1;
      if (real.at(x, y) == headless.at(x, y)) continue;
      if (differing++ == 0) {
        std::fprintf(stderr, "first difference at (%d,%d): screen %06X, headless %06X\n", x, y, real.at(x, y),
                     headless.at(x, y));
      }
    }
  }
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Fail("usage: help_x_check PROGRAM_FOLDER HELP_FOLDER PAGE FOLDER [HEADLESS_PNG]");
  const std::filesystem::path programs = argv[1];
  const std::filesystem::path help = argv[2];
  const std::string page = argv[3];
  const std::filesystem::path folder = argv[4];
  std::filesystem::create_directories(folder);
  const char* backend = std::getenv("NORV_DISPLAY");
  const bool headless = backend != nullptr && std::strcmp(backend, "headless") == 0;
  if (FAILED(CoInitialize(nullptr))) return Fail("no COM");
  for (const char* library : {"help.so", "ctlkit2.so", "pixvert2.so"}) {
    if (!Register(programs / library)) return Fail("a server does not register");
  }
  if (!SetCurrentDirectoryA(help.string().c_str())) return Fail("no help folder");

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "HelpXHost";
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (RegisterClassA(&wc) == 0) return Fail("no window class");
  HWND host = CreateWindowExA(0, "HelpXHost", "Help", WS_POPUP | WS_VISIBLE, kPlace.left, kPlace.top,
                              kPlace.right - kPlace.left, kPlace.bottom - kPlace.top, nullptr, nullptr, nullptr,
                              nullptr);
  IHelpServer* server = nullptr;
  CoCreateInstance(CLSID_HelpServer, nullptr, CLSCTX_INPROC_SERVER, IID_IHelpServer,
                   reinterpret_cast<void**>(&server));
  if (host == nullptr || server == nullptr) return Fail("cannot make the host window or the help server");
  auto finish = [&](int status) {
    server->Release();
    if (IsWindow(host)) DestroyWindow(host);
    CoUninitialize();
    return status;
  };
  HelpError noName{12, 7, E_FAIL};
  const std::string path = "..\\Help\\Content\\Fxd\\" + page;
  if (server->Open(host) != S_OK || server->ShowPage(0, kShowFullPath, path.c_str(), &noName) != S_OK) {
    return finish(Fail("the page is not shown"));
  }
  norv::desktop::run_until_idle();
  if (headless) {
    const bool saved = norv::desktop::save_png(norv::desktop::capture_desktop(), folder / "headless.png");
    return finish(saved ? 0 : 1);
  }
  if (!norv::screen_check::wait_for_own_window()) return finish(Fail("the window did not come"));

  norv::desktop::Image wanted;
  if (argc < 6 || !norv::desktop::load_png(argv[5], &wanted)) return finish(Fail("cannot read the headless picture"));
  // The X server shows the window's last picture once SDL has caught up.
  const long differing = norv::screen_check::wait_for_screen<norv::desktop::Image>(
      folder / "screen.png", norv::desktop::load_png,
      [&](const norv::desktop::Image& real) { return Compare(real, wanted); });
  if (differing == -2) return finish(Fail("no screenshot"));
  std::fprintf(stderr, "%ld differing pixels\n", differing);
  return finish(differing == 0 ? 0 : 1);
}

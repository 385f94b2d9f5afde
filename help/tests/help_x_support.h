// What the help server's checks on a real X server share: the server in a host window made the
// way the help host makes it. The screen is compared with the headless picture by
// norv::screen_check::count_differences.
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include "help/help_server.h"
#include "norv/desktop_test.h"
#include "norv/register_server.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help::x_check {

inline int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

inline bool RegisterServers(const std::filesystem::path& programs, std::initializer_list<const char*> libraries) {
  for (const char* library : libraries) {
    if (!norv::register_server(programs / library)) return false;
  }
  return true;
}

inline LRESULT HostProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

// A visible 640 x 480 host window at `place`, as the help host makes it; null when it cannot be made.
inline HWND MakeHost(const RECT& place) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "HelpXHost";
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (RegisterClassA(&wc) == 0) return nullptr;
  return CreateWindowExA(0, "HelpXHost", "Help", WS_POPUP | WS_VISIBLE, place.left, place.top,
                         place.right - place.left, place.bottom - place.top, nullptr, nullptr, nullptr, nullptr);
}

// The help server in a host window, made the way the help host makes them: COM started, the
// servers registered from the program folder, the help folder current. `problem` says what could
// not be done; everything made is let go at the end.
class HostedServer {
 public:
  HostedServer(const std::filesystem::path& programs, std::initializer_list<const char*> libraries,
               const std::filesystem::path& help, const RECT& place) {
    if (FAILED(CoInitialize(nullptr))) {
      problem = "no COM";
      return;
    }
    com_started_ = true;
    if (!RegisterServers(programs, libraries)) {
      problem = "a server does not register";
    } else if (!SetCurrentDirectoryA(help.string().c_str())) {
      problem = "no help folder";
    } else {
      host = MakeHost(place);
      CoCreateInstance(CLSID_HelpServer, nullptr, CLSCTX_INPROC_SERVER, IID_IHelpServer,
                       reinterpret_cast<void**>(&server));
      if (host == nullptr || server == nullptr) problem = "cannot make the host window or the help server";
    }
  }
  ~HostedServer() {
    if (server != nullptr) server->Release();
    if (host != nullptr && IsWindow(host)) DestroyWindow(host);
    if (com_started_) CoUninitialize();
  }
  HostedServer(const HostedServer&) = delete;
  HostedServer& operator=(const HostedServer&) = delete;

  HWND host = nullptr;
  IHelpServer* server = nullptr;
  const char* problem = nullptr;

 private:
  bool com_started_ = false;
};

}  // namespace help::x_check

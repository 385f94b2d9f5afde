// What the help server's checks on a real X server share: the server in a host window made the
// way the help host makes it, and the count of pixels in which the X screen and the headless
// picture differ inside the window.
#pragma once

#include <cstdint>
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

// Whether two colours differ by more than `tolerance` in any channel.
inline bool Differ(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int delta = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (delta > tolerance || delta < -tolerance) return true;
  }
  return false;
}

// Pixels inside `area` that differ between the X screen and the headless picture by more than
// `tolerance` in a channel; -1 when a picture does not cover it.
inline long Compare(const norv::desktop::Image& real, const norv::desktop::Image& headless, const RECT& area,
                    int tolerance = 0) {
  long differing = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (x >= real.width || y >= real.height || x >= headless.width || y >= headless.height) return -1;
      if (!Differ(real.at(x, y), headless.at(x, y), tolerance)) continue;
      if (differing++ == 0) {
        std::fprintf(stderr, "first difference at (%d,%d): screen %06X, headless %06X\n", x, y, real.at(x, y),
                     headless.at(x, y));
      }
    }
  }
  return differing;
}

}  // namespace help::x_check

// Fhelp: the help host that the suite's programs start with a topic. It makes the help server,
// gives it a 640 x 480 window and shows the topic's page there; the names of the picons clicked
// on a page are printed one a line. It ends when its window closes; on a display nobody can use
// (the headless one) it ends once the page is shown.
//
//   Fhelp ["<suite>,<product>,<page>"]
//
// Leading blanks are skipped; the page is read from "..\Help\Content\Fxd\" with the help folder,
// where Fhelp lies, as the current folder. Without a topic the home page is shown.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "com_session.h"
#include "help/help_messages.h"
#include "help/help_server.h"
#include "norv/user_input.h"
#include "tool_files.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

constexpr const char* kWindowClass = "FhelpHost";
constexpr int kWidth = 640;
constexpr int kHeight = 480;

int Usage() {
  std::fprintf(stderr, "usage: Fhelp [\"<suite>,<product>,<page>\"]\n");
  return 2;
}

// The page of a topic "<suite>,<product>,<page>": a bare file name, so that a topic can only
// name a page of the help pages' own folder.
std::optional<std::string> TopicPage(std::string_view topic) {
  while (!topic.empty() && (topic.front() == ' ' || topic.front() == '\t')) topic.remove_prefix(1);
  const std::size_t first = topic.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = topic.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view page = topic.substr(second + 1);
  while (!page.empty() && (page.back() == ' ' || page.back() == '\t' || page.back() == '\r' || page.back() == '\n')) {
    page.remove_suffix(1);
  }
  if (page.empty() || page.find_first_of("\\/:,") != std::string_view::npos || page == "." || page == "..") {
    return std::nullopt;
  }
  return std::string(page);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case HSM_PICONCLICK:
    case HSM_PICONDBLCLK:
      // The name is valid only during this call.
      if (lparam != 0) {
        std::printf("%s\n", reinterpret_cast<const char*>(lparam));
        std::fflush(stdout);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

// The help folder is where this program lies: pages are named relative to it.
bool EnterHelpFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  std::string folder(path, length);
  const std::size_t slash = folder.find_last_of("\\/");
  if (slash == std::string::npos) return false;
  folder.resize(slash);
  return SetCurrentDirectoryA(folder.c_str()) != FALSE;
}

// Handles what is waiting; false once the window has gone.
bool PumpPending() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return toolkit::Main("Fhelp", [&] {
    if (argc > 2) return Usage();
    std::optional<std::string> page;
    if (argc == 2) {
      page = TopicPage(argv[1]);
      if (!page) {
        std::fprintf(stderr, "Fhelp: the topic \"%s\" is not \"<suite>,<product>,<page>\" with a page name\n", argv[1]);
        return 2;
      }
    }
    if (!EnterHelpFolder()) {
      std::fprintf(stderr, "Fhelp: cannot enter the help folder\n");
      return 1;
    }
    toolkit::ComSession com;
    IHelpServer* server = nullptr;
    const HRESULT made = CoCreateInstance(CLSID_HelpServer, nullptr, CLSCTX_INPROC_SERVER, IID_IHelpServer,
                                          reinterpret_cast<void**>(&server));
    if (FAILED(made) || server == nullptr) {
      std::fprintf(stderr, "Fhelp: the help server cannot be made (0x%08X): register help.so with regsvr32\n",
                   static_cast<unsigned>(made));
      return 1;
    }

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, kWindowClass, "Help", WS_OVERLAPPEDWINDOW, 0, 0, kWidth,
                                  kHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
      std::fprintf(stderr, "Fhelp: cannot make its window\n");
      server->Release();
      return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    int status = 0;
    if (FAILED(server->Open(window))) {
      std::fprintf(stderr, "Fhelp: the help server could not take its window\n");
      status = 1;
    } else {
      // A page that cannot be read is shown as a message page by the server itself.
      HelpError noName{12, 7, E_FAIL};
      const std::string path = page ? "..\\Help\\Content\\Fxd\\" + *page : "";
      const HRESULT shown = page ? server->ShowPage(0, kShowFullPath, path.c_str(), &noName)
                                 : server->ShowPage(0, 0, nullptr, &noName);
      if (FAILED(shown)) {
        std::fprintf(stderr, "Fhelp: the page could not be shown (0x%08X)\n", static_cast<unsigned>(shown));
        status = 1;
      }
    }

    if (status == 0 && norv::user_input_possible()) {
      MSG message{};
      while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    } else {
      PumpPending();
      if (IsWindow(window)) DestroyWindow(window);
      PumpPending();
    }
    server->Release();
    return status;
  });
}

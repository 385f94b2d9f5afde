// A string box in a window on the SDL2 display under Xvfb, driven with xdotool: a click into the
// box, text typed with the keyboard and Enter end the edit with one OnClick and the typed text;
// then the X screen shows, over the window, the same pixels as the same script played on the
// headless desktop (whose picture the headless run saves).
// Arguments: the output folder, then (for the X run) the folder of the headless run's pictures.
// With NORV_DISPLAY=headless the program only saves its picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ctlkit/classes.h"
#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "stringbox/norv_string_box.h"
#include "win/com.h"
#include "win/file.h"
#include "win/user_constants.h"
#include "x_check.h"

namespace {

using norv::screen_check::pump_messages_until;
using x_check::Checker;
using x_check::Xdotool;

constexpr RECT kHost{100, 100, 400, 200};
constexpr POINT kBoxPlace{30, 30};
constexpr const char* kTyped = "Show one";

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Counts the edits that ended with a change.
class Host final : public x_check::ClickSink {
 public:
  HRESULT Clicked(INorvControl*) override {
    ++clicks;
    return S_OK;
  }

  int clicks = 0;
};

std::string TextOf(INorvControl* box) {
  char text[100] = {};
  box->GetText(text, sizeof text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "type") != 0) {
    return Fail("usage: ctlkit_string_box_x_check type FOLDER [HEADLESS_FOLDER]");
  }
  Checker checker;
  checker.folder = argv[2];
  std::filesystem::create_directories(checker.folder);
  const char* backend = std::getenv("NORV_DISPLAY");
  checker.headless = backend != nullptr && std::strcmp(backend, "headless") == 0;
  if (!checker.headless) {
    if (argc < 4) return Fail("the X run needs the headless run's folder");
    checker.headless_folder = argv[3];
  }
  // No hover highlight: what the pointer rests on looks the same on both desktops at any moment.
  std::filesystem::create_directories(checker.folder / "Config");
  std::ofstream(checker.folder / "Config" / "XEng.cfg") << "control.excitement.timeout=0\n";
  if (!SetCurrentDirectoryA(checker.folder.string().c_str())) return Fail("no working folder");
  if (FAILED(CoInitialize(nullptr))) return Fail("no COM");

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "StringBoxXHost";
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (RegisterClassA(&wc) == 0) return Fail("no window class");
  HWND host_window = CreateWindowExA(0, "StringBoxXHost", "string box", WS_POPUP | WS_VISIBLE, kHost.left, kHost.top,
                                     kHost.right - kHost.left, kHost.bottom - kHost.top, nullptr, nullptr, nullptr,
                                     nullptr);
  INorvControl* box = nullptr;
  ctlkit::CreateObjectByClass(CLSID_NorvStringBox, IID_INorvControl, reinterpret_cast<void**>(&box));
  if (host_window == nullptr || box == nullptr) return Fail("cannot make the box");
  Host host;
  box->SetNotify(&host);
  auto finish = [&](int status) {
    box->SetNotify(nullptr);
    box->DestroyWindow();
    box->Release();
    if (IsWindow(host_window)) DestroyWindow(host_window);
    CoUninitialize();
    return status;
  };
  if (box->CreateWindow(host_window, kBoxPlace.x, kBoxPlace.y) != S_OK) return finish(Fail("no box window"));
  SetFocus(host_window);
  norv::desktop::run_until_idle();
  if (!checker.headless && !norv::screen_check::wait_for_own_window()) return finish(Fail("the window did not come"));

  const bool headless = checker.headless;
  auto act = [&](const std::function<void()>& inject, std::vector<std::string> xdotool, const auto& done) {
    if (headless) {
      inject();
      norv::desktop::run_until_idle();
      return;
    }
    if (!Xdotool(std::move(xdotool))) std::fprintf(stderr, "xdotool failed\n");
    pump_messages_until(done);
  };
  auto number = [](LONG value) { return std::to_string(value); };
  const POINT into{kHost.left + kBoxPlace.x + 20, kHost.top + kBoxPlace.y + 9};
  auto focused = [&] { return (box->GetState() & ctlkit::kStateFocused) != 0; };
  act([&] { norv::desktop::click(into.x, into.y); }, {"mousemove", number(into.x), number(into.y), "click", "1"},
      focused);
  if (!focused()) return finish(Fail("the click did not start an edit"));
  act([&] { norv::desktop::type_text(kTyped); }, {"type", "--delay", "20", kTyped},
      [&] { return TextOf(box) == kTyped; });
  if (TextOf(box) != kTyped) return finish(Fail("the typed text did not arrive"));
  act([&] { norv::desktop::key_press(VK_RETURN); }, {"key", "Return"}, [&] { return host.clicks > 0; });
  if (host.clicks != 1) return finish(Fail("Enter did not end the edit with one OnClick"));
  const POINT away{kHost.right - 30, kHost.bottom - 20};
  act([&] { norv::desktop::mouse_move(away.x, away.y); }, {"mousemove", number(away.x), number(away.y)}, [&] {
    POINT now{};
    GetCursorPos(&now);
    return now.x == away.x && now.y == away.y;
  });
  checker.Check("typed", {kHost});
  return finish(checker.failed ? 1 : 0);
}

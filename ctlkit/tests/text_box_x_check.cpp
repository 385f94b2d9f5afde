// A text box in a window on the SDL2 display under Xvfb, driven with xdotool: a click into the
// box, text typed with the keyboard and Return end the edit with one OnClick and the box's text
// ("string": a string box keeps the typed text; "timecode": a time-code box typed over with
// seconds past 59 shows the normalised time code); then the X screen shows, over the window, the
// same pixels as the same script played on the headless desktop (whose picture the headless run
// saves).
// Arguments: the output folder, then (for the X run) the folder of the headless run's pictures.
// With NORV_DISPLAY=headless the program only saves its picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ctlkit/classes.h"
#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "stringbox/norv_string_box.h"
#include "timecode/norv_time_code_box.h"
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
// What each step types, what the box shows once it is typed, and after Return.
struct Script {
  const char* step;
  const CLSID* clsid;
  const char* typed;
  const char* typed_shows;
  const char* ends_showing;
};
constexpr Script kScripts[] = {
    {"string", &CLSID_NorvStringBox, "Show one", "Show one", "Show one"},
    {"timecode", &CLSID_NorvTimeCodeBox, "00007500", "00:00:75:00", "00:01:15:00"},
};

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

ctlkit::NorvTimeCodeBox* AsTimeCodeBox(INorvControl* box) {
  if (box->GetType() != ctlkit::kTypeTimeCodeBox) return nullptr;
  return static_cast<ctlkit::NorvTimeCodeBox*>(static_cast<ctlkit::NorvControl*>(box));
}

std::string TextOf(INorvControl* box) {
  if (ctlkit::NorvTimeCodeBox* time_code = AsTimeCodeBox(box)) return time_code->text();
  char text[100] = {};
  box->GetText(text, sizeof text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const Script* script = nullptr;
  for (const Script& known : kScripts)
    if (argc >= 2 && std::strcmp(argv[1], known.step) == 0) script = &known;
  if (argc < 3 || script == nullptr) {
    return Fail("usage: ctlkit_text_box_x_check string|timecode FOLDER [HEADLESS_FOLDER]");
  }
  Checker checker;
  checker.folder = argv[2];
  std::filesystem::create_directories(checker.folder);
  checker.headless = norv::headless_twin::is_twin();
  if (!checker.headless) {
    if (argc < 4) return Fail("the X run needs the headless run's folder");
    checker.headless_folder = argv[3];
  }
  x_check::TurnOffHoverHighlight(checker.folder);
  if (!SetCurrentDirectoryA(checker.folder.string().c_str())) return Fail("no working folder");
  if (FAILED(CoInitialize(nullptr))) return Fail("no COM");

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "TextBoxXHost";
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (RegisterClassA(&wc) == 0) return Fail("no window class");
  HWND host_window = CreateWindowExA(0, "TextBoxXHost", "text box", WS_POPUP | WS_VISIBLE, kHost.left, kHost.top,
                                     kHost.right - kHost.left, kHost.bottom - kHost.top, nullptr, nullptr, nullptr,
                                     nullptr);
  INorvControl* box = nullptr;
  ctlkit::CreateObjectByClass(*script->clsid, IID_INorvControl, reinterpret_cast<void**>(&box));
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
  // Into the text area, or the time code's first cell.
  POINT into{kHost.left + kBoxPlace.x + 20, kHost.top + kBoxPlace.y + 9};
  if (const ctlkit::NorvTimeCodeBox* time_code = AsTimeCodeBox(box)) {
    const RECT strip = time_code->Strip();
    into = POINT{kHost.left + kBoxPlace.x + strip.left + time_code->cell().cx / 2,
                 kHost.top + kBoxPlace.y + strip.top + time_code->cell().cy / 2};
  }
  auto focused = [&] { return (box->GetState() & ctlkit::kStateFocused) != 0; };
  act([&] { norv::desktop::click(into.x, into.y); }, {"mousemove", number(into.x), number(into.y), "click", "1"},
      focused);
  if (!focused()) return finish(Fail("the click did not start an edit"));
  act([&] { norv::desktop::type_text(script->typed); }, {"type", "--delay", "20", script->typed},
      [&] { return TextOf(box) == script->typed_shows; });
  if (TextOf(box) != script->typed_shows) return finish(Fail("the typed text did not arrive"));
  act([&] { norv::desktop::key_press(VK_RETURN); }, {"key", "Return"}, [&] { return host.clicks > 0; });
  if (host.clicks != 1) return finish(Fail("Return did not end the edit with one OnClick"));
  if (TextOf(box) != script->ends_showing) return finish(Fail("the box does not show what the edit ended with"));
  const POINT away{kHost.right - 30, kHost.bottom - 20};
  act([&] { norv::desktop::mouse_move(away.x, away.y); }, {"mousemove", number(away.x), number(away.y)}, [&] {
    POINT now{};
    GetCursorPos(&now);
    return now.x == away.x && now.y == away.y;
  });
  checker.Check(script->step, {kHost});
  return finish(checker.failed ? 1 : 0);
}

// A toggle button, a push button and a label in a panel, and the message box the push button
// opens over it, on the SDL2 display under Xvfb, driven with xdotool: a click turns the toggle
// on; a press dragged off the toggle shows it as before the press while the button is held; a
// click on the push button opens the box, the key "o" answers it and the label shows the answer;
// with the buttons named "Yes" and "Řešit", the key of "ř" on the Czech layout (a character whose
// low byte is Y) presses "Řešit".
// At each checked moment the X screen shows, over the windows, the same pixels as the same
// script played on the headless desktop (whose pictures the headless run saves).
// Arguments: the step (click, drag, key or letters), the output folder, then (for the X run) the folder
// of the headless run's pictures. With NORV_DISPLAY=headless the program only saves its pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "button/norv_button.h"
#include "ctlkit/classes.h"
#include "ctlkit/message_box.h"
#include "label/norv_label.h"
#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "panel/norv_panel.h"
#include "win/com.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/user_constants.h"
#include "x_check.h"

namespace {

using norv::desktop::Image;
using norv::screen_check::pump_messages_until;
using x_check::Checker;
using x_check::WindowRect;
using x_check::Xdotool;

constexpr RECT kHost{100, 100, 400, 280};
constexpr POINT kTogglePlace{20, 30}, kAskPlace{150, 30}, kLabelPlace{20, 120};
constexpr POINT kBoxAt{330, 200};  // the box's top centre on the screen
constexpr long kAskCommand = 7;

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The host's sink: the push button opens the message box, whose answer the label shows.
class Host final : public x_check::ClickSink {
 public:
  HRESULT Clicked(INorvControl* control) override {
    std::int32_t command = 0;
    control->GetAttribute(ctlkit::kAttrCommandId, &command);
    if (command != kAskCommand || box == nullptr) return E_NOTIMPL;
    long answer = -1;
    box->Printf("Loop the show\r\nfrom the start?");
    box->Show(kBoxAt.x, kBoxAt.y, ctlkit::kMessageBoxOk | ctlkit::kMessageBoxCancel, &answer);
    const std::string text = "Answer " + std::to_string(answer);
    label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text.c_str()));
    return S_OK;
  }

  INorvMessageBox* box = nullptr;
  INorvControl* label = nullptr;
};

INorvControl* Make(const CLSID& clsid) {
  INorvControl* control = nullptr;
  ctlkit::CreateObjectByClass(clsid, IID_INorvControl, reinterpret_cast<void**>(&control));
  return control;
}

// The control's centre on the screen.
POINT CentreOf(INorvControl* control) {
  RECT r{};
  control->GetRect(&r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: ctlkit_buttons_x_check click|drag|key|letters FOLDER [HEADLESS_FOLDER]");
  const std::string step = argv[1];
  Checker checker;
  checker.folder = argv[2];
  std::filesystem::create_directories(checker.folder);
  checker.headless = norv::headless_twin::is_twin();
  if (!checker.headless) {
    if (argc < 4) return Fail("the X run needs the headless run's folder");
    checker.headless_folder = argv[3];
  }
  if (step != "click" && step != "drag" && step != "key" && step != "letters")
    return Fail("the step is click, drag, key or letters");
  x_check::TurnOffHoverHighlight(checker.folder);
  if (!SetCurrentDirectoryA(checker.folder.string().c_str())) return Fail("no working folder");
  if (FAILED(CoInitialize(nullptr))) return Fail("no COM");

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "ButtonsXHost";
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (RegisterClassA(&wc) == 0) return Fail("no window class");
  HWND host_window = CreateWindowExA(0, "ButtonsXHost", "buttons", WS_POPUP | WS_VISIBLE, kHost.left, kHost.top,
                                     kHost.right - kHost.left, kHost.bottom - kHost.top, nullptr, nullptr, nullptr,
                                     nullptr);
  INorvPanel* panel_interface = nullptr;
  ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, reinterpret_cast<void**>(&panel_interface));
  INorvMessageBox* box = nullptr;
  ctlkit::CreateObjectByClass(CLSID_NorvMessageDialog, IID_INorvMessageBox, reinterpret_cast<void**>(&box));
  INorvControl* toggle = Make(CLSID_NorvButton);
  INorvControl* ask = Make(CLSID_NorvButton);
  INorvControl* label = Make(CLSID_NorvLabel);
  if (host_window == nullptr || panel_interface == nullptr || box == nullptr || !toggle || !ask || !label)
    return Fail("cannot make the panel");
  auto* panel = static_cast<ctlkit::NorvPanel*>(panel_interface);
  Host host;
  host.box = box;
  host.label = label;
  toggle->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Loop"));
  toggle->SetAttribute(ctlkit::kAttrToggle, 1);
  ask->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Ask"));
  ask->SetAttribute(ctlkit::kAttrCommandId, kAskCommand);
  label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("No answer yet"));
  const POINT places[] = {kTogglePlace, kAskPlace, kLabelPlace};
  INorvControl* children[] = {toggle, ask, label};
  for (int i = 0; i < 3; ++i) {
    children[i]->SetNotify(&host);
    panel->AddControl(children[i], 0);
    ctlkit::PanelPositionInfo& place = panel->children()[std::size_t(i)]->position;
    place.entryFlags |= ctlkit::kEntryFixed;
    place.x = places[i].x;
    place.y = places[i].y;
  }
  auto finish = [&](int status) {
    panel->RemoveFromWindow();
    for (INorvControl* child : children) {
      child->SetNotify(nullptr);
      child->Release();
    }
    box->Release();
    panel->Release();
    if (IsWindow(host_window)) DestroyWindow(host_window);
    CoUninitialize();
    return status;
  };
  if (panel->PutInWindow(host_window, nullptr) != S_OK) return finish(Fail("the panel does not go into the window"));
  norv::desktop::run_until_idle();
  if (!checker.headless && !norv::screen_check::wait_for_own_window()) return finish(Fail("the window did not come"));

  const bool headless = checker.headless;
  // One step of the user's hand: injected on the headless desktop and played out at once, or
  // made with xdotool on the X server and waited for until `done` holds.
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
  auto cursor_at = [](POINT wanted) {
    return [wanted] {
      POINT now{};
      GetCursorPos(&now);
      return now.x == wanted.x && now.y == wanted.y;
    };
  };
  // The pointer leaves the controls (they read it at each message), so that nothing rests under
  // it when the pictures are compared; it stays over the host window, where the display hears
  // of it.
  const POINT away{kHost.right - 30, kHost.bottom - 20};
  auto move_away = [&] {
    act([&] { norv::desktop::mouse_move(away.x, away.y); }, {"mousemove", number(away.x), number(away.y)},
        cursor_at(away));
  };
  auto on = [&] { return (toggle->GetState() & ctlkit::kStateOn) != 0; };
  auto pressed = [&] { return (toggle->GetState() & ctlkit::kStatePressed) != 0; };
  if (step == "click") {
    const POINT at = CentreOf(toggle);
    act([&] { norv::desktop::click(at.x, at.y); }, {"mousemove", number(at.x), number(at.y), "click", "1"},
        [&] { return on() && !pressed(); });
    if (!on()) return finish(Fail("the click did not turn the toggle on"));
    move_away();
    checker.Check("click", {kHost});
  } else if (step == "drag") {
    const POINT at = CentreOf(toggle);
    const POINT off{at.x + 120, at.y + 60};
    act([&] { norv::desktop::mouse_down(at.x, at.y); }, {"mousemove", number(at.x), number(at.y), "mousedown", "1"},
        [&] { return pressed() && on(); });
    act([&] { norv::desktop::mouse_move(off.x, off.y); }, {"mousemove", number(off.x), number(off.y)},
        [&] { return !on(); });
    // Held outside: the toggle shows its state from before the press.
    if (!pressed() || on()) return finish(Fail("dragged out, the toggle does not show its state from before the press"));
    checker.Check("drag", {kHost});
    act([&] { norv::desktop::mouse_up(off.x, off.y); }, {"mouseup", "1"}, [&] { return !pressed(); });
    if (pressed() || on()) return finish(Fail("released outside, the toggle changed"));
  } else {
    // The box opens from the push button's click; inside its loop the user looks, then types "o"
    // (or "ř" to the box whose buttons are "Yes" and "Řešit", on the layout that has its key).
    const bool letters = step == "letters";
    if (letters) {
      box->SetButton(ctlkit::kMessageBoxOk, "Yes");
      box->SetButton(ctlkit::kMessageBoxCancel, "\u0158e\u0161it");
      if (!headless && !norv::run_program({"setxkbmap", "-layout", "cz"}))
        return finish(Fail("setxkbmap cannot set the Czech layout"));
    }
    bool answered = false;
    const DWORD since = GetTickCount();
    norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop&) {
      HWND box_window = FindWindowA(kNorvMessageBoxClass, nullptr);
      if (answered || box_window == nullptr || !IsWindowVisible(box_window)) return;
      const std::vector<RECT> windows{WindowRect(host_window), WindowRect(box_window)};
      if (!headless && !checker.Matches("box", windows)) {
        if (GetTickCount() - since < norv::screen_check::kPatienceMs) {
          // SDL may not have caught up yet: the box's loop comes back here once it has looked
          // at its queue again.
          Sleep(20);
          PostMessageA(box_window, WM_NULL, 0, 0);
          return;
        }
        std::fprintf(stderr, "the screen does not show the headless picture 'box'\n");
        checker.failed = true;
      }
      if (headless) checker.Check("box", windows);
      answered = true;
      if (letters && headless) {
        norv::desktop::type_text("\u0159");
      } else if (letters) {
        Xdotool({"key", "rcaron"});
      } else if (headless) {
        norv::desktop::key_press('O');
      } else {
        Xdotool({"key", "o"});
      }
    });
    auto label_text = [&] {
      char text[80] = {};
      label->GetAttribute(ctlkit::kAttrText, text);
      return std::string(text);
    };
    const POINT at = CentreOf(ask);
    act([&] { norv::desktop::click(at.x, at.y); }, {"mousemove", number(at.x), number(at.y), "click", "1"},
        [&] { return label_text() != "No answer yet"; });
    norv::desktop::set_idle_hook(nullptr);
    if (letters && label_text() == "Answer 1") return finish(Fail("the letter \u0159 pressed Yes as its low byte Y"));
    if (letters && label_text() != "Answer 2") return finish(Fail("the letter \u0159 did not press \u0158e\u0161it"));
    if (!letters && label_text() != "Answer 1") return finish(Fail("the key o did not answer the box with OK"));
    move_away();
    checker.Check("key", {kHost});
  }
  return finish(checker.failed ? 1 : 0);
}

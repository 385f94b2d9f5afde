/*
 * Sets up the main window and turns its messages into calls on the host, the show controls, the
 * bin browser and the storyboard. Prepare fills in the class, size and position settings;
 * WindowProc then finds the object from the window handle and sorts the messages, handing the
 * longer cases to the helpers above it. Mouse input depends on whether a show is playing, since a
 * click then steers the show instead of the panels. The helpers keep no state of their own: drags,
 * timers and the caption edit are tracked in the host.
 */
#include "mainwindow/tellarion_window.h"

#include <cstdio>

#include "ctlkit/control.h"
#include "mainwindow/main_commands.h"
#include "mainwindow/show_controls.h"
#include "program/app_parts.h"
#include "program/item_drag.h"
#include "tellarion/settings_keys.h"
#include "tellarion/tellarion_show.h"
#include "win/resource.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_icon.h"

namespace tellarion::app {

namespace {

constexpr UINT kTitleString = 1;
constexpr unsigned kWaitLimitMs = 5000;
constexpr WPARAM kScreenSaveCommand = 0xF140;
constexpr LPARAM kAltHeld = 1 << 29;
constexpr int kBinTickMessage = 16;
constexpr int kBinCaptionClickMessage = 5;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }
// The casts to short keep the sign. While the mouse is captured, a point left of or above the
// window is negative: a low word of 0xFFF6 must become -10, not 65526.
POINT PointOf(LPARAM lparam) {
  return {static_cast<short>(lparam & 0xFFFF), static_cast<short>((lparam >> 16) & 0xFFFF)};
}

bool ShowPlaying(MainWindowHost& program) { return program.show_controls().IsPlaying(); }
bool SoundBusy(MainWindowHost& program) { return program.sound_busy(); }

void MoveFloating(WindowBase* window, int x, int y, const LayoutRect& entry) {
  if (window == nullptr || window->hwnd() == nullptr) return;
  MoveWindow(window->hwnd(), x + entry.x, y + entry.y, entry.width, entry.height, TRUE);
}

// Layout entries are offsets from the main window's corner, so each floating window lands at the
// new corner plus its entry. The package panel shares the save-as window's entry.
void FollowMainWindow(MainWindowHost& program, const WINDOWPOS& position) {
  MoveFloating(program.property_window(), position.x, position.y, program.Place(kLayoutPropertyWindow));
  MoveFloating(program.save_as_window(), position.x, position.y, program.Place(kLayoutSaveAsWindow));
  WindowBase* package = program.package_panel();
  if (package != nullptr && IsWindow(package->hwnd()))
    MoveFloating(package, position.x, position.y, program.Place(kLayoutSaveAsWindow));
}

void CloseSequence(MainWindowHost& program, ShowControls& show, HWND window, WPARAM wparam, LPARAM lparam) {
  if (show.IsPlaying()) {
    // The show stops first; the close comes again after it.
    SendMessageA(program.main_hwnd(), WM_COMMAND, kCommandStop, 0);
    // Posted, not sent, so this call returns to the message loop before the close is tried again.
    PostMessageA(window, WM_CLOSE, wparam, lparam);
    return;
  }
  if (program.sound_busy() || program.test_sound_busy()) {
    program.StopAllSounds();
    // The answer is not used: after 5000 ms the close goes on even if a sound is still busy.
    WaitWhile(program, &SoundBusy, 50, kWaitLimitMs, "the sound threads to end before closing");
    Sleep(500);
  }
  // The program may refuse to close, in which case the window stays, though the sounds have
  // already been stopped. Playback is aborted before DestroyWindow because WM_DESTROY ends the
  // message loop.
  if (program.QueryCloseProgram()) {
    program.AbortPlayback();
    DestroyWindow(window);
  }
}

void OnTimer(MainWindowHost& program, ShowControls& show, HWND window, UINT_PTR timer) {
  // Zero marks a timer that is not set, so it must never match. Ticks are dropped during a drag or
  // a show.
  if (timer != 0 && timer == program.bin_tick_timer()) {
    if (program.item_drag().started || show.IsPlaying() || program.bin_browser() == nullptr) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    // GetCursorPos answers in screen coordinates, while the browser is given a point relative to
    // the bin window.
    if (program.bin_window() != nullptr) ScreenToClient(program.bin_window()->hwnd(), &cursor);
    program.bin_browser()->HandleMessage(cursor.x, cursor.y, kBinTickMessage);
  } else if (timer != 0 && timer == program.click_guard_timer()) {
    // The click guard runs once: the first tick kills the timer and clears its id in the host.
    KillTimer(window, timer);
    program.set_click_guard_timer(0);
  }
}

LRESULT OnButtonDown(MainWindowHost& program, ShowControls& show, HWND window, UINT message, WPARAM wparam,
                     LPARAM lparam) {
  const bool left = message == WM_LBUTTONDOWN;
  // During a show the left button goes back and the right button goes on, and either one switches
  // the show to manual advance. Neither captures the mouse nor starts a drag.
  if (show.IsPlaying()) {
    program.SetCursorHidden(true);
    show.UserInput(left ? kPlayBack : kPlayNext);
    show.SetManualAdvance(true);
    return 0;
  }
  // With the mouse captured, the button-up arrives here even when the pointer has left the window;
  // OnButtonUp releases it.
  SetCapture(window);
  if (left) {
    program.item_drag().mouse_down = PointOf(lparam);
    if (window == program.main_hwnd()) program.BeginItemDrag(window, message, wparam, lparam);
    return 0;
  }
  if (window != program.main_hwnd() || program.storyboard() == nullptr) return 0;
  const LayoutRect board = program.Place(kLayoutStoryboard);
  const POINT point = PointOf(lparam);
  // The right and bottom edges are outside: a board at x 10 with width 100 takes 10 to 109.
  if (point.x >= board.x && point.x < board.x + board.width && point.y >= board.y && point.y < board.y + board.height)
    program.storyboard()->BeginGrabScroll(window, message, wparam, lparam);
  return 0;
}

LRESULT OnButtonUp(MainWindowHost& program, ShowControls& show, HWND window, UINT message, WPARAM wparam,
                   LPARAM lparam) {
  ReleaseCapture();
  if (window == program.main_hwnd() && !show.IsPlaying()) {
    // The drag and the grab scroll are each ended by their own state, not by which button came up.
    if (program.item_drag().button_down) program.EndItemDrag(window, message, wparam, lparam);
    if (program.storyboard() != nullptr && program.storyboard()->IsGrabScrolling())
      program.storyboard()->EndGrabScroll(window, message, wparam, lparam);
  }
  if (program.bin_caption_edit() && program.bin_browser() != nullptr)
    program.bin_browser()->HandleMessage(0, 0, kBinCaptionClickMessage);
  return 0;
}

}  // namespace

// The condition is tested before the first sleep, so an idle program returns at once. The limit is
// checked only between sleeps, so the wait can overrun it by about one step. No messages are
// handled meanwhile: `busy` must be able to turn false without this thread's message loop.
bool WaitWhile(MainWindowHost& program, bool (*busy)(MainWindowHost&), unsigned step_ms, unsigned limit_ms,
               const char* what) {
  const ULONGLONG start = GetTickCount64();
  while (busy(program)) {
    if (GetTickCount64() - start >= limit_ms) {
      program.AppendLogLine(std::string("Tellarion: gave up waiting for ") + what + " after " +
                            std::to_string(limit_ms) + " ms");
      return false;
    }
    Sleep(step_ms);
  }
  return true;
}

TellarionWindow::TellarionWindow(ApplicationBase* program, MainWindowHost& host) : WindowBase(program), host_(host) {}

TellarionWindow::~TellarionWindow() {
  // Gives back the one reference each filled entry holds; entries the builder left empty are
  // skipped.
  for (INorvControl*& control : controls) {
    if (control != nullptr) control->Release();
    control = nullptr;
  }
}

bool TellarionWindow::Prepare() {
  class_name_ = "TellarionClass";
  accelerator_name_ = "TellarionMainAccel";
  icon_name_ = "TellarionIcon";
  menu_name_ = nullptr;
  if (LoadStringA(host_.instance(), kTitleString, title_text_, sizeof title_text_) <= 0)
    std::snprintf(title_text_, sizeof title_text_, "%s", "Tellarion   ");
  title_ = title_text_;
  class_style_ = 0x2b;
  cursor_ = nullptr;
  background_brush_ = nullptr;
  ex_style_ = 0;
  style_ = WS_POPUP;
  large_icon_ = LoadIconA(host_.instance(), icon_name_);
  small_icon_ = large_icon_;
  const LayoutRect size = host_.Place(kLayoutMainWindow);
  width_ = size.width;
  height_ = size.height;
  // Centres the window, so the size must be set first: 640 x 480 on a 1024 x 768 screen gives x =
  // 192 and y = 144.
  x_ = (ScreenWidth() - width_) / 2;
  y_ = (ScreenHeight() - height_) / 2;
  window_proc_ = &TellarionWindow::WindowProc;
  prepared_ = 1;
  return true;
}

bool TellarionWindow::SetAccelerators(const char* table_name) {
  accelerator_table_ = LoadAcceleratorsA(host_.instance(), table_name);
  // A failed load is reported with the Windows error code but does not stop the program: the
  // result is true either way.
  if (accelerator_table_ == nullptr) {
    host_.ReportError(static_cast<HRESULT>(GetLastError()), "TellarionWindow::SetAccelerators", "tlrnwnds", 202,
                      "LoadAccelerators failed.");
  }
  return true;
}

LRESULT CALLBACK TellarionWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = dynamic_cast<TellarionWindow*>(FromHandle(window));
  // Messages can arrive while no TellarionWindow belongs to the handle, for instance early in
  // creation; they get the default handling.
  if (self == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  MainWindowHost* program = &self->host_;
  ShowControls& show = program->show_controls();
  const bool is_main = window == program->main_hwnd();
  switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_CLOSE: CloseSequence(*program, show, window, wparam, lparam); return 0;
    // Answering 1 keeps Windows from putting the class cursor back on each mouse move.
    case WM_SETCURSOR: return 1;
    case WM_WINDOWPOSCHANGED:
      // The engine hands its own window's messages to this procedure under the main window's
      // handle; the record names the window that moved, and only the main window's own moves
      // take the floating windows along.
      if (is_main && lparam != 0) {
        const auto& position = *reinterpret_cast<const WINDOWPOS*>(lparam);
        if (position.hwnd == window && (position.flags & SWP_NOMOVE) == 0) FollowMainWindow(*program, position);
      }
      // Without the default handling, Windows sends no WM_SIZE or WM_MOVE for this change.
      return 0;
    case WM_HELP:
      if (!show.IsPlaying()) program->OpenHelpForLastFailure(show.LastResult());
      return 0;
    case WM_DISPLAYCHANGE:
      // The saved cursor position is restored once, on the first display change after the request;
      // clearing the flag keeps later changes from moving the pointer.
      if (show.IsCursorRestorePending()) {
        const POINT saved = show.SavedCursorPosition();
        SetCursorPos(saved.x, saved.y);
        program->SetCursorHidden(false);
        show.SetCursorRestorePending(false);
      }
      if (!show.IsEngineStarting()) {
        RECT rect{};
        GetWindowRect(window, &rect);
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        const int screen_width = static_cast<int>(lparam & 0xFFFF);
        const int screen_height = static_cast<int>((lparam >> 16) & 0xFFFF);
        // Uses the new screen size carried by the message: at 800 x 600 a 640 x 480 window moves
        // to 80, 60.
        MoveWindow(window, (screen_width - width) / 2, (screen_height - height) / 2, width, height, TRUE);
      }
      return 0;
    case WM_CHAR:
      if (show.IsPlaying() || program->bin_browser() == nullptr) return 0;
      // The browser gets the Enter key (13) before the scan starts, and only then does the caption
      // edit end.
      program->bin_browser()->HandleKey(static_cast<int>(wparam), 1);
      if (wparam == 13 && program->bin_caption_edit()) {
        program->bin_browser()->StartScan();
        program->set_bin_caption_edit(false);
      }
      return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if ((wparam == VK_TAB || wparam == VK_ESCAPE) && (lparam & kAltHeld) != 0 && show.IsPlaying()) {
        show.UserInput(kPlayStop);
        show.AbortShow();
        // Holds the key message until the show has ended, or for 5 seconds at most.
        WaitWhile(*program, &ShowPlaying, 10, kWaitLimitMs, "the show to stop after Alt+Tab");
      }
      return 0;
    case WM_COMMAND:
      return HandleMainCommand(*program, show, window, static_cast<int>(wparam & 0xFFFF), lparam);
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command itself, so they are masked off before
      // comparing. The command ends here and never reaches the default handling.
      if ((wparam & 0xFFF0) == kScreenSaveCommand) return show.IsInPlayMode() ? 1 : 0;
      return WindowBase::DefaultWindowProc(window, message, wparam, lparam);
    case WM_TIMER: OnTimer(*program, show, window, wparam); return 0;
    case WM_MOUSEMOVE:
      if (show.IsPlaying()) {
        program->SetCursorHidden(true);
        return 0;
      }
      if (program->item_drag().button_down) program->MoveItemDrag(window, message, wparam, lparam);
      if (program->storyboard() != nullptr && program->storyboard()->IsGrabScrolling())
        program->storyboard()->GrabScrollMove(window, message, wparam, lparam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: return OnButtonDown(*program, show, window, message, wparam, lparam);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return OnButtonUp(*program, show, window, message, wparam, lparam);
    case WM_LBUTTONDBLCLK: {
      POINT point = PointOf(lparam);
      // DoubleClickItem and IndexAtPoint are both given screen coordinates, while the message
      // carries client ones.
      ClientToScreen(window, &point);
      if ((wparam & MK_CONTROL) != 0) {
        if (program->storyboard() != nullptr) show.PlayEffectStepThrough(program->storyboard()->IndexAtPoint(&point, true, true));
      } else {
        program->DoubleClickItem(point);
      }
      return 0;
    }
    case kMessageSoundEnded: program->InterfaceSoundEnded(); return 0;
    case kMessageNarrationTick: program->OnNarrationTick(); return 0;
    case kMessageNarrationFinished: program->OnNarrationFinished(); return 0;
    case kMessageSelectStoryboardItem:
      if (program->storyboard() != nullptr) program->storyboard()->SelectItem(static_cast<int>(wparam));
      return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace tellarion::app

/*
 * Sets up the player's popup window and handles its messages. PlayerWindowProc passes WM_COMMAND
 * to OnCommand, which gives the command to HandlePlayerCommand and carries out the follow-up it
 * returns; mouse buttons go to the show directly. Both work on the controls stored by
 * BindPlayerShowControls; until these are bound, the window counts as not playing and show
 * commands are ignored.
 */
#include "window/player_window.h"

#include "chooser/chooser_hook.h"
#include "program/player_program.h"
#include "tellarion/tellarion_show.h"
#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarionplayer {

namespace {

constexpr WPARAM kScreenSaveCommand = 0xF140;
// Key message bits: a repeat count of 1 in the low word, bit 30 for a key that was already down
// and, in the second value, bit 31 for a release.
constexpr LPARAM kEscapeDownBits = 0x40000001;
constexpr LPARAM kEscapeUpBits = static_cast<LPARAM>(0xC0000001u);

PlayerShowControls* g_controls = nullptr;

TellarionPlayerProgram* Program() {
  return dynamic_cast<TellarionPlayerProgram*>(tellarion::ProgramBase::Instance());
}

void RepostEscape(HWND hwnd) {
  MSG pending{};
  // The null window takes in the key messages of every window of this thread. Dropping them first
  // keeps a held key from piling up around the repeated Escape, and posting instead of sending
  // lets the message loop run before the retry.
  while (PeekMessageA(&pending, nullptr, kFirstKeyMessage, kLastKeyMessage, PM_REMOVE)) {
  }
  PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, kEscapeDownBits);
  PostMessageA(hwnd, WM_KEYUP, VK_ESCAPE, kEscapeUpBits);
}

LRESULT OnCommand(HWND hwnd, TellarionPlayerProgram& program, WPARAM wparam, LPARAM lparam) {
  const int command = static_cast<int>(wparam & 0xFFFF);
  if (command == kCommandCursor) {
    program.HideCursor(lparam == 1);
    return 0;
  }
  if (g_controls == nullptr) return 0;
  const bool is_main = hwnd == program.main_hwnd();
  switch (HandlePlayerCommand(command, is_main, *g_controls)) {
    case CommandFollowUp::kNone: break;
    case CommandFollowUp::kRepostEscape: RepostEscape(hwnd); break;
    case CommandFollowUp::kShowEnded: program.ShowEnded(); break;
    case CommandFollowUp::kPlayFromStart: program.PlayShow(0); break;
    case CommandFollowUp::kSendEscape: SendMessageA(program.main_hwnd(), WM_COMMAND, kCommandEscape, 0); break;
    case CommandFollowUp::kPostClose: PostMessageA(hwnd, WM_CLOSE, 0, 0); break;
  }
  return 0;
}

}  // namespace

void BindPlayerShowControls(PlayerShowControls* controls) { g_controls = controls; }

bool PlayerWindow::Prepare() {
  class_name_ = "TellarionPlayerClass";
  accelerator_name_ = "TellarionMainAccel";
  class_style_ = 0;
  ex_style_ = WS_EX_TOOLWINDOW;
  style_ = WS_POPUP;
  title_ = "";
  icon_name_ = nullptr;
  cursor_ = LoadCursorA(nullptr, IDC_ARROW);
  background_brush_ = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_proc_ = &PlayerWindowProc;
  window_extra_bytes_ = 4;
  width_ = 400;
  height_ = 80;
  // Centred, then moved 100 pixels left and up: a 1024 x 768 screen gives x = 212 and y = 244. The
  // size must be set before this.
  x_ = (GetSystemMetrics(SM_CXSCREEN) - width_) / 2 - 100;
  y_ = (GetSystemMetrics(SM_CYSCREEN) - height_) / 2 - 100;
  prepared_ = 1;
  return true;
}

LRESULT CALLBACK PlayerWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  TellarionPlayerProgram* program = Program();
  // Messages that arrive before the main window is known, or without a TellarionPlayerProgram, get
  // the default handling.
  if (program == nullptr || program->main_hwnd() == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  const bool playing = g_controls != nullptr && g_controls->IsPlaying();
  switch (message) {
    case WM_PAINT: {
      if (hwnd != program->main_hwnd()) break;
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(hwnd, &paint);
      RECT area{};
      GetClientRect(hwnd, &area);
      FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_CLOSE:
      if (playing) {
        // The send returns after Escape has been handled; the close is then posted again, so it is
        // retried through the queue until the show no longer plays and the window can be
        // destroyed.
        SendMessageA(program->main_hwnd(), WM_COMMAND, kCommandEscape, 0);
        PostMessageA(hwnd, WM_CLOSE, wparam, lparam);
        return 0;
      }
      DestroyWindow(hwnd);
      return 0;
    case WM_SETCURSOR: return 1;
    case WM_HELP:
      if (playing) return 0;
      program->OpenHelp(hwnd);
      return 1;
    case WM_DISPLAYCHANGE:
      if (tellarion::TellarionShow* show = program->show(); show != nullptr && show->IsCursorRestorePending()) {
        const POINT saved = show->GetSavedCursorPosition();
        SetCursorPos(saved.x, saved.y);
        program->HideCursor(false);
        // Clearing the flag makes the saved position come back once, not at each later display
        // change.
        show->SetCursorRestorePending(false);
      }
      EnumWindows(&CenterChooserDialog, lparam);
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (program->IsKeptOnTop() && lparam != 0) reinterpret_cast<WINDOWPOS*>(lparam)->hwndInsertAfter = HWND_TOP;
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND wparam itself, so they are masked off
      // before comparing.
      if ((wparam & 0xFFF0) == kScreenSaveCommand) return program->show()->IsInPlayMode() ? 1 : 0;
      break;
    case WM_MOUSEMOVE:
      if (playing) program->HideCursor(true);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (playing) {
        g_controls->UserInput(message == WM_LBUTTONDOWN ? kInputBack : kInputNext);
        g_controls->SetManualAdvance(true);
      }
      return 0;
    case WM_COMMAND: return OnCommand(hwnd, *program, wparam, lparam);
    default: break;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace tellarionplayer

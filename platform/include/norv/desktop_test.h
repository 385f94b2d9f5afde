// What tests do with the desktop: inject input with chosen times, run the message loop until it
// has nothing left to do, and look at (or save) what windows show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "win/user.h"

namespace norv::desktop {

// Pixels as 0x00RRGGBB, rows top-down.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Mouse and keyboard input at screen positions; `time` is the message time (0: the clock's now).
// Buttons: 0 left, 1 right, 2 middle.
void mouse_move(int x, int y, DWORD time = 0);
void mouse_down(int x, int y, int button = 0, DWORD time = 0);
void mouse_up(int x, int y, int button = 0, DWORD time = 0);
void click(int x, int y, int button = 0, DWORD time = 0);
void wheel(int x, int y, int delta, DWORD time = 0);
void key_down(int vk, DWORD time = 0);
void key_up(int vk, DWORD time = 0);
void key_press(int vk, DWORD time = 0);
// Types `text` (UTF-8) character by character: an ASCII character by pressing its key
// (letters, digits, space and the US punctuation keys; Shift where it needs it), a character
// beyond ASCII as text with no key (as a dead key's or a compose sequence's result comes), which
// the focus window gets as WM_CHAR with the character's code point (lParam 1).
void type_text(std::string_view text);
// Text (UTF-8) typed with no key: the focus window gets one WM_CHAR per character, wParam its
// code point and lParam 1, as for text a dead key or an input method makes. Dropped while Ctrl
// or the left Alt is held, as the display drops the text typed with a shortcut.
void text_input(std::string_view text);

// Files dropped from the desktop at a screen position (host paths): the window there that accepts
// files gets WM_DROPFILES. False when none does.
bool drop_files(int x, int y, const std::vector<std::string>& host_paths);

// Files dragged in from outside the process (host paths), driven step by step: the window with a
// drop target under each screen point gets DragEnter, DragOver for every move, DragLeave when the
// pointer leaves it, and Drop. Each returns the effect the target answered (DROPEFFECT_NONE
// where no target is). drag_enter starts a new drag (ending one still going).
DWORD drag_enter(int x, int y, const std::vector<std::string>& host_paths, DWORD key_state = MK_LBUTTON);
DWORD drag_over(int x, int y, DWORD key_state = MK_LBUTTON);
void drag_leave();
DWORD drag_drop(int x, int y, DWORD key_state = 0);

// Dispatches the calling thread's messages (with TranslateMessage) until none, no paint and no
// due timer is left. Stops at WM_QUIT, which stays queued. Returns how many it dispatched.
int run_until_idle();

// The desktop as composed now (top-level windows over the background, shapes honoured), or one
// top-level window's surface.
Image capture_desktop();
Image capture_window(HWND top_level);
// Writes a PNG (8-bit RGB), through a temporary file and a rename.
bool save_png(const Image& image, const std::filesystem::path& path);
// Reads an 8-bit RGB or RGBA PNG (for comparing with pictures made elsewhere).
bool load_png(const std::filesystem::path& path, Image* image);

// Answers message boxes in place of a user: the function gets the text, caption and type, and
// returns the button id (IDOK ...). An empty function restores the on-screen box.
using MessageBoxAnswer = std::function<int(const std::string& text, const std::string& caption, UINT type)>;
void set_message_box_answer(MessageBoxAnswer answer);

// Acts for the user in modal dialogs (message boxes without an answer function included): called
// once with the dialog when its loop first has nothing left to do, shown and with its focus set.
// It may inject input, send messages or end the dialog. When the dialog still has nothing to do
// afterwards (or no hook is set), its default button answers, then Cancel; a dialog that ignores
// both ends with IDCANCEL. An empty function removes the hook.
using ModalDialogHook = std::function<void(HWND dialog)>;
void set_modal_dialog_hook(ModalDialogHook hook);
// What a user does in an open or save dialog (from the modal dialog hook): types `file_name` in
// its name box and presses `button` (IDOK or IDCANCEL).
void answer_file_dialog(HWND dialog, std::string_view file_name, int button = IDOK);
// What a user does in the folder browser (SHBrowseForFolderA): selects the folder at the Windows
// path `folder` (empty: leaves the selection) and presses `button`.
void answer_folder_dialog(HWND dialog, std::string_view folder, int button = IDOK);

// Acts for the user in popup menus (TrackPopupMenu): called once with the menu when its loop
// first has nothing left to do, the menu shown. It returns the command id to choose (an enabled
// item of the menu or of its enabled submenus), or 0 to leave the menu to the input it injected
// (keys, clicks). A menu that still has nothing to do afterwards, or without a hook, is
// dismissed as by Escape. An empty function removes the hook.
using PopupMenuHook = std::function<UINT(HMENU menu)>;
void set_popup_menu_hook(PopupMenuHook hook);

// A message loop that found nothing to retrieve, as the idle hook sees it.
struct IdleLoop {
  DWORD thread_id = 0;  // the loop's thread; the hook runs on it
  // Window procedures running on that thread under the loop: 0 is the thread's own loop, 1 or
  // more a modal loop that a window procedure runs (a popup menu's, a message box's ...).
  int depth = 0;
};

// Acts for the user in the message loops that tests do not run themselves: a control's own
// modal loop (popup menus, message boxes, modal panels, a rename box), DoDragDrop's loop, the
// move and size loop. Called on the loop's thread each time its GetMessageA or WaitMessage, at
// any depth, finds nothing to retrieve, before it waits (and by DoDragDrop's loop, which on the
// headless desktop otherwise takes the button as released). It may inject input, post or send
// messages or close windows; what it leaves in the queue is what the loop takes next. An empty
// function removes it.
// While a hook is set, a loop that nothing can reach any more (on the virtual clock: every
// thread the layer knows waits, none with a deadline) is ended as a user would end it: Escape is
// pressed; when it is stuck again, WM_CANCELMODE goes to its thread's capture window (else the
// active window); then WM_QUIT is posted. Each step is written to stderr. A loop that outlasts
// all three stops the process with a message, so that a test fails instead of hanging.
using IdleHook = std::function<void(const IdleLoop& loop)>;
void set_idle_hook(IdleHook hook);

// Every MessageBeep of the process so far, oldest first: the sound each asked for (MB_OK,
// MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK, 0xFFFFFFFF ...). The
// count of beeps is its size. Kept whether or not the audio device plays them.
std::vector<UINT> beep_log();
void clear_beep_log();

}  // namespace norv::desktop

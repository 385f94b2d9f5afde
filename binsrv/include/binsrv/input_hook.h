// binsrv2's keyboard and timers for windows it does not own: the input hook subclasses a host
// window and hands its keys and focus changes, in binsrv2's own key codes, to registered clients
// of which one holds the focus; the caret timer runs periodic timers without a window. Both are
// one per process. Methods in slot order after IUnknown's three.
#pragma once

#include "win/unknown.h"
#include "win/types.h"

inline constexpr IID IID_IInputHook{0xB024E026, 0x9FD5, 0x42F3, {0x96, 0xDF, 0x92, 0xBE, 0x9B, 0xC9, 0x24, 0x89}};
inline constexpr IID IID_IInputState{0x051C15B7, 0x8201, 0x494D, {0xAC, 0x6C, 0x9B, 0x7F, 0x0B, 0x3D, 0xC4, 0x19}};
inline constexpr IID IID_ICaretTimer{0xDFF07048, 0xE5CE, 0x4959, {0xBF, 0x82, 0x80, 0x1E, 0x6A, 0x04, 0xDD, 0x02}};
inline constexpr IID IID_ITimerRegistration{0x404B92FE, 0xBD78, 0x4808, {0xA1, 0x1C, 0x37, 0x2B, 0x13, 0x4F, 0x14, 0xDF}};

// Key codes (virtual keys without one have none).
inline constexpr LONG BIN_KEY_UP = 0x80;
inline constexpr LONG BIN_KEY_LEFT = 0x81;
inline constexpr LONG BIN_KEY_RIGHT = 0x82;
inline constexpr LONG BIN_KEY_DOWN = 0x83;
inline constexpr LONG BIN_KEY_INSERT = 0x84;
inline constexpr LONG BIN_KEY_DELETE = 0x85;
inline constexpr LONG BIN_KEY_HOME = 0x86;
inline constexpr LONG BIN_KEY_END = 0x87;
inline constexpr LONG BIN_KEY_SHIFT = 0xA1;
inline constexpr LONG BIN_KEY_RIGHT_SHIFT = 0xA2;
inline constexpr LONG BIN_KEY_CONTROL = 0xA3;
inline constexpr LONG BIN_KEY_RIGHT_CONTROL = 0xA4;
inline constexpr LONG BIN_KEY_ALT = 0xA5;
inline constexpr LONG BIN_KEY_RIGHT_ALT = 0xA6;
inline constexpr LONG BIN_KEY_ESCAPE = 0xA7;
inline constexpr LONG BIN_KEY_BACKSPACE = 0xC3;
inline constexpr LONG BIN_KEY_ENTER = 0xC4;
inline constexpr LONG BIN_KEY_CAPS_LOCK = 0xD0;
inline constexpr LONG BIN_KEY_SCROLL_LOCK = 0xD1;
inline constexpr LONG BIN_KEY_NUM_LOCK = 0xD2;
// A character beyond ASCII that the window received as WM_CHAR (a key of another layout, a dead
// key's or a compose sequence's result) has no key of its own: a client hears it as a key down
// and a key up of BIN_KEY_TEXT | its code point, and GetChar of that code answers the code
// point; so does ASCII that came as text with no key (lParam 1: a key the display has no virtual
// key for, as ) on French). Otherwise ASCII comes with its key, so none arrives twice: while a
// key is down, GetChar of it answers the ASCII character its press typed as the WM_CHAR that
// followed it (the window's layout's: / for Shift+7 on a German keyboard, AltGr's @ too), and
// the US keyboard's where no WM_CHAR followed; a key without a code that typed ASCII is heard as
// BIN_KEY_TEXT | the character. A key whose press was followed by a character heard on its own
// (the e after a dead acute, which types é) has no character of its own while it is down.
inline constexpr LONG BIN_KEY_TEXT = 0x01000000;
inline constexpr LONG BIN_KEY_TEXT_CHARACTER = 0x001FFFFF;

// Listener mask bits.
inline constexpr DWORD BIN_INPUT_KEY_DOWN = 0x01;
inline constexpr DWORD BIN_INPUT_KEY_UP = 0x02;
inline constexpr DWORD BIN_INPUT_KEY_REPEAT = 0x04;
inline constexpr DWORD BIN_INPUT_FOCUS_GAINED = 0x08;
inline constexpr DWORD BIN_INPUT_FOCUS_LOST = 0x10;

// Sent to the host window when a client takes the focus (lParam 1) and gives it back (0).
inline constexpr UINT BIN_MESSAGE_FOCUS = 0x401;

// Results.
inline constexpr HRESULT BIN_E_INPUT_ARGUMENT = static_cast<HRESULT>(0x80070058u);
inline constexpr HRESULT BIN_E_INPUT_OUT = static_cast<HRESULT>(0x80070059u);
inline constexpr HRESULT BIN_E_INPUT_OUT2 = static_cast<HRESULT>(0x8007005Au);
inline constexpr HRESULT BIN_E_INPUT_NOT_FOCUSED = static_cast<HRESULT>(0x8007005Bu);
inline constexpr HRESULT BIN_E_INPUT_HAS_FOCUS = static_cast<HRESULT>(0x8007005Du);
inline constexpr HRESULT BIN_E_INPUT_QUEUE_SMALL = static_cast<HRESULT>(0x80070060u);
inline constexpr HRESULT BIN_E_INPUT_NO_CHARACTER = static_cast<HRESULT>(0x80070062u);
inline constexpr HRESULT BIN_E_INPUT_MEMORY = static_cast<HRESULT>(0x8007000Eu);

// Implemented by clients.
struct IInputListener : IUnknown {
  virtual HRESULT KeyDown(LONG code) = 0;
  virtual HRESULT KeyUp(LONG code) = 0;
  virtual HRESULT KeyRepeat(LONG code) = 0;
  virtual HRESULT FocusGained() = 0;
  virtual HRESULT FocusLost() = 0;
};

// One client of a window.
struct IInputState : IUnknown {
  virtual HRESULT IsKeyDown(LONG code, LONG* down) = 0;  // 3
  virtual HRESULT GetKeyTable(const BYTE** table) = 0;   // 256 bytes by key code
  virtual HRESULT IsCharDown(LONG character, LONG* down) = 0;
  virtual HRESULT GetCharTable(const BYTE** table) = 0;  // 128 bytes by character
  virtual HRESULT GetChar(LONG code, LONG* character) = 0;
  virtual HRESULT GetLocks(LONG* caps, LONG* num, LONG* scroll) = 0;
  virtual HRESULT GetInputKinds(LONG* kinds) = 0;
  virtual HRESULT SetListener(DWORD mask, IInputListener* listener) = 0;  // 10
  virtual HRESULT GetListener(DWORD* mask, IInputListener** listener) = 0;
  virtual HRESULT TakeFocus() = 0;
  virtual HRESULT ReleaseFocus() = 0;
  virtual HRESULT Deliver() = 0;
  virtual HRESULT SetQueueSize(LONG size) = 0;  // 15
  virtual HRESULT GetQueueSize(LONG* size) = 0;
  virtual HRESULT SetRepeat(LONG delay, LONG rate) = 0;
  virtual HRESULT GetRepeat(LONG* delay, LONG* rate) = 0;
  virtual HRESULT Reserved19() = 0;
  virtual HRESULT Reserved20() = 0;
};

struct IInputHook : IUnknown {
  // 3: a new client of the window (direct: events reach its listener as they come; otherwise
  // they wait in its queue until Deliver).
  virtual HRESULT Attach(HWND window, BOOL direct, IInputState** state) = 0;
  virtual HRESULT Reserved4(LONG a, LONG b, LONG c) = 0;
};

struct ITimerRegistration;

// Implemented by timer clients (a plain call table, not counted).
struct ICaretTimerListener {
  virtual HRESULT OnTimer(ITimerRegistration* registration) = 0;

 protected:
  ~ICaretTimerListener() = default;
};

// A running timer; its last Release stops it.
struct ITimerRegistration : IUnknown {
  virtual HRESULT GetTimerId(UINT_PTR* id) = 0;
  virtual HRESULT GetInterval(LONG* interval) = 0;
  virtual HRESULT GetListener(ICaretTimerListener** listener) = 0;
};

struct ICaretTimer : IUnknown {
  virtual HRESULT Start(LONG interval, ICaretTimerListener* listener, ITimerRegistration** registration) = 0;
};

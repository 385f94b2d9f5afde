// The input hook's objects: the process's hook with its subclassed windows, each window's ring
// of raw events, key tables and clients, and the clients (IInputState) with their listeners and
// queues. Everything runs on the thread that owns the window.
#pragma once

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

#include "binsrv/input_hook.h"
#include "win/user.h"

namespace binsrv {

struct InputEvent {
  LONG kind;  // 0 key down, 1 key up, 2 key repeat (value: the virtual key, with kKeyTypedText on a
              // press followed by a character event, or the ASCII character the press typed from
              // bit kKeyTypedAsciiShift on); 3 focus gained, 4 lost; 5 a character typed beyond
              // ASCII or as text alone (value: its code point)
  LONG value;
};
inline constexpr LONG kKeyTypedText = 0x100;
inline constexpr int kKeyTypedAsciiShift = 16;
inline constexpr LONG kKeyTypedAsciiMask = 0x7F;
inline constexpr LONG kEventKeyDown = 0;
inline constexpr LONG kEventKeyUp = 1;
inline constexpr LONG kEventKeyRepeat = 2;
inline constexpr LONG kEventFocusGained = 3;
inline constexpr LONG kEventFocusLost = 4;
inline constexpr LONG kEventCharacter = 5;

// A ring that keeps the newest events: a full ring overwrites its oldest entry.
class EventRing {
 public:
  explicit EventRing(std::size_t capacity) : slots_(capacity) {}
  void Push(InputEvent event);
  // The events, oldest first; the ring is emptied.
  std::vector<InputEvent> Take();
  std::size_t Count() const { return wrapped_ ? slots_.size() : write_; }
  std::size_t Capacity() const { return slots_.size(); }
  // A ring of the new capacity keeping the events (oldest first); false when they do not fit.
  bool Resize(std::size_t capacity);

 private:
  std::vector<InputEvent> slots_;
  std::size_t write_ = 0;
  bool wrapped_ = false;
};

class InputHook;
class InputState;

class InputWindow {
 public:
  InputWindow(InputHook* hook, HWND window);
  void AddRef() { ++refs_; }
  void Release();

  HWND window() const { return window_; }
  // The window procedure's side: an event recorded, and delivered at once to a direct client.
  void Record(InputEvent event);
  // The WM_CHAR a key press carries as its own character (the next message when the press came):
  // noted with the press, and taken, so as not to be heard again, when it comes.
  void NoteCarried(std::optional<MSG> carried) { carried_ = carried; }
  bool TakeCarried(WPARAM character, LPARAM lparam);
  LRESULT CallPrevious(UINT message, WPARAM wparam, LPARAM lparam);
  bool Subclass();

  void Join(InputState* client);
  void Leave(InputState* client);
  HRESULT TakeFocus(InputState* client);
  HRESULT ReleaseFocus(InputState* client);
  HRESULT Deliver(InputState* client);
  void Process(InputState* client, InputEvent event);

  bool IsFocused(const InputState* client) const { return focused_ == client; }
  const BYTE* KeyTable() const { return keyDown_; }
  const BYTE* CharTable() const { return charDown_; }
  bool KeyDown(LONG code) const { return code >= 0 && code < 256 && keyDown_[code] != 0; }
  HRESULT Character(LONG code, LONG* character) const;
  void RefreshLocks(LONG* caps, LONG* num, LONG* scroll);

 private:
  void ReadKeyboard();
  void ReadModifiers();
  LONG CharacterOf(LONG code) const;
  void Tell(InputState* client, LONG kind, LONG code);

  InputHook* hook_;
  HWND window_;
  WNDPROC previous_ = nullptr;
  HWND previousFocus_ = nullptr;
  LONG refs_ = 0;
  EventRing ring_{16};
  std::vector<InputState*> clients_;
  InputState* focused_ = nullptr;
  std::deque<InputState*> waiting_;  // most recent first
  // The hand-over sets the system focus itself; the focus messages that causes are not events.
  bool changingFocus_ = false;
  std::optional<MSG> carried_;
  LONG caps_ = 0, num_ = 0, scroll_ = 0;
  BYTE keyDown_[256] = {};
  BYTE charDown_[128] = {};
  // Keys down whose press was followed by a character event (by key code): they have no character
  // of their own while down, since the typed character comes as that event.
  BYTE typedText_[256] = {};
  // Keys down whose press typed an ASCII character (by key code): the character the window's
  // keyboard layout gave, which is the key's character while it is down.
  BYTE typedAscii_[256] = {};
};

class InputState final : public IInputState {
 public:
  InputState(InputWindow* window, bool direct);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT IsKeyDown(LONG code, LONG* down) override;
  HRESULT GetKeyTable(const BYTE** table) override;
  HRESULT IsCharDown(LONG character, LONG* down) override;
  HRESULT GetCharTable(const BYTE** table) override;
  HRESULT GetChar(LONG code, LONG* character) override;
  HRESULT GetLocks(LONG* caps, LONG* num, LONG* scroll) override;
  HRESULT GetInputKinds(LONG* kinds) override;
  HRESULT SetListener(DWORD mask, IInputListener* listener) override;
  HRESULT GetListener(DWORD* mask, IInputListener** listener) override;
  HRESULT TakeFocus() override;
  HRESULT ReleaseFocus() override;
  HRESULT Deliver() override;
  HRESULT SetQueueSize(LONG size) override;
  HRESULT GetQueueSize(LONG* size) override;
  HRESULT SetRepeat(LONG delay, LONG rate) override;
  HRESULT GetRepeat(LONG* delay, LONG* rate) override;
  HRESULT Reserved19() override;
  HRESULT Reserved20() override;

  bool direct() const { return direct_; }
  DWORD mask() const { return mask_; }
  IInputListener* listener() const { return listener_; }
  // An event for the listener: called at once for a direct client, else queued.
  void Tell(LONG kind, LONG code);
  void HandQueued();

 private:
  ~InputState();

  std::atomic<ULONG> refs_{0};
  InputWindow* window_;
  bool direct_;
  DWORD mask_ = 0;
  IInputListener* listener_ = nullptr;
  LONG repeatDelay_ = 500, repeatRate_ = 50;
  EventRing queue_{16};
};

class InputHook final : public IInputHook {
 public:
  // The process's hook, made on first use, with a reference added.
  static IUnknown* Get();
  // The hook's window of a subclassed window, or null.
  static InputWindow* WindowOf(HWND window);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Attach(HWND window, BOOL direct, IInputState** state) override;
  HRESULT Reserved4(LONG a, LONG b, LONG c) override;

  void Forget(InputWindow* window);

 private:
  InputHook();
  ~InputHook();

  std::atomic<ULONG> refs_{0};
  std::vector<InputWindow*> windows_;
};

}  // namespace binsrv

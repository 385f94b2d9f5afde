#include <algorithm>
#include <mutex>
#include <new>

#include "input/input_objects.h"
#include "input/key_tables.h"
#include "norv/utf8_text.h"
#include "win/user_constants.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

std::mutex hookLock;
InputHook* processHook = nullptr;

// What the key press being handled typed, told by the keyboard message after it (`next`):
// TranslateMessage put the text the display paired with the press first in the queue, with the
// press's own lParam, and the display reports a dead key's result or a key it has no virtual key
// for as text alone (lParam 1).
//
// A character beyond ASCII, or any character as text alone, comes as a character event: the
// press gets kKeyTypedText, and its US-table character, which would be a second and wrong one,
// is gone. An ASCII character with the press's lParam is the character the layout made (Shift+7
// types / on a German keyboard, where the US table has &): the press carries it, and the WM_CHAR
// itself is not heard again, so it arrives once.
LONG typed_by_press(const MSG& next, LPARAM lparam) {
  if (next.message != WM_CHAR && next.message != WM_SYSCHAR) return 0;
  const auto c = char32_t(next.wParam);
  if (!norv::platform::is_text_char(c)) return 0;
  // A left-Alt press's WM_SYSCHAR is a menu's letter from the US table, not typed text.
  if (next.message == WM_CHAR && next.lParam == lparam && c < 0x80) return LONG(c) << kKeyTypedAsciiShift;
  if (c >= 0x80 && (next.lParam == lparam || next.lParam == 1)) return kKeyTypedText;
  if (next.message == WM_CHAR && next.lParam == 1) return kKeyTypedText;
  return 0;
}

LRESULT CALLBACK hook_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  InputWindow* window = InputHook::WindowOf(hwnd);
  if (window == nullptr) return 0;
  // The window stays alive while a listener ends its last client.
  window->AddRef();
  LRESULT result = 0;
  switch (message) {
    case WM_SETFOCUS: window->Record({kEventFocusGained, 255}); break;
    case WM_KILLFOCUS: window->Record({kEventFocusLost, 255}); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      MSG next{};
      const LONG typed =
          PeekMessageA(&next, hwnd, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ? typed_by_press(next, lparam) : 0;
      window->NoteCarried((typed >> kKeyTypedAsciiShift) != 0 ? std::optional<MSG>(next) : std::nullopt);
      window->Record({(lparam & (1 << 30)) != 0 ? kEventKeyRepeat : kEventKeyDown, LONG(wparam & 0xFF) | typed});
      result = window->CallPrevious(message, wparam, lparam);
      break;
    }
    case WM_CHAR:
      // ASCII with a key's lParam is that key's character, which the key brought (or, from a host
      // that translates after dispatching, the key's US-table character already brought).
      if (!window->TakeCarried(wparam, lparam) && norv::platform::is_text_char(char32_t(wparam)) &&
          (wparam >= 0x80 || lparam == 1))
        window->Record({kEventCharacter, LONG(wparam)});
      result = window->CallPrevious(message, wparam, lparam);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      window->Record({kEventKeyUp, LONG(wparam & 0xFF)});
      result = window->CallPrevious(message, wparam, lparam);
      break;
    default: result = window->CallPrevious(message, wparam, lparam); break;
  }
  window->Release();
  return result;
}

// Virtual keys of the six modifiers and their codes.
constexpr std::pair<int, LONG> kModifiers[] = {{0xA2, BIN_KEY_CONTROL}, {0xA3, BIN_KEY_RIGHT_CONTROL},
                                               {0xA4, BIN_KEY_ALT},     {0xA5, BIN_KEY_RIGHT_ALT},
                                               {0xA0, BIN_KEY_SHIFT},   {0xA1, BIN_KEY_RIGHT_SHIFT}};

}  // namespace

// ---- The hook ------------------------------------------------------------------------------

IUnknown* InputHook::Get() {
  std::lock_guard guard(hookLock);
  if (processHook == nullptr) processHook = new (std::nothrow) InputHook();
  if (processHook != nullptr) processHook->AddRef();
  return processHook;
}

InputWindow* InputHook::WindowOf(HWND window) {
  std::lock_guard guard(hookLock);
  if (processHook == nullptr) return nullptr;
  for (InputWindow* known : processHook->windows_)
    if (known->window() == window) return known;
  return nullptr;
}

InputHook::InputHook() { ++zxr::ServerObjectCount; }
InputHook::~InputHook() { --zxr::ServerObjectCount; }

HRESULT InputHook::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IInputHook) {
    *out = static_cast<IInputHook*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG InputHook::AddRef() { return ++refs_; }

ULONG InputHook::Release() {
  std::unique_lock guard(hookLock);
  const ULONG left = --refs_;
  if (left == 0) {
    if (processHook == this) processHook = nullptr;
    guard.unlock();
    delete this;
  }
  return left;
}

HRESULT InputHook::Attach(HWND window, BOOL direct, IInputState** state) {
  if (window == nullptr) return BIN_E_INPUT_ARGUMENT;
  if (state == nullptr) return BIN_E_INPUT_OUT2;
  *state = nullptr;
  InputWindow* known = WindowOf(window);
  if (known == nullptr) {
    known = new (std::nothrow) InputWindow(this, window);
    if (known == nullptr) return BIN_E_INPUT_MEMORY;
    if (!known->Subclass()) {
      delete known;
      return E_FAIL;
    }
    std::lock_guard guard(hookLock);
    windows_.push_back(known);
  }
  auto* client = new (std::nothrow) InputState(known, direct != FALSE);
  if (client == nullptr) return BIN_E_INPUT_MEMORY;
  known->Join(client);
  return client->QueryInterface(IID_IInputState, reinterpret_cast<void**>(state));
}

HRESULT InputHook::Reserved4(LONG, LONG, LONG) { return E_FAIL; }

void InputHook::Forget(InputWindow* window) {
  std::lock_guard guard(hookLock);
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

// ---- A subclassed window -------------------------------------------------------------------

InputWindow::InputWindow(InputHook* hook, HWND window) : hook_(hook), window_(window) { hook_->AddRef(); }

bool InputWindow::Subclass() {
  previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window_, GWL_WNDPROC, LONG_PTR(&hook_procedure)));
  return previous_ != nullptr;
}

void InputWindow::Release() {
  if (--refs_ > 0) return;
  // The last client went: the window gets its own procedure back.
  SetWindowLongPtrA(window_, GWL_WNDPROC, LONG_PTR(previous_));
  hook_->Forget(this);
  InputHook* hook = hook_;
  delete this;
  hook->Release();
}

bool InputWindow::TakeCarried(WPARAM character, LPARAM lparam) {
  if (!carried_ || carried_->wParam != character || carried_->lParam != lparam) return false;
  carried_.reset();
  return true;
}

LRESULT InputWindow::CallPrevious(UINT message, WPARAM wparam, LPARAM lparam) {
  return previous_ != nullptr ? CallWindowProcA(previous_, window_, message, wparam, lparam) : 0;
}

void InputWindow::Join(InputState* client) {
  if (clients_.empty()) ReadKeyboard();
  clients_.push_back(client);
  AddRef();
}

void InputWindow::Leave(InputState* client) {
  if (focused_ == client) ReleaseFocus(client);
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), client), waiting_.end());
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
  Release();
}

void InputWindow::ReadKeyboard() {
  BYTE state[256] = {};
  if (!GetKeyboardState(state)) return;
  const auto& codes = key_codes();
  const bool shift = (state[0x10] & 0x80) != 0 || (state[0xA0] & 0x80) != 0 || (state[0xA1] & 0x80) != 0;
  for (int key = 0; key < 256; ++key) {
    const std::uint32_t code = codes[std::size_t(key)];
    if (code == kNoKey) continue;
    const BYTE down = (state[key] & 0x80) != 0 ? 1 : 0;
    keyDown_[code] = down;
    if (code < 128) {
      const std::uint32_t character = key_characters()[(shift ? 128 : 0) + code];
      if (character != kNoCharacter) charDown_[character] = down;
    }
  }
  caps_ = state[0x14] & 1;
  num_ = state[0x90] & 1;
  scroll_ = state[0x91] & 1;
}

void InputWindow::RefreshLocks(LONG* caps, LONG* num, LONG* scroll) {
  caps_ = GetKeyState(0x14) & 1;
  num_ = GetKeyState(0x90) & 1;
  scroll_ = GetKeyState(0x91) & 1;
  if (caps != nullptr) *caps = caps_;
  if (num != nullptr) *num = num_;
  if (scroll != nullptr) *scroll = scroll_;
}

void InputWindow::ReadModifiers() {
  for (const auto& [key, code] : kModifiers) keyDown_[code] = (GetKeyState(key) & 0x8000) != 0 ? 1 : 0;
}

LONG InputWindow::CharacterOf(LONG code) const {
  if (code < 0 || code >= 128) return LONG(kNoCharacter);
  const bool shift = KeyDown(BIN_KEY_SHIFT) || KeyDown(BIN_KEY_RIGHT_SHIFT);
  return LONG(key_characters()[std::size_t((shift ? 128 : 0) + code)]);
}

HRESULT InputWindow::Character(LONG code, LONG* character) const {
  *character = LONG(kNoCharacter);
  // A typed character is itself whatever modifiers made it (AltGr among them).
  if ((code & BIN_KEY_TEXT) != 0 && (code & ~(BIN_KEY_TEXT | BIN_KEY_TEXT_CHARACTER)) == 0) {
    *character = code & BIN_KEY_TEXT_CHARACTER;
    return S_OK;
  }
  // What the layout typed with the key is its character, AltGr's among them.
  if (code >= 0 && code <= 0xFF && typedAscii_[code] != 0) {
    *character = typedAscii_[code];
    return S_OK;
  }
  if (KeyDown(BIN_KEY_CONTROL) || KeyDown(BIN_KEY_RIGHT_CONTROL) || KeyDown(BIN_KEY_ALT) || KeyDown(BIN_KEY_RIGHT_ALT))
    return E_FAIL;
  if (code < 0 || code > 0xFF) return BIN_E_INPUT_ARGUMENT;
  if (typedText_[code] != 0) return BIN_E_INPUT_NO_CHARACTER;
  if (code < 0x80) {
    bool shift = KeyDown(BIN_KEY_SHIFT) || KeyDown(BIN_KEY_RIGHT_SHIFT);
    if (caps_ != 0 && code >= 'A' && code <= 'Z') shift = !shift;
    const std::uint32_t found = key_characters()[std::size_t((shift ? 128 : 0) + code)];
    if (found == kNoCharacter) return BIN_E_INPUT_NO_CHARACTER;
    *character = LONG(found);
    return S_OK;
  }
  if (code >= 0x90 && code <= 0x99) {
    if (num_ == 0) return BIN_E_INPUT_NO_CHARACTER;
    *character = '0' + (code - 0x90);
    return S_OK;
  }
  static constexpr char kPad[] = ",/*-+.";
  if (code >= 0x9A && code <= 0x9F) {
    *character = kPad[code - 0x9A];
    return S_OK;
  }
  return BIN_E_INPUT_NO_CHARACTER;
}

void InputWindow::Record(InputEvent event) {
  if (changingFocus_ && (event.kind == kEventFocusGained || event.kind == kEventFocusLost)) return;
  ring_.Push(event);
  if (focused_ != nullptr && focused_->direct()) Deliver(focused_);
}

HRESULT InputWindow::Deliver(InputState* client) {
  if (client != focused_) return BIN_E_INPUT_NOT_FOCUSED;
  client->AddRef();
  if (!client->direct()) client->HandQueued();
  for (const InputEvent& event : ring_.Take()) Process(client, event);
  client->Release();
  return S_OK;
}

void InputWindow::Process(InputState* client, InputEvent event) {
  switch (event.kind) {
    case kEventFocusGained: client->Tell(kEventFocusGained, 255); return;
    case kEventFocusLost:
      if (focused_ == client) focused_ = nullptr;
      client->Tell(kEventFocusLost, 255);
      return;
    case kEventCharacter:
      client->Tell(kEventKeyDown, BIN_KEY_TEXT | event.value);
      client->Tell(kEventKeyUp, BIN_KEY_TEXT | event.value);
      return;
    default: break;
  }
  const LONG key = event.value & 0xFF;
  const LONG code = LONG(key_codes()[std::size_t(key)]);
  ReadModifiers();
  const LONG typedAscii = (event.value >> kKeyTypedAsciiShift) & kKeyTypedAsciiMask;
  if (code == LONG(kNoKey)) {
    // A key without a code of its own (the one beside the left Shift of a European keyboard)
    // still types its character, which then comes as text.
    if (typedAscii != 0) Process(client, {kEventCharacter, typedAscii});
    return;
  }
  const bool withControlOrAlt =
      KeyDown(BIN_KEY_CONTROL) || KeyDown(BIN_KEY_RIGHT_CONTROL) || KeyDown(BIN_KEY_ALT) || KeyDown(BIN_KEY_RIGHT_ALT);
  const bool typedText = (event.value & kKeyTypedText) != 0;
  LONG character = withControlOrAlt || typedText ? LONG(kNoCharacter) : CharacterOf(code);
  if (typedAscii != 0) character = typedAscii;
  else if (event.kind == kEventKeyUp && typedAscii_[code] != 0) character = typedAscii_[code];
  const bool wasDown = keyDown_[code] != 0;
  // A repeat keeps the key down, so that releasing a key held past auto-repeat is a key-up.
  if (event.kind == kEventKeyDown) {
    if (code == BIN_KEY_CAPS_LOCK) caps_ ^= 1;
    if (code == BIN_KEY_NUM_LOCK) num_ ^= 1;
    if (code == BIN_KEY_SCROLL_LOCK) scroll_ ^= 1;
  }
  const bool down = event.kind != kEventKeyUp;
  keyDown_[code] = down ? 1 : 0;
  typedText_[code] = down && typedText ? 1 : 0;
  typedAscii_[code] = down ? BYTE(typedAscii) : 0;
  if (character >= 0 && character < 128) charDown_[character] = down ? 1 : 0;
  if (event.kind == kEventKeyDown && !wasDown) client->Tell(kEventKeyDown, code);
  else if (event.kind == kEventKeyUp && wasDown) client->Tell(kEventKeyUp, code);
  else if (event.kind == kEventKeyRepeat) client->Tell(kEventKeyRepeat, code);
}

HRESULT InputWindow::TakeFocus(InputState* client) {
  if (focused_ == client) return BIN_E_INPUT_HAS_FOCUS;
  changingFocus_ = true;
  const HWND before = SetFocus(window_);
  if (before != window_) previousFocus_ = before;
  SendMessageA(window_, BIN_MESSAGE_FOCUS, 0, 1);
  changingFocus_ = false;
  client->AddRef();
  if (focused_ != nullptr) {
    InputState* previous = focused_;
    waiting_.push_front(previous);
    focused_ = nullptr;
    previous->Tell(kEventFocusLost, 255);
  }
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), client), waiting_.end());
  focused_ = client;
  client->Tell(kEventFocusGained, 255);
  client->Release();
  return S_OK;
}

HRESULT InputWindow::ReleaseFocus(InputState* client) {
  if (focused_ != client) {
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), client), waiting_.end());
    return S_OK;
  }
  focused_ = nullptr;
  changingFocus_ = true;
  SetFocus(previousFocus_);
  SendMessageA(window_, BIN_MESSAGE_FOCUS, 0, 0);
  changingFocus_ = false;
  client->Tell(kEventFocusLost, 255);
  if (!waiting_.empty()) {
    InputState* next = waiting_.front();
    waiting_.pop_front();
    focused_ = next;
    next->Tell(kEventFocusGained, 255);
  }
  return S_OK;
}

}  // namespace binsrv

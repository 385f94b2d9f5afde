/*
 * Buffers raw input events in rings and passes them on to a client's listener. Tell filters each
 * event by the client's mask, then either calls the listener at once or queues the event until
 * HandQueued empties the queue. Key state and focus live in the window, so clients of one window
 * read the same tables.
 */
#include <new>

#include "input/input_objects.h"
#include "zxr/server_frame.h"

namespace binsrv {

// ---- Rings ---------------------------------------------------------------------------------

void EventRing::Push(InputEvent event) {
  // A ring resized to zero capacity drops its events here, before the write could go out of
  // bounds.
  if (slots_.empty()) return;
  slots_[write_] = event;
  if (++write_ == slots_.size()) {
    write_ = 0;
    wrapped_ = true;
  }
}

std::vector<InputEvent> EventRing::Take() {
  std::vector<InputEvent> events;
  // After a wrap write_ marks the oldest entry: with capacity 3 and events 1 to 4 pushed, the
  // slots hold 4, 2, 3 and write_ is 1, so 2 and 3 come first, then 4.
  if (wrapped_) events.insert(events.end(), slots_.begin() + std::ptrdiff_t(write_), slots_.end());
  events.insert(events.end(), slots_.begin(), slots_.begin() + std::ptrdiff_t(write_));
  write_ = 0;
  wrapped_ = false;
  return events;
}

bool EventRing::Resize(std::size_t capacity) {
  // Refused before Take empties the ring, so a failed resize loses no events.
  if (capacity < Count()) return false;
  const std::vector<InputEvent> kept = Take();
  slots_.assign(capacity, InputEvent{});
  for (const InputEvent& event : kept) Push(event);
  return true;
}

// ---- A client ------------------------------------------------------------------------------

InputState::InputState(InputWindow* window, bool direct) : window_(window), direct_(direct) {
  ++zxr::ServerObjectCount;
}

InputState::~InputState() {
  // The listener is not counted and may be gone: a client that goes hears nothing more.
  listener_ = nullptr;
  window_->Leave(this);
  --zxr::ServerObjectCount;
}

HRESULT InputState::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IInputState) {
    *out = static_cast<IInputState*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG InputState::AddRef() { return ++refs_; }

ULONG InputState::Release() {
  // The count starts at 0, so the maker adds the first reference. The result is kept in a local
  // because the object may be gone by the return.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void InputState::Tell(LONG kind, LONG code) {
  static constexpr DWORD kMasks[] = {BIN_INPUT_KEY_DOWN, BIN_INPUT_KEY_UP, BIN_INPUT_KEY_REPEAT, BIN_INPUT_FOCUS_GAINED,
                                     BIN_INPUT_FOCUS_LOST};
  // The upper bound matches kMasks: character events (kind 5) have no mask bit and stop here.
  if (listener_ == nullptr || kind < 0 || kind > 4 || (mask_ & kMasks[kind]) == 0) return;
  if (!direct_) {
    queue_.Push({kind, code});
    return;
  }
  switch (kind) {
    case kEventKeyDown: listener_->KeyDown(code); break;
    case kEventKeyUp: listener_->KeyUp(code); break;
    case kEventKeyRepeat: listener_->KeyRepeat(code); break;
    case kEventFocusGained: listener_->FocusGained(); break;
    default: listener_->FocusLost(); break;
  }
}

void InputState::HandQueued() {
  const bool wasDirect = direct_;
  // Without this Tell would queue the events again. Each event also passes the mask and listener
  // tests a second time, so one queued under an earlier mask is dropped if the current mask
  // excludes it.
  direct_ = true;
  for (const InputEvent& event : queue_.Take()) Tell(event.kind, event.value);
  direct_ = wasDirect;
}

HRESULT InputState::IsKeyDown(LONG code, LONG* down) {
  if (down == nullptr) return BIN_E_INPUT_OUT;
  *down = window_->KeyDown(code) ? 1 : 0;
  return S_OK;
}

HRESULT InputState::GetKeyTable(const BYTE** table) {
  if (table == nullptr) return BIN_E_INPUT_ARGUMENT;
  *table = window_->KeyTable();
  return S_OK;
}

HRESULT InputState::IsCharDown(LONG character, LONG* down) {
  // The character table has 128 entries, so the index must be checked; IsKeyDown instead reports
  // an out-of-range code as not down.
  if (character < 0 || character >= 128) return BIN_E_INPUT_ARGUMENT;
  if (down == nullptr) return BIN_E_INPUT_OUT;
  *down = window_->CharTable()[character];
  return S_OK;
}

HRESULT InputState::GetCharTable(const BYTE** table) {
  if (table == nullptr) return BIN_E_INPUT_ARGUMENT;
  *table = window_->CharTable();
  return S_OK;
}

HRESULT InputState::GetChar(LONG code, LONG* character) {
  if (character == nullptr) return BIN_E_INPUT_OUT;
  return window_->Character(code, character);
}

HRESULT InputState::GetLocks(LONG* caps, LONG* num, LONG* scroll) {
  window_->RefreshLocks(caps, num, scroll);
  return S_OK;
}

HRESULT InputState::GetInputKinds(LONG* kinds) {
  if (kinds == nullptr) return BIN_E_INPUT_ARGUMENT;
  *kinds = 7;
  return S_OK;
}

HRESULT InputState::SetListener(DWORD mask, IInputListener* listener) {
  mask_ = mask;
  // Held without a reference: the caller keeps the listener alive until it is replaced or the
  // client is gone. Events still queued go to the new listener.
  listener_ = listener;
  return S_OK;
}

HRESULT InputState::GetListener(DWORD* mask, IInputListener** listener) {
  if (mask == nullptr) return BIN_E_INPUT_ARGUMENT;
  if (listener == nullptr) return BIN_E_INPUT_OUT;
  *mask = mask_;
  *listener = listener_;
  return S_OK;
}

HRESULT InputState::TakeFocus() { return window_->TakeFocus(this); }
HRESULT InputState::ReleaseFocus() { return window_->ReleaseFocus(this); }
HRESULT InputState::Deliver() { return window_->Deliver(this); }

HRESULT InputState::SetQueueSize(LONG size) {
  // Size 0 passes when the queue is empty; a queued client then hears nothing.
  if (size < 0 || std::size_t(size) < queue_.Count()) return BIN_E_INPUT_QUEUE_SMALL;
  return queue_.Resize(std::size_t(size)) ? S_OK : BIN_E_INPUT_MEMORY;
}

HRESULT InputState::GetQueueSize(LONG* size) {
  if (size == nullptr) return BIN_E_INPUT_ARGUMENT;
  *size = LONG(queue_.Capacity());
  return S_OK;
}

HRESULT InputState::SetRepeat(LONG delay, LONG rate) {
  repeatDelay_ = delay;
  repeatRate_ = rate;
  return S_OK;
}

HRESULT InputState::GetRepeat(LONG* delay, LONG* rate) {
  if (delay == nullptr || rate == nullptr) return BIN_E_INPUT_ARGUMENT;
  *delay = repeatDelay_;
  *rate = repeatRate_;
  return S_OK;
}

HRESULT InputState::Reserved19() { return E_FAIL; }
HRESULT InputState::Reserved20() { return E_FAIL; }

}  // namespace binsrv

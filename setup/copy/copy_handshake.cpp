// The copy thread's meeting point with the window: flags under one mutex and a manual-reset
// event per flag. A waiter resets its event only after it saw the flag set, so an event set
// before the wait began is never lost.
#include "norv/owned_handle.h"
#include "setup/copy_thread.h"
#include "win/kernel.h"
#include "win/wait.h"

namespace setup {

// The flags are read and written only with `lock` held; the events merely wake a waiter, which
// then looks at its flag again.
struct CopyHandshake::State {
  norv::OwnedHandle lock{CreateMutexA(nullptr, FALSE, nullptr)};
  norv::OwnedHandle next{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  norv::OwnedHandle acknowledged{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  norv::OwnedHandle disk{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  norv::OwnedHandle file_done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  bool go = false;
  bool acknowledge = false;
  bool disk_answered = false;
  bool cancel = false;
  bool finished = false;

  template <class Change>
  void Locked(Change&& change) {
    WaitForSingleObject(lock.get(), INFINITE);
    change();
    ReleaseMutex(lock.get());
  }
  // Waits until `flag` is set, then resets `event`; the flag stays as it is.
  void WaitFor(const bool& flag, HANDLE event) {
    WaitForSingleObject(lock.get(), INFINITE);
    while (!flag) {
      // The mutex is released before the wait, or the thread that is to set the flag could never
      // get in.
      ReleaseMutex(lock.get());
      WaitForSingleObject(event, INFINITE);
      WaitForSingleObject(lock.get(), INFINITE);
    }
    // Setters signal under the same mutex, so the reset cannot fall between a flag's change and
    // its event.
    ResetEvent(event);
    ReleaseMutex(lock.get());
  }
};

CopyHandshake::CopyHandshake() : state_(std::make_unique<State>()) {}
CopyHandshake::~CopyHandshake() = default;

void CopyHandshake::Go() {
  state_->Locked([this] {
    state_->go = true;
    SetEvent(state_->next.get());
  });
}

void CopyHandshake::Acknowledge() {
  state_->Locked([this] {
    state_->acknowledge = true;
    SetEvent(state_->acknowledged.get());
  });
}

void CopyHandshake::AnswerDisk() {
  state_->Locked([this] {
    state_->disk_answered = true;
    SetEvent(state_->disk.get());
  });
}

// Sets every flag a waiter can wait for, so that current and later waits all return. A waiter
// therefore has to ask cancelled() to tell a cancel from a real answer.
void CopyHandshake::Cancel() {
  state_->Locked([this] {
    state_->cancel = state_->go = state_->acknowledge = state_->disk_answered = true;
    for (const norv::OwnedHandle* event : {&state_->next, &state_->acknowledged, &state_->disk}) SetEvent(event->get());
  });
}

void CopyHandshake::WaitForGo() { state_->WaitFor(state_->go, state_->next.get()); }
void CopyHandshake::WaitForAcknowledge() { state_->WaitFor(state_->acknowledge, state_->acknowledged.get()); }

void CopyHandshake::WaitForDisk() {
  state_->WaitFor(state_->disk_answered, state_->disk.get());
  // Uses up the answer so that the next full disk waits for a new one; after a cancel the flag
  // stays set and no wait blocks.
  state_->Locked([this] { state_->disk_answered = state_->cancel; });
}

void CopyHandshake::ClearForFile() {
  state_->Locked([this] {
    // After a cancel the flags must stay set, or the next wait would block for good.
    if (state_->cancel) return;
    state_->go = state_->acknowledge = false;
    ResetEvent(state_->file_done.get());
  });
}

// Clears the flags and signals under one lock, so a Go sent in reply to this signal comes after
// the clearing and is not lost.
void CopyHandshake::FileDone(bool queue_finished) {
  state_->Locked([&] {
    state_->finished = queue_finished;
    if (!state_->cancel) state_->go = state_->acknowledge = false;
    SetEvent(state_->file_done.get());
  });
}

bool CopyHandshake::cancelled() {
  bool cancel = false;
  state_->Locked([&] { cancel = state_->cancel; });
  return cancel;
}

bool CopyHandshake::queue_finished() {
  bool finished = false;
  state_->Locked([&] { finished = state_->finished; });
  return finished;
}

}  // namespace setup

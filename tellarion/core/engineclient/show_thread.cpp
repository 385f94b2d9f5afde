/*
 * Plays a show on a thread of its own as a state machine: PlayShowFrom stores the request and then
 * a state, and Run acts on the state it finds. A full pass enters play mode, plays and leaves play
 * mode, while the flags decide whether the thread goes on, rests idle or ends. The request is a
 * plain field, so it has to be complete before the atomic state hands it over.
 */
#include "engineclient/show_thread.h"

#include "win/com.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace tellarion {

ShowThread::ShowThread(EngineClient* client, ShowPlayer* player, EngineClientHost* host)
    : client_(client), player_(player), host_(host) {}

ShowThread::~ShowThread() {
  if (running_) {
    AbortShow();
    state_ = kShowStateStopPlayMode;
    // Gives the thread at most 500 sleeps of 10 ms to leave play mode before the exit state is
    // stored over the stop state.
    for (int waited = 0; waited < 5000 && state_ == kShowStateStopPlayMode && running_; waited += 10) Sleep(10);
    state_ = kShowStateExit;
  }
  Join();
}

void ShowThread::Join() {
  // The thread leaves at its next state check once the state says exit.
  norv::join_thread(thread_);
}

bool ShowThread::WaitUntilEnded(int timeout_ms) {
  for (int waited = 0; running_ && waited < timeout_ms; waited += 10) Sleep(10);
  return !running_;
}

bool ShowThread::PlayShowFrom(const PlayRequest& request) {
  if (client_->engine() == nullptr) return false;
  if (running_) {
    // A thread kept idle between plays takes the next one; a play on its way is left alone.
    if (state_ == kShowStateIdle) {
      request_ = request;
      player_->ResetForPlay();
      state_ = kShowStatePlay;
    }
    return true;
  }
  // A thread that ended by itself has cleared running_ but its handle is still held, so it is
  // waited for before the handle is replaced.
  Join();
  request_ = request;
  player_->ResetForPlay();
  player_->set_engine(client_->engine());
  player_->set_audio_available(client_->audio_available());
  state_ = kShowStateInitPlayMode;
  // Set before the thread exists: Run may fail at once and clear the flag, and a later store here
  // would mark an ended thread as running.
  running_ = true;
  thread_.reset(CreateThread(nullptr, 0, &ShowThread::ThreadStart, this, 0, nullptr));
  if (!thread_.valid()) {
    running_ = false;
    host_->ReportError(HRESULT_FROM_WIN32(GetLastError()), "TellarionShow::EngineStartThread", "_beginthread () failed.");
    return false;
  }
  return true;
}

DWORD ShowThread::ThreadStart(LPVOID self) {
  static_cast<ShowThread*>(self)->Run();
  return 0;
}

void ShowThread::AbortShow() {
  if (player_->IsShowPlaying() && client_->in_play_mode()) player_->Abort();
}

bool ShowThread::EnginePlayShowFrom() {
  client_->set_cancel_start(false);
  state_ = kShowStateBusy;
  host_->SetShowEnded(false);
  return player_->PlayShowObjects(request_);
}

void ShowThread::Run() {
  HRESULT com = CoInitialize(nullptr);
  if (FAILED(com)) {
    host_->ReportError(com, "TellarionShow::ShowPlayingThread", "");
    host_->PostShowEnded();
    running_ = false;
    return;
  }
  for (;;) {
    int state = state_;
    if (state == kShowStateExit) break;
    switch (state) {
      case kShowStatePlay:
        // The play runs first and the flag is read after it, so a change of stop_after_play_
        // during the show still counts.
        state_ = !EnginePlayShowFrom() || stop_after_play_ ? kShowStateStopPlayMode : kShowStateIdle;
        break;
      case kShowStateInitPlayMode:
        state_ = kShowStateBusy;
        if (!client_->EngineInitPlayMode()) {
          host_->SetShowEnded(false);
          // A failed start takes the stop path too, so that EndPlay runs and the main window hears
          // of the end.
          state_ = kShowStateStopPlayMode;
        } else {
          state_ = play_after_init_ ? kShowStatePlay : kShowStateIdle;
        }
        break;
      case kShowStateStopPlayMode: {
        bool stopped = client_->EngineStopPlayMode();
        player_->EndPlay();
        state_ = !stopped || end_after_stop_ ? kShowStateExit : kShowStateIdle;
        host_->PostShowEnded();
        break;
      }
      default:
        // Busy, idle and any value the user interface stores: wait for the next state.
        Sleep(10);
        break;
    }
  }
  CoUninitialize();
  running_ = false;
}

}  // namespace tellarion

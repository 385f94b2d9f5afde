// The show-playing thread: enters play mode, plays, leaves play mode and tells the main window,
// driven by the show state that the user-interface thread and the thread itself write. Only one
// runs at a time; a play start hands a running one the next play.
#pragma once

#include <atomic>

#include "norv/owned_handle.h"
#include "engineclient/engine_client.h"
#include "play/show_player.h"
#include "tellarion/tellarion_show.h"
#include "win/types.h"

namespace tellarion {

class ShowThread {
 public:
  ShowThread(EngineClient* client, ShowPlayer* player, EngineClientHost* host);
  // Leaves play mode and ends a running thread (bounded), then waits for it.
  ~ShowThread();
  ShowThread(const ShowThread&) = delete;
  ShowThread& operator=(const ShowThread&) = delete;

  // Starts a play of the request's list: a new thread when none runs, else the running one's
  // next play. False without an engine or when no thread can start.
  bool PlayShowFrom(const PlayRequest& request);
  // The stop key while a show plays: ends the engine's running wait or effect at once.
  void AbortShow();

  int show_state() const { return state_; }
  void SetShowState(int state) { state_ = state; }
  bool thread_running() const { return running_; }
  // A play is being set up, played or stopped (a thread kept idle between plays is not).
  bool play_on_its_way() const { return running_ && state_ != kShowStateIdle; }
  void set_play_after_initialisation(bool on) { play_after_init_ = on; }
  void set_stop_after_play(bool on) { stop_after_play_ = on; }
  void set_end_thread_after_stop(bool on) { end_after_stop_ = on; }
  bool play_after_initialisation() const { return play_after_init_; }
  bool stop_after_play() const { return stop_after_play_; }
  bool end_thread_after_stop() const { return end_after_stop_; }
  // Waits (bounded) until the thread has ended; true when it has.
  bool WaitUntilEnded(int timeout_ms);

 private:
  // Made through the system's thread call, so that waits on the virtual clock count it.
  static DWORD ThreadStart(LPVOID self);
  void Run();
  bool EnginePlayShowFrom();
  void Join();

  EngineClient* client_;
  ShowPlayer* player_;
  EngineClientHost* host_;
  PlayRequest request_;  // written before the state hands it to the thread
  std::atomic<int> state_{kShowStateInitPlayMode};
  std::atomic<bool> running_{false};
  std::atomic<bool> play_after_init_{true};
  std::atomic<bool> stop_after_play_{true};
  std::atomic<bool> end_after_stop_{true};
  norv::OwnedHandle thread_;
};

}  // namespace tellarion

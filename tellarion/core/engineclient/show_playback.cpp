/*
 * Offers a show one object for starting the engine, playing items and asking about the state of
 * play, and passes the work to the client, player and thread in its parts. StartEngine comes
 * first: it hands the engine to the player and binds the show's container reads to it. Plays are
 * refused until it has succeeded. A play is described by a PlayRequest that points to the item
 * list and is given to the thread.
 */
#include "tellarion/show_playback.h"

#include "engineclient/playback_parts.h"
#include "tellarion/tellarion_show.h"

namespace tellarion {

ShowPlayback::ShowPlayback(ProgramBase* program, TellarionShow* show, EngineFactory factory)
    : show_(show), parts_(std::make_unique<Parts>(program, std::move(factory))) {
  // Both steps need finished parts: the player flag is set before the show learns of this
  // playback.
  parts_->player.set_is_player(show_ != nullptr && show_->IsPlayer());
  if (show_ != nullptr) show_->AttachPlayback(this);
}

HRESULT ShowPlayback::CreateEngine(const std::string& library_path, IVireoEngine** engine, HMODULE* module) {
  return EngineClient::CreateEngine(library_path, engine, module);
}

ShowPlayback::~ShowPlayback() {
  if (show_ == nullptr) return;
  show_->AttachPlayback(nullptr);
  // The show must not keep a pointer into parts_, which is destroyed after this body. An engine
  // set by someone else is left in place.
  if (show_->GetEngine() == &parts_->containers) show_->SetEngine(nullptr);
}

bool ShowPlayback::StartEngine() {
  if (parts_->started) return true;
  // Initialisation runs only after a successful start. After a failure the steps below still run,
  // so the player receives the client's current engine pointer, null if it was released. When only
  // the audio warning was declined, the engine survives and container reads work although this
  // returns false.
  parts_->started = parts_->client.EngineStart() && parts_->client.EngineInitializeAll();
  // The master-audio adjustments of the user interface reach the engine before any play.
  parts_->player.set_engine(parts_->client.engine());
  parts_->player.set_audio_available(parts_->client.audio_available());
  // Once the engine is loaded the show's container reads go through it.
  if (show_ != nullptr && parts_->client.engine() != nullptr)
    show_->SetEngine(&parts_->containers);
  else if (show_ != nullptr && show_->GetEngine() == &parts_->containers)
    show_->SetEngine(nullptr);
  return parts_->started;
}

bool ShowPlayback::engine_started() const { return parts_->started; }
IVireoEngine* ShowPlayback::engine() const { return parts_->client.engine(); }

bool ShowPlayback::DesktopMode(int* width, int* height, int* depth, int* refresh) const {
  *width = *height = *depth = *refresh = 0;
  // The outputs are zeroed again after a failed call, in case the engine had filled some of them.
  IVireoEngine* engine = parts_->client.engine();
  if (engine == nullptr || FAILED(engine->_GetDesktopMode(width, height, depth, refresh))) {
    *width = *height = *depth = *refresh = 0;
    return false;
  }
  return true;
}

bool ShowPlayback::GetMasterAudio(double* volume, double* balance) const {
  IVireoEngine* engine = parts_->client.engine();
  return engine != nullptr && SUCCEEDED(engine->cmdAudioGetMasterSettings(volume, balance));
}

bool ShowPlayback::SetMasterAudio(double volume, double balance) {
  IVireoEngine* engine = parts_->client.engine();
  return engine != nullptr && SUCCEEDED(engine->cmdAudioSetMasterSettings(volume, balance));
}

bool ShowPlayback::PlayFrom(int start_index, bool play_from) {
  // An empty show is refused here, so the thread is not asked to play a list without items.
  if (!parts_->started || show_ == nullptr || show_->GetObjectCount() < 1) return false;
  PlayRequest request;
  // The request points to the show's own list rather than a copy of it.
  request.items = &show_->items_;
  request.show_object = show_->GetShowObject();
  request.start_index = start_index;
  request.play_from = play_from;
  return parts_->thread.PlayShowFrom(request);
}

bool ShowPlayback::PlaySingleItems(std::list<ShowObject>* items, SingleItemPlay kind) {
  if (!parts_->started || show_ == nullptr || items == nullptr || items->empty()) return false;
  PlayRequest request;
  request.items = items;
  // The items come from the caller, but the show object is still that of the attached show.
  request.show_object = show_->GetShowObject();
  request.single_items = true;
  // At most one of the two flags is set; another kind leaves both false and plays as plain single
  // items.
  request.effect_preview = kind == SingleItemPlay::kEffectPreview;
  request.step_through = kind == SingleItemPlay::kStepThrough;
  return parts_->thread.PlayShowFrom(request);
}

bool ShowPlayback::IsPlayOnItsWay() const { return parts_->thread.play_on_its_way(); }

bool ShowPlayback::SetPlayCommand(int command) { return parts_->player.SetPlayCommand(command); }
int ShowPlayback::play_command() const { return parts_->player.play_command(); }
bool ShowPlayback::IsPaused() const { return parts_->player.IsPaused(); }

bool ShowPlayback::IsStartPending() const { return parts_->client.start_pending(); }
// Takes effect in EngineInitPlayMode, and only if a start is pending by then; that call or leaving
// play mode clears it.
void ShowPlayback::CancelStart(bool on) { parts_->client.set_cancel_start(on); }

void ShowPlayback::Abort() {
  // The player has its stop command before the thread is told to abort.
  parts_->player.SetPlayCommand(kPlayStop);
  parts_->thread.AbortShow();
}

bool ShowPlayback::WaitForEnd(int timeout_ms) { return parts_->thread.WaitUntilEnded(timeout_ms); }
bool ShowPlayback::IsRunning() const { return parts_->thread.thread_running(); }
bool ShowPlayback::IsShowPlaying() const { return parts_->player.IsShowPlaying(); }
bool ShowPlayback::IsInPlayMode() const { return parts_->client.in_play_mode(); }
// Goes straight to the client, so a failure comes back as the result and no error report is made.
HRESULT ShowPlayback::EnterPlayMode() { return parts_->client.EnterPlayMode(); }
void ShowPlayback::SetShowState(int state) { parts_->thread.SetShowState(state); }
int ShowPlayback::show_state() const { return parts_->thread.show_state(); }

int ShowPlayback::ModeGrade(int mode) const {
  // Modes 0, 1 and 2 are 8, 15 and 16 bits. 0 means an unranked depth as well as a bad index or an
  // engine not started.
  if (!parts_->started || mode < 0 || mode > 2) return 0;
  return int(parts_->client.mode_result(mode).rank);
}

int ShowPlayback::depth_choice() const { return parts_->client.depth_choice(); }

void ShowPlayback::SetDepthChoice(int mode) {
  // Values outside 0 to 2 are ignored. depth_choice() can still answer 3, which the client sets
  // itself when no depth has rank 1.
  if (mode >= 0 && mode <= 2) parts_->client.set_depth_choice(mode);
}

void ShowPlayback::UpdateDepthSummary() {
  if (show_ == nullptr || !parts_->started) return;
  // Copies the records the client already holds, without asking the engine again.
  PublishModeSummaries(show_, parts_->client.mode_results(), parts_->client.mode_index_in_use());
}

int ShowPlayback::played_index() const { return parts_->player.cursor_index(); }

HRESULT ShowPlayback::last_result() const {
  const HRESULT played = parts_->player.last_result();
  // A failure of the player goes first; a mere success code from it gives way to the client's last
  // result.
  return FAILED(played) ? played : parts_->client.last_result();
}

}  // namespace tellarion

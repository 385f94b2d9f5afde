// The show's single-item plays (previews and the effect step-through) and the flags and
// switches of a play, which the show answers through its playback's engine client, player and
// show-playing thread.
#include "engineclient/playback_parts.h"
#include "play/preview_items.h"
#include "stepthrough/step_through_selection.h"
#include "tellarion/program_base.h"
#include "tellarion/tellarion_show.h"

namespace tellarion {

// The common way out for a play that does not begin. It clears both failure flags, so that those
// of an earlier play are not taken for this one's, and returns false so that callers can return it
// directly. Without a playback the two setters do nothing.
bool TellarionShow::NotStarted() {
  SetFailedOnSound(false);
  SetFailedInHeader(false);
  return false;
}

// Drops the choice of what to play, not the items: single_items_ keeps its content until a new
// selection is made.
bool TellarionShow::ResetPlayList() {
  step_through_ = false;
  single_item_kind_ = 0;
  current_list_ = nullptr;
  return true;
}

bool TellarionShow::Preview(int kind, const char* file) {
  // The list a running play walks must not change under it.
  if (file == nullptr || *file == '\0' || playback_ == nullptr || playback_->IsPlayOnItsWay()) return NotStarted();
  // From here on the earlier selection is gone, even if the preview is then refused; current_list_
  // stays null until the items have been made.
  ResetPlayList();
  single_item_kind_ = kind;
  const std::string program_folder = program_ != nullptr ? program_->program_folder() : std::string();
  if (!MakePreviewItems(kind, file, program_folder, &single_items_)) return NotStarted();
  // Points at the member list that the next preview or step-through fills again, which is why both
  // refuse while a play is on its way.
  current_list_ = &single_items_;
  const auto play = kind == kContentEffect ? ShowPlayback::SingleItemPlay::kEffectPreview
                                           : ShowPlayback::SingleItemPlay::kPreview;
  // NotStarted runs only if the playback refused, and its false is then the result.
  return playback_->PlaySingleItems(&single_items_, play) || NotStarted();
}

bool TellarionShow::PlayShowEffectStepThrough(int index) {
  // Unlike in Preview, a missing playback is not refused yet: the items are still selected, and a
  // refusal is still reported, before the test further down returns false.
  if (playback_ != nullptr && playback_->IsPlayOnItsWay()) return NotStarted();
  ResetPlayList();
  step_through_ = true;
  std::string refusal;
  if (!SelectStepThroughItems(items_, index, &single_items_, &refusal)) {
    // The reason for the refusal can be reported only through the program; without one, just the
    // false result remains.
    if (program_ != nullptr)
      program_->ReportError(0, "TellarionShow::PlayShowEffectStepThrough", "tlrnshow", __LINE__, refusal.c_str(), true,
                            false, false);
    return NotStarted();
  }
  current_list_ = &single_items_;
  if (playback_ == nullptr) return NotStarted();
  return playback_->PlaySingleItems(&single_items_, ShowPlayback::SingleItemPlay::kStepThrough) || NotStarted();
}

// ---- Flags of the player (the walk) --------------------------------------------------------------

bool TellarionShow::SetAbortRequested(bool on) {
  // The result of this setter, and of the other flag setters below, tells whether there was a
  // playback to hold the flag. It is not the flag's earlier value.
  if (playback_ == nullptr) return false;
  playback_->parts_->player.set_abort_requested(on);
  return true;
}

bool TellarionShow::IsAbortRequested() const {
  // Without a playback the flag reads as false.
  return playback_ != nullptr && playback_->parts_->player.abort_requested();
}

bool TellarionShow::SetFailedOnSound(bool on) {
  if (playback_ == nullptr) return false;
  playback_->parts_->player.set_failed_on_sound(on);
  return true;
}

bool TellarionShow::IsFailedOnSound() const {
  return playback_ != nullptr && playback_->parts_->player.failed_on_sound();
}

bool TellarionShow::SetFailedInHeader(bool on) {
  if (playback_ == nullptr) return false;
  playback_->parts_->player.set_failed_in_header(on);
  return true;
}

bool TellarionShow::IsFailedInHeader() const {
  return playback_ != nullptr && playback_->parts_->player.failed_in_header();
}

bool TellarionShow::AdjustMasterBalance(double change) {
  // Having no playback or no started engine counts as success: there is nothing to adjust, and the
  // change is dropped. False can come only from the player.
  return playback_ == nullptr || !playback_->engine_started() || playback_->parts_->player.AdjustMasterBalance(change);
}

bool TellarionShow::AdjustMasterVolume(double change) {
  return playback_ == nullptr || !playback_->engine_started() || playback_->parts_->player.AdjustMasterVolume(change);
}

bool TellarionShow::GetMasterSettings(double* volume, double* balance) {
  // Here a missing playback or an engine not yet started is a failure, and neither output is
  // written.
  return playback_ != nullptr && playback_->engine_started() && playback_->parts_->player.MasterSettings(volume, balance);
}

bool TellarionShow::AddBalanceChange(double change) {
  // Needs a playback but, unlike AdjustMasterBalance, no started engine.
  if (playback_ == nullptr) return false;
  playback_->parts_->player.AddBalanceChange(change);
  return true;
}

bool TellarionShow::AddVolumeChange(double change) {
  if (playback_ == nullptr) return false;
  playback_->parts_->player.AddVolumeChange(change);
  return true;
}

// ---- Flags of the engine client ------------------------------------------------------------------

bool TellarionShow::SetPlayInProgress(bool on) {
  if (playback_ == nullptr) return false;
  playback_->parts_->client.set_play_in_progress(on);
  return true;
}

bool TellarionShow::IsPlayInProgress() const {
  // Preview and PlayShowEffectStepThrough do not read this flag; they ask the playback's
  // IsPlayOnItsWay.
  return playback_ != nullptr && playback_->parts_->client.play_in_progress();
}

bool TellarionShow::SetEngineStarting(bool on) {
  if (playback_ == nullptr) return false;
  playback_->parts_->client.set_engine_starting(on);
  return true;
}

bool TellarionShow::IsEngineStarting() const {
  return playback_ != nullptr && playback_->parts_->client.engine_starting();
}

bool TellarionShow::SetCursorRestorePending(bool on) {
  if (playback_ == nullptr) return false;
  playback_->parts_->client.set_cursor_restore_pending(on);
  return true;
}

bool TellarionShow::IsCursorRestorePending() const {
  return playback_ != nullptr && playback_->parts_->client.cursor_restore_pending();
}

POINT TellarionShow::GetSavedCursorPosition() const {
  // The fallback of 0, 0 is also a real screen position, so the result alone does not tell whether
  // one was saved.
  return playback_ != nullptr ? playback_->parts_->client.saved_cursor() : POINT{0, 0};
}

bool TellarionShow::SetUseEngine(bool on) {
  if (playback_ == nullptr) return false;
  playback_->parts_->client.set_use_engine(on);
  return true;
}

// Answers true without a playback, and SetUseEngine cannot change that: SetUseEngine(false) then
// returns false and this still gives true.
bool TellarionShow::GetUseEngine() const { return playback_ == nullptr || playback_->parts_->client.use_engine(); }

// ---- Switches of the show-playing thread ---------------------------------------------------------

bool TellarionShow::SetPlayAfterInit(bool on) {
  if (playback_ == nullptr) return false;
  playback_->parts_->thread.set_play_after_initialisation(on);
  return true;
}

bool TellarionShow::GetPlayAfterInit() const {
  // The three thread switches read as true without a playback, whereas the player flags above read
  // as false. A caller that must know whether a switch was really stored has to look at the
  // setter's result.
  return playback_ == nullptr || playback_->parts_->thread.play_after_initialisation();
}

bool TellarionShow::SetStopAfterPlay(bool on) {
  if (playback_ == nullptr) return false;
  playback_->parts_->thread.set_stop_after_play(on);
  return true;
}

bool TellarionShow::GetStopAfterPlay() const {
  return playback_ == nullptr || playback_->parts_->thread.stop_after_play();
}

bool TellarionShow::SetExitAfterStop(bool on) {
  if (playback_ == nullptr) return false;
  // Called exit here and end_thread on the thread object; both names mean the same switch.
  playback_->parts_->thread.set_end_thread_after_stop(on);
  return true;
}

bool TellarionShow::GetExitAfterStop() const {
  return playback_ == nullptr || playback_->parts_->thread.end_thread_after_stop();
}

}  // namespace tellarion

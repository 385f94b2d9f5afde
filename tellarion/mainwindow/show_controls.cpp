/*
 * Answers the main window's questions about the show by passing them to the show document or to
 * its playback. The playback is fetched anew at each use, since it may not exist when the controls
 * are made; until it does, no start is pending, the depth choice is 0 and the show cannot be
 * played. The show is not owned and must outlive the controls.
 */
#include "mainwindow/show_controls.h"

#include "tellarion/show_playback.h"
#include "tellarion/tellarion_show.h"

namespace tellarion::app {

namespace {

// `playback` answers the program's playback, which is made after the window.
class PlaybackShowControls final : public ShowControls {
 public:
  PlaybackShowControls(TellarionShow* show, std::function<ShowPlayback*()> playback)
      : show_(show), playback_(std::move(playback)) {}

  bool IsPlaying() override { return show_->IsShowPlaying(); }
  void SetPlaying(bool on) override { show_->SetShowPlaying(on); }
  void UserInput(int kind) override { show_->SetPlayCommand(kind); }
  bool IsManualAdvance() override { return show_->IsManualAdvance(); }
  void SetManualAdvance(bool on) override {
    // The show is switched by a toggle, so it is flipped only when its state differs; asking for
    // true twice leaves it on.
    if (show_->IsManualAdvance() != on) show_->ToggleManualAdvance();
  }
  void ToggleManualAdvance() override { show_->ToggleManualAdvance(); }
  bool IsInitPending() override { return playback_() != nullptr && playback_()->IsStartPending(); }
  void SetInitCancel(bool on) override {
    // Without a playback there is no start to call off, and the request is dropped rather than
    // kept.
    if (playback_() != nullptr) playback_()->CancelStart(on);
  }
  // The engine takes commands at any time while it plays.
  bool IsEngineBusy() override { return false; }
  void AbortShow() override { show_->AbortShow(); }
  bool IsInPlayMode() override { return show_->IsInPlayMode(); }
  bool IsEngineStarting() override { return show_->IsEngineStarting(); }
  void AdjustBalance(double change) override { show_->AdjustMasterBalance(change); }
  void AdjustVolume(double change) override { show_->AdjustMasterVolume(change); }
  bool MasterSettings(double* volume, double* balance) override { return show_->GetMasterSettings(volume, balance); }
  // A 0 can be the user's choice or mean that there is no playback yet; callers cannot tell the
  // two apart.
  int DepthChoice() override { return playback_() != nullptr ? playback_()->depth_choice() : 0; }
  bool CanPlay() override {
    // The null test has to come first, as the engine is asked through the same pointer. A show
    // with 0 objects fails the last test, so Space does nothing on it.
    return playback_() != nullptr && playback_()->engine_started() && show_->GetObjectCount() > 0;
  }
  void PlayEffectStepThrough(int index) override { show_->PlayShowEffectStepThrough(index); }
  HRESULT LastResult() override { return show_->GetLastResult(); }
  bool IsCursorRestorePending() override { return show_->IsCursorRestorePending(); }
  void SetCursorRestorePending(bool on) override { show_->SetCursorRestorePending(on); }
  POINT SavedCursorPosition() override { return show_->GetSavedCursorPosition(); }

 private:
  TellarionShow* show_;
  std::function<ShowPlayback*()> playback_;
};

}  // namespace

std::unique_ptr<ShowControls> MakeShowControls(TellarionShow* show, std::function<ShowPlayback*()> playback) {
  // The function is kept and called for as long as the controls live, so whatever it refers to
  // must last as long.
  return std::make_unique<PlaybackShowControls>(show, std::move(playback));
}

}  // namespace tellarion::app

// The player window's view of a playing show: its keys and clicks become the playback's user
// inputs, Escape aborts, and a start still setting up play mode can be cancelled.
#pragma once

#include "tellarion/show_playback.h"
#include "tellarion/tellarion_show.h"
#include "window/player_commands.h"

namespace tellarionplayer {

class PlaybackControls final : public PlayerShowControls {
 public:
  PlaybackControls(tellarion::ShowPlayback* playback, tellarion::TellarionShow* show)
      : playback_(playback), show_(show) {}

  bool IsPlaying() override { return playback_->IsShowPlaying(); }
  void SetPlaying(bool on) override { show_->SetShowPlaying(on); }
  void UserInput(int kind) override { playback_->SetPlayCommand(kind); }
  bool IsManualAdvance() override { return show_->IsManualAdvance(); }
  void SetManualAdvance(bool on) override {
    if (show_->IsManualAdvance() != on) show_->ToggleManualAdvance();
  }
  void ToggleManualAdvance() override { show_->ToggleManualAdvance(); }
  bool IsInitPending() override { return playback_->IsStartPending(); }
  void SetInitCancel(bool on) override { playback_->CancelStart(on); }
  // The engine takes commands at any time while it plays; nothing holds the stop key back.
  bool IsEngineBusy() override { return false; }
  void AbortShow() override { playback_->Abort(); }

 private:
  tellarion::ShowPlayback* playback_;
  tellarion::TellarionShow* show_;
};

}  // namespace tellarionplayer

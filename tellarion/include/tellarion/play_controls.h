// What a show program's main window reads and changes of the show while it plays: its keys and
// clicks become the play's user inputs, Escape aborts, a start still setting up play mode can be
// cancelled. Each program answers through its show and playback; tests put a recording in place.
#pragma once

namespace tellarion {

class PlayControls {
 public:
  virtual ~PlayControls() = default;
  virtual bool IsPlaying() = 0;
  virtual void SetPlaying(bool on) = 0;
  virtual void UserInput(int kind) = 0;
  virtual bool IsManualAdvance() = 0;
  virtual void SetManualAdvance(bool on) = 0;
  virtual void ToggleManualAdvance() = 0;
  virtual bool IsInitPending() = 0;
  virtual void SetInitCancel(bool on) = 0;
  virtual bool IsEngineBusy() = 0;
  virtual void AbortShow() = 0;
};

}  // namespace tellarion

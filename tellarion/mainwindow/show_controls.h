// What the main window's procedure reads and changes of the show beyond the play controls (play
// mode, the engine's start, the master audio, the effect step-through). The program's
// own answers go to the show document and its playback; tests put a recording in its place.
#pragma once

#include <functional>
#include <memory>

#include "tellarion/play_controls.h"
#include "win/types.h"

namespace tellarion {
class ShowPlayback;
class TellarionShow;
}  // namespace tellarion

namespace tellarion::app {

class ShowControls : public PlayControls {
 public:
  virtual bool IsInPlayMode() = 0;
  virtual bool IsEngineStarting() = 0;
  virtual void AdjustBalance(double change) = 0;
  virtual void AdjustVolume(double change) = 0;
  // The engine's master volume and balance; false when the show has no engine to ask.
  virtual bool MasterSettings(double* /*volume*/, double* /*balance*/) { return false; }
  // The play mode the user chose for the show (0, 1, 2).
  virtual int DepthChoice() { return 0; }
  // The show can be played: an engine and at least one item.
  virtual bool CanPlay() = 0;
  virtual void PlayEffectStepThrough(int index) = 0;
  virtual HRESULT LastResult() = 0;
  // The mouse position to go back to once play mode has ended and the desktop's mode is back.
  virtual bool IsCursorRestorePending() { return false; }
  virtual void SetCursorRestorePending(bool) {}
  virtual POINT SavedCursorPosition() { return POINT{0, 0}; }
};

std::unique_ptr<ShowControls> MakeShowControls(TellarionShow* show, std::function<ShowPlayback*()> playback);

}  // namespace tellarion::app

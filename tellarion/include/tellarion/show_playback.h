// ShowPlayback: how a program puts a show on the screen. It starts and initialises the engine,
// plays the show's items on the show-playing thread, takes the user's commands while the show
// plays, aborts it, and waits (bounded) for its end. The show document forwards its play calls
// here once a playback is attached to it.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "win/types.h"

struct IVireoEngine;

namespace tellarion {

class ProgramBase;
class ShowObject;
class TellarionShow;

class ShowPlayback {
 public:
  // Makes the engine object from the library path the program folder gives; the default loads
  // the library by file name and falls back on the registry.
  using EngineFactory = std::function<HRESULT(const std::string& library_path, IVireoEngine** engine, HMODULE* module)>;

  ShowPlayback(ProgramBase* program, TellarionShow* show, EngineFactory factory = {});
  // The default factory: the library at the path (a file name alone is looked for where the
  // system looks for libraries, beside the running program first), else the registered engine.
  static HRESULT CreateEngine(const std::string& library_path, IVireoEngine** engine, HMODULE* module);
  // Ends a running play (bounded) and releases the engine.
  ~ShowPlayback();
  ShowPlayback(const ShowPlayback&) = delete;
  ShowPlayback& operator=(const ShowPlayback&) = delete;

  // Creates the engine and initialises it with the display and audio checks; false (with the
  // reports queued or shown) when either fails. While the engine is loaded, the show reads its
  // containers (shows and content files) through it.
  bool StartEngine();
  bool engine_started() const;
  // The engine object, for the program's previews outside a show; null before it is made.
  IVireoEngine* engine() const;
  // The desktop's width, height, colour depth and refresh rate as the started engine reads them;
  // false (and all four 0) without an engine or when it cannot tell.
  bool DesktopMode(int* width, int* height, int* depth, int* refresh) const;

  // Starts a play of the show's items from an index on the show-playing thread; `play_from` plays
  // silently with manual advance. False without an engine or an item.
  bool PlayFrom(int start_index, bool play_from);
  // A play of a list of copied items (the show's single-item list): a preview of one content
  // file, an effect preview between the placeholder pictures, or an effect step-through. The
  // list must stay as it is until the play has ended. False without an engine or an item.
  enum class SingleItemPlay { kPreview, kEffectPreview, kStepThrough };
  bool PlaySingleItems(std::list<ShowObject>* items, SingleItemPlay kind);
  // A play is being set up, played or stopped: a new one would not start now.
  bool IsPlayOnItsWay() const;
  // A user input while the show plays (the play commands of the show document).
  bool SetPlayCommand(int command);
  int play_command() const;
  bool IsPaused() const;
  // Play mode still being set up, and the stop key's cancel of it.
  bool IsStartPending() const;
  void CancelStart(bool on);
  // Stops the play at once: a running wait or effect ends and the thread leaves play mode.
  void Abort();
  // Waits until the show-playing thread has ended, at most `timeout_ms`; true when it has.
  bool WaitForEnd(int timeout_ms);
  bool IsRunning() const;
  bool IsShowPlaying() const;
  bool IsInPlayMode() const;
  // Enters play mode at once at the best usable depth up to the depth choice: S_OK, also when
  // already in it; E_FAIL without an engine; otherwise the engine's failure.
  HRESULT EnterPlayMode();
  void SetShowState(int state);
  int show_state() const;
  // The engine's last answer of the play (negative after a failure, also a missing file).
  HRESULT last_result() const;
  // The index of the item the play was at last (where a failed play stopped).
  int played_index() const;

  // The engine's grade of the 640x480 mode of play mode 0 (8-bit), 1 (15-bit) or 2 (16-bit):
  // 0 not usable, 1 the best; 0 before the engine has started.
  int ModeGrade(int mode) const;
  // The play mode the user chose (0, 1, 2); play mode takes the best usable depth up to it.
  int depth_choice() const;
  void SetDepthChoice(int mode);
  // The engine's master volume and balance (0 to 1, balance 0.5 the centre); false without an
  // engine, the values then left as they are.
  bool GetMasterAudio(double* volume, double* balance) const;
  bool SetMasterAudio(double volume, double balance);
  // Copies the engine's analysis of the three modes into the show, where the reports read it.
  void UpdateDepthSummary();

 private:
  // The show answers the flags and switches of a play in its own name.
  friend class TellarionShow;
  struct Parts;
  TellarionShow* show_;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tellarion

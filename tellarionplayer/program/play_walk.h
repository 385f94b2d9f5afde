// The player's passes over its list of shows: command-line mode plays the one named show once;
// chooser mode asks for shows, plays them in order and, with repeat on and a clean pass, plays
// the same list again without asking.
#pragma once

#include <string>

#include "program/play_list.h"

namespace tellarionplayer {

// What a pass does with the outside world: the chooser, the file system, the show and its
// message loop. The program binds it to the show core; tests bind a fake show.
class WalkHooks {
 public:
  virtual ~WalkHooks() = default;
  // Fills `list` and answers the selected count; false on Cancel.
  virtual bool ChooseShows(ShowPathList* list, int* selected_count) = 0;
  virtual std::optional<std::string> Locate(const std::string& entry) = 0;
  virtual void ShowMissing(const std::string& entry) = 0;
  // Reads the show; with at most one show selected, checks its content files (the user may
  // decline to go on). False: skip the show (a show that cannot be read has been said so).
  virtual bool PrepareShow(const std::string& path, int selected_count) = 0;
  // Puts the show into play and runs the message loop until it ends; answers the wParam of the
  // last message retrieved.
  virtual int PlayPreparedShow() = 0;
  virtual void ResetAbort() = 0;
  virtual bool IsAborted() = 0;
  virtual bool LastResultFailed() = 0;
  virtual bool IsInPlayMode() = 0;
  virtual void StopPlayMode() = 0;
  virtual void EndShowThread() = 0;
  // The program's show path follows the walk (empty: no show named).
  virtual void SetShowPath(const std::string& path) = 0;
};

struct WalkState {
  std::string show_path;  // empty: chooser mode
  bool play_once = true;
  bool repeat = false;
  int selected_count = 0;
  ShowPathList list;
  int exit_code = 0;
};

// Runs passes until play once is set or a pass is not repeated; false when the chooser was
// cancelled (the show thread has then been told to end).
bool WalkPlayLists(WalkState& state, WalkHooks& hooks);

}  // namespace tellarionplayer

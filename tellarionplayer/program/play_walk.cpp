#include "program/play_walk.h"

namespace tellarionplayer {

namespace {

void ClearShowPath(WalkState& state, WalkHooks& hooks) {
  state.show_path.clear();
  hooks.SetShowPath(state.show_path);
}

void PlayEntry(const std::string& entry, WalkState& state, WalkHooks& hooks) {
  state.show_path = entry;
  const std::optional<std::string> located = hooks.Locate(entry);
  // A show that could not be found, read or played ends the program with a failure.
  if (!located) {
    hooks.ShowMissing(entry);
    ClearShowPath(state, hooks);
    state.selected_count = 0;
    state.exit_code = 1;
    return;
  }
  state.show_path = *located;
  hooks.SetShowPath(state.show_path);
  if (!hooks.PrepareShow(state.show_path, state.selected_count)) {
    ClearShowPath(state, hooks);
    state.selected_count = 0;
    state.exit_code = 1;
    return;
  }
  state.exit_code = hooks.PlayPreparedShow();
}

}  // namespace

bool WalkPlayLists(WalkState& state, WalkHooks& hooks) {
  for (;;) {
    if (state.show_path.empty()) {
      state.play_once = false;
      if (!hooks.ChooseShows(&state.list, &state.selected_count)) {
        hooks.EndShowThread();
        return false;
      }
    } else if (state.selected_count == 0) {
      state.list.assign(1, state.show_path);
      state.selected_count = 1;
    }
    hooks.ResetAbort();
    // The list is copied: a pass may clear the program's path but never the list it walks.
    const ShowPathList pass = state.list;
    for (const std::string& entry : pass) {
      if (hooks.IsAborted() || hooks.LastResultFailed()) break;
      PlayEntry(entry, state, hooks);
    }
    if (!state.repeat || hooks.IsAborted() || hooks.LastResultFailed()) {
      if (hooks.IsInPlayMode()) hooks.StopPlayMode();
      ClearShowPath(state, hooks);
      state.selected_count = 0;
    }
    if (state.play_once) return true;
  }
}

}  // namespace tellarionplayer

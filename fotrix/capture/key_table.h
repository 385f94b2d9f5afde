// The keys the control window answers: which action a key runs, given the Control key and what
// the control is doing, and whether the key counts as handled (keys that are not go on to the
// framework and count as user activity).
#pragma once

#include "win/types.h"

namespace fotrix {

enum class KeyAction {
  None,
  UserAbort,
  Snap,
  CopyToClipboard,
  ShowAdjustPage,
  ShowSetupPage,
  ApplyAndProcess,
  Preview,
  ResetAdjustments,
  SaveCommand,
  SaveSetupCommand,
  ToggleTermination,
  LaunchHelp,
};

struct KeyState {
  bool control = false;  // the Control key is down
  bool ui_shown = false;
  bool busy = false;
  bool pad_busy = false;
};

struct KeyDecision {
  KeyAction action = KeyAction::None;
  bool handled = false;
};

KeyDecision DecideKey(UINT virtual_key, const KeyState& state);

}  // namespace fotrix

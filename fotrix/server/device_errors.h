// How device error codes reach the container: each known code becomes one of the control's error
// codes with a fixed text; any other code is "Unknown Error".
#pragma once

#include "win/types.h"

namespace fotrix {

struct DeviceErrorText {
  HRESULT raised;
  const char* text;
  bool resets_panel;  // the panel's progress display ends
  bool known;         // the code is one of the table's
};

DeviceErrorText DeviceErrorFor(HRESULT device_code);

// Plays the cue `name` (its wave file is the user's choice in the sound scheme) with `flags`;
// nothing when the cue is not set up.
void SoundCue(const char* name, DWORD flags);
void StopSounds();

}  // namespace fotrix

#pragma once

#include "win/types.h"

namespace norv::mm {

// MessageBeep's sound: a short tone whose pitch tells the kind of message (MB_ICONHAND,
// MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK, or any other value for the simple
// beep), played in the background unless a sound is already playing.
// Every beep is first written to the beep log (norv/desktop_test.h); on an audio device that
// sends sound nowhere, that is all it does.
bool beep(UINT type);
void log_beep(UINT type);

}  // namespace norv::mm

#pragma once

#include "win/types.h"

namespace norv::mm {

// MessageBeep's sound: a short tone whose pitch tells the kind of message (MB_ICONHAND,
// MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK, or any other value for the simple
// beep), played in the background unless a sound is already playing.
bool beep(UINT type);

}  // namespace norv::mm

// The warnings that can be switched off with "Do not show this warning again": 1 (engine
// start), 3 (audio failure at start) and 5 (the show file exists). Ticking the box writes
// "false" for the warning's key at once, clearing it writes "true".
#pragma once

#include "win/types.h"

namespace tellarion {

class ProgramBase;

// Shows the warning's dialog over the main window: 1 for OK (warnings 1 and 3) or Yes
// (warning 5), 0 for Cancel, No or closing; -1 when the dialog cannot be made.
INT_PTR ShowWarningDialog(ProgramBase& program, int number);

inline constexpr int kDoNotShowAgain = 1984;

}  // namespace tellarion

// The show chooser of chooser mode: the open dialog extended by the player's own controls.
#pragma once

#include "program/play_list.h"

namespace tellarionplayer {

class TellarionPlayerProgram;

// Runs the dialog and fills the list and the selected count; false on Cancel or failure.
bool RunShowChooser(TellarionPlayerProgram& program, ShowPathList* list, int* selected_count);

}  // namespace tellarionplayer

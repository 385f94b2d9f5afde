#include "chooser/show_chooser.h"

#include "program/player_program.h"
#include "win/user.h"
#include "window/player_commands.h"

namespace tellarionplayer {

bool RunShowChooser(TellarionPlayerProgram& program, ShowPathList* list, int* selected_count) {
  // Keys and clicks meant for a show must not reach the dialog.
  MSG pending{};
  while (PeekMessageA(&pending, nullptr, kFirstKeyMessage, kLastKeyMessage, PM_REMOVE)) {
  }
  while (PeekMessageA(&pending, nullptr, kFirstMouseMessage, kLastMouseMessage, PM_REMOVE)) {
  }
  // The layer has no open dialog yet: answer as a cancelled chooser.
  program.AppendLogLine("TellarionPlayer: the show chooser needs the open dialog, which this build lacks");
  list->clear();
  *selected_count = 0;
  return false;
}

}  // namespace tellarionplayer

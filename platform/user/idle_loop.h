// Message loops that find nothing to do: the test's idle hook acts for the user in them, and a
// loop that nothing can reach any more is ended the way a user would end it.
#pragma once

#include "win/types.h"

namespace norv::platform::user {

// Counts the window procedures running on the calling thread while it lives: a message loop
// that runs inside one is a nested (modal) loop.
class ProcedureScope {
 public:
  ProcedureScope();
  ~ProcedureScope();
  ProcedureScope(const ProcedureScope&) = delete;
  ProcedureScope& operator=(const ProcedureScope&) = delete;
};

// The calling thread's loop took a message from its queue.
void loop_retrieved(UINT message);
// The calling thread's loop found nothing to retrieve: runs the idle hook when one is set.
// True when it ran.
bool run_idle_hook();
// After run_idle_hook: the hook left something for the loop to retrieve.
void idle_hook_answered();
// Whether a hook is set (loops then ask to hear when nothing can reach them any more).
bool idle_hook_set();
// Nothing can reach the calling thread's loop any more: the next step of ending it as a user
// would (Escape, then WM_CANCELMODE, then WM_QUIT; a loop that outlasts all three stops the
// process with a message, since it can never end).
void end_unanswered_loop();

}  // namespace norv::platform::user

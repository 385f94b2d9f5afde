// Whether a person sits before the display: programs that wait for a key or a click ask first,
// so that a run nobody can answer ends instead of waiting for ever.
#pragma once

namespace norv {

// False on the headless desktop, where keys and clicks come only from a test in the same
// process; true on a display a person uses.
bool user_input_possible();

}  // namespace norv

// The message loop of the library's modal popups (message box, popup menu, popup list box).
#pragma once

#include <functional>

#include "win/user.h"

namespace ctlkit {

// Retrieves and dispatches the thread's messages until `done` is set or GetMessage fails.
// `before_wait` runs before each retrieval; `keep_going` sees each message before it is
// dispatched and answers false to end the loop once it has been. A quit ends the loop and is
// posted again afterwards: it belongs to the caller's loop.
void RunModalLoop(const bool& done, const std::function<void()>& before_wait = {},
                  const std::function<bool(const MSG&)>& keep_going = {});

}  // namespace ctlkit

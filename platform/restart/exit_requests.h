// The ExitWindowsEx requests kept for the next restart: "ExitWindowsRequests" in NORV_ROOT, one
// line a request, its flags in hexadecimal and the asking program's Windows path, separated by a
// tab.
#pragma once

#include <string>
#include <vector>

#include "norv/restart.h"
#include "win/types.h"

namespace norv::platform::restart {

DWORD record_exit_request(UINT flags);
// The requests recorded so far, which are then forgotten.
std::vector<norv::restart::ExitRequest> take_exit_requests();
// "reboot", "shutdown, forced", ...
std::string exit_flags_text(unsigned flags);

}  // namespace norv::platform::restart

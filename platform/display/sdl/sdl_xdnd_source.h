// Drags started in this process that leave its windows, offered to the other programs of the X
// display (the source side of XDND).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/display.h"

namespace norv::platform::display {

// A drag of the files (host paths) as text/uri-list over the X display, or null where there is
// no X display to reach.
std::unique_ptr<OutsideDrag> start_xdnd_source(const std::vector<std::string>& host_paths);

}  // namespace norv::platform::display

// The help pages of the authoring program: its main page, and the page that explains a result.
#pragma once

#include <cstdint>
#include <string>

namespace tellarion::app {

// The topic the help host is given for a code (0: the program's main page), ".htm" included:
// "Wexlo,Tellarion,tellar.htm" or "Wexlo,Tellarion,tlrnerrNN.htm".
std::string HelpTopic(std::uint32_t code);

// The two-digit page number that explains a result code.
int HelpPageNumber(std::uint32_t code);

}  // namespace tellarion::app

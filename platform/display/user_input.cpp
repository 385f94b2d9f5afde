/*
 * Counts user input as possible on every display backend but "headless".
 */
#include "norv/user_input.h"

#include <string_view>

#include "display/display.h"

namespace norv {

bool user_input_possible() { return std::string_view(platform::display::current().name()) != "headless"; }

}  // namespace norv

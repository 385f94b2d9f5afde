/*
 * Provides a create_sdl_display that returns a null display.
 */
#include "user/display.h"

namespace norv::platform::user {

std::unique_ptr<Display> create_sdl_display() { return nullptr; }

}  // namespace norv::platform::user

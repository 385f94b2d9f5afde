// Cursors from a module's resources: a cursor group, its best image, as pixels.
#pragma once

#include <memory>

#include "display/display.h"
#include "win/types.h"

namespace norv::platform::user {

// The cursor group `name` of `module` (null: the program) as an image of the system cursor size
// or the nearest; null (with the last error set) when there is none or it cannot be read.
std::shared_ptr<const display::CursorImage> load_cursor_resource(HMODULE module, LPCSTR name);

}  // namespace norv::platform::user

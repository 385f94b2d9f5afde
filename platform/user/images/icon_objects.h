// The process's icons and cursors made from pictures (HICON, HCURSOR). A handle stays valid
// until DestroyIcon or DestroyCursor; shared ones (LR_SHARED, LoadIconA) live as long as the
// process and ignore destruction, as the system's shared icons do.
#pragma once

#include <memory>

#include "user/images/icon_image.h"
#include "win/types.h"

namespace norv::platform::images {

HICON insert_icon(IconImage image, bool shared);
// The picture behind a handle, or null.
std::shared_ptr<const IconImage> icon_lookup(HICON icon);
// Removes a handle that is not shared; false when it is unknown.
bool icon_destroy(HICON icon);
// The cursor form of a handle made here, kept with it; null for other handles.
std::shared_ptr<const display::CursorImage> icon_cursor_form(HICON icon);

}  // namespace norv::platform::images

// A press that ends an edit outside the control holding the mouse goes on to the window the user
// pressed: the deepest visible window under the screen point gets the press in its own
// coordinates.
#pragma once

#include "win/types.h"
#include "win/user.h"

namespace ctlkit {

// The press's answer, or 0 when no window lies under the point.
LRESULT PassPressToWindowAt(POINT screen, WPARAM wparam);

}  // namespace ctlkit

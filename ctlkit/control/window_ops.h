// Window operations that the control base and the panel defaults share.
#pragma once

#include <functional>

#include "ctlkit/control.h"
#include "win/gdi.h"
#include "win/types.h"

namespace ctlkit {

// The window's top-left corner in its parent's client coordinates.
POINT PositionInParent(HWND hwnd);
// Moves the window there without sizing it, and invalidates (without erasing) its old and new
// places in the parent. False when it stood there already.
bool MoveInParent(HWND hwnd, POINT position);
// Adds an area to a region collecting invalidations, made on first use.
void AddToRegion(HRGN& region, const RECT& area);
// Invalidates a control's window (`area` in its client coordinates, null for all of it): while
// redraw is off the area only collects in `pending`; in a panel it goes to the parent window,
// which is updated at once when asked, unless `updating` says such an update is running;
// otherwise to the window itself.
HRESULT InvalidateControl(HWND hwnd, const RECT* area, BOOL update_now, BOOL redraw, HRGN& pending, bool in_panel,
                          BOOL& updating);
// Turns redraw back on: the collected area, if any, is invalidated and painted at once.
void FlushPending(HRGN& pending, const std::function<void(const RECT&)>& invalidate_now);
// Ends the window from any thread: directly on its own; otherwise its thread is asked to close
// it, and the caller waits until `gone` says so or the window is no more. Neither the request
// nor the wait outlasts the time-out when that thread reads no messages:
// HRESULT_FROM_WIN32(ERROR_TIMEOUT) then, and the window stays.
HRESULT EndWindow(HWND hwnd, const std::function<bool()>& gone);

}  // namespace ctlkit

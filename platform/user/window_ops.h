// Operations on the tree that several USER files share.
#pragma once

#include "user/rect_set.h"
#include "display/window_surface.h"
#include "user/window_tree.h"

namespace norv::platform::user {

// Z order: puts `hwnd` into its parent's child list after `insert_after` (HWND_TOP, HWND_BOTTOM,
// HWND_TOPMOST, HWND_NOTOPMOST or a sibling), keeping topmost windows above the others and owned
// windows above their owner. Lock held.
void place_in_z(Window& parent, HWND hwnd, HWND insert_after);

// Something over `area` (in `parent`'s client coordinates) moved or vanished: every visible window
// there (the parent and the children it shows) owes a repaint. The desktop as parent means the
// top-level windows under a screen area.
void expose_area(HWND parent, const RECT& area);

// Adds to a window's update region (client coordinates) and, with `children`, to the parts of its
// visible children that lie there.
void invalidate_client(Window& w, const RectSet& area, bool erase, bool children);

// Tells the display that a top-level window (or the one holding `hwnd`) changed.
void notify_display(HWND hwnd);

// The window's visible part in screen coordinates (window or client area), clipped as drawing is.
RectSet visible_region(Window& w, bool client);

// Moves, sizes, shows or hides a window with every message that goes with it.
BOOL set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);

// What GDI installed (empty members until it does).
const GdiHooks& gdi_hooks();

}  // namespace norv::platform::user

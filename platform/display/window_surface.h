// What GDI needs from USER to draw into windows.
//
// Every top-level window owns one surface covering its whole window rectangle (non-client area
// included); child windows draw into their top-level window's surface at an offset, clipped to
// what of them is visible. USER owns the buffers and decides which window has which; GDI wraps a
// buffer in its own surface type for the time of a drawing call. GDI builds GetDC, GetWindowDC,
// ReleaseDC, BeginPaint and EndPaint on begin_paint/end_paint and get_draw_target, and the HRGN
// forms of InvalidateRgn, ValidateRgn, GetUpdateRgn, SetWindowRgn and GetWindowRgn on the
// rectangle-list calls below through the GDI hooks.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "win/types.h"

namespace norv::platform::user {

// A top-level window's pixels: 32 bits each, a top-down 32-bit DIB (bytes B, G, R, X; the value
// 0x00RRGGBB). Valid until the window is resized or destroyed; draw on the window's own thread or
// hold draw_lock().
struct SurfacePixels {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes from one row to the next
};

// Where one window's drawing lands.
struct DrawTarget {
  SurfacePixels surface;
  HWND top_level = nullptr;
  // The DC origin in surface coordinates: the client area's top-left corner for a client DC, the
  // window's top-left corner for a window DC.
  POINT origin{};
  // The visible part of the window (or of its client area) in surface coordinates, as disjoint
  // rectangles: empty while the window or an ancestor is hidden or minimised. Clipped to the
  // parents' client areas, window regions, and children and siblings as WS_CLIPCHILDREN and
  // WS_CLIPSIBLINGS ask.
  std::vector<RECT> clip;
};

// Fills `target` for drawing into `hwnd` (the client area when `client`, else the whole window).
// Returns false with ERROR_INVALID_WINDOW_HANDLE for a bad handle.
bool get_draw_target(HWND hwnd, bool client, DrawTarget* target);

// Tells the display that a rectangle of a top-level window's surface (surface coordinates) changed,
// so the backend shows it. GDI calls it after drawing through a window DC.
void surface_changed(HWND top_level, const RECT& rect);

// Every write into a surface's pixels is noted, with draw_lock() still held, so that a caller that
// copies the same picture into a window again can leave alone what nothing has written over
// since its last copy. A writer that cannot say where it wrote notes the whole surface.
void note_surface_write(HWND top_level, const RECT& rect);
// A point in the history of one surface's writes: a resized window's new surface has a history
// of its own.
struct SurfaceMark {
  std::uint64_t surface = 0;
  std::uint64_t write = 0;
};
// Nullopt when the window has no surface.
std::optional<SurfaceMark> surface_mark(HWND top_level);
// The rectangles (surface coordinates, possibly overlapping and larger than what was written)
// written after `mark`; nullopt when they are not known (another surface, or too long ago).
std::optional<std::vector<RECT>> surface_writes_since(HWND top_level, const SurfaceMark& mark);

// Serialises surface access between a window's thread and the display thread that presents it.
// Taken before the window tree's lock when both are needed: a window DC holds it while drawing
// calls reach the tree.
std::unique_lock<std::recursive_mutex> draw_lock();

// BeginPaint: takes and validates the window's update region. `update` is in client coordinates
// (disjoint rectangles, clipped to the client area), `erase` says whether WM_ERASEBKGND is still
// owed. Hides the caret until end_paint. False for a bad handle.
struct PaintRequest {
  std::vector<RECT> update;
  RECT bounds{};
  bool erase = false;
};
bool begin_paint(HWND hwnd, PaintRequest* request);
void end_paint(HWND hwnd);
// Called by BeginPaint after it sent WM_ERASEBKGND: records whether the window erased.
void set_erased(HWND hwnd, bool erased);

// The rectangle-list forms of the region calls (client coordinates).
bool invalidate_rects(HWND hwnd, std::span<const RECT> rects, bool erase);
bool validate_rects(HWND hwnd, std::span<const RECT> rects);
std::vector<RECT> update_rects(HWND hwnd);
// A window's shape in window coordinates; nullopt removes it (the whole rectangle).
bool set_window_shape(HWND hwnd, std::optional<std::vector<RECT>> shape, bool redraw);
std::optional<std::vector<RECT>> window_shape(HWND hwnd);

// Hooks GDI installs at start-up so that the HRGN calls of USER work; until then they fail.
struct GdiHooks {
  // The region's rectangles (disjoint), or nullopt for an invalid handle.
  std::optional<std::vector<RECT>> (*read)(HRGN region) = nullptr;
  // Replaces the content of an existing region; false for an invalid handle.
  bool (*write)(HRGN region, std::span<const RECT> rects) = nullptr;
  // Deletes a region handed over to the system (SetWindowRgn owns its region).
  void (*destroy)(HRGN region) = nullptr;
  // DefWindowProc's WM_ERASEBKGND: fills the DC's visible area with the class brush.
  bool (*erase)(HWND hwnd, HDC dc, HBRUSH brush) = nullptr;
  // DefWindowProc's WM_PAINT: BeginPaint and EndPaint.
  void (*paint)(HWND hwnd) = nullptr;
};
void set_gdi_hooks(const GdiHooks& hooks);

}  // namespace norv::platform::user

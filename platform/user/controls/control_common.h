// What the layer's own controls share: their font, notifications to the parent, the colours the
// parent chooses, and the 3-D frames and texts they paint with.
#pragma once

#include <string>
#include <string_view>

#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/user.h"

namespace norv::platform::user {

// Every control keeps the font WM_SETFONT gave it (null: the default GUI font).
struct ControlBase {
  HFONT font = nullptr;
};

// A control's WM_PAINT: BeginPaint with the client rectangle, EndPaint when it goes.
struct ControlPaint {
  explicit ControlPaint(HWND window) : hwnd(window), dc(BeginPaint(window, &ps)) { GetClientRect(window, &client); }
  ~ControlPaint() {
    if (dc) EndPaint(hwnd, &ps);
  }
  ControlPaint(const ControlPaint&) = delete;
  ControlPaint& operator=(const ControlPaint&) = delete;

  HWND hwnd;
  PAINTSTRUCT ps{};
  HDC dc;
  RECT client{};
};

// WM_SETFONT and WM_GETFONT for a control state; true when `message` was one of them.
bool handle_font_message(ControlBase& base, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                         LRESULT* result);
HFONT font_or_default(HFONT font);

// WM_COMMAND to the parent (or, for a popup, its owner): the control's id and `code`.
void notify_parent(HWND control, int code);

// Asks the parent for the brush and text colours of a control (WM_CTLCOLOR*); the answer is set
// up in `dc` and returned.
HBRUSH parent_colours(HWND control, HDC dc, UINT ctlcolor_message);

inline HBRUSH system_brush(int colour) { return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(colour + 1)); }
void fill_system(HDC dc, const RECT& rect, int colour);
// A two-colour bevel one pixel wide: top and left in `light`, bottom and right in `dark`.
void bevel(HDC dc, const RECT& rect, int light, int dark);
// The classic raised (button) and sunken (field) frames, two pixels each.
void raised_frame(HDC dc, const RECT& rect);
void sunken_frame(HDC dc, const RECT& rect);
// A dotted focus rectangle.
void focus_frame(HDC dc, const RECT& rect);

// Text with its "&" prefixes (unless `format` has DT_NOPREFIX), in `colour`, transparent.
void draw_label(HDC dc, std::string_view text, RECT rect, UINT format, COLORREF colour);
// The width and height of a text in a font.
SIZE text_size(HFONT font, std::string_view text);

// The text of a window (what WM_GETTEXT gives).
std::string window_text(HWND hwnd);

}  // namespace norv::platform::user

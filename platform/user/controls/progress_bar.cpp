// The progress bar ("msctls_progress32"): a range, a position and a step, shown as a row of
// blocks (or one smooth bar) growing from the left, or from the bottom when vertical.
#include <algorithm>

#include "user/controls/control_common.h"
#include "user/controls/controls.h"
#include "user/window_tree.h"
#include "win/commctrl.h"

namespace norv::platform::user {

namespace {

constexpr int kBlockGap = 2;

struct ProgressState {
  int low = 0;
  int high = 100;
  int position = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF background = CLR_DEFAULT;
};

LRESULT packed_range(const ProgressState& s) { return LRESULT(MAKELONG(WORD(s.low), WORD(s.high))); }

// Changes the position (kept within the range) and repaints; the old position comes back.
LRESULT move_to(HWND hwnd, ProgressState& s, int position) {
  int old = s.position;
  s.position = std::clamp(position, s.low, std::max(s.low, s.high));
  if (s.position != old) InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

LRESULT set_range(HWND hwnd, ProgressState& s, int low, int high) {
  LRESULT old = packed_range(s);
  s.low = low;
  s.high = high;
  move_to(hwnd, s, s.position);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

LRESULT step_it(HWND hwnd, ProgressState& s) {
  const long long span = std::max(1LL, (long long)s.high - s.low);
  long long next = (long long)s.position + s.step;
  // Past either end the bar starts over from the other, as a counter would.
  if (next > s.high) next = s.low + (next - s.low) % span;
  if (next < s.low) next = s.high - (s.high - next) % span;
  return move_to(hwnd, s, int(next));
}

void fill(HDC dc, const RECT& rect, COLORREF colour, int system_colour) {
  if (colour == CLR_DEFAULT) {
    fill_system(dc, rect, system_colour);
    return;
  }
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void paint(HWND hwnd, const ProgressState& s) {
  ControlPaint paint(hwnd);
  if (!paint.dc) return;
  RECT frame = paint.client;
  bevel(paint.dc, frame, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  RECT inside{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
  fill(paint.dc, inside, s.background, COLOR_BTNFACE);
  DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
  bool vertical = (style & PBS_VERTICAL) != 0, smooth = (style & PBS_SMOOTH) != 0;
  int length = vertical ? inside.bottom - inside.top : inside.right - inside.left;
  int thickness = vertical ? inside.right - inside.left : inside.bottom - inside.top;
  long long span = (long long)s.high - s.low;
  if (length <= 0 || thickness <= 0 || span <= 0) return;
  int filled = int((long long)(s.position - s.low) * length / span);
  // Whole blocks, two thirds as long as the bar is thick, for every block the position reaches
  // into; a smooth bar is one block as long as the position.
  int block = smooth ? length : std::max(2, thickness * 2 / 3);
  int gap = smooth ? 0 : kBlockGap;
  for (int start = 0; start < filled; start += block + gap) {
    int end = smooth ? filled : std::min(start + block, length);
    RECT part = vertical ? RECT{inside.left, inside.bottom - end, inside.right, inside.bottom - start}
                         : RECT{inside.left + start, inside.top, inside.left + end, inside.bottom};
    fill(paint.dc, part, s.bar, COLOR_HIGHLIGHT);
  }
}

}  // namespace

LRESULT CALLBACK progress_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto state = control_state<ProgressState>(hwnd);
  if (!state) return 0;
  ProgressState& s = *state;
  switch (message) {
    case PBM_SETRANGE: return set_range(hwnd, s, LOWORD(lparam), HIWORD(lparam));
    case PBM_SETRANGE32: return set_range(hwnd, s, int(wparam), int(lparam));
    case PBM_GETRANGE:
      if (lparam) *reinterpret_cast<PBRANGE*>(lparam) = PBRANGE{s.low, s.high};
      return wparam ? s.low : s.high;
    case PBM_SETPOS: return move_to(hwnd, s, int(wparam));
    case PBM_DELTAPOS: return move_to(hwnd, s, s.position + int(wparam));
    case PBM_GETPOS: return s.position;
    case PBM_SETSTEP: {
      int old = s.step;
      s.step = int(wparam);
      return old;
    }
    case PBM_STEPIT: return step_it(hwnd, s);
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
      COLORREF& colour = message == PBM_SETBARCOLOR ? s.bar : s.background;
      COLORREF old = colour;
      colour = COLORREF(lparam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return LRESULT(old);
    }
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace norv::platform::user

void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

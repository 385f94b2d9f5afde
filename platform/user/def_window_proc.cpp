// DefWindowProc: the default answers, non-client hit testing and default painting.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "norv/utf8_text.h"
#include "user/message_queue.h"
#include "user/scroll_bar_parts.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"
#include "win/gdi.h"

namespace norv::platform::user {

// Gives the default answers to messages that a window procedure does not handle itself. Mouse
// input on the frame is turned into commands in steps: hit_test names the part under the pointer,
// a press there becomes WM_SYSCOMMAND, and that starts a size, move or scroll loop or changes the
// window. The steps are sent as messages, so a window procedure can step in between. The tree lock
// covers reads and changes of window data and is released before further messages go out. Text is
// copied out cut to the buffer, with its length in bytes as the result.
LRESULT copy_text_out(std::string_view text, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  // The size includes the terminating zero: a buffer of 4 takes "abc" from "abcdef" and the result
  // is 3. A character of several bytes that would be split is left out whole.
  const std::string_view kept = cut_to_whole_chars(text, std::size_t(size) - 1);
  std::memcpy(out, kept.data(), kept.size());
  out[kept.size()] = '\0';
  return LRESULT(kept.size());
}

void size_move_loop(HWND hwnd, WPARAM command);
void scroll_bar_loop(HWND hwnd, int which, POINT screen);

namespace {

LRESULT hit_test(HWND hwnd, POINT screen) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  if (!w) return HTNOWHERE;
  POINT origin = window_origin_on_screen(*w);
  POINT p{screen.x - origin.x, screen.y - origin.y};
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  if (!rect_contains(RECT{0, 0, width, height}, p)) return HTNOWHERE;
  if (w->shape && !w->shape->contains(p)) return HTNOWHERE;
  // The window's rectangles share one coordinate system; this shifts the client area so that it
  // can be compared with p, which counts from the window's corner.
  RECT client = rect_offset(w->client, -w->rect.left, -w->rect.top);
  if (rect_contains(client, p)) return HTCLIENT;
  for (int which : {SB_VERT, SB_HORZ})
    if (w->scroll[which].shown && rect_contains(scroll_bar_parts(*w, which, w->scroll[which].pos).bar, p))
      return which == SB_VERT ? HTVSCROLL : HTHSCROLL;
  if (w->style & WS_THICKFRAME) {
    // Asked for the thick frame alone, so the window's other styles add nothing to the margins.
    FrameMetrics m = frame_metrics(WS_THICKFRAME, 0);
    constexpr int corner = 16;
    bool left = p.x < m.left, right = p.x >= width - m.right, top = p.y < m.top, bottom = p.y >= height - m.bottom;
    bool near_left = p.x < corner, near_right = p.x >= width - corner;
    bool near_top = p.y < corner, near_bottom = p.y >= height - corner;
    if (top || bottom || left || right) {
      // Corners reach 16 pixels along each edge, so they are easier to grab than the thin frame.
      // With a 4-pixel frame, (10, 2) gives HTTOPLEFT while (50, 2) in a wide window gives HTTOP.
      if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
      if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
      if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
      if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
      if (top) return HTTOP;
      if (bottom) return HTBOTTOM;
      return left ? HTLEFT : HTRIGHT;
    }
  }
  // WS_CAPTION is made of two bits, so both must be set; a test for nonzero would also accept a
  // window with just WS_BORDER. The caption is taken as the 19 pixels right above the client area.
  if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < client.top && p.y >= client.top - 19) return HTCAPTION;
  return HTBORDER;
}

int cursor_for_hit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return 32644;  // IDC_SIZEWE
    case HTTOP:
    case HTBOTTOM: return 32645;  // IDC_SIZENS
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return 32642;  // IDC_SIZENWSE
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return 32643;  // IDC_SIZENESW
    default: return 32512;  // IDC_ARROW
  }
}

// Without GDI there is no DC: the class background is filled straight into the surface.
void erase_into_surface(HWND hwnd, const std::vector<RECT>& update) {
  HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd, GCL_HBRBACKGROUND));
  auto value = reinterpret_cast<ULONG_PTR>(brush);
  // A class background may be a system colour number plus one instead of a brush handle. Only
  // values up to 31 are read that way; a real brush is left undrawn here.
  if (!brush || value > 31) return;
  COLORREF c = GetSysColor(int(value) - 1);
  // COLORREF keeps red in its lowest byte while the surface wants it in the highest of the three,
  // so the channels are put together anew.
  std::uint32_t pixel = (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  DrawTarget target;
  if (!get_draw_target(hwnd, true, &target)) return;
  RectSet area;
  // The update rectangles are moved to surface coordinates and then cut to the clip, so the loop
  // below writes only where this window may draw.
  for (const RECT& r : update) area.add(rect_offset(r, target.origin.x, target.origin.y));
  area.intersect(RectSet(target.clip));
  auto lock = draw_lock();
  for (const RECT& r : area.rects())
    for (LONG y = r.top; y < r.bottom; ++y)
      std::fill_n(target.surface.pixels + std::size_t(y) * std::size_t(target.surface.width) + std::size_t(r.left),
                  r.right - r.left, pixel);
  note_surface_write(target.top_level, area.bounds());
  surface_changed(target.top_level, area.bounds());
}

void default_paint(HWND hwnd) {
  // With a paint hook installed, GDI does the whole job; the rest is the way without it, which
  // only fills the background.
  if (gdi_hooks().paint) {
    gdi_hooks().paint(hwnd);
    return;
  }
  PaintRequest request;
  if (!begin_paint(hwnd, &request)) return;
  if (request.erase) erase_into_surface(hwnd, request.update);
  end_paint(hwnd);
}

}  // namespace

}  // namespace norv::platform::user

using namespace norv::platform::user;

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_GETTEXTLENGTH: {
      auto lock = tree_lock();
      auto w = find_window(hwnd);
      return w ? LRESULT(w->text.size()) : 0;
    }
    case WM_GETTEXT: {
      auto lock = tree_lock();
      auto w = find_window(hwnd);
      return w ? copy_text_out(w->text, wparam, lparam) : 0;
    }
    case WM_SETTEXT: {
      {
        auto lock = tree_lock();
        auto w = find_window(hwnd);
        if (!w) return FALSE;
        w->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        // The caption shows the text, so the frame must be drawn again.
        if ((w->style & WS_CAPTION) == WS_CAPTION) w->frame_dirty = true;
      }
      notify_display(hwnd);
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT:
      default_paint(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd, GCL_HBRBACKGROUND));
      if (!brush || !gdi_hooks().erase) return 0;
      return gdi_hooks().erase(hwnd, reinterpret_cast<HDC>(wparam), brush) ? 1 : 0;
    }
    case WM_NCHITTEST:
      return hit_test(hwnd, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    case WM_SETCURSOR: {
      HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
      // The parent is asked first and can settle the cursor by answering TRUE. Through nested
      // children the question climbs up to the outermost parent before any child acts.
      if (parent && SendMessageA(parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
      // The cast through SHORT keeps the sign: HTERROR is -2 and arrives as 0xFFFE, which would
      // otherwise read as 65534.
      auto hit = LRESULT(SHORT(LOWORD(DWORD(lparam))));
      if (hit == HTCLIENT) {
        auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd, GCL_HCURSOR));
        // A class without a cursor leaves the current one in place, so a program can set its own.
        if (!cursor) return FALSE;
        SetCursor(cursor);
        return TRUE;
      }
      if (hit == HTERROR) {
        // The high word holds the mouse message that caused this, so the beep comes on a button
        // press and not on each movement.
        UINT mouse = HIWORD(DWORD(lparam));
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
      }
      SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(cursor_for_hit(hit))));
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) {
        LRESULT r = SendMessageA(GetParent(hwnd), WM_MOUSEACTIVATE, wparam, lparam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      // The focus goes to the window being activated. A procedure that hands another window's
      // messages on to this one (a full-screen window passing its messages to its owner's) must
      // not take the activation away from that window by it.
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam) && GetActiveWindow() == hwnd) SetFocus(hwnd);
      return 0;
    case WM_NCACTIVATE:
      paint_frame(hwnd, wparam != FALSE);
      return TRUE;
    case WM_NCPAINT:
      paint_frame(hwnd, GetActiveWindow() == hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if (!pos) return 0;
      RECT client{};
      POINT origin{};
      {
        // The values are copied under the lock because the calls below run the window's own
        // procedure, which may move or destroy the window.
        auto lock = tree_lock();
        auto w = find_window(hwnd);
        if (!w) return 0;
        client = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
        origin = POINT{w->client.left, w->client.top};
      }
      if (!(pos->flags & SWP_NOMOVE)) call_window_proc(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
      // A frame change can alter the client area while the outer size stays the same, so it sends
      // WM_SIZE too.
      if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED))
        call_window_proc(hwnd, WM_SIZE, IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(client.right, client.bottom));
      return 0;
    }
    case WM_NCLBUTTONDOWN: {
      auto hit = LRESULT(wparam);
      if (hit == HTCAPTION) {
        // The low four bits of the command carry the part that was hit; WM_SYSCOMMAND masks them
        // off with 0xFFF0 to find the command.
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lparam);
      } else if (hit == HTVSCROLL || hit == HTHSCROLL) {
        SendMessageA(hwnd, WM_SYSCOMMAND, (hit == HTVSCROLL ? SC_VSCROLL : SC_HSCROLL) + WPARAM(hit), lparam);
      } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        // Turns the hit codes 10 to 17 into the edge numbers 1 to 8: HTLEFT gives SC_SIZE + 1 and
        // HTBOTTOMRIGHT gives SC_SIZE + 8.
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + WPARAM(hit - HTLEFT + 1), lparam);
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      // A quick second click on a scroll bar scrolls once more.
      if (LRESULT(wparam) == HTVSCROLL || LRESULT(wparam) == HTHSCROLL)
        return DefWindowProcA(hwnd, WM_NCLBUTTONDOWN, wparam, lparam);
      if (LRESULT(wparam) == HTCAPTION && (GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) &&
          (GetWindowLongA(hwnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
        SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lparam);
      return 0;
    case WM_SYSCOMMAND:
      switch (wparam & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE: size_move_loop(hwnd, wparam); return 0;
        case SC_VSCROLL:
        case SC_HSCROLL:
          scroll_bar_loop(hwnd, (wparam & 0xFFF0) == SC_VSCROLL ? SB_VERT : SB_HORZ,
                          POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
          return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_CLOSE:
          // Alt+F4 also arrives here as SC_CLOSE, so a class with CS_NOCLOSE ignores both ways of
          // closing.
          if (!(GetClassLongA(hwnd, GCL_STYLE) & CS_NOCLOSE)) SendMessageA(hwnd, WM_CLOSE, 0, 0);
          return 0;
        default: return 0;
      }
    case WM_SYSKEYDOWN:
      if (wparam == VK_F1 + 3 && (lparam & KF_ALTDOWN_BIT)) {  // Alt+F4
        // The focus may be in a child, but the key closes the top-level window around it.
        HWND top = GetAncestor(hwnd, GA_ROOT);
        SendMessageA(top ? top : hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_RBUTTONUP: {
      // The end of a right click asks for the window's context menu, at the screen position.
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // The button message carries client coordinates while WM_CONTEXTMENU carries screen ones.
      ClientToScreen(hwnd, &at);
      SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.x, at.y));
      return 0;
    }
    case WM_KEYF1: {
      HELPINFO info{};
      info.cbSize = sizeof info;
      info.iContextType = HELPINFO_WINDOW;
      info.iCtrlId = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetDlgCtrlID(hwnd) : 0;
      info.hItemHandle = hwnd;
      GetCursorPos(&info.MousePos);
      SendMessageA(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return 0;
    }
    case WM_HELP: {
      // Help goes up to the parent of a child window, or to the owner of a top-level one.
      HWND next = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : GetWindow(hwnd, GW_OWNER);
      // Each default handler passes the message one step further, until a window answers it or
      // there is no parent or owner left.
      return next ? SendMessageA(next, msg, wparam, lparam) : 0;
    }
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) return SendMessageA(GetParent(hwnd), msg, wparam, lparam);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      // Fields are drawn in window colours, everything else on the face of a dialog.
      int back = (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW : COLOR_BTNFACE;
      auto dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(back));
      // The result stands for a brush in the form of colour number plus one, so there is no brush
      // object to delete: COLOR_BTNFACE, 15, returns 16.
      return LRESULT(back + 1);
    }
    case WM_GETMINMAXINFO:
      return 0;
    default:
      return 0;
  }
}

// The main window's procedure: the skin's resize edges and window drag, the strips' buttons, the
// path line, the scroll bar, the keys, and the search thread's report.
#include <algorithm>

#include "program/roamer_app.h"
#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {

namespace {

constexpr int kWindowDragHeight = 40;
// ItemsAddedMessage gives this number to the browser's sink, so the poster and the case in
// MainMessage agree.
constexpr UINT kItemsAdded = WM_APP + 1;

LONG ClientX(LPARAM lparam) { return GET_X_LPARAM(lparam); }
LONG ClientY(LPARAM lparam) { return GET_Y_LPARAM(lparam); }

void SetNamedCursor(LPCSTR name) { SetCursor(LoadCursorA(nullptr, name)); }

// The order decides: the path line wins over the edges, and the corner is tested before the single
// edges, because a corner also has the bottom bit and would get the vertical arrow.
LPCSTR EdgeCursor(int edges) {
  if (edges & kEdgePath) return IDC_IBEAM;
  if ((edges & kEdgeRight) && (edges & kEdgeBottom)) return IDC_SIZENWSE;
  if (edges & kEdgeBottom) return IDC_SIZENS;
  if (edges & kEdgeRight) return IDC_SIZEWE;
  return IDC_ARROW;
}

}  // namespace

UINT ItemsAddedMessage() { return kItemsAdded; }

// Returns a set of bits, since zones overlap. In a window of 640 by 480 the right edge starts at x
// 625 (only below y 64) and the bottom edge at y 461, so (630, 470) gives both and means the
// corner.
int RoamerApp::EdgesAt(LONG x, LONG y) const {
  int edges = 0;
  if (x > width - 16 && y > 64) edges |= kEdgeRight;
  if (y > height - 20) edges |= kEdgeBottom;
  if (PathLine::Contains(x, y, width)) edges |= kEdgePath;
  return edges;
}

// The mouse cases work as one state machine: a press sets at most one of thumb_drag, resizing and
// window_drag, the moves act on the flag that is set, and the release clears all three. The
// display and browser checks cover messages that come while those objects do not exist.
LRESULT RoamerApp::MainMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_MOVE:
      if (display) display->UpdateWindowOrigin();
      if (browser) browser->WindowMoved();
      return 0;
    case WM_SIZE:
      if (display) Resizing(LOWORD(DWORD_PTR(lparam)), HIWORD(DWORD_PTR(lparam)));
      return 0;
    case WM_ACTIVATE:
      window_active = LOWORD(wparam) != WA_INACTIVE;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      BeginPaint(window, &paint);
      if (display) {
        display->InvalidateWindowRect(&paint.rcPaint);
        display->Present();
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_DISPLAYCHANGE:
      if (display) display->Refresh();
      return 0;
    case WM_QUERYNEWPALETTE:
      if (display) display->CreateDisplayPalette(0);
      return 0;
    case WM_PALETTECHANGED:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      // While the path line is edited its keys are taken from WM_CHAR, so a virtual key such as
      // Delete must not reach the browser and act on an item there.
      if (editing || search_panel_open) return 0;
      switch (int(wparam)) {
        case VK_F1:
          browser->SetFlags(BIN_PICTURES_ONLY);
          ScanOrGoBack();
          break;
        // Function keys have consecutive codes, so this is F2: it lifts the pictures-only filter
        // that F1 sets.
        case VK_F1 + 1:
          browser->ClearFlags(BIN_PICTURES_ONLY);
          ScanOrGoBack();
          break;
        case VK_PRIOR:
          PageView(-1);
          break;
        case VK_NEXT:
          PageView(1);
          break;
        case VK_DELETE:
        case VK_ADD:
        case VK_SUBTRACT:
        case VK_RETURN:
          // The browser's key actions take virtual keys; characters go only to its rename box.
          browser->HandleKey(LONG(wparam), BIN_KEY_ON | BIN_KEY_VIRTUAL);
          break;
        default:
          break;
      }
      return 0;
    case WM_CHAR:
      if (editing) {
        PathKey(char32_t(wparam));
      } else if (!search_panel_open && wparam != '\r') {
        // Enter reached the browser as its virtual key already.
        browser->HandleKey(LONG(wparam), BIN_KEY_ON);
      }
      return 0;
    case WM_TIMER:
      if (editing) {
        // Each tick flips the caret, which makes it blink while the path is edited.
        path_line.ShowCaret(!path_line.caret_shown());
        ComposeAndPresent();
      }
      return 0;
    case WM_MOUSEMOVE: {
      const LONG x = ClientX(lparam);
      const LONG y = ClientY(lparam);
      if (thumb_drag) {
        BinLayout layout{};
        browser->GetLayout(&layout);
        LONG scroll = 0;
        {
          EnterCriticalSection(&lock);
          // The lock covers only the bar's own calculation and is released before the browser is
          // called. The horizontal scroll position is passed on unchanged.
          scroll = scroll_bar.DragTo(y, layout);
          LeaveCriticalSection(&lock);
        }
        browser->ScrollTo(layout.scrollX, scroll);
        browser->Compose();
        browser->Present();
        ComposeAndPresent();
        return 0;
      }
      // Screen coordinates are needed because a window being dragged moves its own client origin,
      // so client positions would shift under the pointer.
      POINT screen{x, y};
      ClientToScreen(window, &screen);
      if (window_drag) {
        // The grabbed point stays under the pointer: grabbed at (100, 10) with the pointer now at
        // screen (500, 300), the window goes to (400, 290).
        const LONG left = screen.x - grab.x;
        const LONG top = screen.y - grab.y;
        SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        settings.data.x = left;
        settings.data.y = top;
        return 0;
      }
      if (resizing) {
        // The size comes from the rectangle and pointer at the press, not from the last move, so
        // no error adds up. A window 600 wide whose pointer has gone 50 to the right becomes 650,
        // before the limits apply.
        LONG new_width = resize_from.right - resize_from.left;
        LONG new_height = resize_from.bottom - resize_from.top;
        if (resize_edges & kEdgeRight) new_width += screen.x - pointer_from.x;
        if (resize_edges & kEdgeBottom) new_height += screen.y - pointer_from.y;
        new_width = std::clamp<LONG>(new_width, kMinWidth, kMaxSide);
        new_height = std::clamp<LONG>(new_height, kMinHeight, kMaxSide);
        MoveWindow(window, resize_from.left, resize_from.top, new_width, new_height, TRUE);
        return 0;
      }
      SetNamedCursor(EdgeCursor(EdgesAt(x, y)));
      const bool on_thumb = scroll_bar.OnThumb(x, y);
      scroll_bar.SetState(on_thumb ? kThumbHover : kThumbNormal);
      int held = nav_strip.PointerEvent(x, y, kStripMove);
      held |= sys_strip.PointerEvent(x, y, kStripMove);
      if (searching) held |= stop_strip.PointerEvent(x, y, kStripMove);
      if (on_thumb) ComposeAndPresent();
      // Capture is held while a strip answers nonzero or the path is edited, so that moves and
      // presses outside the window are still seen. Otherwise it is given up, but only if this
      // window has it.
      if (held != 0 || editing) {
        SetCapture(window);
      } else if (GetCapture() == window) {
        ReleaseCapture();
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const LONG x = ClientX(lparam);
      const LONG y = ClientY(lparam);
      SetCapture(window);
      const int edges = EdgesAt(x, y);
      int on_strip = nav_strip.PointerEvent(x, y, kStripPress);
      on_strip |= sys_strip.PointerEvent(x, y, kStripPress);
      if (searching) on_strip |= stop_strip.PointerEvent(x, y, kStripPress);
      if (scroll_bar.OnThumb(x, y)) {
        thumb_drag = true;
        scroll_bar.BeginDrag(y);
        scroll_bar.SetState(kThumbPressed);
        ComposeAndPresent();
      } else if (const int side = scroll_bar.TrackSide(x, y); side != 0) {
        PageView(side);
      }
      // A press on the path line starts the edit or leaves a running one alone; a press elsewhere
      // ends it, whatever else that press does.
      if (edges & kEdgePath) {
        if (!editing) StartEditing();
      } else if (editing) {
        EndEditing();
      }
      // Strip buttons and the scroll thumb win over the edges they may overlap, and the edges win
      // over the window drag. The mask drops the path bit, which is no resize direction.
      if (on_strip == 0 && !thumb_drag && (edges & (kEdgeRight | kEdgeBottom)) != 0) {
        resizing = true;
        resize_edges = edges & (kEdgeRight | kEdgeBottom);
        GetWindowRect(window, &resize_from);
        pointer_from = {x, y};
        ClientToScreen(window, &pointer_from);
      } else if (on_strip == 0 && !thumb_drag && x > 0 && x < width && y > 0 && y < kWindowDragHeight) {
        window_drag = true;
        grab = {x, y};
        SetNamedCursor(IDC_SIZEALL);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      const LONG x = ClientX(lparam);
      const LONG y = ClientY(lparam);
      // Over the path line capture must stay: releasing it sends WM_CAPTURECHANGED, which would
      // end the edit that the press has just started.
      if (!PathLine::Contains(x, y, width)) ReleaseCapture();
      nav_strip.PointerEvent(x, y, kStripRelease);
      sys_strip.PointerEvent(x, y, kStripRelease);
      if (searching) stop_strip.PointerEvent(x, y, kStripRelease);
      if (thumb_drag) {
        scroll_bar.SetState(scroll_bar.OnThumb(x, y) ? kThumbHover : kThumbNormal);
        ComposeAndPresent();
      }
      thumb_drag = window_drag = resizing = false;
      if (!editing) SetNamedCursor(IDC_ARROW);
      // Comes after the drag flags are cleared, because a click may open a message box that
      // handles further mouse messages before it returns.
      ActOnClicks();
      return 0;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return 0;
    case WM_CAPTURECHANGED:
      // lparam names the window that gains capture. Taking capture again for this same window must
      // not end the edit.
      if (editing && reinterpret_cast<HWND>(lparam) != window) EndEditing();
      return 0;
    case kSearchDone:
      if (lparam == 1 &&
          MessageBoxA(window, "Would you like to view the search results now?", "Search Result",
                      MB_ICONQUESTION | MB_YESNO) == IDYES) {
        browser->SetFolder(settings.data.search_results);
        ScanOrGoBack();
      }
      // The thread must be joined before another search can use the member: assigning over a
      // joinable std::thread ends the program.
      if (search_thread.joinable()) search_thread.join();
      stop_strip.SetTarget(0, kCellFollows);
      nav_strip.SetTarget(kNavSearch, kCellFollows);
      nav_strip.DrawCellTarget(kNavSearch);
      searching = false;
      return 0;
    case kItemsAdded:
      UpdateScrollBar();
      ComposeAndPresent();
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

// Runs after the strips have had the button's release and asks each of them for a clicked cell.
void RoamerApp::ActOnClicks() {
  switch (sys_strip.TakeClicked()) {
    case kSysHelp:
      StartHelp();
      break;
    case kSysMinimize:
      ShowWindow(main_window, SW_MINIMIZE);
      break;
    case kSysMaximize:
      MaximizeOrRestore();
      break;
    case kSysClose:
      CloseSearchPanel(main_window);
      PostQuitMessage(0);
      break;
    default:
      break;
  }
  if (stop_strip.TakeClicked() == 0) {
    stop_prompt_open = true;
    const int answer = MessageBoxA(main_window, "Do you want to stop the current search?", "Search", MB_YESNO);
    stop_prompt_open = false;
    // The message box dispatches messages, so the search may have reported its end while the
    // question was open. A late yes then sets nothing.
    if (answer == IDYES && searching) stop_search = true;
  }
  switch (nav_strip.TakeClicked()) {
    case kNavUp:
      CloseSearchPanel(main_window);
      browser->OpenParent();
      ScanOrGoBack();
      break;
    case kNavBack:
      // The cell's target doubles as the guard: UpdateHistoryCells disables it when there is no
      // earlier folder, and it is called again after each step.
      if (nav_strip.target(kNavBack) != kCellDisabled) {
        browser->Back();
        UpdateHistoryCells();
        ScanOrGoBack();
      }
      break;
    case kNavForward:
      if (nav_strip.target(kNavForward) != kCellDisabled) {
        browser->Forward();
        UpdateHistoryCells();
        ScanOrGoBack();
      }
      break;
    case kNavHome:
      browser->SetFolder(start_folder.c_str());
      ScanOrGoBack();
      break;
    case kNavSearch:
      StartSearch();
      break;
    default:
      break;
  }
}

}  // namespace imageroamer

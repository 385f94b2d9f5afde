// The full-screen picture view: its window over the whole desktop, the message loop that runs
// until the window goes, and what the keys and the mouse do to the picture.
#include "view/picture_view.h"

#include <algorithm>
#include <cstring>

#include "view/view_record.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {
namespace {

// Null until RunPictureView has stored the address of its own local PictureView, so messages sent
// while CreateWindowExA is still running find no view. The pointer is good for the window's whole
// life, because RunPictureView returns only after its loop has ended.
PictureView* ViewOf(HWND window) {
  return reinterpret_cast<PictureView*>(GetWindowLongPtrA(window, GWL_USERDATA));
}

PathCallback OrKeep(const PathCallback& callback) {
  // A missing callback leaves the path as it is: the same picture again.
  return callback ? callback : PathCallback([](char*) {});
}

// Reads back the state as the user left it, for RunPictureView to return. kViewStream is taken in
// by RunPictureView but is not among the bits reported here.
DWORD OptionsOf(const PictureView& view) {
  DWORD options = 0;
  if (view.info_bar_shown) options |= kViewInfoBar;
  if (view.button_panel_shown) options |= kViewButtonPanel;
  if (view.filter) options |= kViewFilter;
  if (view.fit) options |= kViewFit;
  if (view.preview) options |= kViewPreview;
  if (view.auto_zoom) options |= kViewAutoZoom;
  if (view.quick_view) options |= kViewQuickView;
  return options;
}

// Null when the layer has no sprite at the point, so a caller whose own sprite pointer may be null
// has to rule that out before comparing.
WmxSprite* TopSpriteAt(PictureView& view, LONG layer, LONG x, LONG y) {
  WmxSprite* sprite = nullptr;
  view.display->SpriteFromPointInLayer(layer, x, y, &sprite);
  return sprite;
}

// Next or previous from a key or the preview: nothing while the slide show runs or a load is
// under way; a picture that cannot be shown ends the view.
void StepTo(PictureView& view, const PathCallback& step) {
  if (view.stream || view.loading) return;
  // The callback overwrites view.path in place. After a failed load the window is gone but the
  // view is not, so callers may still read the view but must check the window before presenting.
  step(view.path);
  if (LoadViewPicture(view, view.path) != 0) DestroyWindow(view.window);
}

// Home switches between full size and fitted: any scale other than 1 becomes 1, and a scale of 1
// becomes FitScale's answer. On a 1024 wide screen a 2048 wide picture at scale 1 gets left =
// (1024 - 2048) / 2 = -512; at a fit scale of 0.5 it gets 0.
void CentrePicture(PictureView& view) {
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.picture, &info);
  float scale = 1;
  if (info.scaleX != 1.0f) {
    view.fit = false;
  } else {
    view.fit = true;
    scale = FitScale(view, info.width, info.height);
  }
  // Invalidated here for the area the picture leaves and again at the end for the area it takes
  // up.
  view.display->InvalidateSprite(view.picture);
  view.display->SetSpritePosition(view.picture, (view.W - LONG(float(info.width) * scale)) / 2,
                                  (view.H - LONG(float(info.height) * scale)) / 2);
  view.display->SetSpriteScale(view.picture, scale, scale);
  view.display->InvalidateSprite(view.picture);
}

// Steps, Return and Escape can destroy the window, so the caller tests IsWindow before it
// presents. F3 and F4 are left to WM_KEYUP, where a held key counts once instead of repeating.
void OnKeyDown(PictureView& view, WPARAM key) {
  switch (key) {
    case VK_RIGHT: PanPicture(view, 20, 0); break;
    case VK_LEFT: PanPicture(view, -20, 0); break;
    case VK_UP: PanPicture(view, 0, -20); break;
    case VK_DOWN: PanPicture(view, 0, 20); break;
    case VK_HOME: CentrePicture(view); break;
    case VK_NEXT:
    case VK_ADD: StepTo(view, view.next); break;
    case VK_PRIOR:
    case VK_SUBTRACT: StepTo(view, view.previous); break;
    case VK_SPACE: OnViewButton(view, kPreviewButton); break;
    case VK_RETURN:
    case VK_ESCAPE: DestroyWindow(view.window); break;
    default: break;
  }
}

void StartDrag(PictureView& view, bool* drag) {
  *drag = true;
  SetCapture(view.window);
  HideViewCursor(view);
  // Quick view gives up smoothing while the picture moves; OnButtonUp sets the flag again if the
  // filter is on.
  if (view.quick_view) view.display->ClearSpriteFlags(view.picture, WMX_SPRITE_SMOOTH);
}

// The panel is tried first, then the preview, and only a press on neither starts a drag.
void OnLeftDown(PictureView& view, LONG x, LONG y) {
  // The null test matters: without a panel both pointers would be null and compare equal.
  if (WmxSprite* panel = TopSpriteAt(view, kPanelLayer, x, y); panel != nullptr && panel == view.button_panel) {
    WmxSpriteInfoEx info{};
    view.display->GetSpriteInfoEx(view.button_panel, &info);
    // Whole pitches below the panel's top give the button: two pitches and a few pixels make 2.
    // The clamp turns a press below the last row into the last button.
    OnViewButton(view, std::clamp<int>((y - info.top) / kButtonPitch, 0, kButtonCount - 1));
    return;
  }
  if (TopSpriteAt(view, kPreviewLayer, x, y) == view.preview_picture) {
    StepTo(view, view.next);
    return;
  }
  if (view.left_drag) return;
  StartDrag(view, &view.left_drag);
  // `press` stays fixed and is where the cursor returns on release; `reference` is what the next
  // move is measured from and changes with each move of the drag.
  view.press = view.reference = {x, y};
}

void OnRightDown(PictureView& view, LONG x, LONG y) {
  if (TopSpriteAt(view, kPanelLayer, x, y) == view.button_panel && view.button_panel != nullptr) return;
  if (TopSpriteAt(view, kPreviewLayer, x, y) == view.preview_picture) {
    // Skips a picture without showing it.
    if (view.stream || view.loading) return;
    // Only the path advances; the picture on screen stays, and the preview is renewed to match the
    // new position.
    view.next(view.path);
    if (view.preview) UpdatePreview(view);
    // WM_RBUTTONDOWN does not present after this handler, so the new preview has to be put on
    // screen here.
    view.display->Compose();
    view.display->Present();
    return;
  }
  if (view.right_drag) return;
  StartDrag(view, &view.right_drag);
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.picture, &info);
  // ZoomMove works out each position from this snapshot, not from the last position, so rounding
  // does not add up during a long drag.
  view.press_x = float(info.left);
  view.press_y = float(info.top);
  view.press_scale = info.scaleX;
  view.press = {x, y};
  view.reference = view.auto_zoom ? POINT{view.W / 2, view.H / 2} : POINT{x, y};
  SetCursorPos(view.reference.x, view.reference.y);
}

void ZoomMove(PictureView& view, LONG y) {
  view.fit = false;
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.picture, &info);
  float scale = info.scaleX;
  // Auto zoom grows the picture a little with each move message, even with the mouse level: at W =
  // 1024 the whole-number division gives 3 and the factor 1.0045.
  if (view.auto_zoom) scale *= 1.0f + 0.0015f * float(view.W / 320);
  // Moving down enlarges and moving up shrinks: 40 pixels below the reference multiply the scale
  // by 1.1.
  scale *= 1.0f + 0.0025f * float(y - view.reference.y);
  // At W = 1024 the scale stays between 0.5 and 32.
  scale = std::min(std::max(scale, 0.5f), std::max(float(view.W / 32), 0.5f));
  // Keeps the picture point under the press where it is. With the press at 500, the left edge at
  // 100 and the scale going from 1 to 2, `kept` is -1 and the left edge becomes 100 + 400 * -1 =
  // -300; the point, now 800 pixels in, is still at 500.
  const float kept = 1.0f - scale / view.press_scale;
  view.display->InvalidateSprite(view.picture);
  view.display->SetSpritePositionF(view.picture, view.press_x + (float(view.press.x) - view.press_x) * kept,
                                   view.press_y + (float(view.press.y) - view.press_y) * kept);
  view.display->SetSpriteScale(view.picture, scale, scale);
}

// Shifts the picture by the distance from the reference, within the limits of ClampPictureX and
// ClampPictureY. With the reference at 512 and the mouse at 530 the picture goes 18 pixels right.
void PanMove(PictureView& view, LONG x, LONG y) {
  WmxSpriteInfoEx info{};
  view.display->GetSpriteInfoEx(view.picture, &info);
  const LONG left = ClampPictureX(view, info.left + x - view.reference.x);
  const LONG top = ClampPictureY(view, info.top + y - view.reference.y);
  view.display->InvalidateSprite(view.picture);
  view.display->SetSpritePosition(view.picture, left, top);
}

void OnMouseMove(PictureView& view, LONG x, LONG y) {
  if (!view.mouse_active) {
    view.mouse_active = true;
    // Started by the first move after a rest; OnTimer kills it once the mouse has been still long
    // enough.
    SetTimer(view.window, kIdleTimer, kIdleTick, nullptr);
    ShowViewCursor(view);
  }
  view.idle_ticks = 0;
  if (view.right_drag) ZoomMove(view, y);
  else if (view.left_drag) PanMove(view, x, y);
  else return;
  // Putting the cursor back in the middle after each step lets a drag go on past the screen's
  // edges. The reference must move with it, or the jump itself would count as mouse movement.
  view.reference = {view.W / 2, view.H / 2};
  SetCursorPos(view.reference.x, view.reference.y);
  Redraw(view, view.picture);
}

void OnButtonUp(PictureView& view, bool* drag) {
  // A release whose press hit the panel or the preview began no drag and must not move the cursor.
  if (!*drag) return;
  *drag = false;
  ReleaseCapture();
  if (view.quick_view && view.filter) {
    view.display->SetSpriteFlags(view.picture, WMX_SPRITE_SMOOTH);
    view.display->InvalidateSprite(view.picture);
  }
  // The drag held the hidden cursor at the middle of the screen, so it goes back to where the
  // button went down before it is shown.
  SetCursorPos(view.press.x, view.press.y);
  ShowViewCursor(view);
}

void OnTimer(PictureView& view, UINT_PTR timer) {
  if (timer == kStreamTimer) {
    // A tick while the previous picture still loads is skipped, the path included.
    if (view.loading) return;
    // Only starts the load; the picture appears when the loader's message reaches
    // PictureViewWndProc.
    view.next(view.path);
    StartLoadThread(view);
  } else if (timer == kIdleTimer) {
    // Four ticks pass without effect and the fifth hides the cursor. Clearing mouse_active makes
    // the next move show it and start the timer again.
    if (++view.idle_ticks > 4) {
      HideViewCursor(view);
      KillTimer(view.window, kIdleTimer);
      view.mouse_active = false;
    }
  }
}

void Present(PictureView& view) {
  view.display->Compose();
  view.display->Present();
}

}  // namespace

LRESULT PictureViewWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  PictureView* found = ViewOf(window);
  if (found == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  PictureView& view = *found;
  // Until the display is bound only the end of the window concerns the view.
  if (!view.display_ready && message != WM_DESTROY) return DefWindowProcA(window, message, wparam, lparam);
  const LONG x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  switch (message) {
    // Ends the loop in RunPictureView, which then does the cleaning up; nothing of the view is
    // freed here.
    case WM_DESTROY: PostQuitMessage(0); break;
    case WM_MOVE: view.display->UpdateWindowOrigin(); break;
    case WM_PAINT: {
      RECT dirty{};
      if (GetUpdateRect(window, &dirty, FALSE)) {
        // BeginPaint validates the update region; without it Windows would keep sending WM_PAINT.
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        view.display->InvalidateWindowRect(&paint.rcPaint);
        view.display->Present();
        EndPaint(window, &paint);
      }
      break;
    }
    // Claims the background as erased, so that Windows does not paint over the picture.
    case WM_ERASEBKGND: return 1;
    case WM_DISPLAYCHANGE: view.display->Refresh(); break;
    case WM_KEYDOWN:
      OnKeyDown(view, wparam);
      if (IsWindow(window)) Present(view);
      break;
    case WM_KEYUP:
      if (wparam == VK_F3) {
        view.button_panel_shown = !view.button_panel_shown;
        ShowButtonPanel(view);
      } else if (wparam == VK_F4) {
        view.info_bar_shown = !view.info_bar_shown;
        ShowInfoBar(view);
      }
      Present(view);
      break;
    case WM_TIMER: OnTimer(view, wparam); break;
    case WM_MOUSEMOVE: OnMouseMove(view, x, y); break;
    case WM_LBUTTONDOWN: OnLeftDown(view, x, y); break;
    // With CS_DBLCLKS the second of two quick presses comes as this message instead of
    // WM_LBUTTONDOWN. Passing it on makes rapid clicks on the panel or the preview count one by
    // one; elsewhere it closes the view.
    case WM_LBUTTONDBLCLK:
      if (TopSpriteAt(view, kPanelLayer, x, y) == view.button_panel ||
          TopSpriteAt(view, kPreviewLayer, x, y) == view.preview_picture)
        OnLeftDown(view, x, y);
      else
        DestroyWindow(window);
      break;
    case WM_RBUTTONDOWN: OnRightDown(view, x, y); break;
    case WM_RBUTTONDBLCLK:
      if (TopSpriteAt(view, kPanelLayer, x, y) == view.button_panel ||
          TopSpriteAt(view, kPreviewLayer, x, y) == view.preview_picture)
        OnRightDown(view, x, y);
      break;
    case WM_LBUTTONUP:
      OnButtonUp(view, &view.left_drag);
      Present(view);
      break;
    case WM_RBUTTONUP:
      OnButtonUp(view, &view.right_drag);
      Present(view);
      break;
    case WM_QUERYNEWPALETTE: view.display->CreateDisplayPalette(0); break;
    case WM_PALETTECHANGED: InvalidateRect(window, nullptr, FALSE); break;
    default:
      // The thread is finished before its picture is shown. With no loader the message falls
      // through to DefWindowProcA.
      if (message == LoadedMessage() && view.loader != nullptr) {
        FinishLoadThread(view);
        ShowDecodedPicture(view);
        break;
      }
      return DefWindowProcA(window, message, wparam, lparam);
  }
  return 0;
}

// Blocks until the view's window is gone and returns the options as they then stand. When the
// class or the window cannot be made, the loop is skipped and the options come back without any
// picture having been shown.
DWORD RunPictureView(const char* path, DWORD options, const PictureViewCallbacks* callbacks) {
  const HRESULT com = CoInitialize(nullptr);
  PictureView view;
  std::strncpy(view.path, path != nullptr ? path : "", sizeof view.path - 1);
  view.next = OrKeep(callbacks != nullptr ? callbacks->next : nullptr);
  view.previous = OrKeep(callbacks != nullptr ? callbacks->previous : nullptr);
  view.peek = OrKeep(callbacks != nullptr ? callbacks->peek : nullptr);
  view.info_bar_shown = (options & kViewInfoBar) != 0;
  view.button_panel_shown = (options & kViewButtonPanel) != 0;
  view.stream = (options & kViewStream) != 0;
  view.filter = (options & kViewFilter) != 0;
  view.fit = (options & kViewFit) != 0;
  view.preview = (options & kViewPreview) != 0;
  view.auto_zoom = (options & kViewAutoZoom) != 0;
  view.quick_view = (options & kViewQuickView) != 0;

  WNDCLASSA window_class{};
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = &PictureViewWndProc;
  window_class.cbClsExtra = 4;
  window_class.lpszClassName = kPictureViewClass;
  // Fails while the class is already registered in this process. The flag also keeps the end of
  // the function from unregistering a class this call did not register.
  const bool registered = RegisterClassA(&window_class) != 0;
  if (registered) {
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    view.window = CreateWindowExA(0, kPictureViewClass, kPictureViewClass, WS_POPUP, 0, 0, desktop.right,
                                  desktop.bottom, nullptr, nullptr, nullptr, nullptr);
    if (view.window != nullptr) {
      SetWindowLongPtrA(view.window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&view));
      view.screen = {0, 0, desktop.right, desktop.bottom};
      view.W = desktop.right;
      view.H = desktop.bottom;
    }
  }
  if (view.window != nullptr) {
    // The chain stops at the first part that fails, and ReleaseView is then handed a view that is
    // only partly built.
    bool made = CreateViewComponents(view) == 0;
    made = made &&
           SUCCEEDED(view.display->CreateSprite(&view.back, kBackLayer, 0, 0, 4096, 4096, 1, 1, WMX_FORMAT_COLOUR,
                                                nullptr, 0, 0)) &&
           SUCCEEDED(view.display->CreateSprite(&view.picture, kPictureLayer, 0, 0, view.W, view.H, 1, 1,
                                                WMX_FORMAT_COLOUR, nullptr, 0, view.filter ? WMX_SPRITE_SMOOTH : 0)) &&
           SUCCEEDED(MakePreview(view)) && SUCCEEDED(MakeInfoBar(view)) && SUCCEEDED(MakeButtonPanel(view));
    if (!made || LoadViewPicture(view, view.path) != 0) {
      // Destroyed unshown; the loop below then takes its WM_QUIT, so that none is left behind for
      // the caller's own loop.
      DestroyWindow(view.window);
    } else {
      view.display->ClearComposeList();
      view.display->ClearDirty();
      SetWindowPos(view.window, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_SHOWWINDOW | SWP_NOSENDCHANGING);
      Redraw(view, view.back);
      // Started only after the first picture has loaded, so that one stays for a full period.
      if (view.stream) SetTimer(view.window, kStreamTimer, kStreamPeriod, nullptr);
      HideViewCursor(view);
    }
    // Messages are not translated, so keys arrive as WM_KEYDOWN and WM_KEYUP only, without
    // WM_CHAR.
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  }
  // No load outlives the view: a running one is waited for, and what it made is freed below.
  FinishLoadThread(view);
  view.loading = false;
  // Read before ReleaseView takes the view apart.
  const DWORD result = OptionsOf(view);
  if (registered) UnregisterClassA(kPictureViewClass, nullptr);
  // Must come before CoUninitialize, while COM is still up for releasing the display's objects.
  ReleaseView(view);
  if (SUCCEEDED(com)) CoUninitialize();
  return result;
}

}  // namespace imageroamer

/*
 * Runs the page view's window, from class registration to painting, scrolling and clicks. Init
 * comes first, since PaintWindow draws nothing while the page buffer is empty; CreateWindow then
 * ties the window to its object through GWL_USERDATA. Repaint chooses between a full redraw and a
 * scrolled one, for which it leaves scrollPending_ and band_ to PaintWindow. Drawing and
 * hit-testing both take their place from origin_ through Scroll(), so a click meets the link that
 * is shown there. The layout is asked of the directory at each use and never kept, because a new
 * page or size replaces it.
 */
#include "view/render_window.h"

#include <algorithm>

#include "display/anchors.h"
#include "panel/cursor_kinds.h"
#include "win/errors.h"
#include "win/gdi_window.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

LRESULT CALLBACK RenderWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages sent while CreateWindowExA is still running, WM_CREATE among them, come before the
  // pointer is stored and so take the default path.
  auto* view = reinterpret_cast<CRenderWindow*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (view == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  return view->WindowProc(window, message, wparam, lparam);
}

// Each half goes through short to keep its sign: a low word of 0xFFFF becomes -1, not 65535.
POINT PointOf(LPARAM lparam) {
  return {static_cast<LONG>(static_cast<short>(lparam & 0xFFFF)),
          static_cast<LONG>(static_cast<short>((lparam >> 16) & 0xFFFF))};
}

// IntersectRect fails for an empty rectangle and for two that merely share an edge, so windows
// standing side by side do not overlap.
bool Overlaps(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != FALSE;
}

}  // namespace

bool RegisterRenderWindowClass(HINSTANCE library) {
  WNDCLASSA windowClass{};
  // Without CS_DBLCLKS Windows would send a second plain press in place of the WM_LBUTTONDBLCLK
  // that WindowProc handles.
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_PARENTDC | CS_NOCLOSE;
  windowClass.lpfnWndProc = RenderWindowProcedure;
  windowClass.hInstance = library;
  windowClass.lpszClassName = kRenderWindowClass;
  return RegisterClassA(&windowClass) != 0;
}

void UnregisterRenderWindowClass(HINSTANCE library) { UnregisterClassA(kRenderWindowClass, library); }

CRenderWindow::~CRenderWindow() {
  if (HWND window = this->window(); window != nullptr && IsWindow(window)) {
    // The window may outlive this object by a message or two: those go to the default.
    SetWindowLongPtrA(window, GWL_USERDATA, 0);
  }
  if (scratch_ != nullptr) DeleteObject(scratch_);
}

HRESULT CRenderWindow::QueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_INorvControl) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<INorvControl*>(this);
  AddRef();
  return S_OK;
}

ULONG CRenderWindow::Release() {
  // The creator holds the first reference, as the count starts at one. The result is copied out
  // because the member is gone once the object is deleted.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

SIZE CRenderWindow::ControlSize() {
  SIZE size{0, 0};
  GetSize(0, &size);
  return size;
}

const CPageLayout* CRenderWindow::Layout() const { return directory_ != nullptr ? directory_->Layout() : nullptr; }

HRESULT CRenderWindow::Init(HelpViewHost* ui, HelpLayoutSource* directory) {
  ui_ = ui;
  directory_ = directory;
  const SIZE size = ControlSize();
  if (!page_.Create(size.cx, size.cy, 24)) return E_OUTOFMEMORY;
  page_.Clear(background_);
  RemakeComposition();
  // Made once and kept until the destructor: GetWindowRgn in IsCovered copies into a region that
  // must already exist.
  if (scratch_ == nullptr) scratch_ = CreateRectRgn(0, 0, 0, 0);
  return scratch_ != nullptr ? S_OK : E_FAIL;
}

void CRenderWindow::RemakeComposition() {
  const SIZE size = ControlSize();
  if (composition_.Create(size.cx, size.cy, 24)) composition_.Clear(kCompositionFill);
}

HRESULT CRenderWindow::CreateWindow(HWND parent, long x, long y) {
  parent_ = parent;
  const SIZE size = ControlSize();
  HWND window = CreateWindowExA(0, kRenderWindowClass, kRenderWindowClass, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                x, y, size.cx, size.cy, parent, nullptr, library_, nullptr);
  if (window == nullptr) return E_FAIL;
  set_window(window);
  // Stored only after creation, so the first WM_SIZE does not reach this object; the composition
  // buffer for that size is the one Init made.
  SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  DragAcceptFiles(window, TRUE);
  if (ui_ != nullptr) ui_->SetPanelUp(true);
  return S_OK;
}

// Only stores the colour; it shows at the next drawing, since nothing is invalidated here.
HRESULT CRenderWindow::SetBackgroundColour(COLORREF colour) {
  background_ = colour;
  return S_OK;
}

// Draws the whole visible page into page_, then copies it to the caller's bitmap at the offset.
// The area is ignored. While sizing it answers S_OK with the bitmap untouched; without a layout it
// fails, which PaintWindow uses to show the plain background.
HRESULT CRenderWindow::Paint(BITMAPINFO* info, void* bits, const RECT*, const POINT* offset) {
  if (page_.IsEmpty()) return E_FAIL;
  if (sizing_) return S_OK;
  const CPageLayout* layout = Layout();
  if (layout == nullptr || info == nullptr || bits == nullptr) return E_FAIL;
  const SIZE size = ControlSize();
  if (!page_.Create(size.cx, size.cy, 24)) return E_OUTOFMEMORY;
  page_.Clear(background_);
  layout->Draw(page_, RECT{0, 0, size.cx, size.cy}, Scroll());
  Dib target(info, bits);
  const POINT at = offset != nullptr ? *offset : POINT{0, 0};
  target.CopyFrom(page_, at.x, at.y, 0, 0, 32767, 32767);
  return S_OK;
}

void CRenderWindow::Repaint(bool scrolled) {
  HWND window = this->window();
  if (window == nullptr) return;
  const HelpScroll wanted = ui_ != nullptr ? ui_->ScrollPositions() : HelpScroll{};
  // The host counts y in lines and the view in pixels, so y is scaled here and Scroll() divides it
  // back.
  const POINT next{static_cast<LONG>(wanted.x), static_cast<LONG>(wanted.lines * CPageLayout::kLineHeight)};
  if (!scrolled) {
    // Drawn whole where the scroll bars stand (at the top of a page just laid out).
    origin_ = next;
    Invalidate(nullptr, TRUE);
    return;
  }
  if (IsCovered()) {
    // What lies in front cannot be moved with the view's contents: everything is drawn afresh.
    origin_ = next;
    Invalidate(nullptr, TRUE);
    return;
  }
  const SIZE size = ControlSize();
  // Set before the test for an unchanged place: if nothing moved, band_ still covers the whole
  // view, and the next WM_PAINT draws all of it.
  scrollPending_ = true;
  band_ = {0, 0, size.cx, size.cy};
  clip_ = band_;
  update_ = {0, 0, 0, 0};
  if (next.x == origin_.x && next.y == origin_.y) return;
  if (!page_.IsEmpty()) {
    // The contents move against the scroll. In a view 400 high, going from y 0 to 30 gives dy -30:
    // the picture moves up and the band is rows 370 to 400. Going back gives dy 30 and the band 0
    // to 30.
    const LONG dx = origin_.x - next.x;
    const LONG dy = origin_.y - next.y;
    if (dx > 0) band_.right = dx;
    if (dx < 0) band_.left = size.cx + dx;
    if (dy > 0) band_.bottom = dy;
    if (dy < 0) band_.top = size.cy + dy;
    ScrollWindowEx(window, dx, dy, nullptr, &clip_, nullptr, &update_, SW_INVALIDATE | SW_ERASE);
  }
  // Must precede UpdateWindow, which sends WM_PAINT at once: PaintWindow draws the band at the
  // place origin_ gives.
  origin_ = next;
  UpdateWindow(window);
}

void CRenderWindow::SetSizing(bool on) {
  sizing_ = on;
  if (!on) RemakeComposition();
}

bool CRenderWindow::IsCovered() {
  HWND window = this->window();
  if (window == nullptr || parent_ == nullptr) return false;
  RECT view{};
  GetWindowRect(window, &view);
  // Only the windows in front of the panel window count: the enumeration runs in Z order and
  // stops there.
  HWND panel = GetAncestor(parent_, GA_ROOT);
  if (panel == nullptr) panel = parent_;
  int overlapping = 0;
  // GetTopWindow(nullptr) starts at the frontmost top-level window and GW_HWNDNEXT goes one
  // further back each time.
  for (HWND other = GetTopWindow(nullptr); other != nullptr && other != panel; other = GetWindow(other, GW_HWNDNEXT)) {
    if (!IsWindowVisible(other)) continue;
    // Only a shaped window needs the region test, as its frame may overlap the view where the
    // window itself has a hole. A window with no region or a rectangular one is judged by its
    // frame below.
    if (scratch_ != nullptr && GetWindowRgn(other, scratch_) == COMPLEXREGION) {
      // A window's region is in its own window coordinates.
      RECT frame{};
      GetWindowRect(other, &frame);
      // Brings the view into the other window's coordinates: a view at left 150 under a frame at
      // left 100 is tested at 50.
      RECT inside = view;
      OffsetRect(&inside, -frame.left, -frame.top);
      if (RectInRegion(scratch_, &inside)) ++overlapping;
      continue;
    }
    RECT frame{};
    GetWindowRect(other, &frame);
    if (Overlaps(frame, view)) ++overlapping;
  }
  return overlapping > 0;
}

void CRenderWindow::PaintWindow(HWND window) {
  PAINTSTRUCT paint{};
  // BeginPaint and EndPaint run even when nothing is drawn, for instance while sizing; otherwise
  // the area would stay invalid and WM_PAINT would keep coming.
  HDC dc = BeginPaint(window, &paint);
  if (dc != nullptr && !page_.IsEmpty() && !sizing_) {
    const CPageLayout* layout = Layout();
    if (scrollPending_) {
      // Only the band the scroll uncovered: the rest was moved on the screen.
      page_.Clear(layout != nullptr ? background_ : kInitialBackground);
      if (layout != nullptr) layout->Draw(page_, band_, Scroll());
      // The page buffer uses view coordinates, so source and target corners are the same. This
      // path goes straight to the screen and leaves the composition buffer alone.
      page_.PutToDC(dc, band_.left, band_.top, band_.left, band_.top, band_.right - band_.left,
                    band_.bottom - band_.top);
      lastPaint_ = band_;
      scrollPending_ = false;
    } else {
      const RECT& area = paint.rcPaint;
      const POINT at{0, 0};
      if (FAILED(Paint(composition_.GetInfo(), composition_.GetBits(), &area, &at))) {
        // Nothing laid out yet: the view shows its background.
        composition_.Clear(background_);
      }
      composition_.PutToDC(dc, area.left, area.top, area.left, area.top, area.right - area.left,
                           area.bottom - area.top);
      lastPaint_ = area;
    }
  }
  EndPaint(window, &paint);
}

void CRenderWindow::ShowLinkCursor(LPARAM point) {
  const CPageLayout* layout = Layout();
  long kind = kCursorArrow;
  if (layout != nullptr) {
    // The false asks only what lies under the pointer, without acting on it. A picon falls to the
    // default and keeps the arrow.
    switch (layout->HitTest(PointOf(point), false, WM_MOUSEMOVE, Scroll())) {
      case HelpLinkKind::Href:
      case HelpLinkKind::View:
      case HelpLinkKind::Program:
        kind = kCursorLink;
        break;
      default:
        break;
    }
  }
  if (ui_ != nullptr) ui_->SetCursorKind(kind);
}

void CRenderWindow::Click(UINT message, LPARAM point) {
  // Here true makes the layout act on the link. The message goes along so that a press and a
  // double click can be told apart.
  if (const CPageLayout* layout = Layout()) layout->HitTest(PointOf(point), true, message, Scroll());
}

LRESULT CRenderWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      PaintWindow(window);
      return 0;
    case WM_SIZE:
      // The composition buffer follows the view's every size, not only the end of a move loop.
      RemakeComposition();
      return 0;
    case WM_MOUSEMOVE:
      ShowLinkCursor(lparam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Click(message, lparam);
      return 0;
    case WM_DROPFILES:
      // The drop handle has to be released with DragFinish; with a host it is passed on, and
      // without one it is released here.
      if (ui_ != nullptr) ui_->ShowDroppedPage(reinterpret_cast<HDROP>(wparam));
      else DragFinish(reinterpret_cast<HDROP>(wparam));
      return 0;
    default:
      return HandleDefault(window, message, wparam, lparam);
  }
}

}  // namespace help

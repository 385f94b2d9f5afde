// The test control class, the recording sink, the backdrop window and the fake panel.
#include "control_fixture.h"

#include <algorithm>
#include <utility>

#include "win/gdi.h"
#include "win/shellapi.h"
#include "win/user_constants.h"

namespace control_test {

// True means the controls' window class exists afterwards, whoever registered it: a failed
// registration is accepted when GetClassInfoA finds the class. If the caller's own class is
// refused, the controls' class is not tried.
bool RegisterWithControlClass(const WNDCLASSA& wc) {
  WNDCLASSA existing{};
  return RegisterClassA(&wc) != 0 &&
         (ctlkit::RegisterControlWindowClass(nullptr) || GetClassInfoA(nullptr, kNorvControlClass, &existing));
}

// Depends on nothing but the client position, so a partial repaint matches a full one. The mask
// wraps the ramp and keeps negative positions in byte range: x = 86 gives 258, which becomes 2.
COLORREF BackdropColour(int x, int y) { return RGB((x * 3) & 0xFF, (y * 3) & 0xFF, 96); }

void PaintBackdrop(Dib& target, int x, int y) {
  for (int row = 0; row < target.Rows(); ++row) {
    std::uint8_t* p = target.Row(row);
    for (int col = 0; col < target.GetWidth(); ++col, p += 3) {
      const COLORREF c = BackdropColour(x + col, y + row);
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  }
}

// ---- Test control ----------------------------------------------------------------------------

namespace {
HRESULT g_made = S_OK;
}  // namespace

TestControl::TestControl() : NorvControl(nullptr, &g_made) { set_type(1); }

// The object counts no reference of its own after construction; the AddRef here is the one that
// the caller must release.
TestControl* TestControl::Make() {
  auto* control = new TestControl();
  control->AddRef();
  return control;
}

HRESULT TestControl::CreateWindow(HWND parent, long x, long y) {
  return CreateControlWindow(parent, x, y, 0) != nullptr ? S_OK : E_FAIL;
}

HRESULT TestControl::Render(Dib* target, const RECT*, const POINT* offset) {
  ++renders;
  // The member is emptied before the call, so a callback that causes another render does not run
  // itself again, and it may install a successor. The size and state are read afterwards, so
  // changes it makes show in this very picture.
  if (during_next_render) std::exchange(during_next_render, nullptr)();
  const int width = size().cx;
  const int height = size().cy;
  const DWORD state = GetState();
  std::uint8_t b = 0xE0, g = 0x60, r = 0x20;  // blue
  if (state & (ctlkit::kStateExcited | ctlkit::kStateHighlighted)) b = 0x10, g = 0xE0, r = 0xF0;  // yellow
  // Tested last so that pressed wins over excited when both bits are set.
  if (state & ctlkit::kStateOn) b = 0x20, g = 0x20, r = 0xE0;                               // red
  std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
  // For the preferred 40 by 30 size this is 30 * 30 / 4 = 225, a radius of 15. Squared distances
  // up to 225 are opaque, those up to 225 + 60 = 285 form the half-transparent rim, and the rest
  // is clear.
  const int radius2 = std::min(width, height) * std::min(width, height) / 4;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Distances are taken from pixel centres in half-pixel units, which keeps the disc symmetric
      // for even sizes: at width 40, x = 0 gives -39 and x = 39 gives 39. The division by 4 below
      // returns to whole squared pixels.
      const int dx = 2 * x + 1 - width, dy = 2 * y + 1 - height;
      const int d2 = (dx * dx + dy * dy) / 4;
      // A positive biHeight means the bottom row is stored first, so y = 0 goes into the last row
      // of the buffer.
      std::uint8_t* p = &pixels[(std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4];
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = d2 <= radius2 ? 255 : (d2 <= radius2 + 2 * std::min(width, height) ? 128 : 0);
    }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  // The map only points at the header and pixels, so both locals have to outlive the drawing call.
  SNorvBitMap map{&header, ctlkit::kBitmapAlpha32, pixels.data()};
  ctlkit::DrawPictureState(&map, target, offset->x, offset->y, 230);
  return S_OK;
}

HRESULT TestControl::GetPreferredSize(SIZE* out) {
  *out = preferred;
  return S_OK;
}

HRESULT TestControl::GetMinimumSize(SIZE* out) {
  // A negative width alone marks the size as unset; the height is not looked at, and a width of
  // zero counts as set.
  if (minimum.cx < 0) return NorvControl::GetMinimumSize(out);
  *out = minimum;
  return S_OK;
}

HRESULT TestControl::OnLinkedChange(NorvLinkRecord* record, long cookie) {
  // Recorded before the change is passed on, so the cookie is already in the list when the
  // controls linked to this one react.
  linked_cookies.push_back(cookie);
  NotifyLinked(record);
  return S_OK;
}

BOOL TestControl::HitTest(POINT point) {
  // An empty rectangle means the base class decides. Otherwise the right and bottom edges are
  // outside: with {10, 5, 20, 15} the point (10, 5) hits and (20, 15) does not.
  if (IsRectEmpty(&hit_area)) return NorvControl::HitTest(point);
  return PtInRect(&hit_area, point);
}

LRESULT TestControl::OnKeyUp(HWND, UINT message, WPARAM, LPARAM) {
  // Stores the message, not the key, and does not call the base class, so whatever the base does
  // with the key is skipped.
  own_keys.push_back(message);
  return 0;
}

LRESULT TestControl::OnChar(HWND, UINT message, WPARAM, LPARAM) {
  own_keys.push_back(message);
  return 0;
}

// ---- Sink ------------------------------------------------------------------------------------

HRESULT RecordingSink::QueryInterface(REFIID iid, void** ppv) {
  if (iid != IID_IUnknown && iid != IID_INorvNotify) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<INorvNotify*>(this);
  AddRef();
  return S_OK;
}

HRESULT RecordingSink::OnHover(INorvControl*, WPARAM, LPARAM) { return Note("hover"); }

HRESULT RecordingSink::OnDropFiles(INorvControl*, HDROP drop, IDataObject* data) {
  events.emplace_back("drop");
  // Describes the latest drop only, whereas the events and file names accumulate over drops.
  dropped_with_data = data != nullptr;
  if (drop != nullptr) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    for (UINT i = 0, count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < count; ++i) {
      char name[MAX_PATH] = {};
      DragQueryFileA(drop, i, name, sizeof name);
      dropped.emplace_back(name);
    }
  }
  // A desktop drop that is handled is the receiver's to free.
  if (data == nullptr && drop != nullptr && drop_answer == S_OK) DragFinish(drop);
  return drop_answer;
}

// ---- Backdrop and panel ----------------------------------------------------------------------

BackdropLog& backdrop_log() {
  // One log serves every backdrop in the process and is not emptied here, so entries from earlier
  // windows stay until a test clears them.
  static BackdropLog log;
  return log;
}

namespace {

LRESULT CALLBACK BackdropProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      const RECT& area = ps.rcPaint;
      const int width = area.right - area.left, height = area.bottom - area.top;
      if (width > 0 && height > 0) {
        Dib picture(width, height);
        if (auto* panel = reinterpret_cast<FakePanel*>(GetWindowLongPtrA(hwnd, GWL_USERDATA))) {
          // Maps client positions into a picture just as large as the invalid area: with an area
          // starting at (20, 10), client point (25, 12) lands at (5, 2).
          const POINT offset{-area.left, -area.top};
          panel->Paint(picture.GetInfo(), picture.GetBits(), &area, &offset);
        } else {
          PaintBackdrop(picture, area.left, area.top);
        }
        picture.PutToDC(dc, area.left, area.top, 0, 0, width, height);
      }
      // Needed even when the area is empty, since every BeginPaint must be paired with an
      // EndPaint.
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Claims the erasing is done; WM_PAINT covers the whole invalid area, so no background brush
    // is needed.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: backdrop_log().messages.push_back(message); return 0;
    case WM_DROPFILES:
      backdrop_log().messages.push_back(message);
      DragFinish(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
      backdrop_log().messages.push_back(message);
      // The halves of lparam are signed, as a captured mouse can report points left of or above
      // the window: 0xFFFE becomes -2.
      backdrop_log().clicks.push_back(POINT{static_cast<std::int16_t>(lparam & 0xFFFF),
                                            static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)});
      return 0;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

}  // namespace

Backdrop::Backdrop(int x, int y, int width, int height) {
  // Registering the same class name twice fails, so this runs for the first backdrop only.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = BackdropProc;
    wc.lpszClassName = "CtlBackdrop";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    return RegisterWithControlClass(wc);
  }();
  (void)registered;
  // A popup without a frame has a client area equal to its window rectangle; PictureOf relies on
  // this when it subtracts window corners.
  hwnd = CreateWindowExA(0, "CtlBackdrop", "", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

// Windows lets only the creating thread destroy a window, so a backdrop must end on the thread
// that made it. Its child windows go with it.
Backdrop::~Backdrop() { DestroyWindow(hwnd); }

FakePanel::FakePanel(int x, int y, int width, int height) : window_(x, y, width, height) {
  // The window procedure paints through this pointer, so the panel must stay at its address while
  // the window exists.
  SetWindowLongPtrA(window_.hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Runs before the members are destroyed. The child list goes before the window does, so a paint in
// between must find no panel and fall back to the plain backdrop.
FakePanel::~FakePanel() { SetWindowLongPtrA(window_.hwnd, GWL_USERDATA, 0); }

HRESULT FakePictureSite::GetPicture(const char* name, IPixvertImage** picture, INorvBitmap** bitmap) {
  calls.push_back(std::string("get:") + name);
  *picture = nullptr;
  *bitmap = nullptr;
  // Objects take precedence over known names and are handed out with a reference for the caller. A
  // name that is merely known succeeds with both pointers null; any other name fails.
  if (auto found = objects.find(name); found != objects.end()) {
    if ((*picture = found->second.picture) != nullptr) (*picture)->AddRef();
    if ((*bitmap = found->second.bitmap) != nullptr) (*bitmap)->AddRef();
    return S_OK;
  }
  return std::find(known.begin(), known.end(), name) != known.end() ? S_OK : E_FAIL;
}

HRESULT FakePanel::QueryInterface(REFIID iid, void** ppv) {
  // The site forwards its own QueryInterface and reference counting to the panel, so both
  // interfaces share one identity and one count.
  if (iid == IID_INorvPanelSite) {
    *ppv = static_cast<INorvPanelSite*>(&site);
    AddRef();
    return S_OK;
  }
  if (iid != IID_IUnknown && iid != IID_INorvPanel && iid != IID_INorvPanel2) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  *ppv = static_cast<INorvPanel*>(this);
  AddRef();
  return S_OK;
}

HRESULT FakePanel::AddControl(INorvControl* control, long) {
  auto* base = static_cast<ctlkit::NorvControl*>(control);
  // A control that already has a panel is left alone. The answer 1 is still a success code, so
  // callers must compare with S_OK to notice it.
  if (base->panel() != nullptr) return 1;
  // The pointer travels as an integer, so it is cast to the interface type first; the receiver
  // cannot adjust it later.
  base->SetAttribute(23, reinterpret_cast<LONG_PTR>(static_cast<INorvPanel*>(this)));
  // No reference is taken, so a control must outlive the panel's last paint.
  children_.push_back(base);
  return S_OK;
}

HRESULT FakePanel::Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) {
  Dib target(info, bits);
  for (int y = area->top; y < area->bottom; ++y)
    for (int x = area->left; x < area->right; ++x) {
      const int tx = x + offset->x, ty = y + offset->y;
      // The area may reach beyond the bitmap once shifted; without this test the write below would
      // leave the pixel buffer.
      if (tx < 0 || ty < 0 || tx >= target.GetWidth() || ty >= target.Rows()) continue;
      const COLORREF c = BackdropColour(x, y);
      std::uint8_t* p = target.Row(ty) + tx * 3;
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  // Children are drawn in the order they were added, so a later one covers an earlier one.
  for (ctlkit::NorvControl* child : children_) {
    HWND hwnd = child->window();
    if (hwnd == nullptr || !IsWindowVisible(hwnd)) continue;
    RECT r, overlap;
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, window_.hwnd, reinterpret_cast<POINT*>(&r), 2);
    if (!IntersectRect(&overlap, &r, area)) continue;
    // The child expects its area in its own coordinates. With a child at 10..50, an area of 20..60
    // and offset -20, the overlap 20..50 becomes 10..40 and the child's offset is -10, so its
    // column 10 lands in bitmap column 0.
    OffsetRect(&overlap, -r.left, -r.top);
    const POINT child_offset{r.left + offset->x, r.top + offset->y};
    child->Paint(info, bits, &overlap, &child_offset);
  }
  return S_OK;
}

HRESULT FakePanel::GetStringTable(INorvStringTable** out) {
  *out = nullptr;
  return S_OK;
}

HRESULT FakePanel::SetFocusControl(INorvControl* control) {
  focus_calls.push_back(control);
  // Only a previous, different control is told; passing null therefore also takes the focus away
  // from the current one, and repeating the same control changes nothing but the log.
  if (focus_ != nullptr && focus_ != control) focus_->SetState(0, ctlkit::kStateExcited);
  focus_ = control;
  return S_OK;
}

// ---- Pictures --------------------------------------------------------------------------------

norv::desktop::Image ImageOf(const Dib& dib) {
  norv::desktop::Image image;
  image.width = dib.GetWidth();
  image.height = dib.Rows();
  // Bytes lie in blue, green, red order: backdrop point (5, 10) is stored as 96, 30, 15 and
  // becomes 0x0F1E60.
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* p = dib.Row(y);
    for (int x = 0; x < image.width; ++x, p += 3)
      image.pixels.push_back(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
  }
  return image;
}

// Does no clipping of its own, so the area has to lie within the image; an empty one yields no
// pixels.
norv::desktop::Image Crop(const norv::desktop::Image& image, const RECT& area) {
  norv::desktop::Image out;
  out.width = area.right - area.left;
  out.height = area.bottom - area.top;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) out.pixels.push_back(image.at(x, y));
  return out;
}

norv::desktop::Image PictureOf(HWND control) {
  HWND top = GetAncestor(control, GA_ROOT);
  RECT mine, outer;
  GetWindowRect(control, &mine);
  GetWindowRect(top, &outer);
  OffsetRect(&mine, -outer.left, -outer.top);
  // Captures the whole top-level window and cuts the control out, so what lies behind translucent
  // pixels is included. A control at screen (110, 60) in a window at (100, 50) is cut from (10,
  // 10).
  return Crop(norv::desktop::capture_window(top), mine);
}

}  // namespace control_test

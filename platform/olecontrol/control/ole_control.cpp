// The control's identity, container and ambient properties, drawing, size, property exchange,
// data formats and window messages.
#include "olecontrol/ole_control.h"

#include "control/control_interfaces.h"
#include "olecontrol/control_module.h"
#include "olecontrol/module_state.h"
#include "win/kernel.h"

namespace {

// Gives an OLE control its default behaviour towards its container and its window. The constructor
// builds the interface table and the event source and locks the library, and the destructor undoes
// this. Window messages enter through WindowProc, which draws through OnDraw or fires the stock
// events enabled in stock_events_, then hands what is left to CWnd. The size is kept in HIMETRIC
// units, 2540 to the inch, and turned into pixels with the screen's resolution when asked for.
constexpr LONG kHimetricPerInch = 2540;

// Falls back to 96 when there is no screen DC or it reports nothing usable, so the size
// conversions never divide by zero.
int screen_dpi(int index) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, index) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// GetKeyState is negative while a key is down. The bits add up, so Shift with Alt gives 1 + 4 = 5.
SHORT shift_state() {
  SHORT shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= 1;
  if (GetKeyState(VK_CONTROL) < 0) shift |= 2;
  if (GetKeyState(VK_MENU) < 0) shift |= 4;
  return shift;
}

}  // namespace

COleControl::COleControl()
    : interfaces_(std::make_unique<ControlInterfaces>(*this)),
      events_(std::make_unique<EventSource>(*this, IID_IDispatch)) {
  // At 96 dpi, 100 by 50 pixels is stored as 2646 by 1323 HIMETRIC, as MulDiv rounds to the
  // nearest unit.
  SetInitialSize(100, 50);
  // A living control keeps its library loaded.
  AfxOleLockApp();
}

COleControl::~COleControl() {
  // Event sinks are cut off first, so that tearing down the window and the sites below fires
  // nothing at them.
  events_->DisconnectAll();
  if (m_hWnd != nullptr) {
    HWND hwnd = Detach();
    ::DestroyWindow(hwnd);
  }
  ReleaseSiteInterfaces();
  client_site_ = {};
  // Pairs with the lock taken in the constructor. DllCanUnloadNow agrees to unloading only when
  // the lock count is zero.
  AfxOleUnlockApp();
}

void COleControl::InitializeIIDs(const IID* dispatch_iid, const IID* events_iid) {
  if (dispatch_iid != nullptr) SetPrimaryDispatchIID(*dispatch_iid);
  // This is a new event source, and nothing attached to the earlier one moves over, so the call
  // belongs before a container asks for connection points.
  if (events_iid != nullptr) events_ = std::make_unique<EventSource>(*this, *events_iid);
}

void* COleControl::GetInterfaceHook(REFIID riid) {
  if (void* found = interfaces_->find(riid)) return found;
  if (riid == IID_IConnectionPointContainer) return events_->container();
  return CWnd::GetInterfaceHook(riid);
}

void COleControl::OnFinalRelease() {
  // The container's last reference: the control goes, its window with it.
  CWnd::OnFinalRelease();
}

// Drops only the in-place interfaces. The client site stays, and the destructor clears it
// separately.
void COleControl::ReleaseSiteInterfaces() {
  in_place_frame_ = {};
  in_place_document_ = {};
  in_place_site_ = {};
}

// ---- Container ------------------------------------------------------------------------------
BOOL COleControl::GetAmbientProperty(DISPID id, VARTYPE type, void* value) {
  if (!ambient_) return FALSE;
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (FAILED(ambient_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr))) return FALSE;
  const BOOL converted = SUCCEEDED(VariantChangeType(&result, &result, 0, type));
  if (converted) {
    // The caller's pointer must match the type asked for: SHORT for VT_I2, LONG for VT_I4,
    // std::string for VT_BSTR, and the four-byte BOOL, not VARIANT_BOOL, for VT_BOOL.
    switch (type) {
      case VT_I2: *static_cast<SHORT*>(value) = result.iVal; break;
      case VT_I4: *static_cast<LONG*>(value) = result.lVal; break;
      case VT_BOOL: *static_cast<BOOL*>(value) = result.boolVal ? TRUE : FALSE; break;
      case VT_BSTR: *static_cast<std::string*>(value) = norv::olecontrol::utf8_from_bstr(result.bstrVal); break;
      default: break;
    }
  }
  // Frees a string result, which is possible here because the text has already been copied out as
  // UTF-8.
  VariantClear(&result);
  return converted;
}

BOOL COleControl::AmbientUserMode() {
  BOOL user_mode = TRUE;
  // A container that does not supply the property is taken to be running the control, not
  // designing with it.
  return GetAmbientProperty(DISPID_AMBIENT_USERMODE, VT_BOOL, &user_mode) ? user_mode : TRUE;
}

BOOL COleControl::AmbientUIDead() {
  BOOL dead = FALSE;
  return GetAmbientProperty(DISPID_AMBIENT_UIDEAD, VT_BOOL, &dead) ? dead : FALSE;
}

void COleControl::OnAmbientPropertyChange(DISPID) {}

// ---- Drawing and size -----------------------------------------------------------------------
void COleControl::OnDraw(HDC, const RECT&, const RECT&) {}

// A metafile has no invalid part, so the whole bounds are passed as the area to redraw.
void COleControl::OnDrawMetafile(HDC dc, const RECT& bounds) { OnDraw(dc, bounds, bounds); }

void COleControl::InvalidateControl(const RECT* rect, BOOL erase) {
  // Without a window there is nothing to invalidate. A null rect marks the whole client area.
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, rect, erase);
}

void COleControl::SetInitialSize(int cx, int cy) {
  extent_ = {MulDiv(cx, kHimetricPerInch, screen_dpi(LOGPIXELSX)), MulDiv(cy, kHimetricPerInch, screen_dpi(LOGPIXELSY))};
}

BOOL COleControl::OnSetExtent(LPSIZEL) { return TRUE; }

void COleControl::GetControlSize(int* cx, int* cy) const {
  // The reverse of SetInitialSize: at 96 dpi, 2646 HIMETRIC comes back as 100 pixels.
  if (cx != nullptr) *cx = MulDiv(extent_.cx, screen_dpi(LOGPIXELSX), kHimetricPerInch);
  if (cy != nullptr) *cy = MulDiv(extent_.cy, screen_dpi(LOGPIXELSY), kHimetricPerInch);
}

// ---- Properties -----------------------------------------------------------------------------
void COleControl::DoPropExchange(CPropExchange* px) {
  // The framework's own properties: the control's extent.
  PX_Long(px, "_ExtentX", extent_.cx, extent_.cx);
  PX_Long(px, "_ExtentY", extent_.cy, extent_.cy);
}

void COleControl::OnResetState() {
  norv::olecontrol::reset_properties([this](CPropExchange& px) { ExchangeAll(px); });
}

// ---- Data transfer --------------------------------------------------------------------------
void COleControl::DelayRenderFormat(CLIPFORMAT format) {
  // A format offered twice is kept once, in the place where it was first offered.
  for (CLIPFORMAT offered : data_formats_)
    if (offered == format) return;
  data_formats_.push_back(format);
}

BOOL COleControl::OnRenderData(LPFORMATETC, LPSTGMEDIUM) { return FALSE; }

// ---- Window ---------------------------------------------------------------------------------
BOOL COleControl::CreateControlWindow(HWND parent, const RECT& position) {
  if (m_hWnd != nullptr) {
    ::SetParent(m_hWnd, parent);
    // A control that already has a window keeps it, with its state, and is only given the new
    // parent and position.
    MoveWindow(position);
    return TRUE;
  }
  // The style has no WS_VISIBLE, so the window starts hidden.
  return CreateEx(0, nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, position, parent, 0);
}

LRESULT COleControl::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  // Mouse positions are signed. With the mouse captured, a point one pixel left of the window
  // arrives as 0xFFFF and must read as -1, not 65535.
  const auto x = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lparam)));
  const auto y = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lparam)));
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT.
      HDC dc = BeginPaint(m_hWnd, &paint);
      RECT bounds{};
      GetClientRect(&bounds);
      OnDraw(dc, bounds, paint.rcPaint);
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // Buttons are numbered as bits: left 1, right 2, middle 4.
      const SHORT button = msg == WM_LBUTTONDOWN ? 1 : msg == WM_RBUTTONDOWN ? 2 : 4;
      if (stock_events_ & STOCKEVENT_MOUSEDOWN) FireMouseDown(button, shift_state(), x, y);
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const SHORT button = msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4;
      if (stock_events_ & STOCKEVENT_MOUSEUP) FireMouseUp(button, shift_state(), x, y);
      // A click follows its mouse-up event and comes from the left button alone.
      if (msg == WM_LBUTTONUP && (stock_events_ & STOCKEVENT_CLICK)) FireClick();
      break;
    }
    case WM_LBUTTONDBLCLK:
      if (stock_events_ & STOCKEVENT_DBLCLICK) FireDblClick();
      break;
    case WM_CHAR:
      // The event's character is 16 bits wide: a code point beyond U+FFFF cannot be told and is
      // not fired, as its low bits would name another key (U+1000D would be Enter, U+10000 none).
      if ((stock_events_ & STOCKEVENT_KEYPRESS) && wparam <= 0xFFFF) {
        auto character = static_cast<USHORT>(wparam);
        FireKeyPress(&character);
        // The handler gets the character by pointer and can set it to 0 to swallow the key, which
        // then never reaches the default processing.
        if (character == 0) return 0;
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(msg, wparam, lparam);
}

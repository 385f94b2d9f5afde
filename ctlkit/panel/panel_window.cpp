// The panel in a window: taking over the host window and giving it back, a panel's own window
// inside another panel, the window procedure, and painting the face with the children over it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/library_palette.h"
#include "panel/norv_panel.h"
#include "win/gdi.h"
#include "win/shellapi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

// Off for good once a panel went into a window on a display of fewer than 8 bits per pixel:
// panels then paint with render style 0.
std::atomic<bool> g_colour_depth{true};

constexpr LONG kFirstPlacement = 10;

// Asks whether the panel that the host window holds may be replaced.
bool ReplaceConfirmed(HWND host, const std::optional<std::string>& own_file, const char* wanted) {
  std::string text;
  if (own_file) {
    char line[1024];
    std::snprintf(line, sizeof line, "INorvPanel::PutInWindow() ( Has Panel:%s Wants: %s ):\n", own_file->c_str(),
                  wanted != nullptr ? wanted : "(null)");
    text = line;
  } else {
    text = "INorvPanel::PutInWindow():\n";
  }
  text += "Parent window already has a panel in it.\nReplace it?";
  return MessageBoxA(host, text.c_str(), "Error", MB_YESNO) == IDYES;
}

void PreparePalette(HWND host) {
  HDC dc = GetDC(host);
  if (dc == nullptr) return;
  const int depth = GetDeviceCaps(dc, BITSPIXEL);
  if (depth < 8) g_colour_depth = false;
  if (depth == 8) {
    HPALETTE previous = SelectPalette(dc, GetLibraryPalette(), FALSE);
    RealizePalette(dc);
    SelectPalette(dc, previous, TRUE);
    RealizePalette(dc);
  }
  ReleaseDC(host, dc);
}

NorvPanel* PanelOf(HWND hwnd) {
  auto* panel = static_cast<INorvPanel*>(GetPropA(hwnd, kPanelProperty));
  return static_cast<NorvPanel*>(panel);
}

}  // namespace

void NorvPanel::ClassInit(BOOL init, const CLSID*) {
  if (!init) {
    UnregisterClassA(kPanelWindowClass, ComUtilsGetModuleInstance());
    return;
  }
  WNDCLASSA wc{};
  wc.style = CS_OWNDC | CS_NOCLOSE;
  wc.lpfnWndProc = PanelWindowProc;
  wc.hInstance = ComUtilsGetModuleInstance();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kPanelWindowClass;
  RegisterClassA(&wc);
}

HRESULT NorvPanel::PutInWindow(HWND host_window, const char* panel_file) {
  if (host() != nullptr || children_.empty()) return E_FAIL;
  if (host_window == nullptr || !IsWindow(host_window)) return E_INVALIDARG;
  if (NorvPanel* holder = PanelOf(host_window)) {
    if (!ReplaceConfirmed(host_window, panel_file_, panel_file)) return E_FAIL;
    holder->RemoveFromWindow();
  }
  PreparePalette(host_window);

  arranging_ = TRUE;
  RECT outer{};
  GetWindowRect(host_window, &outer);
  set_stored_size(SIZE{outer.right - outer.left, outer.bottom - outer.top});
  set_window(host_window);
  DragAcceptFiles(host_window, TRUE);
  if (panel_file != nullptr && (!panel_file_ || !KeysEqual(*panel_file_, panel_file))) panel_file_ = panel_file;

  AddRef();  // the property's reference
  SetPropA(host_window, kPanelProperty, static_cast<HANDLE>(as_panel()));
  previous_procedure_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(host_window, GWL_WNDPROC));
  SetWindowLongPtrA(host_window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&PanelWindowProc));

  PlaceChildrenFirst();
  Arrange();
  return S_OK;
}

void NorvPanel::PlaceChildrenFirst() {
  const LONG panel_width = stored_size().cx;
  LONG x = kFirstPlacement, y = kFirstPlacement, row_height = 0;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    PanelEntry& entry = *children_[i];
    INorvControl* control = entry.control;
    control->SetRedraw(FALSE);
    SIZE preferred{0, 0};
    control->GetSize(kSizePreferred, &preferred);
    if (!entry.fixed()) {
      entry.position.x = x;
      entry.position.y = y;
    }
    control->SetAttribute(kAttrPanel, reinterpret_cast<LONG_PTR>(as_panel()));
    control->CreateWindow(host(), entry.position.x, entry.position.y);
    control->SetState(entry.hidden() ? kStateHidden : 0, kStateHidden);
    row_height = std::max(row_height, LONG(preferred.cy));
    x += preferred.cx;
    if (i + 1 == children_.size()) break;
    const PanelPositionInfo& next = children_[i + 1]->position;
    if ((next.layoutFlags & kLayoutNewRow) || (next.layoutFlags == 0 && x + next.width > panel_width)) {
      x = kFirstPlacement;
      y += row_height;
      row_height = 0;
    }
  }
}

HRESULT NorvPanel::RemoveFromWindow() {
  HWND hwnd = host();
  if (hwnd == nullptr) return S_OK;
  for (const auto& entry : children_) entry->control->DestroyWindow();
  if (previous_procedure_ != nullptr) {
    SetWindowLongPtrA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous_procedure_));
    previous_procedure_ = nullptr;
  }
  RemovePropA(hwnd, kPanelProperty);
  set_window(nullptr);
  if (!destroying_) Release();
  return S_OK;
}

HRESULT NorvPanel::CreateWindow(HWND parent, long x, long y) {
  if (host() != nullptr) return E_FAIL;
  const SIZE size = stored_size();
  HWND own = CreateWindowExA(WS_EX_TRANSPARENT, kPanelWindowClass, "NORVPANEL", WS_CHILD | WS_CLIPSIBLINGS, x, y,
                             size.cx, size.cy, parent, nullptr, ComUtilsGetModuleInstance(), nullptr);
  if (own == nullptr) return E_FAIL;
  NorvControlImpl::SetState(kStateHidden, kStateHidden);
  SetWindowLongPtrA(own, GWL_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<INorvControl*>(this)));
  return PutInWindow(own, panel_file_ ? panel_file_->c_str() : nullptr);
}

// ---- Window procedure ---------------------------------------------------------------------------

LRESULT CALLBACK PanelWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  NorvPanel* panel = PanelOf(hwnd);
  if (panel == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  // The panel may give up its window (and its last reference) while handling the message.
  if (panel->destroying_) return panel->HandleMessage(hwnd, message, wparam, lparam);
  panel->AddRef();
  const LRESULT result = panel->HandleMessage(hwnd, message, wparam, lparam);
  panel->Release();
  return result;
}

LRESULT NorvPanel::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY: {
      if (destroying_) return DefaultPath(hwnd, message, wparam, lparam);
      const WNDPROC previous = previous_procedure_;
      RemoveFromWindow();
      if (previous == nullptr || previous == &PanelWindowProc) return 0;
      return CallWindowProcA(previous, hwnd, message, wparam, lparam);
    }
    case WM_SIZE:
      ApplyPanelRegion();
      Arrange();
      return DefaultPath(hwnd, message, wparam, lparam);
    case WM_SETFOCUS: return 0;
    case WM_ERASEBKGND: return -1;
    case WM_PAINT: PaintHost(hwnd); return 0;
    default: return DefaultPath(hwnd, message, wparam, lparam);
  }
}

LRESULT NorvPanel::DefaultPath(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (previous_procedure_ != nullptr && previous_procedure_ != &PanelWindowProc)
    return CallWindowProcA(previous_procedure_, hwnd, message, wparam, lparam);
  return HandleDefault(hwnd, message, wparam, lparam);
}

// ---- Painting -------------------------------------------------------------------------------------

void NorvPanel::PaintHost(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const RECT update = ps.rcPaint;
  const int width = update.right - update.left;
  const int height = update.bottom - update.top;
  if (dc != nullptr && !arranging_ && paint_suspension_ == 0 && width > 0 && height > 0) {
    Dib picture(width, height);
    if (!picture.IsEmpty()) {
      if (INorvPanel* owner = parent_panel()) {
        // A panel inside another panel is painted by its owner, with the owner's children.
        RECT in_owner = update;
        MapWindowPoints(hwnd, GetParent(hwnd), reinterpret_cast<POINT*>(&in_owner), 2);
        const POINT at{-in_owner.left, -in_owner.top};
        if (!painting_through_owner_) {
          painting_through_owner_ = true;
          owner->Paint(picture.GetInfo(), picture.GetBits(), &in_owner, &at);
          painting_through_owner_ = false;
          picture.PutToDC(dc, update.left, update.top, 0, 0, width, height);
        }
      } else {
        const POINT at{-update.left, -update.top};
        Paint(picture.GetInfo(), picture.GetBits(), &update, &at);
        picture.PutToDC(dc, update.left, update.top, 0, 0, width, height);
      }
    }
  }
  EndPaint(hwnd, &ps);
}

HRESULT NorvPanel::Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) {
  if (!g_colour_depth) properties_.renderStyle = 0;
  if (info == nullptr || bits == nullptr || area == nullptr || offset == nullptr) return E_INVALIDARG;
  HWND hwnd = host();
  RECT client{};
  if (hwnd != nullptr) GetClientRect(hwnd, &client);
  if (composite_ == nullptr || composed_for_.cx != client.right || composed_for_.cy != client.bottom) Layout();

  Dib target(info, bits);
  if (composite_ != nullptr) {
    target.CopyFrom(*composite_, area->left + offset->x, area->top + offset->y, area->left, area->top,
                    composite_->GetWidth() - area->left, composite_->Rows() - area->top);
  }
  if ((NorvControlImpl::GetState() & kStateSelected) && parent_panel() != nullptr) {
    const LONG w = client.right, h = client.bottom;
    target.InvertRect(offset->x, offset->y, w, 1);
    target.InvertRect(offset->x, offset->y + h - 1, w, 1);
    target.InvertRect(offset->x, offset->y + 1, 1, h - 2);
    target.InvertRect(offset->x + w - 1, offset->y + 1, 1, h - 2);
  }
  if (hwnd == nullptr) return S_OK;

  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  RECT wanted = *area;
  OffsetRect(&wanted, origin.x, origin.y);
  for (const auto& entry : children_) {
    if (entry->hidden()) continue;
    RECT child{}, overlap{};
    if (entry->control->GetRect(&child) != S_OK || !IntersectRect(&overlap, &child, &wanted)) continue;
    if (arranging_) {
      OffsetRect(&overlap, -origin.x, -origin.y);
      InvalidateRect(hwnd, &overlap, FALSE);
      continue;
    }
    OffsetRect(&overlap, -child.left, -child.top);
    const POINT at{child.left - origin.x + offset->x, child.top - origin.y + offset->y};
    entry->control->Paint(info, bits, &overlap, &at);
  }
  return S_OK;
}

}  // namespace ctlkit

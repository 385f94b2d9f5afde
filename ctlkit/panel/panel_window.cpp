// The panel in a window: taking over the host window and giving it back, the first placement of
// the children, and a panel's own window inside another panel.
#include <algorithm>
#include <cstdio>
#include <string>

#include "ctlkit/panel_file.h"
#include "foundation/library_palette.h"
#include "norv/utf16.h"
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

}  // namespace

bool PanelColourDepthOn() { return g_colour_depth; }

NorvPanel* NorvPanel::FromWindow(HWND hwnd) {
  auto* panel = static_cast<INorvPanel*>(GetPropA(hwnd, kPanelProperty));
  return static_cast<NorvPanel*>(panel);
}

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
  if (NorvPanel* holder = FromWindow(host_window)) {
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
  if (panel_file_) LoadOwnFile();

  AddRef();  // the property's reference
  SetPropA(host_window, kPanelProperty, static_cast<HANDLE>(as_panel()));
  previous_procedure_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(host_window, GWL_WNDPROC));
  SetWindowLongPtrA(host_window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&PanelWindowProc));

  PlaceChildrenFirst();
  Arrange();
  return S_OK;
}

void NorvPanel::LoadOwnFile() {
  const std::string name = *panel_file_;
  // What fails to load leaves the panel as it was made; the host shows it either way.
  LoadFromFile(name.c_str());
  // A text file of exactly that name may give the strings instead. The panel file itself (a
  // ".pnl" name) and any other compound file hold no text: read as one they would only empty
  // the table the panel file just filled.
  const std::optional<std::string> loaded = PanelFilePath(name.c_str());
  if (loaded && KeysEqual(*loaded, name)) return;
  if (StgIsStorageFile(norv::platform::utf16_from_utf8(name).c_str()) != S_FALSE) return;
  if (strings_ != nullptr) strings_->LoadText(name.c_str());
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
  if (tracking_.moving || tracking_.sizing) {
    // A drag cut short by the host's end: the next window starts without it.
    tracking_ = Tracking{};
    if (GetCapture() == hwnd) ReleaseCapture();
  }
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

}  // namespace ctlkit

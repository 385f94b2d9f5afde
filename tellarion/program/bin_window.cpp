#include "program/bin_window.h"

#include <cstdlib>

#include "program/tellarion_program.h"
#include "win/gdi.h"
#include "win/gdi_window.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

namespace {

constexpr int kMoveThreshold = 10;

}  // namespace

TellarionBinWindow::TellarionBinWindow(TellarionProgram* program) : WindowBase(program), owner_(program) {}

bool TellarionBinWindow::Prepare() {
  class_name_ = "TellarionBinClass";
  title_ = "";
  class_style_ = CS_DBLCLKS;
  ex_style_ = WS_EX_TOOLWINDOW;
  style_ = WS_CHILD;
  cursor_ = nullptr;
  background_brush_ = nullptr;
  window_proc_ = &TellarionBinWindow::WindowProc;
  parent_ = owner_ != nullptr ? owner_->main_hwnd() : nullptr;
  const LayoutRect& place = owner_ != nullptr ? owner_->layout()[kLayoutBin] : LayoutRect{};
  x_ = place.x;
  y_ = place.y;
  width_ = place.width;
  height_ = place.height;
  prepared_ = 1;
  return true;
}

LRESULT CALLBACK TellarionBinWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TellarionProgram* program = TellarionProgram::Current();
  BinBrowserPort* bin = program != nullptr ? program->bin_browser() : nullptr;
  if (bin == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  const int x = GET_X_LPARAM(lparam);
  const int y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_MOVE:
      bin->WindowMoved();
      return 0;
    case WM_PAINT: {
      RECT update{};
      if (GetUpdateRect(window, &update, FALSE)) {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        bin->InvalidateWindowRect(paint.rcPaint);
        bin->Present();
        EndPaint(window, &paint);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE: {
      const ItemDrag& drag = program->item_drag();
      if (!drag.started &&
          (std::abs(x - drag.mouse_down.x) > kMoveThreshold || std::abs(y - drag.mouse_down.y) > kMoveThreshold))
        bin->HandleMessage(x, y, 0);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetCapture(window);
      program->bin_double_click = false;
      program->item_drag().mouse_down = POINT{x, y};
      bin->HandleMessage(x, y, 1);
      program->BeginItemDrag(window, message, wparam, lparam);
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      program->bin_double_click = false;
      if (program->item_drag().button_down)
        program->EndItemDrag(window, message, wparam, lparam);
      else
        bin->HandleMessage(x, y, 5);
      return 0;
    case WM_LBUTTONDBLCLK:
      program->bin_double_click = true;
      bin->HandleMessage(x, y, 9);
      if (program->current_bin_item >= 0) program->DoubleClickLoad(bin->SelectedItemPath());
      return 0;
    case WM_RBUTTONDOWN:
      SetCapture(window);
      program->bin_double_click = false;
      program->bin_caption_edit = true;
      bin->HandleMessage(x, y, 2);
      return 0;
    case WM_RBUTTONUP:
      ReleaseCapture();
      program->bin_double_click = false;
      bin->HandleMessage(x, y, 6);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace tellarion::app

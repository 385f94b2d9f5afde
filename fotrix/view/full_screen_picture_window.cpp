/*
 * Keeps one top-most popup window for a whole-screen picture, filled either row by row or from a
 * finished picture object. BeginPicture fixes the size and origin that DrawLine and Paint both
 * use, so it comes before either of them. Rows go straight to the screen without a copy; a repaint
 * can show the picture only once SetPicture has supplied one. The flag done_ links the two ways:
 * it decides whether a key or left click may hide the window, and hiding sets it too. Hiding and
 * showing the UI frame hangs on WM_SHOWWINDOW.
 */
#include "view/full_screen_picture_window.h"

#include <algorithm>

#include "win/gdi_window.h"
#include "win/module.h"
#include "win/user_constants.h"

namespace fotrix {

namespace {

constexpr char kWindowClass[] = "FotrixFullScreen";
constexpr UINT kTitleText = 113;

// The window class, registered once for the process.
bool RegisterWindowClass(WNDPROC procedure) {
  // The static runs the lambda on the first call and keeps its result, a failure included; a
  // procedure passed by a later call is ignored.
  static const bool registered = [procedure] {
    WNDCLASSA window_class{};
    // With CS_OWNDC the window keeps one device context for life, so whatever a method selects
    // into it stays there. That is why DrawLine, Paint and RealizeControlPalette put the old
    // objects and modes back.
    window_class.style = CS_OWNDC | CS_DBLCLKS;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = kWindowClass;
    return RegisterClassA(&window_class) != 0;
  }();
  return registered;
}

// Bytes of one 24-bit row of that width, without the padding to a multiple of four.
DWORD RowBytes(int width) { return DWORD(3 * width + 3) & ~DWORD{3}; }

}  // namespace

FullScreenPictureWindow::FullScreenPictureWindow(ResourceLibrary* resources, HPALETTE palette)
    : palette_(palette), screen_width_(GetSystemMetrics(SM_CXSCREEN)), screen_height_(GetSystemMetrics(SM_CYSCREEN)) {
  // When registration fails, window_ stays null and DrawLine turns every row away.
  if (!RegisterWindowClass(&FullScreenPictureWindow::WindowProc)) return;
  const char* title = resources != nullptr ? resources->LoadText(kTitleText) : nullptr;
  // Passing this lets WindowProc set window_ during WM_NCCREATE, before CreateWindowExA returns.
  // Without WS_VISIBLE in the style the window starts hidden.
  window_ = CreateWindowExA(WS_EX_TOPMOST, kWindowClass, title != nullptr ? title : "", WS_POPUP, 0, 0, screen_width_,
                            screen_height_, GetDesktopWindow(), nullptr, GetModuleHandleA(nullptr), this);
}

FullScreenPictureWindow::~FullScreenPictureWindow() {
  // DestroyWindow sends its messages to this object before it returns, and WM_NCDESTROY clears
  // window_, so the members must still be intact here.
  if (window_ != nullptr) DestroyWindow(window_);
  SetPicture(nullptr);
}

void FullScreenPictureWindow::BeginPicture(int width, int height) {
  width_ = width;
  height_ = height;
  RECT client{};
  GetClientRect(window_, &client);
  // A 640 pixel wide picture in a 1024 pixel client area starts at (1024 - 640) / 2 = 192; one of
  // 1200 pixels would give -88 and starts at 0.
  x0_ = std::max((client.right - client.left - width) / 2, 0);
  y0_ = std::max((client.bottom - client.top - height) / 2, 0);
  row_header_ = {};
  row_header_.biSize = sizeof row_header_;
  row_header_.biWidth = width;
  // One header serves for every row: DrawLine passes each row as a DIB of height 1.
  row_header_.biHeight = 1;
  row_header_.biPlanes = 1;
  row_header_.biBitCount = 24;
  row_header_.biCompression = BI_RGB;
  // DIB rows end on a four-byte boundary: a width of 5 has 15 bytes of pixels, and (15 + 3) & ~3
  // gives 16.
  row_header_.biSizeImage = RowBytes(width);
  done_ = false;
  SetPicture(nullptr);
}

void FullScreenPictureWindow::DrawLine(int line, const BYTE* bits) {
  if (window_ == nullptr || bits == nullptr || line < 0 || line >= height_) return;
  const HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  const int previous_mode = SetStretchBltMode(dc, COLORONCOLOR);
  // The row is row 0 of its own one-row DIB, so the source offsets stay 0 and only the target's y
  // moves with `line`.
  SetDIBitsToDevice(dc, x0_, y0_ + line, DWORD(width_), 1, 0, 0, 0, 1, bits,
                    reinterpret_cast<const BITMAPINFO*>(&row_header_), DIB_RGB_COLORS);
  // The progress line lies where the next row will be drawn and is covered by it. With 480 rows,
  // row 479 draws no such line, so nothing is left below the picture, and it sets done_ whether or
  // not earlier rows came.
  if (line + 1 < height_) {
    const HGDIOBJ previous_pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    const POINT progress[2] = {{x0_, y0_ + line + 1}, {x0_ + width_, y0_ + line + 1}};
    Polyline(dc, progress, 2);
    SelectObject(dc, previous_pen);
  } else {
    done_ = true;
  }
  SetStretchBltMode(dc, previous_mode);
  ReleaseDC(window_, dc);
}

void FullScreenPictureWindow::SetPicture(IPicture* picture) {
  // The new reference is taken before the old one is released, so passing the picture already held
  // cannot destroy it in between.
  if (picture != nullptr) picture->AddRef();
  if (picture_ != nullptr) picture_->Release();
  picture_ = picture;
}

bool FullScreenPictureWindow::ShowPicture(IPicture* picture, int width, int height, bool restore_ui) {
  SHORT type = 0;
  // Tested before anything changes, so a refused picture leaves the current one and the window as
  // they were.
  if (picture == nullptr || picture->get_Type(&type) != S_OK || type != PICTYPE_BITMAP) return false;
  // BeginPicture empties the holder and clears done_, so it must run before SetPicture and before
  // done_ is set below. The caller needs a reference of its own during the call, as the holder's
  // is dropped here.
  BeginPicture(width, height);
  SetPicture(picture);
  restore_ui_ = restore_ui;
  // Shown through ShowWindow first: placing a window does not tell it that it shows, and the
  // UI frame is hidden when it learns so.
  ShowWindow(window_, SW_SHOW);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(window_);
  done_ = true;
  return true;
}

LRESULT CALLBACK FullScreenPictureWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FullScreenPictureWindow*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
    // Messages sent while the window is still being created already reach Handle, which uses
    // window_. Those that come before WM_NCCREATE find no user data and get the default handling.
    self->window_ = window;
    SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FullScreenPictureWindow*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (self == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWL_USERDATA, 0);
    // Cleared so that the destructor does not destroy the window twice; from here on the handle is
    // taken from the parameter.
    self->window_ = nullptr;
    return DefWindowProcA(window, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT FullScreenPictureWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_QUERYNEWPALETTE:
      return RealizeControlPalette(false) ? TRUE : FALSE;
    case WM_PALETTECHANGED: {
      const HWND changer = reinterpret_cast<HWND>(wparam);
      // Realising in answer to the window's own change would send this message again and could go
      // on without end.
      if (changer == window_ || IsChild(window_, changer)) return 0;
      RealizeControlPalette(true);
      return 0;
    }
    case WM_SHOWWINDOW:
      OnShowWindow(wparam != 0, wparam, lparam);
      return 0;
    case WM_RBUTTONDOWN:
      Hide();
      break;
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Before the last line arrived only a right click takes the picture away.
      if (done_) Hide();
      break;
    case WM_ACTIVATEAPP: {
      // The default handling runs first. A top-most window would otherwise go on covering the
      // application the user switched to.
      const LRESULT result = DefWindowProcA(window_, message, wparam, lparam);
      if (wparam == 0) Hide();
      return result;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so 0xF063 has to count as SC_CLOSE,
      // 0xF060. Swallowing it keeps Alt+F4 from destroying the window, which is meant to be shown
      // again.
      if ((wparam & 0xFFF0) == SC_CLOSE) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(window_, message, wparam, lparam);
}

void FullScreenPictureWindow::Paint() {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(window_, &paint);
  if (dc == nullptr) return;
  const bool palette_device = palette_ != nullptr && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
  HPALETTE previous = nullptr;
  if (palette_device) {
    previous = SelectPalette(dc, palette_, TRUE);
    RealizePalette(dc);
  }
  if (picture_ != nullptr) {
    // The picture at its own size from its origin: what passes the screen's edges is cut off.
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    picture_->get_Width(&width);
    picture_->get_Height(&height);
    // The target is in pixels, the source in HIMETRIC units with its y axis pointing up. Starting
    // at `height` and running by -height therefore puts the picture the right way up.
    picture_->Render(dc, x0_, y0_, width_, height_, 0, height, width, -height, nullptr);
  }
  if (palette_device) {
    SelectPalette(dc, previous, TRUE);
    RealizePalette(dc);
  }
  EndPaint(window_, &paint);
}

bool FullScreenPictureWindow::RealizeControlPalette(bool background) {
  if (palette_ == nullptr) return false;
  const HDC dc = GetDC(window_);
  if (dc == nullptr) return false;
  // A foreground request may take over system colours, a background one maps to those already
  // there. The old palette goes back in the background so that it does not undo the mapping.
  const HPALETTE previous = SelectPalette(dc, palette_, background ? TRUE : FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, previous, TRUE);
  RealizePalette(dc);
  ReleaseDC(window_, dc);
  // Pixels already drawn used the old mapping. A background call repaints even when no entry
  // changed, because another window has changed the system palette.
  if (changed != 0 || background) InvalidateRect(window_, nullptr, TRUE);
  return changed != 0;
}

void FullScreenPictureWindow::OnShowWindow(bool shown, WPARAM wparam, LPARAM lparam) {
  const HWND frame = FindWindowA(kUiFrameClass, nullptr);
  if (shown) {
    if (frame != nullptr) ShowWindow(frame, SW_HIDE);
    DefWindowProcA(window_, WM_SHOWWINDOW, wparam, lparam);
    SetFocus(window_);
    return;
  }
  // Hiding in the middle of a picture counts as done, so a right click during a snap also makes
  // done() true.
  done_ = true;
  DefWindowProcA(window_, WM_SHOWWINDOW, wparam, lparam);
  if (frame != nullptr && restore_ui_) ShowWindow(frame, SW_SHOW);
}

}  // namespace fotrix

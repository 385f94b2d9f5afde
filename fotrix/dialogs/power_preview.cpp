// The power preview window: its device, progressive reprocessing, crop and zoom, and painting.
#include "dialogs/power_preview.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "win/com.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/memory.h"

#include "view/crop_frame.h"

namespace fotrix {

namespace {

// Shows a raw picture, processed line by line by a COM device into a DIB, with a crop rectangle, a
// zoomed view and two rotation markers on top. TakeRawData hands over the raw block and sets
// update_; Refresh then runs ProcessNextLine between window messages, and Paint copies whatever
// the DIB holds so far. Changes of a setting, the zoom or the scroll position go to the device and
// end in Refresh, which restarts or extends the pass. The DIB belongs to the device, so it is
// freed before the device is released.
constexpr int kHandleSize = 8;
constexpr int kCropCursor = 253;

// The maker used when the constructor is given none.
HRESULT CreateByClass(REFCLSID device_class, IFotrixProcess** device) {
  return CoCreateInstance(device_class, nullptr, CLSCTX_INPROC_SERVER, IID_IFotrixProcess,
                          reinterpret_cast<void**>(device));
}

// Where the rows of a locked DIB start, and their stride; nullopt when the block cannot hold
// the header, colour table and rows it describes.
struct DibRows {
  const BITMAPINFOHEADER* header;
  std::uint8_t* bits;
  std::size_t stride;
};
std::optional<DibRows> RowsOf(void* block, SIZE_T size) {
  if (block == nullptr || size < sizeof(BITMAPINFOHEADER)) return std::nullopt;
  auto* header = static_cast<const BITMAPINFOHEADER*>(block);
  // A negative height, which marks a top-down DIB, is refused too: the callers count rows from the
  // bottom.
  if (header->biWidth <= 0 || header->biHeight <= 0 || header->biBitCount == 0) return std::nullopt;
  std::size_t colours = header->biClrUsed;
  // A zero biClrUsed means a full table below 16 bits: 256 entries, or 1024 bytes, at 8 bits.
  if (colours == 0 && header->biBitCount < 16) colours = std::size_t(1) << header->biBitCount;
  // Rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) & ~3 gives 16.
  const std::size_t stride = (std::size_t(header->biBitCount / 8) * std::size_t(header->biWidth) + 3) & ~std::size_t(3);
  const std::size_t offset = header->biSize + colours * 4;
  if (offset + stride * std::size_t(header->biHeight) > size) return std::nullopt;
  return DibRows{header, static_cast<std::uint8_t*>(block) + offset, stride};
}

}  // namespace

// One set of points serves all preview windows, so creating or resetting one window also moves the
// points that another one draws from.
RotationMarkerPoints& SharedRotationMarkers() {
  static RotationMarkerPoints points;
  return points;
}

// Image size and reference size both start as the window's size; WM_SIZE later changes the image
// size alone. The device comes before the window, so messages sent during creation already find
// it, and the handles and markers come last because they are children of the window.
CPowerPreviewWnd::CPowerPreviewWnd(HWND parent, const RECT& rect, int video_format, PowerPreviewOwner* owner,
                                   DeviceMaker make_device)
    : image_width_(rect.right - rect.left),
      image_height_(rect.bottom - rect.top),
      owner_(owner),
      video_format_(video_format),
      reference_width_(rect.right - rect.left),
      reference_height_(rect.bottom - rect.top),
      make_device_(make_device ? std::move(make_device) : DeviceMaker(CreateByClass)) {
  RotationMarkerPoints& markers = SharedRotationMarkers();
  markers.x1 = 4;
  markers.x2 = 204;
  markers.y2 = 82;
  CreateDevice();
  CreateEx(0, nullptr, "", WS_CHILD | WS_CLIPSIBLINGS, rect, parent, 0);
  scroll_x_ = scroll_y_ = 0;
  const RECT small{0, 0, kHandleSize, kHandleSize};
  for (int i = 0; i < 8; ++i) {
    handles_[i] = std::make_unique<CCropHandleWnd>(*this, kHandleTopLeft + i);
    handles_[i]->CreateEx(0, nullptr, "", WS_CHILD, small, m_hWnd, UINT(kHandleTopLeft + i));
  }
  for (int i = 0; i < 2; ++i) {
    markers_[i] = std::make_unique<CRotationMarkerWnd>(*this, kFirstMarker + i);
    markers_[i]->CreateEx(0, nullptr, "", WS_CHILD, small, m_hWnd, UINT(kFirstMarker + i));
  }
  ResetRotationMarkers();
}

CPowerPreviewWnd::~CPowerPreviewWnd() {
  // The image needs its device to be freed, so this comes before Release. Both pointers are null
  // by the time DestroyWindow sends its messages.
  FreeImage();
  if (device_ != nullptr) device_->Release();
  device_ = nullptr;
  if (m_hWnd != nullptr) DestroyWindow();
}

// ---- The device -------------------------------------------------------------------------

void CPowerPreviewWnd::FreeImage() {
  if (image_ != nullptr && device_ != nullptr) device_->FreeImageBuffer(image_);
  image_ = nullptr;
}

// Format 0 is NTSC and 1 is PAL; any other value, or a failed creation, leaves device_ null. The
// window then stays usable: the methods that need a device return early and Paint fills the window
// with black.
void CPowerPreviewWnd::CreateDevice() {
  FreeImage();
  if (device_ != nullptr) device_->Release();
  device_ = nullptr;
  const CLSID* device_class = video_format_ == 0 ? &CLSID_FotrixDeviceNTSC
                              : video_format_ == 1 ? &CLSID_FotrixDevicePAL
                                                   : nullptr;
  if (device_class == nullptr || FAILED(make_device_(*device_class, &device_)) || device_ == nullptr) {
    device_ = nullptr;
    return;
  }
  device_->SetProcessFilter(1);
  short width = 0, height = 0;
  device_->GetMaxCrop(&width, &height);
  max_crop_width_ = static_cast<unsigned short>(width);
  max_crop_height_ = static_cast<unsigned short>(height);
  AllocImage();
}

// Overwrites image_ without freeing it, so callers run FreeImage first. The final size is set
// before the allocation because AllocImageBuffer takes no size of its own.
void CPowerPreviewWnd::AllocImage() {
  if (device_ == nullptr) return;
  device_->SetFinalSize(static_cast<short>(image_width_), static_cast<short>(image_height_), 24);
  image_ = nullptr;
  device_->AllocImageBuffer(&image_);
  if (image_ != nullptr) device_->SetImageBuffer(image_);
}

// Starts no pass: the caller follows it with Refresh or ProcessAll. A null block clears update_,
// after which Refresh does nothing and Paint shows black.
void CPowerPreviewWnd::TakeRawData(const BYTE* block) {
  if (device_ == nullptr) CreateDevice();
  if (device_ == nullptr) return;
  device_->SetRawData(block);
  if (block != nullptr && owner_ != nullptr) {
    const std::string path = owner_->NewRawFileForPad();
    if (!path.empty()) device_->SaveRawFile(path.c_str());
  }
  update_ = block != nullptr;
  if (block != nullptr) {
    // The largest crop is asked for again because it may differ with the new data, and the crop
    // margins are scaled by it.
    short width = 0, height = 0;
    device_->GetMaxCrop(&width, &height);
    max_crop_width_ = static_cast<unsigned short>(width);
    max_crop_height_ = static_cast<unsigned short>(height);
  }
}

// Unlike TakeRawData this renews the image buffer, saves no raw file and leaves update_ as it was.
void CPowerPreviewWnd::LoadRawData(const BYTE* block) {
  if (device_ == nullptr) return;
  FreeImage();
  device_->SetRawData(block);
  AllocImage();
}

void CPowerPreviewWnd::SetValue(Getter get, Setter set, int value) {
  if (device_ == nullptr) return;
  int current = 0;
  (device_->*get)(&current);
  // An unchanged value returns here, so repeating a setting does not start another pass over the
  // picture.
  if (current == value) return;
  (device_->*set)(value);
  Refresh();
}

// ---- Progressive reprocessing -----------------------------------------------------------

void CPowerPreviewWnd::Refresh() {
  if (!update_) return;
  // A request during a pass moves the end to one full round from where the pass stands.
  stop_line_ = current_line_ - 1;
  if (stop_line_ < 0) stop_line_ = image_height_ - 1;
  // A handler dispatched by the loop below can call Refresh again. It has moved stop_line_ by now,
  // and the outer loop carries on to the new end, so loops do not nest.
  if (running_) return;
  ShowHandles(FALSE);
  running_ = TRUE;
  do {
    MSG message;
    // All waiting messages are handled before each line, which keeps the window responsive and
    // lets finished lines be painted. A handler may clear running_, hence the test on each turn.
    while (running_ && PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
        // The quit message ends the pass and goes back for the loop that waits for it.
        running_ = FALSE;
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (running_) running_ = ProcessNextLine();
  } while (running_);
  // Paint leaves the frame out while running_ is set, so it is drawn here directly once the pass
  // is over.
  if (crop_mode_ && !zoom_mode_) {
    ShowHandles(TRUE);
    HDC dc = ::GetDC(m_hWnd);
    DrawCropFrame(dc);
    ::ReleaseDC(m_hWnd, dc);
  }
}

// Processes one line and returns whether the pass goes on. The image is locked for this one line
// only, because a WM_SIZE handled between two lines may free and replace it.
BOOL CPowerPreviewWnd::ProcessNextLine() {
  void* block = image_ != nullptr ? GlobalLock(image_) : nullptr;
  const auto rows = device_ != nullptr ? RowsOf(block, block != nullptr ? GlobalSize(image_) : 0) : std::nullopt;
  if (!rows || current_line_ >= rows->header->biHeight) {
    if (block != nullptr) GlobalUnlock(image_);
    current_line_ = 0;
    return FALSE;
  }
  const int line = current_line_;
  const LONG height = rows->header->biHeight, width = rows->header->biWidth;
  auto row_of = [&](int l) { return rows->bits + std::size_t(height - l - 1) * rows->stride; };
  // A failure ends the pass but keeps current_line_, so the next Refresh starts at the failed line
  // and wraps round to the one before it.
  if (FAILED(device_->ProcessLine(line, row_of(line)))) {
    GlobalUnlock(image_);
    return FALSE;
  }
  const RECT written{0, line, width, line + 1};
  ::InvalidateRect(m_hWnd, &written, FALSE);
  // The end of the round: the next pass starts from the top again.
  if (line == stop_line_) {
    GlobalUnlock(image_);
    current_line_ = 0;
    return FALSE;
  }
  current_line_ = line + 1;
  if (current_line_ >= image_height_) current_line_ = 0;
  // A white line ahead of the pass shows how far it has come.
  if (current_line_ != stop_line_ && current_line_ < height) {
    std::memset(row_of(current_line_), 0xFF, rows->stride);
    const RECT progress{0, current_line_, width, current_line_ + 1};
    ::InvalidateRect(m_hWnd, &progress, FALSE);
  }
  GlobalUnlock(image_);
  return TRUE;
}

// Processes the whole picture without handling messages, and without looking at update_.
void CPowerPreviewWnd::ProcessAll() {
  current_line_ = 0;
  stop_line_ = image_height_ - 1;
  ShowHandles(FALSE);
  // Set before SetZoomMode, whose call to Refresh would otherwise run a message loop of its own;
  // this way it just sets the stop line.
  running_ = TRUE;
  SetZoomMode(zoom_mode_);
  while (ProcessNextLine()) {
  }
  running_ = FALSE;
  if (crop_mode_ && !zoom_mode_) ShowHandles(TRUE);
}

// ---- Crop and zoom ----------------------------------------------------------------------

void CPowerPreviewWnd::ShowHandles(BOOL show) {
  for (auto& handle : handles_)
    if (handle && handle->m_hWnd != nullptr) handle->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

void CPowerPreviewWnd::SetCropMode(BOOL on) {
  ShowHandles(on);
  crop_mode_ = on;
  Invalidate();
}

// Converts margins in the device's crop units into a rectangle in pixels. With a largest crop of
// 640 and an image 320 wide, a left margin of 40 gives left 20, and a right margin of 80 gives
// right 320 - 40 = 280.
void CPowerPreviewWnd::SetCropMargins(const RECT& margins) {
  const int width = zoom_mode_ ? canvas_width_ : image_width_;
  const int height = zoom_mode_ ? canvas_height_ : image_height_;
  crop_.left = MulDiv(margins.left, width, max_crop_width_);
  crop_.top = MulDiv(margins.top, height, max_crop_height_);
  crop_.right = width - MulDiv(margins.right, width, max_crop_width_);
  crop_.bottom = height - MulDiv(margins.bottom, height, max_crop_height_);
  PlaceHandles();
}

// In zoom mode the rectangle's left and top are kept relative to the visible part; its right
// and bottom stay on the canvas.
void CPowerPreviewWnd::GetCropMargins(RECT& margins) const {
  const int width = zoom_mode_ ? canvas_width_ : image_width_;
  const int height = zoom_mode_ ? canvas_height_ : image_height_;
  const int left = crop_.left + (zoom_mode_ ? scroll_x_ : 0);
  const int top = crop_.top + (zoom_mode_ ? scroll_y_ : 0);
  // The reverse of the scaling in SetCropMargins: left 20 of 320 becomes 20 * 640 / 320 = 40.
  margins.left = MulDiv(left, max_crop_width_, width);
  margins.top = MulDiv(top, max_crop_height_, height);
  margins.right = MulDiv(width - crop_.right, max_crop_width_, width);
  margins.bottom = MulDiv(height - crop_.bottom, max_crop_height_, height);
}

void CPowerPreviewWnd::SetOutputSize(const SIZE& size) {
  // The canvas is at least twice the image each way, so zooming enlarges and leaves room to
  // scroll: an image 320 wide has a canvas of 640 or more.
  canvas_width_ = std::max<int>(size.cx, 2 * image_width_);
  canvas_height_ = std::max<int>(size.cy, 2 * image_height_);
  if (zoom_mode_) SetZoomMode(TRUE);
}

void CPowerPreviewWnd::SetZoomMode(BOOL on) {
  if (device_ == nullptr) return;
  // The rectangle's corner is shifted on a real change of mode only; repeated calls with TRUE, as
  // from ScrollBy, would otherwise add the scroll offset again. Both sides are reduced to true or
  // false because a BOOL may hold any nonzero value.
  if ((on != FALSE) != (zoom_mode_ != FALSE)) {
    const int sign = on ? -1 : 1;
    crop_.left += sign * scroll_x_;
    crop_.top += sign * scroll_y_;
  }
  zoom_mode_ = on;
  if (on) {
    scroll_x_ = std::clamp(scroll_x_, 0, std::max(0, canvas_width_ - image_width_));
    scroll_y_ = std::clamp(scroll_y_, 0, std::max(0, canvas_height_ - image_height_));
    const int max_width = max_crop_width_, max_height = max_crop_height_;
    // The visible part of the canvas becomes crop margins for the device. With a canvas of 1280,
    // an image of 320, a largest crop of 640 and a scroll of 100, left is 50 and right is 640 -
    // 210 = 430, so 160 device columns fill the 320 pixels.
    int left = MulDiv(scroll_x_, max_width, canvas_width_);
    int top = MulDiv(scroll_y_, max_height, canvas_height_);
    int right = max_width - MulDiv(image_width_ + scroll_x_, max_width, canvas_width_);
    int bottom = max_height - MulDiv(image_height_ + scroll_y_, max_height, canvas_height_);
    left = std::clamp(left, 0, std::max(0, max_width - 1));
    top = std::clamp(top, 0, std::max(0, max_height - 1));
    // Left and top are limited first, so the upper bounds here cannot be negative and opposite
    // margins never add up to more than the largest crop.
    right = std::clamp(right, 0, max_width - left);
    bottom = std::clamp(bottom, 0, max_height - top);
    device_->SetCrop(static_cast<short>(left), static_cast<short>(top), static_cast<short>(right),
                     static_cast<short>(bottom));
  } else {
    // Zero margins bring back the whole picture.
    device_->SetCrop(0, 0, 0, 0);
  }
  Refresh();
}

void CPowerPreviewWnd::ScrollBy(int dx, int dy) {
  const int x = std::clamp(scroll_x_ + dx, 0, std::max(0, canvas_width_ - reference_width_));
  const int y = std::clamp(scroll_y_ + dy, 0, std::max(0, canvas_height_ - reference_height_));
  // At the canvas edge nothing changes, and no new pass is started.
  if (x == scroll_x_ && y == scroll_y_) return;
  // The corner is relative to the visible part, so it moves against the scroll: going from 100 to
  // 130 takes a left of 50 to 20. Right and bottom are canvas positions and stay.
  crop_.left += scroll_x_ - x;
  crop_.top += scroll_y_ - y;
  scroll_x_ = x;
  scroll_y_ = y;
  SetZoomMode(TRUE);
}

// Keeps the rectangle inside the image and sets the handles within its edges. In zoom mode the
// handles are not in use and the rectangle may reach past the window, so nothing is limited.
void CPowerPreviewWnd::PlaceHandles() {
  if (zoom_mode_) return;
  crop_.left = std::max<LONG>(crop_.left, 0);
  crop_.top = std::max<LONG>(crop_.top, 0);
  crop_.right = std::min<LONG>(crop_.right, image_width_);
  crop_.bottom = std::min<LONG>(crop_.bottom, image_height_);
  // Centres a handle on the edge: between 20 and 280 it starts at 20 + (260 - 8) / 2 = 146.
  const int mx = crop_.left + (crop_.right - crop_.left - kHandleSize) / 2;
  const int my = crop_.top + (crop_.bottom - crop_.top - kHandleSize) / 2;
  // The order follows the handle ids counted up from kHandleTopLeft.
  const POINT places[8] = {{crop_.left, crop_.top},
                           {crop_.right - kHandleSize, crop_.top},
                           {crop_.left, crop_.bottom - kHandleSize},
                           {crop_.right - kHandleSize, crop_.bottom - kHandleSize},
                           {crop_.left, my},
                           {mx, crop_.top},
                           {mx, crop_.bottom - kHandleSize},
                           {crop_.right - kHandleSize, my}};
  for (int i = 0; i < 8; ++i)
    if (handles_[i] && handles_[i]->m_hWnd != nullptr)
      handles_[i]->SetWindowPos(nullptr, places[i].x, places[i].y, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  // The moves above were made without redrawing, so the whole window is repainted, and at once, to
  // keep up with a drag.
  Invalidate();
  ::UpdateWindow(m_hWnd);
}

void CPowerPreviewWnd::ApplyHandleDrag(int id, const RECT& moved) {
  const RECT dragged = DragCropHandle(id, crop_, moved, reference(), zoom_mode_ != FALSE);
  if (EqualRect(&dragged, &crop_)) return;
  crop_ = dragged;
  PlaceHandles();
}

// ---- Rotation markers -------------------------------------------------------------------

void CPowerPreviewWnd::ResetRotationMarkers() {
  RotationMarkerPoints& points = SharedRotationMarkers();
  points = RotationMarkerPoints{};
  // MoveMarkers puts a marker's corner 4 pixels before its point, so these corners stand for the
  // points (4, 82) and (204, 82).
  if (markers_[0]) markers_[0]->SetWindowPos(nullptr, 0, 78, kHandleSize, kHandleSize, SWP_NOZORDER | SWP_NOACTIVATE);
  if (markers_[1]) markers_[1]->SetWindowPos(nullptr, 200, 78, kHandleSize, kHandleSize, SWP_NOZORDER | SWP_NOACTIVATE);
  if (m_hWnd == nullptr) return;
  HDC dc = ::GetDC(m_hWnd);
  DrawRotationLine(dc);
  ::ReleaseDC(m_hWnd, dc);
  ::UpdateWindow(m_hWnd);
}

void CPowerPreviewWnd::ShowRotationMarkers(BOOL show) {
  for (auto& marker : markers_)
    if (marker) marker->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

void CPowerPreviewWnd::EnableRotationMarkers(BOOL enable) {
  for (auto& marker : markers_)
    if (marker) marker->Enable(enable);
}

// Any id other than kFirstMarker moves the second marker. The point is limited before it is
// stored, since the line and the rotation are both taken from the shared points.
void CPowerPreviewWnd::MoveMarker(int id, POINT point) {
  const POINT kept = ClampMarkerPoint(point);
  RotationMarkerPoints& points = SharedRotationMarkers();
  if (id == kFirstMarker) points.x1 = kept.x, points.y1 = kept.y;
  else points.x2 = kept.x, points.y2 = kept.y;
  MoveMarkers();
}

void CPowerPreviewWnd::MoveMarkers() {
  const RotationMarkerPoints& points = SharedRotationMarkers();
  const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  if (markers_[0]) markers_[0]->SetWindowPos(nullptr, points.x1 - 4, points.y1 - 4, 0, 0, flags);
  if (markers_[1]) markers_[1]->SetWindowPos(nullptr, points.x2 - 4, points.y2 - 4, 0, 0, flags);
  // The owner gets the line's rise and run, not an angle: points (4, 82) and (204, 102) give 20
  // and 200.
  if (owner_ != nullptr) owner_->SetRotation(points.y2 - points.y1, points.x2 - points.x1);
  Invalidate();
  ::UpdateWindow(m_hWnd);
}

// ---- Painting and messages --------------------------------------------------------------

void CPowerPreviewWnd::DrawCropFrame(HDC dc) { fotrix::DrawCropFrame(dc, crop_); }

void CPowerPreviewWnd::DrawRotationLine(HDC dc) {
  const RotationMarkerPoints& points = SharedRotationMarkers();
  rotation_line_[0] = {points.x1, points.y1};
  rotation_line_[1] = {points.x2, points.y2};
  const bool custom = owner_ != nullptr && owner_->RotateMode() == 4;
  // Paint calls this method, so the markers appear or vanish with the next repaint after the
  // owner's mode changes.
  ShowRotationMarkers(custom);
  if (!custom) return;
  HPEN pen = CreatePen(PS_DOT, 1, kCropFrameColour);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  Polyline(dc, rotation_line_, 2);
  // A pen cannot be deleted while it is selected into a device context.
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

void CPowerPreviewWnd::Paint(HDC dc) {
  // Without valid data nothing is locked, RowsOf gets a null block and the black fill below is
  // used.
  void* block = image_ != nullptr && update_ ? GlobalLock(image_) : nullptr;
  const auto rows = RowsOf(block, block != nullptr ? GlobalSize(image_) : 0);
  if (rows) {
    SetStretchBltMode(dc, COLORONCOLOR);
    HPALETTE palette = owner_ != nullptr ? owner_->ControlPalette() : nullptr;
    HPALETTE old_palette = nullptr;
    const bool palette_display = palette != nullptr && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    if (palette_display) {
      old_palette = SelectPalette(dc, palette, TRUE);
      RealizePalette(dc);
    }
    // Copied pixel for pixel, with no scaling: AllocImage has asked the device for an image of the
    // window's size.
    SetDIBitsToDevice(dc, 0, 0, DWORD(rows->header->biWidth), DWORD(rows->header->biHeight), 0, 0, 0,
                      UINT(rows->header->biHeight), rows->bits, reinterpret_cast<const BITMAPINFO*>(rows->header),
                      DIB_RGB_COLORS);
    if (palette_display) {
      SelectPalette(dc, old_palette, TRUE);
      RealizePalette(dc);
    }
  } else {
    RECT client{};
    GetClientRect(&client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // Also reached when the block was locked but RowsOf refused it.
  if (block != nullptr) GlobalUnlock(image_);
  if (crop_mode_ && !running_) DrawCropFrame(dc);
  DrawRotationLine(dc);
}

LRESULT CPowerPreviewWnd::OnPaletteMessage(UINT msg, WPARAM wparam) {
  HPALETTE palette = owner_ != nullptr ? owner_->ControlPalette() : nullptr;
  if (palette == nullptr) return FALSE;
  const bool changed_elsewhere = msg == WM_PALETTECHANGED;
  HDC dc = ::GetDC(m_hWnd);
  // When another window changed the palette, ours is selected as a background palette, so it does
  // not take colours back from the active window.
  HPALETTE old = SelectPalette(dc, palette, changed_elsewhere ? TRUE : FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, TRUE);
  ::ReleaseDC(m_hWnd, dc);
  (void)wparam;
  if (changed > 0 || changed_elsewhere) Invalidate(TRUE);
  return changed > 0 ? TRUE : FALSE;
}

BOOL CPowerPreviewWnd::OnSetCursor(LPARAM lparam) {
  bool crop_cursor = zoom_mode_ != FALSE;
  if (!crop_cursor && crop_mode_ && LOWORD(static_cast<DWORD>(lparam)) == HTCLIENT) {
    // WM_SETCURSOR carries no position, so the pointer is looked up.
    POINT point{};
    GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    crop_cursor = PtInRect(&crop_, point) != FALSE;
  }
  if (!crop_cursor) return FALSE;
  SetCursor(LoadCursorA(owner_ != nullptr ? owner_->Module() : nullptr, MAKEINTRESOURCEA(kCropCursor)));
  return TRUE;
}

// Holding the mouse capture is what marks a drag; moves and releases without it are ignored.
LRESULT CPowerPreviewWnd::OnMouse(UINT msg, POINT point) {
  const bool captured = GetCapture() == m_hWnd;
  switch (msg) {
    case WM_LBUTTONDOWN:
      if (!zoom_mode_ && !(crop_mode_ && PtInRect(&crop_, point))) return 0;
      SetCapture(m_hWnd);
      ShowHandles(FALSE);
      anchor_x_ = point.x;
      anchor_y_ = point.y;
      return 0;
    case WM_MOUSEMOVE: {
      if (!captured) return 0;
      int dx = point.x - anchor_x_, dy = point.y - anchor_y_;
      // The anchor follows the pointer, so dx and dy are the step since the last move and not the
      // whole drag.
      anchor_x_ = point.x;
      anchor_y_ = point.y;
      if (zoom_mode_) {
        // Scrolling goes against the pointer, so the picture follows the hand.
        ScrollBy(-dx, -dy);
      } else {
        // A step that would leave the image is dropped for that axis, which keeps the rectangle's
        // size: with left at 5 and dx at -8 it stays at 5, while dy still applies.
        if (crop_.left + dx < 0 || crop_.right + dx > image_width_) dx = 0;
        if (crop_.top + dy < 0 || crop_.bottom + dy > image_height_) dy = 0;
        if (dx != 0 || dy != 0) {
          OffsetRect(&crop_, dx, dy);
          PlaceHandles();
        }
      }
      MoveMarkers();
      return 0;
    }
    case WM_LBUTTONUP:
      if (!captured) return 0;
      if (crop_mode_ && !zoom_mode_) ShowHandles(TRUE);
      ReleaseCapture();
      return 0;
    default:
      return 0;
  }
}

LRESULT CPowerPreviewWnd::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(m_hWnd, &paint);
      Paint(dc);
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    // Paint covers the whole picture itself; erasing first would make it flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PALETTECHANGED: {
      HWND changed = reinterpret_cast<HWND>(wparam);
      // Answering a change made by this window or its children would realize the palette again and
      // could go on without end.
      if (changed == m_hWnd || ::IsChild(m_hWnd, changed)) return 0;
      return OnPaletteMessage(msg, wparam);
    }
    case WM_QUERYNEWPALETTE: return OnPaletteMessage(msg, wparam);
    case WM_SETCURSOR:
      if (OnSetCursor(lparam)) return TRUE;
      break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      // The casts to short keep the sign: during a captured drag the pointer can be left of or
      // above the window.
      return OnMouse(msg, POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lparam))),
                                static_cast<short>(HIWORD(static_cast<DWORD>(lparam)))});
    case WM_SIZE: {
      const int width = LOWORD(static_cast<DWORD>(lparam)), height = HIWORD(static_cast<DWORD>(lparam));
      if (width != image_width_ && height != image_height_) {
        image_width_ = width;
        image_height_ = height;
        FreeImage();
        AllocImage();
      }
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(msg, wparam, lparam);
}

}  // namespace fotrix

/*
 * Shows one picture in a window of its own, which the user can pan, zoom, print or let run as a
 * slideshow. Create builds the window, the display with a background and a picture sprite, and
 * then the first picture; Start adds the timer and hides the cursor. Window messages reach Handle,
 * which changes the scale and the top-left position. PlaceSprite passes these to the display, and
 * Redraw makes them visible. SetPicture copies the pixels into a buffer that the view owns until
 * the next picture or Close.
 */
#include "view/picture_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "object/release.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/thread.h"
#include "win/user_constants.h"
#include "win/wait.h"

namespace pixoptions {
namespace {

constexpr char kClassName[] = "Picture View";
constexpr float kMinimumScale = 0.1f;
// While panning, at least this many pixels of the picture stay inside the client area on each
// axis, so it can be caught again.
constexpr LONG kPanMargin = 32;
constexpr UINT_PTR kCursorTimer = 0;
constexpr UINT kCursorTick = 200;
// Five ticks of 200 ms hide the cursor after one second.
constexpr int kCursorTicksToHide = 5;
constexpr UINT_PTR kStreamTimer = 1;
constexpr UINT kStreamPeriod = 4000;
constexpr int kBackgroundLayer = 0;
constexpr int kPictureLayer = 1;
// The background sprite keeps this size for the view's life; OnSize changes only the rectangle of
// its layer.
constexpr int kBackgroundSize = 4096;
// Carries an IPixvertImage pointer in lParam together with its reference. Whoever takes the
// message from the queue must release it.
constexpr UINT kLoadedMessage = WM_APP + 0x51;


}  // namespace

PictureView::~PictureView() { Close(); }

HRESULT PictureView::Create(const PictureViewCreateInfo* info) {
  if (info == nullptr) return E_INVALIDARG;
  const HRESULT com = CoInitialize(nullptr);
  // S_FALSE, for a thread that had COM already, also counts as success and needs its
  // CoUninitialize. A failed call must not be balanced.
  const bool balance = SUCCEEDED(com);
  const bool has_rect = (info->flags & kViewRect) != 0;
  const LONG x = has_rect ? info->x : 0;
  const LONG y = has_rect ? info->y : 0;
  const LONG width = has_rect ? info->width : 200;
  const LONG height = has_rect ? info->height : 140;
  HWND parent = (info->flags & kViewParent) != 0 ? info->parent : nullptr;
  const DWORD style = (info->flags & kViewStyle) != 0 ? info->style : 0xCF0000;
  HWND insert_after = (info->flags & kViewInsertAfter) != 0 ? info->insert_after : nullptr;
  // The word is read once, here. A flag with a null pointer is treated like no word at all.
  if ((info->flags & kViewOptionWord) != 0 && info->option_word != nullptr) {
    const DWORD options = *info->option_word;
    filter_ = (options & kViewFilter) != 0;
    quick_view_ = (options & kViewQuickView) != 0;
    auto_zoom_ = (options & kViewAutoZoom) != 0;
    preview_ = (options & kViewPreview) != 0;
    stream_ = (options & kViewStream) != 0;
  } else {
    filter_ = true;
    quick_view_ = true;
  }

  WNDCLASSA window_class{};
  window_class.style = CS_DBLCLKS;
  window_class.cbClsExtra = 4;
  window_class.cbWndExtra = 4;
  window_class.lpfnWndProc = &PictureView::WindowProc;
  window_class.lpszClassName = kClassName;
  HRESULT hr = S_OK;
  // A second view while one exists fails here: the class is registered once per view.
  if (RegisterClassA(&window_class) == 0) {
    hr = E_FAIL;
  } else {
    // The view travels as the creation parameter and is stored on WM_NCCREATE. Until this
    // assignment is done window_ is still null, so the messages sent during creation go to the
    // default procedure.
    window_ = CreateWindowExA(0, kClassName, kClassName, style, x, y, std::max<LONG>(width, 1),
                              std::max<LONG>(height, 1), parent, nullptr, nullptr, this);
    // The class is given back here because Close does so only when there is a window.
    if (window_ == nullptr) {
      UnregisterClassA(kClassName, nullptr);
      hr = E_FAIL;
    }
  }
  if (SUCCEEDED(hr)) {
    client_width_ = std::max<LONG>(width, 1);
    client_height_ = std::max<LONG>(height, 1);
    RECT client{};
    // A frame takes part of the requested size, so the real client area replaces it. The requested
    // size stays if the client area is empty or cannot be read.
    if (GetClientRect(window_, &client) && client.right > 0 && client.bottom > 0) {
      client_width_ = client.right;
      client_height_ = client.bottom;
    }
    RECT area{0, 0, client_width_, client_height_};
    hr = CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster_));
    if (SUCCEEDED(hr)) hr = raster_->Initialize();
    if (SUCCEEDED(hr))
      hr = CoCreateInstance(CLSID_WMX, nullptr, CLSCTX_INPROC_SERVER, IID_IWMX, reinterpret_cast<void**>(&display_));
    if (SUCCEEDED(hr)) hr = display_->Initialize(window_, 4, &area, 1, client_width_, client_height_);
    if (SUCCEEDED(hr))
      hr = CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                            reinterpret_cast<void**>(&manager_));
    if (SUCCEEDED(hr)) {
      const DWORD background = (info->flags & kViewBackground) != 0 ? info->background : 0;
      // For a colour sprite the argument that otherwise points to pixels holds the colour value
      // itself, hence the cast.
      hr = display_->CreateSprite(&background_, kBackgroundLayer, 0, 0, kBackgroundSize, kBackgroundSize, 1.0f, 1.0f,
                                  WMX_FORMAT_COLOUR, reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(background)),
                                  0, 0);
    }
    // The sprite starts as a plain colour sprite without pixels, and SetPicture gives it its
    // format, bits and size.
    if (SUCCEEDED(hr))
      hr = display_->CreateSprite(&picture_, kPictureLayer, 0, 0, client_width_, client_height_, 1.0f, 1.0f,
                                  WMX_FORMAT_COLOUR, nullptr, 0, filter_ ? WMX_SPRITE_SMOOTH : 0);
  }
  if (SUCCEEDED(hr)) hr = CreateParts(*info);
  if (SUCCEEDED(hr)) {
    // A file name goes before a picture, and a picture before a picture object. With none of them
    // the view opens empty, and Fit then does nothing.
    if ((info->flags & kViewFileName) != 0 && info->file_name != nullptr) {
      // The name is cut at MAX_PATH characters, so a longer or unterminated one is not read beyond
      // that.
      file_name_.assign(info->file_name, strnlen(info->file_name, MAX_PATH));
      if (LoadFile() != 0) hr = E_FAIL;
    } else if ((info->flags & kViewPicture) != 0 && info->picture != nullptr) {
      if (SetPicture(info->picture) != 0) hr = E_FAIL;
    } else if ((info->flags & kViewPictureObject) != 0 && info->picture_object != nullptr) {
      hr = SetPictureObject(info->picture_object);
    }
  }
  if (SUCCEEDED(hr)) {
    Fit();
    display_->ClearDirty();
    SetWindowPos(window_, insert_after, 0, 0, 0, 0, 0x44B);
    display_->InvalidateSprite(background_);
    Redraw();
  } else if (window_ != nullptr) {
    DestroyWindow(window_);
    window_ = nullptr;
    Close();
  }
  if (balance) CoUninitialize();
  return hr;
}

HRESULT PictureView::Start(const PictureViewCreateInfo* info, bool own_thread) {
  // The view makes no thread of its own: its pictures are set on the thread of its window.
  (void)own_thread;
  const HRESULT hr = Create(info);
  if (FAILED(hr)) return hr;
  // This COM initialisation is held until Close, which balances it only if it succeeded.
  com_started_ = SUCCEEDED(CoInitialize(nullptr));
  if (stream_) SetTimer(window_, kStreamTimer, kStreamPeriod, nullptr);
  HideCursor();
  return hr;
}

// Returns 0, or -1 with the old picture still in place, since everything that can fail comes
// before the sprite is touched. The pixels are copied, so the caller keeps its own reference and
// may release it straight afterwards.
LONG PictureView::SetPicture(IPixvertImage* picture) {
  if (picture == nullptr || raster_ == nullptr || display_ == nullptr) return -1;
  loading_ = true;
  SNorvBitMap* map = nullptr;
  if (FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr || map->bits == nullptr ||
      map->pixelFormat != 0x400) {
    loading_ = false;
    return -1;
  }
  const LONG width = map->header->biWidth;
  // A negative height marks a bitmap stored from the top row down; the size is its absolute value.
  const LONG height = map->header->biHeight < 0 ? -map->header->biHeight : map->header->biHeight;
  // Source rows are padded to four bytes: a width of 35 gives 105 bytes of pixels and a stride of
  // 108.
  const LONG stride = (3 * width + 3) & ~3;
  BYTE* copied = nullptr;
  // The last argument is 1 for a bottom-up bitmap, so that the copy has its top row first in
  // either case.
  if (width <= 0 || height <= 0 ||
      FAILED(raster_->CreateBuffer24(static_cast<const BYTE*>(map->bits), &copied, stride, width, height, nullptr,
                                     map->header->biHeight > 0 ? 1 : 0)) ||
      copied == nullptr) {
    loading_ = false;
    return -1;
  }
  // The sprite must let go of the old pixels before their buffer is freed.
  display_->SetSpriteBits(picture_, WMX_FORMAT_COLOUR, nullptr, 0);
  if (pixels_ != nullptr) raster_->FreeBuffer(pixels_);
  pixels_ = copied;
  const bool resized = width != picture_width_ || height != picture_height_;
  // The old centre is worked out before the size changes. With 100 x 50 at scale 4 and position
  // (0, 100) it is (200, 200), and a 60 x 80 picture then goes to (80, 40). A picture of the same
  // size keeps its position.
  const float centre_x = x_ + picture_width_ * scale_ / 2;
  const float centre_y = y_ + picture_height_ * scale_ / 2;
  picture_width_ = width;
  picture_height_ = height;
  display_->SetSpriteBits(picture_, ZXR_FORMAT_RGB24, pixels_, 3 * width);
  if (resized) {
    display_->SetSpriteSize(picture_, width, height);
    x_ = centre_x - width * scale_ / 2;
    y_ = centre_y - height * scale_ / 2;
    PlaceSprite();
  }
  placed_ = true;
  if (preview_) RefreshNavigator();
  DrawCaptions();
  display_->InvalidateSprite(picture_);
  loading_ = false;
  return 0;
}

// Releases only the reference that QueryInterface added; the caller's own stays untouched.
HRESULT PictureView::SetPictureObject(IUnknown* object) {
  if (object == nullptr) return E_INVALIDARG;
  IPixvertImage* picture = nullptr;
  HRESULT hr = object->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(&picture));
  if (FAILED(hr) || picture == nullptr) return FAILED(hr) ? hr : E_FAIL;
  hr = SetPicture(picture) == 0 ? S_OK : E_FAIL;
  picture->Release();
  Redraw();
  return hr;
}

LONG PictureView::LoadFile() {
  if (manager_ == nullptr) return -1;
  loading_ = true;
  IPixvertImage* picture = nullptr;
  LONG result = -1;
  // Asks for format 0x400 because SetPicture refuses the others. The loaded picture can be
  // released at once, its pixels having been copied.
  if (SUCCEEDED(manager_->LoadFile2(file_name_.c_str(), 0x400, &picture, nullptr, nullptr)) && picture != nullptr) {
    result = SetPicture(picture);
    picture->Release();
  }
  loading_ = false;
  return result;
}

// Marks and moves the sprite without drawing, so a caller must follow with Redraw to show the
// change.
void PictureView::PlaceSprite() {
  if (display_ == nullptr || picture_ == nullptr) return;
  // The display repaints what the caller marks: where the picture was and where it goes.
  display_->InvalidateSprite(picture_);
  display_->SetSpriteScale(picture_, scale_, scale_);
  display_->SetSpritePositionF(picture_, x_, y_);
  display_->InvalidateSprite(picture_);
}

void PictureView::Redraw() {
  if (display_ == nullptr) return;
  display_->Compose();
  display_->Present();
}

// Centres the picture at the given scale. One larger than the client area gets a negative
// position: 1000 pixels in 400 start at -300, cutting both sides equally.
void PictureView::Place(float scale) {
  if (picture_width_ <= 0 || picture_height_ <= 0) return;
  scale_ = scale;
  x_ = (client_width_ - picture_width_ * scale_) / 2;
  y_ = (client_height_ - picture_height_ * scale_) / 2;
  placed_ = true;
  PlaceSprite();
  Redraw();
}

void PictureView::Fit() {
  if (picture_width_ <= 0 || picture_height_ <= 0) return;
  const float fit = std::min(static_cast<float>(client_width_) / static_cast<float>(picture_width_),
                             static_cast<float>(client_height_) / static_cast<float>(picture_height_));
  // The lower limit wins over the fit. A picture 8000 pixels wide in 400 would need 0.05, but is
  // shown at 0.1 and overlaps the edges.
  Place(std::max(fit, kMinimumScale));
}

void PictureView::ActualSize() { Place(1.0f); }

// Changes only the sprite and leaves filter_ alone, so that OnButtonUp can tell whether to turn
// smoothing on again.
void PictureView::SetFiltering(bool on) {
  if (display_ == nullptr || picture_ == nullptr) return;
  if (on)
    display_->SetSpriteFlags(picture_, WMX_SPRITE_SMOOTH);
  else
    display_->ClearSpriteFlags(picture_, WMX_SPRITE_SMOOTH);
  display_->InvalidateSprite(picture_);
}

// Hides can nest, as when a drag starts while the cursor is already hidden. Only the step from 0
// to -1 calls ShowCursor, so the system's own count moves once, and each hide needs its matching
// ShowCursorAgain.
void PictureView::HideCursor() {
  if (--hide_count_ == -1) ShowCursor(FALSE);
}

void PictureView::ShowCursorAgain() {
  if (++hide_count_ == 0) ShowCursor(TRUE);
}

void PictureView::OnButtonDown(POINT at, bool right) {
  if (right) {
    zooming_ = true;
    // Zooming works from the position and scale at the press, not from the last move, so rounding
    // errors in the position do not add up.
    down_x_ = x_;
    down_y_ = y_;
    down_scale_ = scale_;
    // Movement is measured from the anchor, and the cursor is put on it below. With automatic zoom
    // that is the centre from the start.
    anchor_ = auto_zoom_ ? POINT{client_width_ / 2, client_height_ / 2} : at;
    zoom_armed_ = true;
  } else {
    panning_ = true;
    anchor_ = at;
  }
  down_ = at;
  // With the capture set, moves and the release still arrive when the cursor leaves the window.
  SetCapture(window_);
  HideCursor();
  // Quick view drops smoothing during the drag, and OnButtonUp brings it back if the filter is on.
  if (quick_view_) SetFiltering(false);
  POINT screen = anchor_;
  ClientToScreen(window_, &screen);
  SetCursorPos(screen.x, screen.y);
}

void PictureView::OnButtonUp() {
  // A release without a drag is ignored, as ShowCursorAgain below would otherwise raise the count
  // without a matching hide.
  if (!panning_ && !zooming_) return;
  panning_ = false;
  zooming_ = false;
  zoom_armed_ = false;
  ReleaseCapture();
  // The cursor returns to where the button was pressed, since the drag kept moving it to the
  // centre.
  POINT screen = down_;
  ClientToScreen(window_, &screen);
  SetCursorPos(screen.x, screen.y);
  ShowCursorAgain();
  if (quick_view_ && filter_) SetFiltering(true);
}

void PictureView::OnMouseMove(POINT at) {
  if (!moving_ && window_ != nullptr) {
    moving_ = true;
    cursor_ticks_ = 0;
    SetTimer(window_, kCursorTimer, kCursorTick, nullptr);
    // During a drag the cursor stays hidden; its hide is undone by OnButtonUp.
    if (hide_count_ < 0 && !panning_ && !zooming_) ShowCursorAgain();
  }
  const POINT centre{client_width_ / 2, client_height_ / 2};
  if (panning_) {
    x_ += static_cast<float>(at.x - anchor_.x);
    y_ += static_cast<float>(at.y - anchor_.y);
    const float shown_width = picture_width_ * scale_;
    const float shown_height = picture_height_ * scale_;
    // A picture shown 400 wide in a 400 wide client area may have its left edge from 32 - 400 =
    // -368 to 400 - 32 = 368.
    x_ = std::clamp(x_, static_cast<float>(kPanMargin) - shown_width, static_cast<float>(client_width_ - kPanMargin));
    y_ = std::clamp(y_, static_cast<float>(kPanMargin) - shown_height, static_cast<float>(client_height_ - kPanMargin));
  } else if (zooming_ && zoom_armed_) {
    // Automatic zoom grows the picture a little on each move. The division is in whole numbers: a
    // width of 400 gives 1, or 0.15 percent, 640 gives 0.3 percent, and below 320 nothing is
    // added.
    if (auto_zoom_) scale_ += scale_ * static_cast<float>(client_width_ / 320) * 0.0015f;
    // 40 pixels down multiply the scale by 1.1, and 40 pixels up by 0.9.
    scale_ *= 1.0f + static_cast<float>(at.y - anchor_.y) * 0.0025f;
    // The upper limit is also a whole number, 12 for a width of 400. Below 32 pixels it would be
    // 0, so it is raised to the minimum, because clamp needs its limits in order.
    scale_ = std::clamp(scale_, kMinimumScale, std::max(kMinimumScale, static_cast<float>(client_width_ / 32)));
    // The picture point under the pressed point stays where it is.
    x_ = down_x_ + ((static_cast<float>(down_.x) - down_x_) / down_scale_) * (down_scale_ - scale_);
    // Pressed at 200 with the top at 100 and scale 4, the point is picture row 25. At scale 4.4
    // the top becomes 100 + 25 * (4 - 4.4) = 90, and (200 - 90) / 4.4 is 25 again.
    y_ = down_y_ + ((static_cast<float>(down_.y) - down_y_) / down_scale_) * (down_scale_ - scale_);
  } else {
    return;
  }
  // The user has now chosen the position, so OnSize must not fit or centre the picture again.
  placed_ = false;
  PlaceSprite();
  // The anchor and the cursor go back to the centre together, so a long drag never stops at the
  // screen's edge and the next move is measured from there.
  anchor_ = centre;
  POINT screen = centre;
  ClientToScreen(window_, &screen);
  SetCursorPos(screen.x, screen.y);
}

void PictureView::OnSize(LONG width, LONG height) {
  // An empty size, as a minimised window reports, keeps the last layout.
  if (display_ == nullptr || width <= 0 || height <= 0) return;
  client_width_ = width;
  client_height_ = height;
  display_->UpdateClientRect();
  RECT area{0, 0, width, height};
  display_->SetDisplayRect(&area);
  display_->SetLayerRect(kBackgroundLayer, &area);
  display_->SetLayerRect(kPictureLayer, &area);
  display_->InvalidateRect(&area);
  if (quick_view_) SetFiltering(false);
  PlaceParts();
  // A picture still where Fit or ActualSize put it is placed again for the new size. A scale of
  // exactly 1 counts as actual size, others as fitted.
  if (placed_) {
    if (scale_ == 1.0f)
      ActualSize();
    else
      Fit();
  }
  Redraw();
}

HRESULT PictureView::PrintTo(HDC printer) const {
  if (printer == nullptr || pixels_ == nullptr || picture_width_ <= 0 || picture_height_ <= 0) return E_FAIL;
  const int page_width = GetDeviceCaps(printer, HORZRES);
  const int page_height = GetDeviceCaps(printer, VERTRES);
  // A 100 x 50 picture on a page of 2000 x 3000 gets the smaller of 20 and 60. It prints as 2000 x
  // 1000, starting 1000 units down.
  const double scale = std::min(static_cast<double>(page_width) / picture_width_,
                                static_cast<double>(page_height) / picture_height_);
  const int width = static_cast<int>(picture_width_ * scale);
  const int height = static_cast<int>(picture_height_ * scale);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture_width_;
  // The negative height tells GDI that the first row is the top one, as in the view's buffer.
  info.bmiHeader.biHeight = -picture_height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // The view keeps rows of 3 x width bytes; a device-independent bitmap wants them padded.
  const LONG stride = (3 * picture_width_ + 3) & ~3;
  std::vector<BYTE> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(picture_height_));
  for (LONG row = 0; row < picture_height_; ++row)
    std::memcpy(rows.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride),
                pixels_ + static_cast<std::size_t>(row) * static_cast<std::size_t>(3 * picture_width_),
                static_cast<std::size_t>(3 * picture_width_));
  DOCINFOA document{};
  document.cbSize = sizeof document;
  document.lpszDocName = "Image Roamer";
  if (StartDocA(printer, &document) <= 0) return E_FAIL;
  StartPage(printer);
  // Centred on the printable area, at the scale that fits it.
  StretchDIBits(printer, (page_width - width) / 2, (page_height - height) / 2, width, height, 0, 0, picture_width_,
                picture_height_, rows.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  EndPage(printer);
  EndDoc(printer);
  return S_OK;
}

void PictureView::Print() {
  // The print dialog runs its own message loop, in which the stream's timer would go on and change
  // the picture before it is printed.
  if (stream_) KillTimer(window_, kStreamTimer);
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  // The dialog returns a device context, which is deleted here after printing.
  dialog.Flags = PD_RETURNDC;
  if (PrintDlgA(&dialog) && dialog.hDC != nullptr) {
    PrintTo(dialog.hDC);
    DeleteDC(dialog.hDC);
  }
  // The dialog may have allocated these two blocks, which belong to the caller afterwards.
  if (dialog.hDevMode != nullptr) GlobalFree(dialog.hDevMode);
  if (dialog.hDevNames != nullptr) GlobalFree(dialog.hDevNames);
  if (stream_) SetTimer(window_, kStreamTimer, kStreamPeriod, nullptr);
}

// Tests each member before giving it back, so it can run again or after a partly built view.
void PictureView::Close() {
  if (load_thread_.valid()) {
    // The load must have ended before the queue is emptied, or it could post a picture after the
    // loop below.
    WaitForSingleObject(load_thread_.get(), INFINITE);
    load_thread_.close();
  }
  // A picture a finished load posted and nobody took.
  MSG posted{};
  while (window_ != nullptr && PeekMessageA(&posted, window_, kLoadedMessage, kLoadedMessage, PM_REMOVE))
    if (auto* picture = reinterpret_cast<IPixvertImage*>(posted.lParam)) picture->Release();
  thread_loading_ = false;
  DeleteParts();
  if (window_ != nullptr && IsWindow(window_)) {
    KillTimer(window_, kCursorTimer);
    // Once the pointer is cleared, messages sent while the window is destroyed go to the default
    // procedure and not to a view being taken apart.
    SetWindowLongPtrA(window_, GWL_USERDATA, 0);
  }
  if (raster_ != nullptr && pixels_ != nullptr) raster_->FreeBuffer(pixels_);
  pixels_ = nullptr;
  // Sprites belong to the display, so they are deleted before it is released.
  if (display_ != nullptr) {
    if (picture_ != nullptr) display_->DeleteSprite(picture_);
    if (background_ != nullptr) display_->DeleteSprite(background_);
  }
  picture_ = nullptr;
  background_ = nullptr;
  ReleaseAndClear(display_);
  ReleaseAndClear(raster_);
  ReleaseAndClear(manager_);
  if (window_ != nullptr) {
    if (IsWindow(window_)) DestroyWindow(window_);
    window_ = nullptr;
    // The class can go only after its window is destroyed, and with it gone another view can be
    // created.
    UnregisterClassA(kClassName, nullptr);
  }
  // Comes last, after the COM objects have been released.
  if (com_started_) CoUninitialize();
  com_started_ = false;
  // A view made again after Close starts afresh.
  picture_width_ = picture_height_ = 0;
  client_width_ = client_height_ = 0;
  scale_ = 1.0f;
  x_ = y_ = 0.0f;
  panning_ = zooming_ = zoom_armed_ = moving_ = placed_ = loading_ = false;
  cursor_ticks_ = 0;
  hide_count_ = 0;
}

LRESULT CALLBACK PictureView::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<PictureView*>(GetWindowLongPtrA(window, GWL_USERDATA));
  // The comparison also covers the time inside CreateWindowExA, when the pointer is stored but
  // window_ is not yet set.
  if (view == nullptr || view->window_ != window) return DefWindowProcA(window, message, wparam, lparam);
  return view->Handle(message, wparam, lparam);
}

LRESULT PictureView::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // The words are read as signed because a captured mouse left of or above the window reports
  // negative coordinates; unsigned, -5 would read as 65531.
  const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  switch (message) {
    case WM_MOUSEMOVE:
      OnMouseMove(at);
      Redraw();
      return 0;
    case WM_LBUTTONDOWN:
      // The strip is asked first, then the navigator, and only a click that neither takes starts a
      // pan.
      if (!ClickStrip(at) && !OnNavigatorClick(at, false)) OnButtonDown(at, false);
      return 0;
    case WM_RBUTTONDOWN:
      if (!OnNavigatorClick(at, true)) OnButtonDown(at, true);
      return 0;
    // SetPicture keeps the old scale, so Fit follows. The flag is cleared for a null pointer too,
    // so a load that brought nothing still counts as ended.
    case kLoadedMessage:
      if (auto* picture = reinterpret_cast<IPixvertImage*>(lparam)) {
        SetPicture(picture);
        picture->Release();
        Fit();
      }
      thread_loading_ = false;
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      OnButtonUp();
      Redraw();
      return 0;
    case WM_TIMER:
      if (wparam == kStreamTimer) {
        NextInStream();
        return 0;
      }
      if (wparam == kCursorTimer && ++cursor_ticks_ >= kCursorTicksToHide) {
        KillTimer(window_, kCursorTimer);
        moving_ = false;
        // A count below 0 means that the cursor is hidden already, and a second hide would have no
        // partner.
        if (hide_count_ == 0) HideCursor();
      }
      return 0;
    case WM_SIZE:
      OnSize(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_MOVE:
      if (display_ != nullptr) display_->UpdateWindowOrigin();
      return 0;
    case WM_PAINT: {
      RECT update{};
      // The update region is read before ValidateRect empties it. Without that call, and with no
      // BeginPaint here, WM_PAINT would keep coming.
      if (GetUpdateRect(window_, &update, FALSE) && display_ != nullptr) display_->InvalidateWindowRect(&update);
      ValidateRect(window_, nullptr);
      if (display_ != nullptr) display_->Present();
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, so that Windows does not paint over it before the
      // display does.
      return 1;
    case WM_DISPLAYCHANGE:
      if (display_ != nullptr) display_->Refresh();
      return 0;
    case WM_QUERYNEWPALETTE:
      if (display_ != nullptr) display_->CreateDisplayPalette(0);
      return 0;
    case WM_PALETTECHANGED:
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    default:
      return DefWindowProcA(window_, message, wparam, lparam);
  }
}

}  // namespace pixoptions

// The clip window.
#include "dialogs/clip_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "win/user_icon.h"

namespace fotrix {

namespace {

constexpr std::size_t kHeaderSize = 40;

// DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
std::size_t RowStride(std::int64_t width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3); }

}  // namespace

// A null owner is accepted here, and `Create` then refuses. The header gets its fixed fields now
// and its size in `Create`, once the clip is known.
CClipWindow::CClipWindow(CWnd*, void*, ClipOwner* owner) : owner_(owner) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = owner_ != nullptr ? owner_->Module() : nullptr;
  window_class.hIcon = LoadIconA(window_class.hInstance, MAKEINTRESOURCEA(kIcon));
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  window_class.lpszClassName = kClassName;
  // Every clip registers the class; the second registration fails and the first serves.
  atom_ = RegisterClassA(&window_class);
  header_.biSize = 40;
  header_.biPlanes = 1;
  header_.biBitCount = 24;
}

CClipWindow::~CClipWindow() {
  // The user may have closed the window already, hence the `IsWindow` test. Clearing the stored
  // pointer first sends the messages of the destruction to the default procedure instead of to an
  // object that is going away.
  if (window_ != nullptr && IsWindow(window_)) {
    SetWindowLongPtrA(window_, GWL_USERDATA, 0);
    DestroyWindow(window_);
  }
  // The pixel memory belongs to the section, so this also ends the life of `bits_` and of spans
  // handed out by `bits()`.
  if (section_ != nullptr) DeleteObject(section_);
}

std::span<const std::uint8_t> CClipWindow::bits() const {
  if (bits_ == nullptr) return {};
  return {bits_, stride() * static_cast<std::size_t>(clip_height_)};
}

BOOL CClipWindow::Create(RECT clip) {
  if (owner_ == nullptr) return FALSE;
  const std::span<const std::uint8_t> picture = owner_->FinalPicture();
  if (picture.size() < kHeaderSize) return FALSE;
  BITMAPINFOHEADER source{};
  std::memcpy(&source, picture.data(), sizeof source);
  // The rectangle comes from the viewer's drag: only what lies on the picture is copied.
  const LONG picture_height = source.biHeight < 0 ? -source.biHeight : source.biHeight;
  // Left and top are limited first, because they are the lower bounds for right and bottom. On a
  // picture 640 wide, -20..700 becomes 0..640, while 700..720 becomes 640..640 and is refused
  // below as empty.
  clip.left = std::clamp<LONG>(clip.left, 0, source.biWidth);
  clip.right = std::clamp<LONG>(clip.right, clip.left, source.biWidth);
  clip.top = std::clamp<LONG>(clip.top, 0, picture_height);
  clip.bottom = std::clamp<LONG>(clip.bottom, clip.top, picture_height);
  if (clip.right <= clip.left || clip.bottom <= clip.top) return FALSE;
  clip_rect_ = clip;
  clip_width_ = clip.right - clip.left;
  clip_height_ = clip.bottom - clip.top;
  // The window is created hidden, so the picture can be copied before the first paint. Messages
  // sent during this call find no object pointer and get default handling.
  window_ = CreateWindowExA(0, kClassName, "Clip Window", WS_SYSMENU, 150, 150,
                            clip_width_ + GetSystemMetrics(SM_CXDLGFRAME),
                            clip_height_ + GetSystemMetrics(SM_CYSIZE) + 6, nullptr, nullptr, owner_->Module(), nullptr);
  if (window_ == nullptr) return FALSE;
  // From here on messages reach `Handle`, which uses `window_`; that member is already set.
  SetWindowLongPtrA(window_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The section takes its size from the header, so both fields must be set before it is created.
  // The positive height makes it bottom-up, like the source rows.
  header_.biWidth = clip_width_;
  header_.biHeight = clip_height_;
  void* section_bits = nullptr;
  section_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&header_), DIB_RGB_COLORS, &section_bits,
                              nullptr, 0);
  // If the section can't be made this stays null, and the window still opens; copying, painting
  // and saving each test for it.
  bits_ = static_cast<std::uint8_t*>(section_bits);
  CopyClip();
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  return TRUE;
}

// Both pictures are bottom-up: the clip's bottom row is the source's row (height - bottom) from
// the bottom. Each row moves the clip's own width of pixels, so the right edge reads nothing
// past the picture.
void CClipWindow::CopyClip() {
  if (bits_ == nullptr) return;
  // The picture is fetched again rather than kept from `Create`, so its size and format are
  // checked here on their own. Other than 24-bit bottom-up, nothing is copied.
  const std::span<const std::uint8_t> picture = owner_->FinalPicture();
  if (picture.size() < kHeaderSize) return;
  BITMAPINFOHEADER source{};
  std::memcpy(&source, picture.data(), sizeof source);
  if (source.biBitCount != 24 || source.biHeight <= 0) return;
  const std::size_t source_stride = RowStride(source.biWidth);
  const std::size_t row_bytes = static_cast<std::size_t>(clip_width_) * 3;
  for (int row = 0; row < clip_height_; ++row) {
    // In a picture 480 high, a clip from 200 to 300 starts at source row 180 and ends at row 279,
    // counted from the bottom.
    const std::size_t source_row = static_cast<std::size_t>(source.biHeight - clip_rect_.bottom + row);
    const std::size_t offset = kHeaderSize + source_row * source_stride + static_cast<std::size_t>(clip_rect_.left) * 3;
    // A picture shorter than its header claims ends the copy at the last row that fits.
    if (offset + row_bytes > picture.size()) return;
    std::memcpy(bits_ + static_cast<std::size_t>(row) * stride(), picture.data() + offset, row_bytes);
  }
}

RECT CClipWindow::ButtonRect() const {
  RECT outer{};
  GetWindowRect(window_, &outer);
  const int width = outer.right - outer.left;
  RECT button{};
  // The button sits one caption button's width in from the right frame, clear of the close button.
  // With a window 300 wide, a frame of 4 and a caption button of 18, it spans 261 to 277.
  button.right = width - GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXSIZE) - 1;
  button.left = button.right - GetSystemMetrics(SM_CXSIZE) + 2;
  button.top = GetSystemMetrics(SM_CYFRAME) + 2;
  button.bottom = GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME) - 2;
  return button;
}

void CClipWindow::DrawButton() {
  button_ = ButtonRect();
  auto* picture = static_cast<HBITMAP>(LoadImageA(owner_->Module(), MAKEINTRESOURCEA(kButtonBitmap), IMAGE_BITMAP, 0,
                                                  0, LR_LOADMAP3DCOLORS | LR_DEFAULTSIZE));
  if (picture == nullptr) return;
  BITMAP size{};
  GetObjectA(picture, sizeof size, &size);
  // The caption lies outside the client area, so drawing needs the whole window's device context,
  // whose origin is the window's corner as in `ButtonRect`.
  HDC window_dc = GetWindowDC(window_);
  HDC memory = CreateCompatibleDC(window_dc);
  HGDIOBJ old = SelectObject(memory, picture);
  StretchBlt(window_dc, button_.left, button_.top, button_.right - button_.left, button_.bottom - button_.top, memory,
             0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(memory, old);
  ReleaseDC(window_, window_dc);
  DeleteDC(memory);
  DeleteObject(picture);
}

// The block holds the header and every padded row (the clip's own stride times its height).
void CClipWindow::SaveClip() {
  // A clip of 5 by 4 pixels has a stride of 16, so 64 bytes of rows follow the 40 of the header.
  // The vector starts zeroed, which is what the rows stay when there is no section.
  std::vector<std::uint8_t> block(kHeaderSize + stride() * static_cast<std::size_t>(clip_height_));
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = clip_width_;
  header.biHeight = clip_height_;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(stride() * static_cast<std::size_t>(clip_height_));
  std::memcpy(block.data(), &header, sizeof header);
  if (bits_ != nullptr) std::memcpy(block.data() + kHeaderSize, bits_, header.biSizeImage);
  owner_->SaveClip(block);
}

LRESULT CALLBACK CClipWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* clip = reinterpret_cast<CClipWindow*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
  if (msg == WM_CREATE || msg == WM_DESTROY) return 0;
  // The pointer is null before `Create` stores it and after the destructor clears it.
  if (clip == nullptr) return DefWindowProcA(hwnd, msg, wparam, lparam);
  return clip->Handle(msg, wparam, lparam);
}

LRESULT CClipWindow::Handle(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The begin and end calls must run even without a picture: they validate the window, and
      // Windows would otherwise keep sending paint messages.
      HDC dc = BeginPaint(window_, &paint);
      if (bits_ != nullptr)
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(clip_width_), static_cast<DWORD>(clip_height_), 0, 0, 0,
                          static_cast<UINT>(clip_height_), bits_, reinterpret_cast<const BITMAPINFO*>(&header_),
                          DIB_RGB_COLORS);
      EndPaint(window_, &paint);
      DrawButton();
      return 0;
    }
    case WM_NCPAINT:
    case WM_ACTIVATE:
      DrawButton();
      DefWindowProcA(window_, msg, wparam, lparam);
      return 0;
    case WM_NCACTIVATE:
      DefWindowProcA(window_, msg, wparam, lparam);
      DrawButton();
      return DefWindowProcA(window_, msg, wparam, lparam);
    case WM_NCLBUTTONDOWN: {
      // The message carries screen coordinates; the casts to short keep their sign, which is
      // negative on a monitor left of or above the primary one.
      POINT point{static_cast<short>(LOWORD(static_cast<DWORD>(lparam))),
                  static_cast<short>(HIWORD(static_cast<DWORD>(lparam)))};
      ScreenToClient(window_, &point);
      button_ = ButtonRect();
      // Only the button's columns are tested: anywhere in them on the caption saves.
      if (point.x >= button_.left && point.x <= button_.right) SaveClip();
      // Default handling still follows, so the caption keeps its normal behaviour, such as
      // dragging.
      return DefWindowProcA(window_, msg, wparam, lparam);
    }
    default:
      return DefWindowProcA(window_, msg, wparam, lparam);
  }
}

}  // namespace fotrix

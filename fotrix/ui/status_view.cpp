/*
 * Draws a child window from shared state: the held picture while showing_picture_ is set, else the
 * noise bitmap once it has been made, else black. SetPicture and SetNoise change that state and
 * invalidate the window, and Paint reads it later. While noise runs, each timer tick calls
 * SetNoise(true) again for the next frame, until the control reports video. The noise lives in one
 * global block: header, palette, then pixels.
 */
#include "ui/status_view.h"

#include <cstring>

#include "ui/window_glue.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/memory.h"

namespace fotrix {
namespace {

constexpr char kClassName[] = "FotrixStatusView";
constexpr std::size_t kHeaderBytes = 40;
// With the header this puts the pixels at 40 + 1024 = 1064. kNoiseBytes spells out the same sum by
// itself, so both places must change together.
constexpr std::size_t kPaletteBytes = 256 * 4;

bool PaletteDevice(HDC dc) { return (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0; }

}  // namespace

FotrixStatusView::FotrixStatusView(UiControl& control, HWND parent, const RECT& place)
    : control_(control), width_(place.right - place.left), height_(place.bottom - place.top) {
  const HINSTANCE instance = control.Instance();
  // On failure window_ stays null. The result of CreateWindowExA is not read either, since window_
  // is set through Attach.
  if (!ui::RegisterUiClass(instance, kClassName, &ui::RoutedWindowProc<FotrixStatusView>)) return;
  CreateWindowExA(0, kClassName, "", WS_CHILD | WS_CLIPSIBLINGS, place.left, place.top, width_, height_, parent,
                  nullptr, instance, this);
}

FotrixStatusView::~FotrixStatusView() {
  // The window goes first, because its message handling reads the noise block and the picture.
  if (window_ != nullptr) DestroyWindow(window_);
  if (noise_ != nullptr) GlobalFree(noise_);
  if (picture_ != nullptr) picture_->Release();
}

std::uint8_t* FotrixStatusView::NoiseBlock() const { return static_cast<std::uint8_t*>(GlobalLock(noise_)); }

std::span<const std::uint8_t> FotrixStatusView::noise_pixels() const {
  if (noise_ == nullptr) return {};
  const std::uint8_t* block = NoiseBlock();
  GlobalUnlock(noise_);
  return {block + kHeaderBytes + kPaletteBytes, kNoisePixels};
}

void FotrixStatusView::SetPicture(IPixvertImage* picture) {
  // The new reference is taken before the old one is dropped, so passing the picture already held
  // cannot free it. Null is accepted and leaves noise or black.
  if (picture != nullptr) picture->AddRef();
  if (picture_ != nullptr) picture_->Release();
  picture_ = picture;
  showing_picture_ = true;
  if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
}

void FotrixStatusView::SetNoise(bool on) {
  // Switching off only stops the timer; the last noise frame stays in the block and can still be
  // painted.
  if (!on) {
    if (window_ != nullptr) KillTimer(window_, kNoiseTimer);
    return;
  }
  // Paint prefers a picture to the noise, so the held one has to go.
  if (picture_ != nullptr) picture_->Release();
  picture_ = nullptr;
  if (noise_ == nullptr) {
    // Zeroed pixels matter: the first XOR over them yields the bare pattern.
    noise_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kNoiseBytes);
    if (noise_ == nullptr) {
      if (window_ != nullptr) KillTimer(window_, kNoiseTimer);
      return;
    }
  }
  std::uint8_t* block = NoiseBlock();
  BITMAPINFOHEADER header{};
  header.biSize = kHeaderBytes;
  header.biWidth = kNoiseWidth;
  header.biHeight = kNoiseHeight;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biSizeImage = DWORD(kNoisePixels);
  header.biClrUsed = 256;
  header.biClrImportant = 256;
  std::memcpy(block, &header, kHeaderBytes);
  std::uint8_t* palette = block + kHeaderBytes;
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = std::uint8_t(i);
    palette[4 * i + 3] = 0;
  }
  // A short pattern of random greys XORed over the last frame keeps the picture moving.
  const int n = MulDiv(NextRandom(), 7, 32767);
  // MulDiv rounds to 0..7, so the length is an odd number from 17 to 31 and fits the array. A
  // random 16384 gives n = 4 and length 25.
  const int length = 2 * n + 17;
  std::uint8_t pattern[31] = {};
  for (int i = 0; i < length; ++i) pattern[i] = std::uint8_t(MulDiv(NextRandom(), 255, 32767));
  std::uint8_t* pixels = palette + kPaletteBytes;
  int index = 0;
  // Rows of 160 bytes need no padding, so the pixels form one run. No possible length divides 160,
  // which shifts the pattern from row to row: with 17, each row starts 160 - 9 * 17 = 7 places
  // further on.
  for (std::size_t i = 0; i < kNoisePixels; ++i) {
    if (++index == length) index = 0;
    pixels[i] ^= pattern[index];
  }
  GlobalUnlock(noise_);
  if (window_ != nullptr) {
    // Setting a timer with the same id replaces the running one, so repeated calls do not pile up
    // timers.
    SetTimer(window_, kNoiseTimer, kNoisePeriod, nullptr);
    InvalidateRect(window_, nullptr, FALSE);
  }
}

void FotrixStatusView::Paint() {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(window_, &paint);
  SetStretchBltMode(dc, COLORONCOLOR);
  const bool palette_device = PaletteDevice(dc);
  HPALETTE previous = nullptr;
  if (palette_device && control_.Palette() != nullptr) {
    previous = SelectPalette(dc, control_.Palette(), FALSE);
    ::RealizePalette(dc);
  }
  SNorvBitMap* map = nullptr;
  if (picture_ != nullptr && showing_picture_ && SUCCEEDED(picture_->GetSNorvBitMap(&map)) && map != nullptr &&
      map->header != nullptr) {
    // A top-down bitmap has a negative height; the drawing call needs the plain count of rows.
    const LONG height = map->header->biHeight < 0 ? -map->header->biHeight : map->header->biHeight;
    SetDIBitsToDevice(dc, 0, 0, DWORD(map->header->biWidth), DWORD(height), 0, 0, 0, UINT(height), map->bits,
                      reinterpret_cast<const BITMAPINFO*>(map->header), DIB_RGB_COLORS);
  } else if (noise_ != nullptr) {
    RECT client{};
    GetClientRect(window_, &client);
    const std::uint8_t* block = NoiseBlock();
    StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, kNoiseWidth, kNoiseHeight,
                  block + kHeaderBytes + kPaletteBytes, reinterpret_cast<const BITMAPINFO*>(block), DIB_RGB_COLORS,
                  SRCCOPY);
    GlobalUnlock(noise_);
  } else {
    const RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (previous != nullptr) {
    SelectPalette(dc, previous, TRUE);
    ::RealizePalette(dc);
  }
  EndPaint(window_, &paint);
}

LRESULT FotrixStatusView::RealizePalette(bool palette_changed) {
  if (control_.Palette() == nullptr) return 0;
  const HDC dc = GetDC(window_);
  // TRUE selects the palette as a background one, used when another window made the change, so
  // this window does not compete for the system colours.
  const HPALETTE previous = SelectPalette(dc, control_.Palette(), palette_changed ? TRUE : FALSE);
  const UINT changed = ::RealizePalette(dc);
  SelectPalette(dc, previous, TRUE);
  ::RealizePalette(dc);
  ReleaseDC(window_, dc);
  if (changed != 0 || palette_changed) InvalidateRect(window_, nullptr, TRUE);
  return changed != 0 ? TRUE : FALSE;
}

LRESULT FotrixStatusView::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      if (wparam == kNoiseTimer) {
        if (control_.VideoAvailable()) KillTimer(window_, kNoiseTimer);
        else SetNoise(true);
      }
      break;
    case WM_PAINT: Paint(); return 0;
    case WM_SHOWWINDOW:
      // An old picture stays held but hidden until SetPicture sets the flag again.
      showing_picture_ = false;
      // The first frame after showing starts from black.
      if (wparam != 0 && noise_ != nullptr) {
        std::uint8_t* block = NoiseBlock();
        std::memset(block + kHeaderBytes + kPaletteBytes, 0, kNoisePixels);
        GlobalUnlock(noise_);
      }
      break;
    case WM_QUERYNEWPALETTE: return RealizePalette(false);
    case WM_PALETTECHANGED: {
      const HWND changer = reinterpret_cast<HWND>(wparam);
      // Reacting to a change made by this window or its children would set off another change, and
      // so on without end.
      if (changer == window_ || IsChild(window_, changer)) return 0;
      RealizePalette(true);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(window_, message, wparam, lparam);
}

}  // namespace fotrix

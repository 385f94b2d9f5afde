// The main display: its creation at the editing start, the backdrops cut from the main panel's
// picture under the two strips, the full redraw, the storyboard slider and the message loop.
#include <cstdio>
#include <vector>

#include "ctlkit/control.h"
#include "mainwindow/dragged_window.h"
#include "mainwindow/tellarion_window.h"
#include "program/tellarion_program.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace tellarion::app {

namespace {

constexpr DWORD kDisplayFlags = 20;
constexpr long kAttrDragScale = 64;

RECT StripRect(const LayoutRect& entry) { return {entry.x, entry.y, entry.x + entry.width, entry.y + entry.height}; }

std::string DisplayInitText(const char* name, HWND window, int width, int height) {
  char text[160];
  std::snprintf(text, sizeof text, "%s->Initialize (0x%08lX, %d, NULL, 0, %d, %d);", name,
                static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)), int(kDisplayFlags), width,
                height);
  return text;
}

}  // namespace

// The raster object comes first because BuildBackdrop makes its buffers with it. A missing factory
// counts as E_FAIL, and a success code with a null object is treated as a failure too. On false
// the program has no usable main display.
bool TellarionProgram::CreateMainDisplay() {
  HRESULT result = Factories().create_raster ? Factories().create_raster(&zxr_) : E_FAIL;
  SetLastResultCode(result);
  if (FAILED(result) || zxr_ == nullptr) {
    zxr_ = nullptr;
    ReportError(result, "TellarionProgram::Run", "tellarion", 6142, "Error in CoCreateInstance of CLSID_ZXR, IID_IZXR",
                true, false, false);
    return false;
  }
  zxr_->Initialize();
  result = Factories().create_display ? Factories().create_display(&wmx_) : E_FAIL;
  SetLastResultCode(result);
  if (FAILED(result) || wmx_ == nullptr) {
    wmx_ = nullptr;
    ReportError(result, "TellarionProgram::Run", "tellarion", 6157, "Error in CoCreateInstance of CLSID_WMX, IID_IWMX",
                true, false, false);
    return false;
  }
  const LayoutRect& size = layout_[kLayoutMainWindow];
  result = wmx_->Initialize(main_hwnd(), kDisplayFlags, nullptr, 0, size.width, size.height);
  if (FAILED(result)) {
    SetLastResultCode(result);
    ReportError(result, "TellarionProgram::Run", "tellarion", 6182,
                DisplayInitText("pWMX", main_hwnd(), size.width, size.height).c_str(), true, false, false);
    return false;
  }
  const RECT empty{0, 0, 0, 0};
  // Layers start with an empty rectangle; BuildBackdrops later gives real ones to the layers of
  // the two strips.
  for (LONG layer = 0; layer < WMX_LAYER_COUNT; ++layer) wmx_->SetLayerRect(layer, &empty);
  return true;
}

// Turns the part of the panel's picture that lies under one strip into a sprite. Both outputs are
// null for an empty rectangle or a failed buffer. If only the sprite fails, the buffer stays set
// and the sprite is null, which the redraw code tests for.
void TellarionProgram::BuildBackdrop(LayoutEntry entry, int layer, BYTE** buffer, WmxSprite** sprite) {
  const LayoutRect& rect = layout_[std::size_t(entry)];
  const int width = rect.width, height = rect.height;
  *buffer = nullptr;
  *sprite = nullptr;
  if (width <= 0 || height <= 0) return;
  const std::vector<BYTE> scratch(std::size_t(width) * std::size_t(height) * 3u, 0);
  if (FAILED(zxr_->CreateBuffer24(scratch.data(), buffer, width * 3, width, height, nullptr, 0)) ||
      *buffer == nullptr) {
    *buffer = nullptr;
    return;
  }
  BITMAPINFO header{};
  header.bmiHeader.biSize = 40;
  header.bmiHeader.biWidth = width;
  // A positive height describes a bottom-up bitmap, so FlipBits24 has to turn the rows over before
  // the sprite is made.
  header.bmiHeader.biHeight = height;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 24;
  const RECT area = StripRect(rect);
  // Moves the strip's corner to the buffer's origin: for a strip at 10, 20 the panel's pixel 10,
  // 20 lands on 0, 0.
  const POINT offset{-rect.x, -rect.y};
  if (main_panel_ != nullptr) main_panel_->Paint(&header, *buffer, &area, &offset);
  zxr_->FlipBits24(*buffer, width, height);
  wmx_->CreateSprite(sprite, layer, rect.x, rect.y, width, height, 1.0f, 1.0f, 1, *buffer, width * 3, 0);
  if (*sprite != nullptr) {
    wmx_->SetSpriteFlags(*sprite, 1);
    wmx_->InvalidateSprite(*sprite);
  }
}

// Call it after CreateMainDisplay has succeeded, as zxr_ and wmx_ are used without a test. It only
// composes; RedrawShowArea presents the result.
void TellarionProgram::BuildBackdrops() {
  std::lock_guard lock(display_lock_);
  BuildBackdrop(kLayoutShowTile, layer_of[2], &show_backdrop_, &show_backdrop_sprite_);
  BuildBackdrop(kLayoutStoryboard, layer_of[5], &storyboard_backdrop_, &storyboard_backdrop_sprite_);
  const RECT tile = StripRect(layout_[kLayoutShowTile]);
  // Roles 2 to 4 belong to the show tile and 5 to 7 to the storyboard. The backdrop has the first
  // role of its group and shares one rectangle with the other two.
  for (int role : {2, 3, 4}) wmx_->SetLayerRect(layer_of[std::size_t(role)], &tile);
  wmx_->InvalidateRect(&tile);
  const RECT board = StripRect(layout_[kLayoutStoryboard]);
  for (int role : {5, 6, 7}) wmx_->SetLayerRect(layer_of[std::size_t(role)], &board);
  wmx_->InvalidateRect(&board);
  wmx_->Compose();
}

// PlaceDraggedWindow and EndItemDrag call this when there is no dragged-item window. The window is
// stored only once Prepare and Create have worked, so a failure there leaves the pointer null and
// the next call tries again.
bool TellarionProgram::InitDraggedWindow() {
  auto window = std::make_unique<TellarionDraggedWindow>(this, window_host_);
  if (!window->Prepare() || !window->Create()) {
    ReportError(static_cast<HRESULT>(0xFFFFFFFFu), "TellarionProgram::InitDraggedWindow", "tellarion", 924, nullptr,
                true, false, false);
    return false;
  }
  dragged_window_ = std::move(window);
  HRESULT result = Factories().create_display ? Factories().create_display(&wmx_dragged_item_) : E_FAIL;
  SetLastResultCode(result);
  if (FAILED(result) || wmx_dragged_item_ == nullptr) {
    wmx_dragged_item_ = nullptr;
    ReportError(result, "TellarionProgram::InitDraggedWindow", "tellarion", 942,
                "Error in CoCreateInstance of CLSID_WMX, IID_IWMX", true, false, false);
    return false;
  }
  const int width = TellarionDraggedWindow::Width(window_host_), height = TellarionDraggedWindow::Height(window_host_);
  HWND handle = dragged_window_->hwnd();
  result = wmx_dragged_item_->Initialize(handle, kDisplayFlags, nullptr, 0, width, height);
  if (FAILED(result)) {
    ReportError(result, "TellarionProgram::InitDraggedWindow", "tellarion", 968,
                DisplayInitText("pWMXDraggedItem", handle, width, height).c_str(), true, false, false);
    // Without a working display the drag code tries again before the next drag.
    wmx_dragged_item_->Release();
    wmx_dragged_item_ = nullptr;
    dragged_window_.reset();
    return false;
  }
  // Left and top are the smallest LONG, -2147483648, so the layers have no practical limit on
  // those sides. MakeDraggedSprite puts its sprite in the layer of role 9.
  const RECT layer_rect{LONG(0x80000000u), LONG(0x80000000u), width, height};
  wmx_dragged_item_->SetLayerRect(layer_of[8], &layer_rect);
  wmx_dragged_item_->SetLayerRect(layer_of[9], &layer_rect);
  ShowWindow(handle, SW_HIDE);
  return true;
}

// Marks the backdrops, the items and both strip rectangles, then composes and only then presents,
// since Present shows what Compose has put together. The argument is not used. Without the main
// display the bin is still redrawn.
void TellarionProgram::RedrawShowArea(int) {
  std::lock_guard lock(display_lock_);
  if (wmx_ != nullptr) {
    if (show_backdrop_sprite_ != nullptr) wmx_->InvalidateSprite(show_backdrop_sprite_);
    if (storyboard_backdrop_sprite_ != nullptr) wmx_->InvalidateSprite(storyboard_backdrop_sprite_);
    for (StoryboardStrip* strip : {show_tile_.get(), storyboard_.get()}) {
      if (strip != nullptr && strip->ItemCount() > 0) strip->InvalidateItemSprites(wmx_);
    }
    const RECT tile = StripRect(layout_[kLayoutShowTile]);
    const RECT board = StripRect(layout_[kLayoutStoryboard]);
    wmx_->InvalidateWindowRect(&tile);
    wmx_->InvalidateWindowRect(&board);
    wmx_->Compose();
    wmx_->Present();
  }
  if (bin_browser_ != nullptr) {
    const LayoutRect& bin = layout_[kLayoutBin];
    const RECT whole{0, 0, bin.width, bin.height};
    bin_browser_->InvalidateRect(whole);
    bin_browser_->InvalidateWindowRect(whole);
    bin_browser_->Compose();
    bin_browser_->Present();
  }
}

// Only marks the backdrop; the change appears with the next Compose and Present.
void TellarionProgram::InvalidateBackdrop(bool show_tile) {
  std::lock_guard lock(display_lock_);
  WmxSprite* sprite = show_tile ? show_backdrop_sprite_ : storyboard_backdrop_sprite_;
  if (wmx_ != nullptr && sprite != nullptr) wmx_->InvalidateSprite(sprite);
}

void TellarionProgram::SyncStoryboardSlider() {
  std::lock_guard lock(paint_lock_);
  if (storyboard_ == nullptr || storyboard_slider_ == nullptr) return;
  const int largest = storyboard_->MaxScrollOffset();
  // Gives a share of the scroll range: offset 150 of 600 is 0.25. With nothing to scroll the
  // largest offset is 0, and the test avoids dividing by it.
  const double position = largest == 0 ? 0.0 : double(storyboard_->ScrollOffset()) / double(largest);
  // The slider's drag scale follows the storyboard on its own.
  storyboard_slider_->SetAttribute(kAttrDragScale, 0);
  storyboard_slider_->SetDouble(position);
  storyboard_slider_->Invalidate(nullptr, TRUE);
}

void TellarionProgram::KeepShowAreaOverPaints() {
  HWND window = main_hwnd();
  // A second call must do nothing: it would save PaintedMainWindowProc as the procedure to forward
  // to, and that would then call itself without end.
  if (window == nullptr || panel_window_procedure_ != nullptr) return;
  // Saved before the new procedure goes in, because messages reach that one from then on and it
  // forwards them to this.
  panel_window_procedure_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWL_WNDPROC));
  SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&TellarionProgram::PaintedMainWindowProc));
}

LRESULT CALLBACK TellarionProgram::PaintedMainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  TellarionProgram* program = Current();
  if (program == nullptr || program->panel_window_procedure_ == nullptr)
    return DefWindowProcA(window, message, wparam, lparam);
  const LRESULT result = CallWindowProcA(program->panel_window_procedure_, window, message, wparam, lparam);
  // A control's repaint at once paints the window here, not in the loop: the panel's picture
  // then lies over the strips until they are put back.
  if (message == WM_PAINT && !program->loop_painting_) program->RedrawShowArea(0);
  return result;
}

int TellarionProgram::MessageLoop() {
  MSG message{};
  for (;;) {
    // Anything but 1 ends the loop: 0 for WM_QUIT, whose wParam carries the exit code, and -1 for
    // an error.
    if (GetMessageA(&message, nullptr, 0, 0) != 1) return static_cast<int>(message.wParam);
    // A key press that was turned into a command must not be translated and dispatched again as a
    // key.
    if (accelerators_enabled() && main_window() != nullptr &&
        TranslateAcceleratorA(main_hwnd(), main_window()->accelerators(), &message) != 0) {
      continue;
    }
    TranslateMessage(&message);
    if (message.message == WM_PAINT && message.hwnd == main_hwnd() && message.hwnd != nullptr) {
      {
        std::lock_guard lock(paint_lock_);
        // Tells PaintedMainWindowProc to leave the strips alone, since the loop redraws them
        // itself once the paint is done and paint_lock_ is free.
        loop_painting_ = true;
        DispatchMessageA(&message);
        loop_painting_ = false;
      }
      RedrawShowArea(0);
      continue;
    }
    DispatchMessageA(&message);
  }
}

}  // namespace tellarion::app

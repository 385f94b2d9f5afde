// The SDL2 display: each top-level window is a borderless SDL2 window showing its surface (the
// layer draws frames and children itself). SDL is called from one thread only, the display thread
// (the first thread that made a window): other threads record what changed and wake it.
//
// A program may switch the primary screen to another of its modes (ChangeDisplaySettingsA): the
// desktop then has that size and is shown whole in one window over the screen, at the screen's
// own mode of that size where it has one, else scaled to fit with its aspect kept; pointer
// positions are mapped back to the desktop's.
#include <SDL.h>
#include <SDL_shape.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/sdl/sdl_keys.h"
#include "display/sdl/sdl_module.h"
#include "display/sdl/sdl_pointer.h"
#include "display/sdl/sdl_quiet_show.h"
#include "display/sdl/sdl_xdnd.h"
#include "display/sdl/sdl_xdnd_source.h"
#include "display/window_host.h"

namespace norv::platform::display {

// The window system's side of the display interface.
using user::cursor_position;
using user::deliver_dropped_files;
using user::desktop_drag_drop;
using user::desktop_drag_leave;
using user::desktop_drag_position;
using user::MouseButton;
using user::on_display_thread;
using user::present_desktop_pixels;
using user::present_window_pixels;
using user::push_raw_input;
using user::RawInput;
using user::top_level_view;
using user::top_levels_bottom_up;
using user::wake_display_thread;

namespace {

struct Shown {
  SDL_Window* window = nullptr;
  RECT rect{};
  bool visible = false;
  std::string title;
  bool shaped = false;  // made as an SDL shaped window
  std::optional<std::vector<RECT>> shape;  // the region shown (window coordinates); none: whole
  SIZE shape_size{};  // the window size the shape was made for
};

bool same_rects(const std::optional<std::vector<RECT>>& a, const std::optional<std::vector<RECT>>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const RECT& x, const RECT& y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
  });
}

// The screens SDL knows, the primary first (on the display thread).
std::vector<Screen> read_screens(SIZE desktop) {
  std::vector<Screen> screens;
  for (int i = 0, count = SDL_GetNumVideoDisplays(); i < count; ++i) {
    SDL_Rect bounds{}, usable{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
    screens.push_back(Screen{RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h},
                             RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h}});
  }
  if (screens.empty()) screens.push_back(Screen{RECT{0, 0, desktop.cx, desktop.cy}, RECT{0, 0, desktop.cx, desktop.cy}});
  return screens;
}

// The sizes of the primary screen's own modes (on the display thread).
std::vector<SIZE> read_mode_sizes() {
  std::vector<SIZE> sizes;
  for (int i = 0, count = SDL_GetNumDisplayModes(0); i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, i, &mode) == 0) sizes.push_back(SIZE{mode.w, mode.h});
  }
  return sizes;
}

class SdlDisplay final : public Display {
 public:
  explicit SdlDisplay(SIZE desktop)
      : own_desktop_(desktop),
        desktop_(desktop),
        own_screens_(read_screens(desktop)),
        screens_(own_screens_),
        sizes_([&] {
          std::vector<SIZE> sizes{desktop};
          for (const SIZE& size : read_mode_sizes()) sizes.push_back(size);
          return with_standard_size(std::move(sizes));
        }()) {}
  ~SdlDisplay() override = default;  // SDL goes with the process; windows may outlive statics

  const char* name() const override { return "sdl"; }
  SIZE desktop_size() const override {
    std::lock_guard lock(mutex_);
    return desktop_;
  }
  std::vector<Screen> screens() const override {
    std::lock_guard lock(mutex_);
    return screens_;
  }
  std::vector<SIZE> screen_sizes() const override { return sizes_; }
  bool switch_screen_size(std::optional<SIZE> size) override {
    if (size && std::none_of(sizes_.begin(), sizes_.end(),
                             [&](const SIZE& known) { return known.cx == size->cx && known.cy == size->cy; }))
      return false;
    {
      std::lock_guard lock(mutex_);
      mode_size_ = size;
      desktop_ = size.value_or(own_desktop_);
      screens_ = size ? screens_with_primary(own_screens_, *size) : own_screens_;
      mode_pending_ = true;
    }
    wake();
    return true;
  }
  int refresh_rate() const override {
    SDL_DisplayMode mode{};
    return SDL_GetDesktopDisplayMode(0, &mode) == 0 ? std::max(mode.refresh_rate, 0) : 0;
  }

  void window_changed(HWND hwnd) override {
    {
      std::lock_guard lock(mutex_);
      changed_.insert(hwnd);
    }
    wake();
  }
  void window_destroyed(HWND hwnd) override {
    {
      std::lock_guard lock(mutex_);
      changed_.erase(hwnd);
      destroyed_.push_back(hwnd);
    }
    wake();
  }
  void surface_changed(HWND hwnd, const RECT&) override {
    {
      std::lock_guard lock(mutex_);
      dirty_.insert(hwnd);
    }
    wake();
  }
  void cursor_changed(int id) override {
    std::lock_guard lock(mutex_);
    cursor_ = id;
    cursor_image_.reset();
    cursor_pending_ = true;
  }
  void cursor_image_changed(std::shared_ptr<const CursorImage> image) override {
    std::lock_guard lock(mutex_);
    cursor_ = -1;
    cursor_image_ = std::move(image);
    cursor_pending_ = true;
  }
  void capture_changed(bool captured) override {
    std::lock_guard lock(mutex_);
    capture_ = captured;
    capture_pending_ = true;
  }
  void warp_cursor(POINT pt) override {
    std::lock_guard lock(mutex_);
    warp_ = pt;
  }

  // The desktop's clipboard text. SDL is asked on the display thread; other threads get what the
  // display thread last read (the process's own text counts from the moment it is set).
  std::optional<std::string> clipboard_text() override {
    if (on_display_thread()) sync_clipboard(true);
    std::lock_guard lock(mutex_);
    return desktop_text_;
  }
  void set_clipboard_text(const std::string& text) override {
    {
      std::lock_guard lock(mutex_);
      desktop_text_ = text;
      outgoing_text_ = text;
    }
    if (on_display_thread()) sync_clipboard(false);
    else wake();
  }

  std::unique_ptr<OutsideDrag> start_outside_drag(const std::vector<std::string>& host_paths) override {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") return nullptr;
    return start_xdnd_source(host_paths);
  }

  void show_full_screen(std::shared_ptr<const desktop::Image> frame) override {
    {
      std::lock_guard lock(mutex_);
      full_screen_frame_ = std::move(frame);
      full_screen_pending_ = true;
    }
    wake();
  }
  void end_full_screen() override { show_full_screen(nullptr); }
  bool shows_full_screen() const override { return true; }

  int pump() override {
    if (!text_input_started_) {
      // Typed text comes as SDL's text events, which arrive only while text input is on.
      SDL_StartTextInput();
      text_input_started_ = true;
    }
    sync_clipboard(false);
    apply_mode();
    apply_window_changes();
    present();
    present_full_screen();
    apply_cursor();
    poll_events();
    return 10;  // SDL has no way to wake a waiting thread: look again soon
  }

 private:
  void wake() { wake_display_thread(); }

  // On the display thread: hands the process's text to the desktop, and reads the desktop's text
  // at the start and whenever SDL reports that it changed.
  void sync_clipboard(bool read_now) {
    std::optional<std::string> outgoing;
    bool read;
    {
      std::lock_guard lock(mutex_);
      outgoing.swap(outgoing_text_);
      read = clipboard_stale_ || read_now;
      clipboard_stale_ = false;
    }
    if (outgoing) SDL_SetClipboardText(outgoing->c_str());
    if (!read) return;
    std::optional<std::string> text;
    if (SDL_HasClipboardText()) {
      char* got = SDL_GetClipboardText();
      if (got) text = std::string(got);
      SDL_free(got);
    }
    std::lock_guard lock(mutex_);
    desktop_text_ = text;
  }

  void apply_window_changes() {
    std::vector<HWND> gone;
    std::set<HWND> changed;
    {
      std::lock_guard lock(mutex_);
      gone.swap(destroyed_);
      changed.swap(changed_);
    }
    // An X window that holds the keyboard and goes away leaves it to no window at all (without a
    // window manager the server hands it to none), so no key would reach the program again; it
    // goes to the layer's foreground window instead, as the keyboard does on Windows.
    SDL_Window* focused = SDL_GetKeyboardFocus();
    bool focus_gone = false;
    if (!gone.empty()) mode_dirty_ = true;
    for (HWND h : gone) {
      auto it = shown_.find(h);
      if (it == shown_.end()) continue;
      focus_gone = focus_gone || (focused && it->second.window == focused);
      SDL_DestroyWindow(it->second.window);
      shown_.erase(it);
    }
    for (HWND h : changed) {
      sync_window(h);
      auto it = shown_.find(h);
      focus_gone = focus_gone || (focused && it != shown_.end() && it->second.window == focused && !it->second.visible);
    }
    if (!changed.empty()) restack();
    if (focus_gone) give_keyboard_to_foreground();
  }

  // The foreground window's X window takes the keyboard; without one shown, the topmost shown.
  void give_keyboard_to_foreground() {
    auto it = shown_.find(GetForegroundWindow());
    if (it != shown_.end() && it->second.visible) {
      SDL_SetWindowInputFocus(it->second.window);
    } else if (!stacked_.empty()) {
      auto top = shown_.find(stacked_.back());
      if (top != shown_.end()) SDL_SetWindowInputFocus(top->second.window);
    }
  }

  // Stacks the SDL windows as the layer orders its top-level windows, raising each from the
  // bottom up when the order of the shown ones changed.
  void restack() {
    std::vector<HWND> order;  // bottom first
    for (HWND h : top_levels_bottom_up()) {
      auto shown = shown_.find(h);
      if (shown != shown_.end() && shown->second.visible) order.push_back(h);
    }
    if (order == stacked_) return;
    // SDL raises only a window it knows to be shown: one mapped quietly may not be known yet.
    for (HWND h : order) {
      SDL_Window* window = shown_[h].window;
      if ((SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0 && set_mapped_quietly(window, true)) continue;
      SDL_RaiseWindow(window);
    }
    stacked_ = std::move(order);
  }

  void sync_window(HWND hwnd) {
    auto view = top_level_view(hwnd);
    if (!view) return;
    const RECT rect = view->rect;
    // While the screen shows another mode, the desktop is shown whole in the mode's window.
    const bool visible = view->visible && !mode_window_, topmost = view->topmost, tool = view->tool;
    const std::string& title = view->title;
    const std::optional<std::vector<RECT>>& shape = view->shape;
    Shown& s = shown_[hwnd];
    // Only a window made shaped can take a shape: a plain one is made again when it gets one.
    if (s.window && shape && !s.shaped && shapes_supported_) {
      SDL_DestroyWindow(s.window);
      s = Shown{};
    }
    int width = std::max<int>(1, rect.right - rect.left), height = std::max<int>(1, rect.bottom - rect.top);
    if (!s.window) {
      if (!visible) return;
      Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
      if (topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
      if (tool) flags |= SDL_WINDOW_SKIP_TASKBAR;
      if (shape && shapes_supported_) {
        s.window = SDL_CreateShapedWindow(title.c_str(), 0, 0, unsigned(width), unsigned(height), flags);
        s.shaped = s.window != nullptr;
        // An X server without the SHAPE extension: windows stay rectangular (the layer still hit
        // tests by the region).
        shapes_supported_ = s.shaped;
      }
      if (!s.window) s.window = SDL_CreateWindow(title.c_str(), rect.left, rect.top, width, height, flags);
      if (!s.window) {
        shown_.erase(hwnd);
        return;
      }
      SDL_SetWindowData(s.window, "hwnd", hwnd);
      // A shaped window starts off the screen; it is placed below.
      s.rect = s.shaped ? RECT{} : rect;
      s.title = title;
    }
    if (rect.left != s.rect.left || rect.top != s.rect.top) SDL_SetWindowPosition(s.window, rect.left, rect.top);
    if (rect.right - rect.left != s.rect.right - s.rect.left || rect.bottom - rect.top != s.rect.bottom - s.rect.top)
      SDL_SetWindowSize(s.window, width, height);
    s.rect = rect;
    if (s.shaped) apply_shape(s, shape);
    if (title != s.title) SDL_SetWindowTitle(s.window, title.c_str());
    s.title = title;
    if (visible != s.visible) {
      set_visible(s, hwnd, visible);
      s.visible = visible;
    }
    std::lock_guard lock(mutex_);
    dirty_.insert(hwnd);
  }

  // A window the layer has not made the foreground one (shown without activation) leaves the
  // keyboard, and the pointer grab that goes with it, to the window that holds them. One shown
  // that way is hidden the same way while SDL has not yet heard that it is shown.
  void set_visible(Shown& s, HWND hwnd, bool visible) {
    SDL_Window* focused = SDL_GetKeyboardFocus();
    const bool quiet = visible ? focused != nullptr && focused != s.window && hwnd != GetForegroundWindow()
                               : (SDL_GetWindowFlags(s.window) & SDL_WINDOW_SHOWN) == 0;
    if (quiet && set_mapped_quietly(s.window, visible)) return;
    if (visible) SDL_ShowWindow(s.window);
    else SDL_HideWindow(s.window);
  }

  // Gives a shaped window the region's mask (no region: all of it), when the region or the
  // window's size changed since the last one.
  void apply_shape(Shown& s, const std::optional<std::vector<RECT>>& shape) {
    int width = 0, height = 0;
    SDL_GetWindowSize(s.window, &width, &height);
    if (s.shape_size.cx == width && s.shape_size.cy == height && same_rects(s.shape, shape)) return;
    SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return;
    const Uint32 opaque = 0xFF000000;
    SDL_FillRect(mask, nullptr, shape ? 0 : opaque);
    if (shape)
      for (const RECT& r : *shape) {
        SDL_Rect part{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
        SDL_FillRect(mask, &part, opaque);  // clipped to the mask by SDL
      }
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    if (SDL_SetWindowShape(s.window, mask, &mode) == 0) {
      s.shape = shape;
      s.shape_size = SIZE{width, height};
    }
    SDL_FreeSurface(mask);
    // The first shape moves SDL's shaped window to where it was made; it belongs at the window's place.
    SDL_SetWindowPosition(s.window, s.rect.left, s.rect.top);
  }

  void present() {
    std::set<HWND> dirty;
    {
      std::lock_guard lock(mutex_);
      dirty.swap(dirty_);
    }
    if (mode_window_) {
      if (!dirty.empty() || mode_dirty_) present_mode();
      return;
    }
    for (HWND hwnd : dirty) {
      auto it = shown_.find(hwnd);
      if (it == shown_.end() || !it->second.visible) continue;
      SDL_Surface* target = SDL_GetWindowSurface(it->second.window);
      if (!target) continue;
      bool drawn = false;
      present_window_pixels(hwnd, [&](const std::uint32_t* pixels, int surface_width, int surface_height) {
        int width = std::min(surface_width, target->w), height = std::min(surface_height, target->h);
        if (width <= 0 || height <= 0) return;
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_XRGB8888, pixels, surface_width * 4, target->format->format,
                          target->pixels, target->pitch);
        drawn = true;
      });
      if (drawn) SDL_UpdateWindowSurface(it->second.window);
    }
  }

  // A switch of the primary screen's mode: the windows give way to the mode's window, or come
  // back when the screen has its own size again.
  void apply_mode() {
    std::optional<SIZE> size;
    {
      std::lock_guard lock(mutex_);
      if (!mode_pending_) return;
      mode_pending_ = false;
      size = mode_size_;
    }
    close_mode_window();
    if (size) open_mode_window(*size);
    // Every window is shown (or hidden) again as the mode says.
    for (HWND h : top_levels_bottom_up()) sync_window(h);
    stacked_.clear();
    restack();
  }

  void close_mode_window() {
    if (mode_texture_) SDL_DestroyTexture(mode_texture_);
    if (mode_renderer_) SDL_DestroyRenderer(mode_renderer_);
    if (mode_window_) SDL_DestroyWindow(mode_window_);
    mode_texture_ = nullptr;
    mode_renderer_ = nullptr;
    mode_window_ = nullptr;
  }

  // The window over the primary screen: full screen at the screen's own mode of that size when
  // it has one, else a borderless window over all of the screen that the desktop is scaled into.
  void open_mode_window(SIZE size) {
    SDL_Rect screen{0, 0, own_desktop_.cx, own_desktop_.cy};
    SDL_GetDisplayBounds(0, &screen);
    std::optional<SDL_DisplayMode> native;
    for (int i = 0, count = SDL_GetNumDisplayModes(0); i < count && !native; ++i) {
      SDL_DisplayMode mode{};
      if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == size.cx && mode.h == size.cy &&
          (mode.w != screen.w || mode.h != screen.h))
        native = mode;
    }
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | (native ? SDL_WINDOW_FULLSCREEN : 0);
    mode_window_ = SDL_CreateWindow("", screen.x, screen.y, native ? size.cx : screen.w, native ? size.cy : screen.h,
                                    flags | SDL_WINDOW_HIDDEN);
    if (!mode_window_) return;
    if (native) SDL_SetWindowDisplayMode(mode_window_, &*native);
    mode_renderer_ = SDL_CreateRenderer(mode_window_, -1, SDL_RENDERER_SOFTWARE);
    if (mode_renderer_)
      mode_texture_ = SDL_CreateTexture(mode_renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, size.cx,
                                        size.cy);
    SDL_ShowWindow(mode_window_);
    SDL_RaiseWindow(mode_window_);
    SDL_SetWindowInputFocus(mode_window_);
    mode_dirty_ = true;
  }

  // The desktop composed and shown in the mode's window, scaled with its aspect kept.
  void present_mode() {
    mode_dirty_ = false;
    if (!mode_renderer_ || !mode_texture_) return;
    const desktop::Image frame = present_desktop_pixels();
    int texture_width = 0, texture_height = 0;
    SDL_QueryTexture(mode_texture_, nullptr, nullptr, &texture_width, &texture_height);
    if (frame.width != texture_width || frame.height != texture_height) return;
    SDL_UpdateTexture(mode_texture_, nullptr, frame.pixels.data(), frame.width * 4);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(mode_renderer_, &width, &height);
    const double scale = std::min(double(width) / frame.width, double(height) / frame.height);
    SDL_Rect shown{0, 0, int(frame.width * scale), int(frame.height * scale)};
    shown.x = (width - shown.w) / 2;
    shown.y = (height - shown.h) / 2;
    int x = 0, y = 0;
    SDL_GetWindowPosition(mode_window_, &x, &y);
    mode_place_ = ModePlace{POINT{x + shown.x, y + shown.y}, scale};
    SDL_SetRenderDrawColor(mode_renderer_, 0, 0, 0, 255);
    SDL_RenderClear(mode_renderer_);
    SDL_RenderCopy(mode_renderer_, mode_texture_, nullptr, &shown);
    SDL_RenderPresent(mode_renderer_);
  }

  // A point on the real screen as a point of the desktop, while the mode's window shows it.
  POINT desktop_point(POINT screen) const {
    if (!mode_window_ || mode_place_.scale <= 0) return screen;
    return POINT{LONG((screen.x - mode_place_.origin.x) / mode_place_.scale),
                 LONG((screen.y - mode_place_.origin.y) / mode_place_.scale)};
  }
  POINT screen_of_desktop(POINT point) const {
    if (!mode_window_ || mode_place_.scale <= 0) return point;
    return POINT{mode_place_.origin.x + LONG(point.x * mode_place_.scale),
                 mode_place_.origin.y + LONG(point.y * mode_place_.scale)};
  }

  // One borderless window over the whole desktop; the frame is scaled on the way, so the
  // screen's own mode never changes.
  void present_full_screen() {
    std::shared_ptr<const desktop::Image> frame;
    {
      std::lock_guard lock(mutex_);
      if (!full_screen_pending_) return;
      full_screen_pending_ = false;
      frame = full_screen_frame_;
    }
    if (!frame) {
      if (full_texture_) SDL_DestroyTexture(full_texture_);
      if (full_renderer_) SDL_DestroyRenderer(full_renderer_);
      if (full_window_) SDL_DestroyWindow(full_window_);
      full_texture_ = nullptr;
      full_renderer_ = nullptr;
      full_window_ = nullptr;
      return;
    }
    if (!full_window_) {
      full_window_ = SDL_CreateWindow("", 0, 0, own_desktop_.cx, own_desktop_.cy, SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
      if (!full_window_) return;
      full_renderer_ = SDL_CreateRenderer(full_window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!full_renderer_) return;
    if (!full_texture_ || full_size_.cx != frame->width || full_size_.cy != frame->height) {
      if (full_texture_) SDL_DestroyTexture(full_texture_);
      full_texture_ = SDL_CreateTexture(full_renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                        frame->width, frame->height);
      full_size_ = SIZE{frame->width, frame->height};
    }
    if (!full_texture_) return;
    SDL_UpdateTexture(full_texture_, nullptr, frame->pixels.data(), frame->width * 4);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(full_renderer_, &width, &height);
    double scale = std::min(double(width) / frame->width, double(height) / frame->height);
    SDL_Rect shown{0, 0, int(frame->width * scale), int(frame->height * scale)};
    shown.x = (width - shown.w) / 2;
    shown.y = (height - shown.h) / 2;
    SDL_SetRenderDrawColor(full_renderer_, 0, 0, 0, 255);
    SDL_RenderClear(full_renderer_);
    SDL_RenderCopy(full_renderer_, full_texture_, nullptr, &shown);
    SDL_RenderPresent(full_renderer_);
    SDL_ShowWindow(full_window_);
    SDL_RaiseWindow(full_window_);
  }

  void apply_cursor() {
    int id;
    bool capture, capture_pending, cursor_pending;
    std::optional<POINT> warp;
    std::shared_ptr<const CursorImage> image;
    {
      std::lock_guard lock(mutex_);
      id = cursor_;
      image = cursor_image_;
      cursor_pending = cursor_pending_;
      capture = capture_;
      capture_pending = capture_pending_;
      cursor_pending_ = capture_pending_ = false;
      warp.swap(warp_);
    }
    if (cursor_pending && image) {
      // A cursor of its own: made afresh each time it is chosen, the previous one freed.
      SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image->argb.data()),
                                                               image->width, image->height, 32, image->width * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
      SDL_Cursor* made = pixels ? SDL_CreateColorCursor(pixels, image->hotspot.x, image->hotspot.y) : nullptr;
      if (pixels) SDL_FreeSurface(pixels);
      if (made) {
        SDL_SetCursor(made);
        SDL_ShowCursor(SDL_ENABLE);
        if (own_cursor_) SDL_FreeCursor(own_cursor_);
        own_cursor_ = made;
      }
    } else if (cursor_pending) {
      if (id == 0) {
        SDL_ShowCursor(SDL_DISABLE);
      } else {
        SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
        switch (id) {
          case 32513: shape = SDL_SYSTEM_CURSOR_IBEAM; break;
          case 32514: shape = SDL_SYSTEM_CURSOR_WAIT; break;
          case 32515: shape = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
          case 32642: shape = SDL_SYSTEM_CURSOR_SIZENWSE; break;
          case 32643: shape = SDL_SYSTEM_CURSOR_SIZENESW; break;
          case 32644: shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
          case 32645: shape = SDL_SYSTEM_CURSOR_SIZENS; break;
          case 32646: shape = SDL_SYSTEM_CURSOR_SIZEALL; break;
          case 32648: shape = SDL_SYSTEM_CURSOR_NO; break;
          case 32649: shape = SDL_SYSTEM_CURSOR_HAND; break;
          case 32650: shape = SDL_SYSTEM_CURSOR_WAITARROW; break;
          default: break;
        }
        if (!cursors_[shape]) cursors_[shape] = SDL_CreateSystemCursor(shape);
        SDL_SetCursor(cursors_[shape]);
        SDL_ShowCursor(SDL_ENABLE);
      }
    }
    if (capture_pending) {
      SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
      pointer_captured_ = capture;
      // The X server's own moves came because the pointer was held; SDL's report the next ones.
      if (!capture) raw_motion_ = false;
    }
    // SetCursorPos has already delivered the move; the pointer's own report of arriving there
    // is the same move again. Where the desktop refuses to warp, nothing more is to come.
    if (warp) {
      const POINT on_screen = screen_of_desktop(*warp);
      if (SDL_WarpMouseGlobal(on_screen.x, on_screen.y) == 0) warped_to_ = warp;
    }
  }

  HWND hwnd_of(Uint32 window_id) {
    SDL_Window* w = SDL_GetWindowFromID(window_id);
    return w ? static_cast<HWND>(SDL_GetWindowData(w, "hwnd")) : nullptr;
  }

  POINT screen_point(Uint32 window_id, int x, int y) {
    if (mode_window_ && SDL_GetWindowID(mode_window_) == window_id) {
      int left = 0, top = 0;
      SDL_GetWindowPosition(mode_window_, &left, &top);
      return desktop_point(POINT{left + x, top + y});
    }
    HWND h = hwnd_of(window_id);
    RECT r{};
    if (h) GetWindowRect(h, &r);
    return POINT{r.left + x, r.top + y};
  }

  // A move of the pointer. SDL also reports the pointer where it stands when the window under it
  // changes (one closes or opens there); that is no move, as on the headless desktop.
  void push_move(const RawInput& move) {
    if (last_move_ && last_move_->x == move.pt.x && last_move_->y == move.pt.y) return;
    last_move_ = move.pt;
    push_raw_input(move);
  }

  void poll_events() {
    SDL_Event e;
    // The screen point of the raw press or release SDL passed on just before its own event.
    std::optional<POINT> raw_point;
    // A key press waits for the event after it: SDL reports the text a press typed (by the
    // keyboard layout, a dead key before it, AltGr) right after the press itself.
    std::optional<RawInput> press;
    auto pass_press = [&] {
      if (press) push_raw_input(*std::exchange(press, std::nullopt));
    };
    while (SDL_PollEvent(&e)) {
      RawInput in;
      const std::optional<POINT> seen = std::exchange(raw_point, std::nullopt);
      if (e.type != SDL_TEXTINPUT) pass_press();
      switch (e.type) {
        case SDL_MOUSEMOTION:
          if (raw_motion_) break;  // every motion came raw already
          in.kind = RawInput::Kind::move;
          in.pt = screen_point(e.motion.windowID, e.motion.x, e.motion.y);
          if (warped_to_ && warped_to_->x == in.pt.x && warped_to_->y == in.pt.y) {
            warped_to_.reset();
            break;
          }
          warped_to_.reset();
          push_move(in);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          in.kind = RawInput::Kind::button;
          in.pt = seen.value_or(screen_point(e.button.windowID, e.button.x, e.button.y));
          in.down = e.type == SDL_MOUSEBUTTONDOWN;
          in.button = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::right
                      : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::middle
                                                             : MouseButton::left;
          push_raw_input(in);
          break;
        case SDL_MOUSEWHEEL:
          in.kind = RawInput::Kind::wheel;
          in.pt = cursor_position();
          in.wheel = e.wheel.y * WHEEL_DELTA;
          push_raw_input(in);
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          SdlKey key = translate_sdl_key(e.key.keysym);
          if (!key.vk) break;
          in.kind = RawInput::Kind::key;
          in.vk = key.vk;
          in.scan = key.scan;
          in.extended = key.extended;
          in.down = e.type == SDL_KEYDOWN;
          if (in.down) {
            in.text = std::string();  // until the text event says what it typed
            press = in;
          } else {
            push_raw_input(in);
          }
          break;
        }
        case SDL_TEXTINPUT:
          if (press) {
            press->text = e.text.text;
            pass_press();
          } else {
            // Text with no press of its own (a compose sequence's end, an input method).
            in.kind = RawInput::Kind::text;
            in.text = e.text.text;
            push_raw_input(in);
          }
          break;
        case SDL_WINDOWEVENT:
          if (mode_window_ && SDL_GetWindowID(mode_window_) == e.window.windowID &&
              e.window.event == SDL_WINDOWEVENT_EXPOSED)
            mode_dirty_ = true;
          if (HWND h = hwnd_of(e.window.windowID)) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
              std::lock_guard lock(mutex_);
              dirty_.insert(h);
            }
          }
          break;
        case SDL_DISPLAYEVENT: {
          auto screens = read_screens(own_desktop_);
          std::lock_guard lock(mutex_);
          own_screens_ = screens;
          screens_ = mode_size_ ? screens_with_primary(own_screens_, *mode_size_) : std::move(screens);
          break;
        }
        case SDL_CLIPBOARDUPDATE: {
          std::lock_guard lock(mutex_);
          clipboard_stale_ = true;
          break;
        }
        case SDL_DROPFILE:
          if (e.drop.file) {
            dropped_.push_back(e.drop.file);
            SDL_free(e.drop.file);
          }
          break;
        case SDL_SYSWMEVENT:
          if (auto pointer = e.syswm.msg ? read_pointer_event(*e.syswm.msg) : std::nullopt) {
            if (pointer->kind == PointerEvent::Kind::button) {
              raw_point = desktop_point(pointer->screen);
            } else {
              // Where the X server sends its own moves only while the pointer is held (SDL
              // follows the pointer otherwise), they stand for SDL's only as long as that lasts.
              if (pointer_captured_) raw_motion_ = true;
              in.kind = RawInput::Kind::move;
              in.pt = desktop_point(pointer->screen);
              push_move(in);
            }
          }
          if (auto step = e.syswm.msg ? read_xdnd_step(*e.syswm.msg) : std::nullopt) {
            if (step->kind == XdndStep::Kind::position) {
              drag_at_ = step->screen;
              // Each drag's files are asked for once, at its first position, and again at the
              // next ones while its source has not answered.
              if (!drag_files_ || drag_source_ != step->source) {
                drag_files_ = read_xdnd_files(*step);
                drag_source_ = step->source;
              }
              // The answer comes later, from the queue; by then the display may have gone.
              desktop_drag_position(step->screen, drag_files_.value_or(std::vector<std::string>{}),
                                    [step = *step, alive = std::weak_ptr<int>(alive_)](DWORD effect) {
                                      if (alive.lock()) answer_xdnd_position(step, effect);
                                    });
            } else {
              drag_at_.reset();
              drag_files_.reset();
              desktop_drag_leave();
            }
          }
          break;
        case SDL_DROPCOMPLETE: {
          // During a drag the source holds the pointer: the drop lies where the drag last was.
          POINT at = drag_at_.value_or(cursor_position());
          drag_at_.reset();
          drag_files_.reset();
          if (!desktop_drag_drop(at, dropped_)) deliver_dropped_files(hwnd_of(e.drop.windowID), at, dropped_);
          dropped_.clear();
          break;
        }
        default:
          break;
      }
    }
    pass_press();
  }

  const SIZE own_desktop_;
  mutable std::mutex mutex_;
  SIZE desktop_;                     // guarded by mutex_: the own size, or the mode's
  std::vector<Screen> own_screens_;  // guarded by mutex_
  std::vector<Screen> screens_;      // guarded by mutex_
  const std::vector<SIZE> sizes_;    // the primary screen's modes, its own first
  std::optional<SIZE> mode_size_;    // guarded by mutex_: a mode a program switched to
  bool mode_pending_ = false;        // guarded by mutex_
  std::set<HWND> changed_;
  std::vector<HWND> destroyed_;
  std::set<HWND> dirty_;
  int cursor_ = 32512;
  std::shared_ptr<const CursorImage> cursor_image_;
  bool cursor_pending_ = false;
  bool capture_ = false;
  bool capture_pending_ = false;
  // The X server's own motion events arrive while the pointer is captured, so SDL's are not used
  // until the capture ends.
  bool raw_motion_ = false;
  bool pointer_captured_ = false;  // as last handed to SDL
  std::optional<POINT> last_move_;  // where the last move went
  std::optional<POINT> warp_;
  std::optional<std::string> desktop_text_;
  std::optional<std::string> outgoing_text_;
  bool clipboard_stale_ = true;
  // Display thread only.
  bool text_input_started_ = false;
  std::map<HWND, Shown> shown_;
  bool shapes_supported_ = true;  // until the X server refuses a shaped window
  std::vector<HWND> stacked_;      // the shown windows as last stacked, bottom first
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
  SDL_Cursor* own_cursor_ = nullptr;
  std::vector<std::string> dropped_;
  std::optional<POINT> warped_to_;  // a warp whose arrival the pointer has not reported yet
  std::optional<POINT> drag_at_;  // the last position of a drag from another program
  std::optional<std::vector<std::string>> drag_files_;  // what that drag offers, once its source answered
  unsigned long drag_source_ = 0;                       // the X window the drag comes from
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // gone with the display
  std::shared_ptr<const desktop::Image> full_screen_frame_;  // guarded by mutex_
  bool full_screen_pending_ = false;
  SDL_Window* full_window_ = nullptr;  // display thread only
  SDL_Renderer* full_renderer_ = nullptr;
  SDL_Texture* full_texture_ = nullptr;
  SIZE full_size_{};
  // The window showing the desktop while the screen has another mode (display thread only).
  struct ModePlace {
    POINT origin{};  // the desktop's top-left corner on the real screen
    double scale = 0;
  };
  SDL_Window* mode_window_ = nullptr;
  SDL_Renderer* mode_renderer_ = nullptr;
  SDL_Texture* mode_texture_ = nullptr;
  ModePlace mode_place_;
  bool mode_dirty_ = false;
};

}  // namespace

std::unique_ptr<Display> make_sdl_display() {
  // No display to reach: another backend serves.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return nullptr;
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Surfaces are shown as they are, without a renderer: an accelerated window surface makes SDL
  // create the X window again, which drops its shape.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!start_sdl_subsystems(SDL_INIT_VIDEO)) return nullptr;
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_DisplayMode mode{};
  SIZE desktop{1024, 768};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) desktop = SIZE{mode.w, mode.h};
  return std::make_unique<SdlDisplay>(desktop);
}

}  // namespace norv::platform::display

// The control's full-screen picture: one hidden top-most window over the whole screen that shows
// the finished picture on request, or the picture line by line while the device processes a
// snap. While it shows, the control's UI frame is hidden; a key or a click hides it again once
// the whole picture is on screen, a right click at any time.
#pragma once

#include "resourcelib/resource_library.h"
#include "win/bitmap.h"
#include "win/gdi.h"
#include "win/olectl.h"
#include "win/user.h"

namespace fotrix {

// The class name of the control's UI frame window, which the full-screen window hides and shows.
inline constexpr char kUiFrameClass[] = "FotrixUI";

class FullScreenPictureWindow {
 public:
  // The window is made hidden at the screen's size, titled with the library's text 113 (when a
  // library is given). `palette` is the control palette selected on palette displays, or null.
  FullScreenPictureWindow(ResourceLibrary* resources, HPALETTE palette);
  ~FullScreenPictureWindow();
  FullScreenPictureWindow(const FullScreenPictureWindow&) = delete;
  FullScreenPictureWindow& operator=(const FullScreenPictureWindow&) = delete;

  HWND window() const { return window_; }

  // Starts a picture of that size, centred on the screen (from its top-left corner when it is
  // larger), with nothing drawn yet: the holder is emptied and keys no longer hide the window.
  void BeginPicture(int width, int height);
  // Draws row `line` (24-bit pixels, blue, green, red) and a white progress line under it; the
  // last row completes the picture.
  void DrawLine(int line, const BYTE* bits);
  // The picture painted over the window (a reference is kept); null empties the holder.
  void SetPicture(IPicture* picture);
  // Whether the UI frame is shown again when the window hides.
  void SetRestoreUi(bool restore) { restore_ui_ = restore; }
  // Shows a finished bitmap picture of that size over the screen until a key or click; false
  // (nothing shown) when the picture is not a bitmap.
  bool ShowPicture(IPicture* picture, int width, int height, bool restore_ui);

  bool done() const { return done_; }
  POINT origin() const { return {x0_, y0_}; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint();
  // Selects the control palette into the window's device context and realises it; answers
  // whether colours changed.
  bool RealizeControlPalette(bool background);
  void OnShowWindow(bool shown, WPARAM wparam, LPARAM lparam);
  void Hide() { ShowWindow(window_, SW_HIDE); }

  HWND window_ = nullptr;
  HPALETTE palette_ = nullptr;
  int screen_width_ = 0;
  int screen_height_ = 0;
  IPicture* picture_ = nullptr;
  bool done_ = false;
  int x0_ = 0;
  int y0_ = 0;
  // Describes one 24-bit row of the picture for line-by-line drawing.
  BITMAPINFOHEADER row_header_{};
  int width_ = 0;
  int height_ = 0;
  bool restore_ui_ = false;
};

}  // namespace fotrix

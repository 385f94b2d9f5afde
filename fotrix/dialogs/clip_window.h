// The clip window: the rectangle the user cropped in the picture viewer, shown in a small
// top-level window of its own with a button in its caption that saves the clip.
#pragma once

#include <cstdint>
#include <span>

#include "olecontrol/wnd.h"
#include "win/gdi.h"

namespace fotrix {

// What the clip window needs of the capture control.
class ClipOwner {
 public:
  virtual ~ClipOwner() = default;
  // The final picture: a 24-bit bottom-up DIB, a 40-byte header and its rows.
  virtual std::span<const std::uint8_t> FinalPicture() = 0;
  // Saves a packed 24-bit DIB through the control's Save As.
  virtual void SaveClip(std::span<const std::uint8_t> packed_dib) = 0;
  // The module whose icon 247 and bitmap 285 the window shows.
  virtual HINSTANCE Module() = 0;
};

class CClipWindow {
 public:
  static constexpr char kClassName[] = "ClipperWin";
  static constexpr int kIcon = 247;
  static constexpr int kButtonBitmap = 285;

  // The frame window is not kept; `viewer` is the viewer that keeps this object.
  CClipWindow(CWnd* frame, void* viewer, ClipOwner* owner);
  ~CClipWindow();
  CClipWindow(const CClipWindow&) = delete;
  CClipWindow& operator=(const CClipWindow&) = delete;

  // Shows the part `clip` (picture pixels, top-down) of the final picture; the rectangle is
  // limited to the picture. FALSE when nothing of it lies on the picture.
  BOOL Create(RECT clip);

  HWND window() const { return window_; }
  int width() const { return clip_width_; }
  int height() const { return clip_height_; }
  const RECT& clip() const { return clip_rect_; }
  // The clip's rows as the window holds them (bottom-up, DWORD-aligned).
  std::span<const std::uint8_t> bits() const;
  std::size_t stride() const { return (static_cast<std::size_t>(clip_width_) * 3 + 3) & ~std::size_t(3); }
  // The caption button's rectangle in window coordinates.
  RECT ButtonRect() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT msg, WPARAM wparam, LPARAM lparam);
  void CopyClip();
  void DrawButton();
  void SaveClip();

  int clip_height_ = 0;
  int clip_width_ = 0;
  std::uint8_t* bits_ = nullptr;
  BITMAPINFOHEADER header_{};
  HBITMAP section_ = nullptr;
  RECT clip_rect_{};
  HWND window_ = nullptr;
  RECT button_{};
  ClipOwner* owner_;
  ATOM atom_ = 0;
};

}  // namespace fotrix

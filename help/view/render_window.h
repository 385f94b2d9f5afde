// CRenderWindow: the page view, a control of the help panel with a child window of its own
// class. It draws the laid-out page into a page buffer and copies it to the screen through a
// composition buffer; scrolling moves the window's contents and draws only the band that came
// into view, unless another window lies in front of the view.
#pragma once

#include <memory>

#include "ctlkit/panel_control_defaults.h"
#include "foundation/dib.h"
#include "layout/page_layout.h"
#include "view/layout_source.h"
#include "view/view_host.h"
#include "win/gdi.h"
#include "win/types.h"

namespace help {

inline constexpr const char* kRenderWindowClass = "RenderWindow";

bool RegisterRenderWindowClass(HINSTANCE library);
void UnregisterRenderWindowClass(HINSTANCE library);

class CRenderWindow final : public ctlkit::NorvControlImpl {
 public:
  // Where the view starts before the panel places it, and its colour before a page sets one.
  static constexpr LONG kInitialSize = 250;
  static constexpr COLORREF kInitialBackground = 0x808080;
  static constexpr COLORREF kCompositionFill = 0xFF0000;

  CRenderWindow(HINSTANCE library) : library_(library) {}

  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  // Keeps the panel and where the shown layout comes from and makes both buffers at the control's size; E_FAIL when
  // the scratch region cannot be made.
  HRESULT Init(HelpViewHost* ui, HelpLayoutSource* directory);
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT Paint(BITMAPINFO* info, void* bits, const RECT* area, const POINT* offset) override;

  // Draws the view again: afresh from the page's top (`scrolled` false) or at the scroll bars'
  // new place, moving what is shown and drawing only the uncovered band.
  void Repaint(bool scrolled);
  // Painting waits while the panel window is being moved or sized.
  void SetSizing(bool on);
  bool Sizing() const { return sizing_; }
  HRESULT SetBackgroundColour(COLORREF colour);
  // Whether a visible top-level window in front of the panel window overlaps the view.
  bool IsCovered();

  // Where the view shows the page, in pixels.
  POINT Origin() const { return origin_; }
  HelpScroll Scroll() const { return {origin_.x, origin_.y / CPageLayout::kLineHeight}; }
  // What the last WM_PAINT drew on the screen (view coordinates).
  RECT LastPaint() const { return lastPaint_; }

  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  ~CRenderWindow() override;
  SIZE ControlSize();
  const CPageLayout* Layout() const;
  void RemakeComposition();
  void PaintWindow(HWND window);
  void ShowLinkCursor(LPARAM point);
  void Click(UINT message, LPARAM point);

  HINSTANCE library_;
  ULONG references_ = 1;
  HWND parent_ = nullptr;
  HelpViewHost* ui_ = nullptr;
  HelpLayoutSource* directory_ = nullptr;
  bool sizing_ = false;
  bool scrollPending_ = false;
  POINT origin_{0, 0};
  HRGN scratch_ = nullptr;
  Dib page_;
  Dib composition_;
  COLORREF background_ = kInitialBackground;
  RECT band_{0, 0, 0, 0};
  RECT clip_{0, 0, 0, 0};
  RECT update_{0, 0, 0, 0};
  RECT lastPaint_{0, 0, 0, 0};
};

}  // namespace help

// NorvScroomBar: scroll and zoom in one thumb. The zoom z is the view's share of the whole, the
// position u the view's place in the room that is left. Dragging the thumb makes the whole screen
// a pad (along the bar scrolls, across it zooms) with the cursor hidden, and puts the cursor back
// over the thumb at the release; a click beside the thumb pages by one view at once.
#pragma once

#include <cstdint>

#include "ctlkit/control_base.h"

namespace ctlkit {

class NorvScroomBar final : public NorvControl {
 public:
  NorvScroomBar(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  long GetInt() override;
  HRESULT SetInt(long value) override;
  HRESULT GetDouble(double* out) override;
  HRESULT SetDouble(double value) override;
  HRESULT CreateWindow(HWND parent, long x, long y) override;
  HRESULT Save(IStorage* storage) override;
  HRESULT Load(IStorage* storage) override;

  // ---- The control base's operations --------------------------------------------------------------
  HRESULT Render(Dib* target, const RECT* area, const POINT* offset) override;
  LRESULT OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  LRESULT OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;
  HRESULT GetPreferredSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;

  // The screen point that stands for the present state during a drag, and the state a screen
  // point stands for.
  POINT ScreenPointFromState() const;
  void StateFromScreenPoint(POINT screen);

  double position() const { return u_; }
  // The thumb in pixels along the bar, as the state places it (and as it was last drawn).
  std::int32_t thumb_length() const { return thumb_length_; }
  std::int32_t thumb_start() const { return thumb_start_; }
  void PlaceThumb();

 private:
  LONG Length();
  LONG Thickness();
  std::int64_t range() const { return std::int64_t(maximum_) - minimum_; }
  // A new position from outside a drag: repaints and tells the linked control when it changed.
  void StorePosition(double u);

  double u_ = 0.0;
  double z_ = 1.0;
  double u_at_press_ = 0.0;
  double z_at_press_ = 1.0;
  std::int32_t maximum_ = 2147483647;
  std::int32_t minimum_ = 0;
  POINT press_point_{0, 0};
  std::int32_t thumb_length_ = 0;
  std::int32_t thumb_start_ = 0;
  std::int32_t thumb_start_at_press_ = 0;
  double minimum_zoom_ = 0.0;
  bool vertical_ = false;
  std::int32_t no_track_ = 0;
};

}  // namespace ctlkit

// NorvSequenceScrollBar: the rotary knob. An integer between a minimum and a maximum, shown as
// one frame of a panel picture sequence chosen by the value or, without one, as a round knob
// whose marker sweeps three quarters of a circle. The user drags it: by relative movement, the
// cursor put back after each change so that the drag never runs out of screen, or by the angle
// around the knob's centre.
#pragma once

#include <cstdint>

#include "control/sequence_name.h"
#include "ctlkit/control_base.h"

namespace ctlkit {

// Nonzero drags by the angle around the centre, zero by relative movement.
inline constexpr long kAttrAngularDrag = 93;
// The relative drag moves through the whole span over this many pixels.
inline constexpr long kKnobDragPixels = 200;

class NorvSequenceScrollBar final : public NorvControl {
 public:
  NorvSequenceScrollBar(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  // ---- INorvControl -----------------------------------------------------------------------------
  HRESULT SetAttribute(long id, LONG_PTR value) override;
  HRESULT GetAttribute(long id, void* out) override;
  long GetInt() override { return value_; }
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
  BOOL HitTest(POINT point) override;
  HRESULT GetMinimumSize(SIZE* out) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;

  // The panel picture sequence shown (empty: none), and showing another one by name: E_FAIL, and
  // nothing changes, when the panel's site cannot have it.
  const SequenceName& sequence() const { return sequence_; }
  HRESULT UseSequence(const char* name);

  // The marker's top-left corner in client coordinates, and its side.
  POINT MarkerOrigin() const;
  LONG MarkerSide() const { return minimum_size_.cx / 3; }
  // The sequence frame the value shows out of `count`.
  long FrameIndex(long count) const;
  // Takes the value from a client point of the drag; true when the cursor should be moved back
  // by the point's distance from the anchor.
  bool TrackPoint(POINT point);

 private:
  std::int64_t range() const { return std::int64_t(maximum_) - minimum_; }
  // The value's place in the range, 0.0 .. 1.0; 0.0 for an empty range.
  double Fraction() const;
  // Stores a value from outside a drag: repaints and tells the linked control when it changed.
  void StoreValue(std::int64_t value);
  // Moves the mouse cursor by the distance from `point` to the drag anchor.
  void ShiftCursor(POINT point) const;

  std::int32_t value_ = 0;
  std::int32_t maximum_ = 0x7FFFFFFF;
  std::int32_t minimum_ = 0;
  std::int32_t reference_ = 0;
  std::int32_t angular_ = 0;
  POINT anchor_{0, 0};
  SequenceName sequence_;
};

}  // namespace ctlkit

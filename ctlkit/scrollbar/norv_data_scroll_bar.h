// NorvDataScrollBar: the scroll bar for scrolling through data. Its state is the thumb's pixel
// start and end along the track: the start gives the integer value, the length the visible
// extent, linearly or quadratically. The user drags the thumb, drags its ends (the grips) to
// change the extent, or clicks beside it to move by one extent at the release.
#pragma once

#include <cstdint>

#include "ctlkit/control_base.h"

namespace ctlkit {

// Data scroll bar attributes beside the slider's 15, 16, 44, 76 and 88.
inline constexpr long kAttrVertical = 45;
inline constexpr long kAttrFixedThumb = 46;
inline constexpr long kAttrMinimumExtent = 79;
inline constexpr long kAttrQuadratic = 80;

// Parts of the bar a point lies on.
enum ScrollBarPart : long {
  kBarOutside = 0,
  kBarThumb = 1,
  kBarStartGrip = 2,
  kBarEndGrip = 3,
  kBarBefore = 4,
  kBarAfter = 5,
};

class NorvDataScrollBar final : public NorvControl {
 public:
  NorvDataScrollBar(IUnknown* outer, HRESULT* hr);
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
  BOOL HitTest(POINT point) override;
  HRESULT OnLinkedChange(NorvLinkRecord* record, long cookie) override;

  ScrollBarPart HitTestPart(POINT point);
  void TrackTo(POINT point, POINT press);

  // The thumb in pixels along the bar.
  std::int32_t thumb_start() const { return start_; }
  std::int32_t thumb_end() const { return end_; }

 private:
  // The bar's length w and thickness h from the requested size.
  LONG Length();
  LONG Thickness();
  // E: the furthest the thumb's end goes. T: the travel of a thumb of the minimum length h,
  // taken as 1 when the bar is too short for any.
  LONG FurthestEnd() { return Length() - Thickness() / 2; }
  LONG Travel();
  std::int64_t range() const { return std::int64_t(maximum_) - minimum_; }
  // The ratio of the thumb's length beyond h to the travel.
  double Ratio();
  // (along, across) of a client point.
  POINT Along(POINT point) const { return vertical_ ? POINT{point.y, point.x} : point; }
  // Moves the thumb to start at `start`, keeping its length and ending no later than E.
  void MoveThumb(std::int32_t start);
  void ThumbToStart();
  void ThumbToEnd();
  void ThumbChanged();

  std::int32_t start_ = 0;
  std::int32_t end_ = 10;
  std::int32_t start_at_press_ = 0;
  std::int32_t end_at_press_ = 0;
  std::int32_t maximum_ = 2147483647;
  std::int32_t minimum_ = 0;
  bool vertical_ = false;
  bool grips_ = true;
  std::int32_t no_track_ = 0;
  POINT press_point_{0, 0};
  ScrollBarPart pressed_part_ = kBarOutside;
  double minimum_extent_ = 0.0;
  std::int32_t quadratic_ = 0;
};

}  // namespace ctlkit

// The rotary knob's drag and face: relative or angular tracking, the marker's place and hit box,
// and the face drawn as a sequence frame or a lit knob with its marker.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/picture_draw.h"
#include "control/value_events.h"
#include "ctlkit/render_engine.h"
#include "knob/norv_sequence_scroll_bar.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// The marker sweeps three quarters of a circle, clockwise from 225 degrees at the minimum.
constexpr double kQuarterTurn = 1.570796327;
constexpr double kSweep = 4.712388981;
// Angles of the drag around the centre: below -5/8 pi they wrap round; from there to -3/8 pi,
// straight below the knob, nothing changes.
constexpr double kWrapBelow = -1.96349540875;
constexpr double kDeadZoneTop = -1.17809724525;
constexpr double kFullTurn = 6.283185308;
constexpr double kEighthTurn = 0.7853981635;
constexpr double kPerRadian = 0.21220659076148535;  // 2 / (3 pi)

}  // namespace

POINT NorvSequenceScrollBar::MarkerOrigin() const {
  const SIZE face = minimum_size_;
  const POINT at = area_offset();
  // Half the range points straight up; y grows downwards, hence the subtracted sine below. On a 60
  // x 60 face the radius is 20. At the minimum the angle is 3.927, both products truncate to -14,
  // and without an offset the origin is x = 30 - 14 - side / 2 and y = 30 + 14 - 10 = 34.
  const double angle = kQuarterTurn - (Fraction() - 0.5) * kSweep;
  const LONG radius = (face.cx / 2) * 2 / 3;
  const LONG side = MarkerSide();
  return POINT{at.x + face.cx / 2 + LONG(std::trunc(std::cos(angle) * radius)) - side / 2,
               at.y + face.cy / 2 - LONG(std::trunc(std::sin(angle) * radius)) - (face.cy / 3) / 2};
}

BOOL NorvSequenceScrollBar::HitTest(POINT point) {
  const SIZE window_size = size();
  if (point.x < 0 || point.y < 0 || point.x >= window_size.cx || point.y >= window_size.cy) return FALSE;
  const POINT marker = MarkerOrigin();
  // The hit area is the marker's box, not the whole face. On a face 60 wide the marker's radius is
  // 20 and the box 13.33 on a side.
  const double box = double((minimum_size_.cx / 2) * 2 / 3) * 2.0 / 3.0;
  const double x = point.x, y = point.y;
  return x >= marker.x && x <= marker.x + box && y >= marker.y && y <= marker.y + box;
}

// True asks the caller to put the cursor back. The angular drag has no need of that, and at either
// end of the range the relative drag has already done it here.
bool NorvSequenceScrollBar::TrackPoint(POINT point) {
  const std::int64_t range = this->range();
  if (angular_ != 0) {
    const SIZE face = minimum_size_;
    const POINT at = area_offset();
    // dx is positive to the left of the centre, so theta runs from 0 at the left over the top to
    // pi at the right.
    const double dx = double(face.cx / 2 + at.x - point.x), dy = double(face.cy / 2 + at.y - point.y);
    double theta = std::atan2(dy, dx);
    if (theta < kWrapBelow) theta += kFullTurn;
    if (theta <= kDeadZoneTop) return false;
    // Lower left, -pi / 4, is the minimum and lower right, 5 pi / 4 after wrapping, the maximum.
    // With a range of 100, a pointer level with the centre gives 16.67 on the left and 83.33 on
    // the right, cut to 16 and 83. The clamp covers the angles just beyond both marks.
    const double offset = std::trunc(double(range) * (theta + kEighthTurn) * kPerRadian);
    value_ = std::int32_t(std::clamp<std::int64_t>(std::int64_t(offset) + minimum_, minimum_, maximum_));
    return false;
  }
  // The span is the maximum itself when both ends share their high bits (a range from 0).
  const bool same_high_bits = ((std::uint32_t(minimum_) ^ std::uint32_t(maximum_)) & ~0xFFu) == 0;
  const std::int64_t span = std::llabs(same_high_bits ? std::int64_t(minimum_) + maximum_ : range);
  const std::int64_t moved = (anchor_.y - point.y) + (point.x - anchor_.x);
  // Renewed at each relative step, so OnLButtonUp compares with the value before its own last
  // step; the angular drag keeps the value from the press.
  reference_ = value_;
  const std::int64_t value = std::int64_t(value_) + span * moved / kKnobDragPixels;
  if (value < minimum_ || value > maximum_) {
    value_ = value < minimum_ ? minimum_ : maximum_;
    ShiftCursor(point);
    return false;
  }
  value_ = std::int32_t(value);
  return true;
}

void NorvSequenceScrollBar::ShiftCursor(POINT point) const {
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return;
  // Both points are client coordinates, but their difference is the same on the screen. With the
  // anchor at (20, 20) and the point at (25, 12) the cursor goes 5 left and 8 down, and the next
  // move is again measured from the anchor.
  SetCursorPos(cursor.x + anchor_.x - point.x, cursor.y + anchor_.y - point.y);
}

LRESULT NorvSequenceScrollBar::OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  SplitPointParam(&anchor_, lparam);
  state_ |= kStatePressed;
  SetCapture(hwnd);
  reference_ = value_;
  // The angular drag shows where it goes; the relative one hides the cursor it keeps putting back.
  SetCursor(angular_ != 0 ? ProviderCursor(2, IDC_SIZEALL) : nullptr);
  Invalidate(nullptr, FALSE);
  ReportPress(this, [this] { return notify(); });
  return 0;
}

LRESULT NorvSequenceScrollBar::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // A sink whose OnHover succeeds takes the whole message, a running drag included.
  if (INorvNotify* sink = notify(); sink != nullptr && SUCCEEDED(sink->OnHover(this, wparam, lparam))) return 0;
  if (state_ & kStatePressed) {
    const std::int32_t before = value_;
    POINT point;
    SplitPointParam(&point, lparam);
    const bool shift = TrackPoint(point);
    // A move too short for one step leaves the cursor where it is, so the distance adds up until
    // the division in TrackPoint yields a step; putting the cursor back here would lose it.
    if (value_ == before) return 0;
    if (shift) ShiftCursor(point);
    Invalidate(nullptr, FALSE);
    if (INorvNotify* sink = notify()) sink->OnTrack(this);
    NotifyLinked(nullptr);
    return 0;
  }
  if (state_ & kStateGhosted) return 0;
  return NorvControl::OnMouseMove(hwnd, message, wparam, lparam);
}

LRESULT NorvSequenceScrollBar::OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  if (!(state_ & kStatePressed)) return 0;
  if (GetCapture() == hwnd) ReleaseCapture();
  SetControlCursor();
  state_ &= ~kStatePressed;
  POINT point;
  SplitPointParam(&point, lparam);
  TrackPoint(point);
  const bool changed = value_ != reference_;
  if (changed) NotifyLinked(nullptr);
  ReportRelease(this, [this] { return notify(); }, changed);
  Invalidate(nullptr, FALSE);
  return 0;
}

HRESULT NorvSequenceScrollBar::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  if (RecalcLayout() == 0) return S_OK;
  const POINT origin = *offset;
  IUnknown* panel = attribute_state().panel;
  bool drawn = false;
  if (!sequence_.empty() && panel != nullptr) {
    if (ComRef<INorvBitmap> frame = sequence_.Frame(panel, FrameIndex(sequence_.Length(panel)))) {
      BlitBitmap(frame.get(), target, origin.x, origin.y, -1, -1, 0);
      drawn = true;
    }
  }
  // Also reached when the sequence exists but its frame cannot be had, so the lit knob stands in
  // for a missing picture.
  if (!drawn) {
    if (INorvRenderEngine* engine = render_engine()) {
      const LookBlock& look = this->look();
      const COLORREF colour = StateFaceColour(look, state_);
      BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
      const POINT face = area_offset();
      engine->DrawBulb(header, target->GetBits(), origin.x + face.x, origin.y + face.y, minimum_size_.cx,
                       minimum_size_.cy, colour);
      const POINT marker = MarkerOrigin();
      const LONG side = MarkerSide();
      // The dent goes over the finished bulb; in the other order the bulb would cover it.
      engine->DrawDent(header, target->GetBits(), origin.x + marker.x, origin.y + marker.y, side, side, colour);
    }
  }
  RenderTextOrMask(target, origin);
  return S_OK;
}

}  // namespace ctlkit

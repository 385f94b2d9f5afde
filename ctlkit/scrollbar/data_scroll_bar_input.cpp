// The data scroll bar's mouse handling and face: its parts, thumb and grip drags, clicks beside
// the thumb that move one extent at the release, and the look engine's track, thumb and grips.
#include <algorithm>
#include <cmath>

#include "control/value_events.h"
#include "ctlkit/render_engine.h"
#include "scrollbar/bar_shared.h"
#include "scrollbar/norv_data_scroll_bar.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

// Turns mouse input into changes of the thumb and draws the bar. OnLButtonDown records the part
// under the pointer and the thumb's place at the press; OnMouseMove and OnLButtonUp pass the press
// point and the current one to TrackTo, which works from that record. Positions are computed along
// and across the bar, with Along and PlaceOnBar swapping them for a vertical one. On screen the
// thumb lies about a quarter of the thickness further along than start_ and end_ say, and hit
// testing and drawing must both add that shift.
BOOL NorvDataScrollBar::HitTest(POINT point) {
  const POINT at = Along(point);
  return at.x >= 0 && at.x < Length() && at.y >= 0 && at.y < Thickness();
}

ScrollBarPart NorvDataScrollBar::HitTestPart(POINT point) {
  const POINT at = Along(point);
  const LONG w = Length(), h = Thickness();
  const LONG quarter = (h / 2) / 2, sixth = (h / 2) / 3;
  if (at.y < 0 || at.y >= h || at.x < 0 || at.x >= w) return kBarOutside;
  // With h 20 the shift is 5, so a thumb from 40 to 90 is hit at 45 to 94 along the bar and 5 to
  // 14 across it.
  if (at.x >= quarter + start_ && at.x < quarter + end_ && at.y >= quarter && at.y < h - quarter) {
    if (grips_) {
      // For that same thumb, 45 to 52 is the start grip and 88 to 94 the end grip. The start is
      // tested first, so it wins where the zones of a short thumb overlap.
      if (at.x < start_ + h / 2 + sixth) return kBarStartGrip;
      if (at.x > end_ - sixth) return kBarEndGrip;
    }
    return kBarThumb;
  }
  if (at.x < quarter + start_) return kBarBefore;
  if (at.x > quarter + end_) return kBarAfter;
  // The strips above and below the thumb end up here, so a press on them does nothing.
  return kBarOutside;
}

void NorvDataScrollBar::TrackTo(POINT point, POINT press) {
  // The distance is measured from the press, not from the last move, so a pointer that overshoots
  // a limit and returns finds the thumb in step with it again.
  const LONG delta = Along(point).x - Along(press).x;
  const std::int32_t furthest = FurthestEnd(), h = Thickness();
  switch (pressed_part_) {
    case kBarThumb:
      start_ = start_at_press_ + delta;
      end_ = end_at_press_ + delta;
      // At a limit the thumb stops without changing length: with the furthest end at 190, a thumb
      // from 40 to 90 dragged by 120 would reach 210 and is set back to 140 to 190.
      if (start_ < 0) {
        end_ = end_at_press_ - start_at_press_;
        start_ = 0;
      } else if (end_ > furthest) {
        start_ += furthest - end_;
        end_ = furthest;
      }
      break;
    case kBarStartGrip:
      start_ = std::max<std::int32_t>(start_at_press_ + delta, 0);
      // Dragging a grip stops when the thumb is one thickness long: with h 20 and the end at 60,
      // the start goes no further than 40.
      if (start_ + h > end_) start_ = end_ - h;
      break;
    case kBarEndGrip:
      end_ = std::min<std::int32_t>(end_at_press_ + delta, furthest);
      if (start_ + h > end_) end_ = start_ + h;
      break;
    case kBarBefore:
    case kBarAfter: {
      double extent = 0.0;
      GetDouble(&extent);
      const double step = double(range()) * extent;
      // With a range of 0 to 100 and an extent of 0.25, a value of 50 goes to 25 or to 75.
      const double target = pressed_part_ == kBarBefore ? GetInt() - step : GetInt() + step;
      // SetInt limits the value to the range; the double must first fit a long.
      SetInt(long(std::trunc(std::clamp(target, double(minimum_), double(maximum_)))));
      break;
    }
    case kBarOutside: break;
  }
}

LRESULT NorvDataScrollBar::OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  SplitPointParam(&press_point_, lparam);
  pressed_part_ = HitTestPart(press_point_);
  if (pressed_part_ == kBarOutside) return 0;
  state_ |= kStatePressed;
  SetCapture(hwnd);
  start_at_press_ = start_;
  end_at_press_ = end_;
  // A press beside the thumb only captures the mouse and records its place; the cursor, the redraw
  // and ReportPress belong to drags.
  if (pressed_part_ == kBarBefore || pressed_part_ == kBarAfter) return 0;
  SetCursor(LoadCursorA(nullptr, vertical_ ? IDC_SIZENS : IDC_SIZEWE));
  Invalidate(nullptr, FALSE);
  ReportPress(this, [this] { return notify(); });
  return 0;
}

LRESULT NorvDataScrollBar::OnMouseMove(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (state_ & kStatePressed) {
    // Without this return, TrackTo would move the thumb by another extent at every mouse move.
    if (pressed_part_ == kBarBefore || pressed_part_ == kBarAfter) return 0;
    const std::int32_t before_start = start_, before_end = end_;
    POINT point;
    SplitPointParam(&point, lparam);
    TrackTo(point, press_point_);
    if (start_ != before_start || end_ != before_end) {
      Invalidate(nullptr, FALSE);
      NotifyLinked(nullptr);
      if (INorvNotify* sink = notify()) sink->OnTrack(this);
    }
    return 0;
  }
  if (state_ & kStateGhosted) return 0;
  return NorvControl::OnMouseMove(hwnd, message, wparam, lparam);
}

LRESULT NorvDataScrollBar::OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lparam) {
  if (!(state_ & kStatePressed)) return 0;
  if (GetCapture() == hwnd) ReleaseCapture();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  POINT point;
  SplitPointParam(&point, lparam);
  // This applies the release point to a drag, and for a press beside the thumb it is the one call
  // that moves it.
  TrackTo(point, press_point_);
  // Cleared before ReportRelease, so code called from there finds the bar released, and before the
  // redraw, whose face colour depends on the state.
  state_ &= ~kStatePressed;
  const bool changed = start_ != start_at_press_ || end_ != end_at_press_;
  ReportRelease(this, [this] { return notify(); }, changed);
  if (changed) NotifyLinked(nullptr);
  Invalidate(nullptr, FALSE);
  return 0;
}

HRESULT NorvDataScrollBar::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  if (RecalcLayout() == 0) return S_OK;
  INorvRenderEngine* engine = render_engine();
  if (engine == nullptr) return S_OK;
  const LookBlock& look = this->look();
  const LONG w = Length(), h = Thickness(), edge = look.edge_size;
  const bool square = (look.reserved1 & 0x1) != 0;
  const COLORREF colour = StateFaceColour(look, state_);
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
  BYTE* bits = target->GetBits();
  auto place = [&](LONG along, LONG across, LONG length, LONG thickness) {
    return PlaceOnBar(vertical_, *offset, along, across, length, thickness);
  };
  if (no_track_ == 0) {
    const BarBox track = place(0, 0, w, h);
    engine->RelightRimPlain(header, bits, track.x, track.y, track.width, track.height, square ? edge : h / 2, 1,
                            nullptr);
  }
  const LONG quarter = (h / 2) / 2;
  // With h 20 a round thumb is 10 thick. A square one with an edge of 3 is 14 thick and starts 3
  // across, but is never thinner than the round one.
  const LONG thickness = square ? std::max(h - h / 2, h - 2 * edge) : h - h / 2;
  const LONG across = square ? (h - thickness) / 2 : quarter;
  const BarBox thumb = place(quarter + start_, across, end_ - start_, thickness);
  engine->DrawRoundBevel(header, bits, thumb.x, thumb.y, thumb.width, thumb.height, colour,
                         square ? 3 : (h - h / 2) / 2, 1, nullptr);
  if (grips_) {
    // Drawn after the thumb so that they lie on top of it. With h 20 and a thumb from 40 to 90,
    // the grips cover 45 to 54 and 85 to 94, flush with the thumb's ends.
    for (LONG along : {quarter + start_, end_ - quarter}) {
      const BarBox grip = place(along, quarter, h / 2, h - h / 2);
      engine->DrawBulb(header, bits, grip.x, grip.y, grip.width, grip.height, colour);
    }
  }
  return S_OK;
}

}  // namespace ctlkit

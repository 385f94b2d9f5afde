// The vertical scroll bar beside the bin window: a track of three pieces from "data\track.tga"
// (a 13-row top cap, a 10-row middle repeated to fill, a 13-row bottom cap) and a thumb of three
// pieces from "data\slider.tga" (three states one above the other: normal, hover, pressed; caps
// of 11 rows around a 6-row middle). The thumb's length and place follow the view's share of the
// content and its scroll position.
#pragma once

#include <array>

#include "rvx/ibin_browser.h"
#include "win/types.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

struct IPixvertManager;

namespace imageroamer {

inline constexpr LONG kTrackTop = 80;
inline constexpr LONG kTrackBottomInset = 20;
inline constexpr LONG kTrackRightInset = 36;
inline constexpr LONG kThumbRightInset = 33;

enum ThumbState { kThumbNormal, kThumbHover, kThumbPressed };

class ScrollBar {
 public:
  ScrollBar() = default;
  ScrollBar(const ScrollBar&) = delete;
  ScrollBar& operator=(const ScrollBar&) = delete;
  ~ScrollBar();

  bool Build(IPixvertManager* pictures, IZXR* raster, IWMX* display);
  void Release();
  // Places the track for a window of this size, then the thumb.
  void Place(LONG width, LONG height);
  // Ratio and position from the browser's layout; the thumb follows.
  void Update(const BinLayout& layout);
  // Pages up (-1) or down (+1); the scroll y the browser is to take.
  LONG Page(int direction, const BinLayout& layout);
  // The thumb drag: starts at a press at y, then each move gives the browser's scroll y.
  void BeginDrag(LONG y);
  LONG DragTo(LONG y, const BinLayout& layout);
  void SetState(ThumbState state);
  // Hides or shows the track and the thumb (while the search panel covers them).
  void SetHidden(bool hidden);

  bool OnThumb(LONG x, LONG y) const;
  // -1 above the thumb, +1 below it, 0 elsewhere (or on the thumb).
  int TrackSide(LONG x, LONG y) const;

  float ratio() const { return ratio_; }
  float position() const { return position_; }
  LONG thumb_top() const { return thumb_top_; }
  LONG thumb_bottom() const { return thumb_bottom_; }

 private:
  void PlaceThumb();
  LONG ScrollFor(const BinLayout& layout) const;

  IZXR* raster_ = nullptr;
  IWMX* display_ = nullptr;
  BYTE* track_bits_ = nullptr;
  BYTE* thumb_bits_ = nullptr;
  LONG track_width_ = 0;
  LONG thumb_width_ = 0;
  LONG thumb_state_height_ = 0;
  std::array<WmxSprite*, 3> track_{};
  std::array<WmxSprite*, 3> thumb_{};
  std::array<std::array<ZxrSurface, 3>, 3> thumb_sources_{};  // [state][piece]
  ThumbState state_ = kThumbNormal;
  LONG track_x_ = 0;
  LONG top_ = kTrackTop;
  LONG bottom_ = kTrackTop;
  LONG thumb_top_ = 0;
  LONG thumb_bottom_ = 0;
  LONG grab_ = 0;
  float ratio_ = 1.0f;
  float position_ = 0.0f;
};

}  // namespace imageroamer

/*
 * Draws a vertical scroll bar from six sprites and converts between the browser's scroll offset
 * and the thumb's place. ratio_ and position_, both shares between 0 and 1, are the shared state:
 * Update derives them from the layout, Page and DragTo change the position, and PlaceThumb turns
 * them into pixels. Page and DragTo then return the matching scroll y through ScrollFor. Place
 * sets the track's ends that this arithmetic rests on, and BeginDrag has to come before DragTo.
 */
#include "skin/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "pixvert/pixel_format.h"
#include "skin/art_file.h"

namespace imageroamer {

namespace {
constexpr LONG kScrollLayer = 1;
constexpr LONG kTrackCap = 13;
constexpr LONG kTrackMiddle = 10;
constexpr LONG kThumbCap = 11;
constexpr LONG kThumbMiddle = 6;

LONG ViewHeight(const BinLayout& layout) { return layout.viewBottom - layout.viewTop; }
LONG ContentHeight(const BinLayout& layout) { return layout.contentMaxY - layout.contentMinY; }
}  // namespace

ScrollBar::~ScrollBar() { Release(); }

void ScrollBar::Release() {
  if (display_ != nullptr) {
    for (WmxSprite*& sprite : track_) {
      if (sprite != nullptr) display_->DeleteSprite(sprite);
      sprite = nullptr;
    }
    for (WmxSprite*& sprite : thumb_) {
      if (sprite != nullptr) display_->DeleteSprite(sprite);
      sprite = nullptr;
    }
  }
  if (raster_ != nullptr) {
    if (track_bits_ != nullptr) raster_->FreeBuffer(track_bits_);
    if (thumb_bits_ != nullptr) raster_->FreeBuffer32(thumb_bits_);
  }
  track_bits_ = thumb_bits_ = nullptr;
}

bool ScrollBar::Build(IPixvertManager* pictures, IZXR* raster, IWMX* display) {
  raster_ = raster;
  display_ = display;
  ArtBuffer track;
  ArtBuffer thumb;
  if (!LoadArt(pictures, raster, "data\\track.tga", pixvert::PF_RGB24, &track)) return false;
  // Kept in the member at once, so that Release frees it if a later step fails.
  track_bits_ = track.bits;
  if (!LoadArt(pictures, raster, "data\\slider.tga", pixvert::PF_RGBA32, &thumb)) return false;
  thumb_bits_ = thumb.bits;
  // The track needs at least 2 * 13 + 10 = 36 rows and the thumb 3 * (2 * 11 + 6) = 84, or the
  // pieces below would reach outside their buffers.
  if (track.height < 2 * kTrackCap + kTrackMiddle || thumb.height < 3 * (2 * kThumbCap + kThumbMiddle)) return false;
  track_width_ = track.width;
  thumb_width_ = thumb.width;
  thumb_state_height_ = thumb.height / 3;

  const LONG track_stride = track.width * 3;
  // Pairs of first row and row count. The bottom cap is counted from the picture's end, so in a
  // picture taller than 36 rows the rows between middle and cap go unused.
  const LONG track_rows[3][2] = {{0, kTrackCap}, {kTrackCap, kTrackMiddle}, {track.height - kTrackCap, kTrackCap}};
  for (int i = 0; i < 3; ++i) {
    const ZxrSurface source{track_bits_ + std::size_t(track_rows[i][0]) * std::size_t(track_stride), ZXR_FORMAT_RGB24,
                            track_stride, track.width, track_rows[i][1]};
    if (FAILED(display->CreateSpriteArea(&track_[std::size_t(i)], kScrollLayer, 0, 0, track.width, track_rows[i][1],
                                         i == 1 ? WMX_SPRITE_TILED : 0)))
      return false;
    display->SetSpriteSource(track_[std::size_t(i)], &source);
  }
  const LONG thumb_stride = thumb.width * 4;
  for (int state = 0; state < 3; ++state) {
    // With states of 28 rows, state 1 starts at row 28: top cap 28 to 38, middle 39 to 44, bottom
    // cap 45 to 55.
    const LONG base = state * thumb_state_height_;
    const LONG rows[3][2] = {{base, kThumbCap},
                             {base + kThumbCap, kThumbMiddle},
                             {base + thumb_state_height_ - kThumbCap, kThumbCap}};
    for (int piece = 0; piece < 3; ++piece) {
      thumb_sources_[std::size_t(state)][std::size_t(piece)] = {
          thumb_bits_ + std::size_t(rows[piece][0]) * std::size_t(thumb_stride), ZXR_FORMAT_ARGB32, thumb_stride,
          thumb.width, rows[piece][1]};
    }
  }
  for (int piece = 0; piece < 3; ++piece) {
    const ZxrSurface& source = thumb_sources_[0][std::size_t(piece)];
    if (FAILED(display->CreateSpriteArea(&thumb_[std::size_t(piece)], kScrollLayer, 0, 0, thumb.width, source.height,
                                         piece == 1 ? WMX_SPRITE_TILED : 0)))
      return false;
    display->SetSpriteSource(thumb_[std::size_t(piece)], &source);
  }
  return true;
}

void ScrollBar::Place(LONG width, LONG height) {
  // The track's ends are stored even when there are no sprites yet. A height of 600 gives 80 to
  // 580, and the middle piece then fills 500 - 26 = 474 rows between the caps.
  track_x_ = width - kTrackRightInset;
  top_ = kTrackTop;
  bottom_ = height - kTrackBottomInset;
  if (track_[0] == nullptr) return;
  display_->SetSpritePosition(track_[0], track_x_, top_);
  display_->SetSpritePosition(track_[1], track_x_, top_ + kTrackCap);
  display_->SetSpriteSize(track_[1], track_width_, std::max<LONG>(0, bottom_ - top_ - 2 * kTrackCap));
  display_->SetSpritePosition(track_[2], track_x_, bottom_ - kTrackCap);
  PlaceThumb();
}

void ScrollBar::PlaceThumb() {
  // Leaves 4 pixels free at both ends of the track. With a track from 80 to 580, ratio 0.25 and
  // position 0.5, the free length is 492, the thumb is 123 long and its top is 80 + floor(184.5 +
  // 4) = 268.
  const LONG free_length = bottom_ - top_ - 8;
  const LONG length = LONG(std::floor(float(free_length) * ratio_));
  const LONG top = top_ + LONG(std::floor(float(free_length - length) * position_ + 4.0f));
  const LONG bottom = top + length;
  if (thumb_[0] == nullptr) {
    thumb_top_ = top;
    thumb_bottom_ = bottom;
    return;
  }
  // Marks the old place before the move and the new place after it, so that no trace of the thumb
  // is left behind.
  for (WmxSprite* sprite : thumb_) display_->InvalidateSprite(sprite);
  thumb_top_ = top;
  thumb_bottom_ = bottom;
  const LONG x = track_x_ + (kTrackRightInset - kThumbRightInset);
  display_->SetSpritePosition(thumb_[0], x, top);
  display_->SetSpritePosition(thumb_[1], x, top + kThumbCap);
  display_->SetSpriteSize(thumb_[1], thumb_width_, std::max<LONG>(0, length - 2 * kThumbCap));
  display_->SetSpritePosition(thumb_[2], x, bottom - kThumbCap);
  for (WmxSprite* sprite : thumb_) display_->InvalidateSprite(sprite);
}

void ScrollBar::Update(const BinLayout& layout) {
  const LONG view = ViewHeight(layout);
  const LONG content = ContentHeight(layout);
  // scrollY is zero or negative as the content moves up. A view of 300 over content of 1200 at
  // scrollY -450 gives ratio 0.25 and position 0.5. The lower limit of 0.1 keeps the thumb long
  // enough to grab, and content that fits the view gives position 0 without a division.
  ratio_ = content > 0 ? std::clamp(float(view) / float(content), 0.1f, 1.0f) : 1.0f;
  position_ = content > view ? std::clamp(float(-layout.scrollY) / float(content - view), 0.0f, 1.0f) : 0.0f;
  PlaceThumb();
}

LONG ScrollBar::ScrollFor(const BinLayout& layout) const {
  // The inverse of Update's position: a range of 900 at 0.5 gives -450. Content shorter than the
  // view gives 0.
  const LONG range = std::max<LONG>(0, ContentHeight(layout) - ViewHeight(layout));
  return -LONG(std::floor(float(range) * position_));
}

LONG ScrollBar::Page(int direction, const BinLayout& layout) {
  // The step is a share of the scroll range: ratio 0.25 over a range of 900 moves by 225.
  position_ = std::clamp(position_ + float(direction) * ratio_, 0.0f, 1.0f);
  PlaceThumb();
  return ScrollFor(layout);
}

// Remembers how far below the thumb's top the press was, so the thumb doesn't jump to the mouse.
void ScrollBar::BeginDrag(LONG y) { grab_ = y - thumb_top_; }

LONG ScrollBar::DragTo(LONG y, const BinLayout& layout) {
  const LONG free_length = bottom_ - top_ - 8;
  // The distance the thumb's top can travel. A thumb that fills the free length leaves 0, which
  // must not be divided by. With a track top of 80, a span of 369 and a grab of 10, y 378 gives
  // 285 / 369, about 0.77.
  const LONG span = free_length - (thumb_bottom_ - thumb_top_);
  position_ = span > 0 ? std::clamp(float(y - grab_ - top_ - 3) / float(span), 0.0f, 1.0f) : 0.0f;
  PlaceThumb();
  return ScrollFor(layout);
}

void ScrollBar::SetState(ThumbState state) {
  // Without sprites the new state isn't recorded either. The three states have pieces of equal
  // size, so swapping the sources needs no new placing.
  if (state == state_ || thumb_[0] == nullptr) return;
  state_ = state;
  for (std::size_t piece = 0; piece < 3; ++piece) {
    display_->SetSpriteSource(thumb_[piece], &thumb_sources_[std::size_t(state)][piece]);
    display_->InvalidateSprite(thumb_[piece]);
  }
}

void ScrollBar::SetHidden(bool hidden) {
  if (display_ == nullptr) return;
  for (auto* sprites : {&track_, &thumb_}) {
    for (WmxSprite* sprite : *sprites) {
      // A Build that failed partway leaves some sprites null.
      if (sprite == nullptr) continue;
      if (hidden) {
        display_->InvalidateSprite(sprite);
        display_->SetSpriteFlags(sprite, WMX_SPRITE_HIDDEN);
      } else {
        display_->ClearSpriteFlags(sprite, WMX_SPRITE_HIDDEN);
        display_->InvalidateSprite(sprite);
      }
    }
  }
}

bool ScrollBar::OnThumb(LONG x, LONG y) const {
  // The thumb stands 36 - 33 = 3 pixels right of the track's left edge.
  const LONG left = track_x_ + (kTrackRightInset - kThumbRightInset);
  return x >= left && x < left + thumb_width_ && y >= thumb_top_ && y < thumb_bottom_;
}

// The sign fits Page's direction argument, and 0 means there is nothing to page.
int ScrollBar::TrackSide(LONG x, LONG y) const {
  if (x < track_x_ || x >= track_x_ + track_width_ || y < top_ || y >= bottom_) return 0;
  if (y < thumb_top_) return -1;
  if (y >= thumb_bottom_) return 1;
  return 0;
}

}  // namespace imageroamer

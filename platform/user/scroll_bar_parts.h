// Where the parts of a window's own scroll bar lie: the arrow at each end, the track between
// them and the thumb in it. Painting, hit testing and the mouse's tracking loop all measure the
// bar here, so that a click lands on the part that is drawn under it.
#pragma once

#include <algorithm>

#include "user/window_tree.h"
#include "win/user_constants.h"

namespace norv::platform::user {

struct ScrollBarParts {
  RECT bar{};            // the whole bar (window coordinates)
  RECT back{};           // the arrow up or left
  RECT forward{};        // the arrow down or right
  RECT thumb{};          // empty when the track is too short for one
  int track_start = 0;   // along the bar: where the track between the arrows begins
  int track_length = 0;  // and its length
  bool vertical = false;
};

// The parts of bar `which` (SB_HORZ or SB_VERT) with its thumb at `pos`. Lock held by the caller.
inline ScrollBarParts scroll_bar_parts(const Window& w, int which, int pos) {
  ScrollBarParts parts;
  parts.vertical = which == SB_VERT;
  const RECT client = rect_offset(w.client, -w.rect.left, -w.rect.top);
  parts.bar = parts.vertical ? RECT{client.right, client.top, client.right + kScrollBarSize, client.bottom}
                             : RECT{client.left, client.bottom, client.right, client.bottom + kScrollBarSize};
  const int start = parts.vertical ? parts.bar.top : parts.bar.left;
  const int length = parts.vertical ? parts.bar.bottom - parts.bar.top : parts.bar.right - parts.bar.left;
  // Short bars share their length between the two arrows.
  const int arrow = std::min(kScrollBarSize, length / 2);
  auto along = [&](int from, int to) {
    return parts.vertical ? RECT{parts.bar.left, from, parts.bar.right, to} : RECT{from, parts.bar.top, to, parts.bar.bottom};
  };
  parts.back = along(start, start + arrow);
  parts.forward = along(start + length - arrow, start + length);
  parts.track_start = start + arrow;
  parts.track_length = length - 2 * arrow;
  const Window::ScrollBar& state = w.scroll[which];
  const int low = std::min(state.min, state.max), high = std::max(state.min, state.max);
  if (parts.track_length >= kScrollBarSize && high > low) {
    const int travel = parts.track_length - kScrollBarSize;
    const int offset = int(long(travel) * (std::clamp(pos, low, high) - low) / (high - low));
    parts.thumb = along(parts.track_start + offset, parts.track_start + offset + kScrollBarSize);
  }
  return parts;
}

// The position whose thumb begins at `thumb_start` along the bar (nearest, within the range).
inline int scroll_pos_for_thumb(const ScrollBarParts& parts, const Window::ScrollBar& state, int thumb_start) {
  const int low = std::min(state.min, state.max), high = std::max(state.min, state.max);
  const int travel = parts.track_length - kScrollBarSize;
  if (travel <= 0 || high <= low) return low;
  const long offset = std::clamp(thumb_start - parts.track_start, 0, travel);
  return low + int((offset * (high - low) + travel / 2) / travel);
}

}  // namespace norv::platform::user

/*
 * Keeps a set of pixels as a list of half-open rectangles in bands: rectangles of a band share top
 * and bottom and run left to right without touching, and bands run top to bottom without
 * overlapping. Building and combining both cut the plane at every distinct top and bottom edge,
 * work out the spans of each strip, and let append_band join strips that turn out alike. The
 * binary searches and the comparison rely on this form, so code that changes the list must keep
 * it.
 */
#include "gdi/region.h"

#include <algorithm>

#include "win/gdi.h"

namespace norv::gdi {
namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;

// The spans of a banded rectangle list that cover the whole band [y0, y1).
Spans spans_in_band(const std::vector<RECT>& rects, LONG y0) {
  // Testing y0 alone is enough because the caller cuts strips at every rectangle edge, so no
  // rectangle starts or ends inside one.
  Spans out;
  // The binary search needs bottoms that never decrease down the list, which the band order gives.
  auto it = std::partition_point(rects.begin(), rects.end(),
                                 [&](const RECT& r) { return r.bottom <= y0; });
  for (; it != rects.end() && it->top <= y0; ++it) {
    if (y0 < it->bottom) out.emplace_back(it->left, it->right);
  }
  return out;
}

bool keep(bool in_a, bool in_b, int mode) {
  switch (mode) {
    case RGN_AND: return in_a && in_b;
    case RGN_OR: return in_a || in_b;
    case RGN_XOR: return in_a != in_b;
    case RGN_DIFF: return in_a && !in_b;
    // Other modes, such as RGN_COPY, yield the first region unchanged.
    default: return in_a;
  }
}

bool covered(const Spans& spans, LONG x) {
  for (const auto& [l, r] : spans) {
    if (x >= l && x < r) return true;
  }
  return false;
}

// Cuts the row at every span end of both inputs and decides each piece by its left end, as
// coverage cannot change within a piece. For a = [0, 10) and b = [5, 15) the cuts are 0, 5, 10 and
// 15: RGN_XOR keeps [0, 5) and [10, 15), while RGN_OR keeps all three pieces, joined into [0, 15).
Spans combine_spans(const Spans& a, const Spans& b, int mode) {
  std::vector<LONG> xs;
  for (const auto& [l, r] : a) { xs.push_back(l); xs.push_back(r); }
  for (const auto& [l, r] : b) { xs.push_back(l); xs.push_back(r); }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!keep(covered(a, xs[i]), covered(b, xs[i]), mode)) continue;
    if (!out.empty() && out.back().second == xs[i]) out.back().second = xs[i + 1];
    else out.emplace_back(xs[i], xs[i + 1]);
  }
  return out;
}

// Appends one band, merging it into the previous band when that one ends at y0 with the
// same spans.
void append_band(std::vector<RECT>& rects, std::size_t& last_band_start, LONG y0, LONG y1,
                 const Spans& spans) {
  // An empty strip adds nothing, and the gap it leaves stops the bands around it from merging, as
  // the earlier bottom no longer equals the next y0.
  if (spans.empty()) return;
  if (last_band_start < rects.size()) {
    std::size_t count = rects.size() - last_band_start;
    bool same = rects[last_band_start].bottom == y0 && count == spans.size();
    for (std::size_t i = 0; same && i < count; ++i) {
      same = rects[last_band_start + i].left == spans[i].first &&
             rects[last_band_start + i].right == spans[i].second;
    }
    if (same) {
      // Growing the band downwards replaces adding a new one: {0, 0, 10, 5} followed by the span
      // [0, 10) for rows 5 to 8 becomes {0, 0, 10, 8}.
      for (std::size_t i = last_band_start; i < rects.size(); ++i) rects[i].bottom = y1;
      return;
    }
  }
  last_band_start = rects.size();
  for (const auto& [l, r] : spans) rects.push_back(RECT{l, y0, r, y1});
}

void add_edges(std::vector<LONG>& ys, const std::vector<RECT>& rects) {
  for (const RECT& r : rects) { ys.push_back(r.top); ys.push_back(r.bottom); }
}

}  // namespace

// An empty or inverted rectangle gives the empty region.
Region::Region(const RECT& rect) {
  if (rect.left < rect.right && rect.top < rect.bottom) rects_.push_back(rect);
}

// The input may overlap, repeat and come in any order; empty and inverted rectangles are dropped
// first.
Region Region::from_rects(std::span<const RECT> input) {
  std::vector<RECT> valid;
  for (const RECT& r : input) {
    if (r.left < r.right && r.top < r.bottom) valid.push_back(r);
  }
  std::vector<LONG> ys;
  add_edges(ys, valid);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  std::size_t last_band = 0;
  // Written as i + 1 so that an empty edge list, whose unsigned size less one would wrap round,
  // runs no strip.
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    Spans spans;
    for (const RECT& r : valid) {
      if (r.top <= ys[i] && ys[i] < r.bottom) spans.emplace_back(r.left, r.right);
    }
    std::sort(spans.begin(), spans.end());
    Spans merged;
    for (const auto& s : spans) {
      // Touching spans merge as well as overlapping ones: [0, 4) and [4, 9) become [0, 9). The
      // maximum keeps a span that lies inside the previous one from shortening it.
      if (!merged.empty() && s.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, s.second);
      } else {
        merged.push_back(s);
      }
    }
    append_band(out.rects_, last_band, ys[i], ys[i + 1], merged);
  }
  return out;
}

RECT Region::bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_.front();
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
    b.top = std::min(b.top, r.top);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int Region::complexity() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Gives the index of the first rectangle whose bottom lies below row y, or the list's size when
// there is none. That rectangle may still start further down than y.
std::size_t Region::first_band_at_or_below(int y) const {
  auto it = std::partition_point(rects_.begin(), rects_.end(),
                                 [&](const RECT& r) { return r.bottom <= y; });
  return static_cast<std::size_t>(it - rects_.begin());
}

bool Region::contains(int x, int y) const {
  bool found = false;
  for_each_span(y, [&](LONG l, LONG r) { found = found || (x >= l && x < r); });
  return found;
}

bool Region::intersects(const RECT& rect) const {
  for (const RECT& r : rects_) {
    // Strict comparisons, as edges are half-open: rectangles that only share an edge do not
    // intersect.
    if (r.left < rect.right && rect.left < r.right && r.top < rect.bottom && rect.top < r.bottom)
      return true;
  }
  return false;
}

// Every rectangle moves by the same amount, so the band order survives without rebuilding.
void Region::offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

// Comparing the lists compares the pixel sets, because maximal spans and merged bands leave just
// one list for each set.
bool Region::operator==(const Region& other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = other.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom)
      return false;
  }
  return true;
}

Region Region::combine(const Region& a, const Region& b, int mode) {
  std::vector<LONG> ys;
  add_edges(ys, a.rects_);
  add_edges(ys, b.rects_);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // The result is built apart from a and b, so neither input is altered while its strips are still
  // being read.
  Region out;
  std::size_t last_band = 0;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    Spans spans = combine_spans(spans_in_band(a.rects_, ys[i]), spans_in_band(b.rects_, ys[i]), mode);
    append_band(out.rects_, last_band, ys[i], ys[i + 1], spans);
  }
  return out;
}

}  // namespace norv::gdi

#include "gdi/wide_pen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace norv::gdi {
namespace {

struct Centre {
  double x, y;
};

// The nib swept from one centre to the next, and the rows whose centres it can reach.
struct Sweep {
  Centre from, to;
  long long first_row, last_row;
};

struct Interval {
  double left, right;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Where row centre `yc` crosses the nib of radius `r` centred on `c`.
std::optional<Interval> nib_on_row(Centre c, double r, double yc) {
  const double dy = yc - c.y;
  if (std::abs(dy) > r) return std::nullopt;
  const double half = std::sqrt(r * r - dy * dy);
  return Interval{c.x - half, c.x + half};
}

// Where row centre `yc` crosses the band between the two edges offset by `r` from the segment,
// between the perpendiculars through its ends.
std::optional<Interval> band_on_row(const Sweep& s, double r, double yc) {
  const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return std::nullopt;
  const double ry = yc - s.from.y;
  double lo = -kInfinity, hi = kInfinity;
  // coefficient * (x - from.x) + constant must lie within [low, high].
  auto keep = [&](double coefficient, double constant, double low, double high) {
    if (coefficient == 0) return constant >= low && constant <= high;
    double a = s.from.x + (low - constant) / coefficient, b = s.from.x + (high - constant) / coefficient;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
    return lo <= hi;
  };
  // Along the segment (projection onto it), then across it (distance from its line).
  if (!keep(dx, ry * dy, 0, length * length) || !keep(dy, -ry * dx, -r * length, r * length)) return std::nullopt;
  return Interval{lo, hi};
}

// The swept nib is convex, so its row is one interval: the hull of the two end nibs' and the
// band's. The band is as wide as the nib's widest row, which for even widths lies half a row
// off the centre.
std::optional<Interval> sweep_on_row(const Sweep& s, double r, double band, double yc) {
  std::optional<Interval> out;
  for (std::optional<Interval> part : {nib_on_row(s.from, r, yc), nib_on_row(s.to, r, yc), band_on_row(s, band, yc)}) {
    if (!part) continue;
    out = out ? Interval{std::min(out->left, part->left), std::max(out->right, part->right)} : *part;
  }
  return out;
}

// Columns are rounded as a stamped nib rounds its span's ends; far-off ends are kept far off.
int column(double x) {
  constexpr double kFar = 1 << 30;
  return static_cast<int>(std::lround(std::clamp(x, -kFar, kFar)));
}

}  // namespace

void stroke_wide_path(Painter& painter, std::span<const POINT> points, bool closed, int width,
                      std::uint32_t value, int rop2) {
  if (points.empty() || width < 2) return;
  const double r = width / 2.0;
  const double centre_dy = width % 2 != 0 ? 0.5 : 0.0;
  const double band = width % 2 != 0 ? r : std::sqrt(r * r - 0.25);
  const RECT reach = painter.reach();
  auto centre = [&](double x, double y) { return Centre{x + 0.5, y + centre_dy}; };

  std::vector<Sweep> sweeps;
  auto add = [&](Centre from, Centre to) {
    const double top = std::min(from.y, to.y) - r, bottom = std::max(from.y, to.y) + r;
    const double left = std::min(from.x, to.x) - r, right = std::max(from.x, to.x) + r;
    // Rows whose centres the sweep reaches, cut to the clip's rows; nothing when it misses.
    const double first = std::max(std::ceil(top - 0.5), static_cast<double>(reach.top));
    const double last = std::min(std::floor(bottom - 0.5), static_cast<double>(reach.bottom) - 1);
    if (first > last || right < reach.left || left > reach.right) return;
    sweeps.push_back({from, to, static_cast<long long>(first), static_cast<long long>(last)});
  };
  const std::size_t segments = closed ? points.size() : points.size() - 1;
  for (std::size_t i = 0; i < segments; ++i) {
    const POINT a = points[i], b = points[(i + 1) % points.size()];
    if (a.x == b.x && a.y == b.y) continue;
    Centre to = centre(b.x, b.y);
    if (!closed && i + 1 == segments) {
      // The end point is left out: the nib stops one step before it.
      const double steps = static_cast<double>(std::max(std::llabs(static_cast<long long>(b.x) - a.x),
                                                        std::llabs(static_cast<long long>(b.y) - a.y)));
      to = centre(b.x - (static_cast<double>(b.x) - a.x) / steps, b.y - (static_cast<double>(b.y) - a.y) / steps);
    }
    add(centre(a.x, a.y), to);
  }
  if (sweeps.empty()) return;
  std::sort(sweeps.begin(), sweeps.end(), [](const Sweep& p, const Sweep& q) { return p.first_row < q.first_row; });
  long long last_row = sweeps.front().last_row;
  for (const Sweep& s : sweeps) last_row = std::max(last_row, s.last_row);

  std::vector<const Sweep*> active;
  std::vector<std::pair<int, int>> spans;
  std::size_t next = 0;
  for (long long y = sweeps.front().first_row; y <= last_row && !painter.spent(); ++y) {
    while (next < sweeps.size() && sweeps[next].first_row <= y) active.push_back(&sweeps[next++]);
    std::erase_if(active, [y](const Sweep* s) { return s->last_row < y; });
    painter.charge(static_cast<long long>(active.size()));
    spans.clear();
    for (const Sweep* s : active) {
      if (auto part = sweep_on_row(*s, r, band, static_cast<double>(y) + 0.5)) {
        const int left = column(part->left), right = column(part->right);
        if (left < right) spans.emplace_back(left, right);
      }
    }
    // Overlapping sweeps (joints, crossings) are merged so that each pixel is written once.
    std::sort(spans.begin(), spans.end());
    for (std::size_t k = 0; k < spans.size();) {
      int left = spans[k].first, right = spans[k].second;
      for (++k; k < spans.size() && spans[k].first <= right; ++k) right = std::max(right, spans[k].second);
      painter.solid_span(static_cast<int>(y), left, right, value, rop2);
    }
  }
}

}  // namespace norv::gdi

// Renderers that light pixels already there: a picture seen through a bevelled frame, and a
// ridge or groove relit around a flat-lit area.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ctlkit/render_engine.h"
#include "look/int_sqrt.h"
#include "look/lighting.h"

namespace ctlkit {

using look::LightOf;
using look::MakeRect;
using look::Rect;
using look::Surface24;

namespace {

// Where a pixel lies in a frame of bands r wide around (x, y, width, height): which band
// across and down, and its distance inside that band.
struct BandPlace {
  int column_band;  // -1 left, 0 middle, 1 right
  int row_band;     // -1 top, 0 middle, 1 bottom
  int j;            // left/right: 0 at the inner column, r - 1 at the outer one
  int t;            // top/bottom: row offset counted from the band's first row
};

BandPlace PlaceIn(int px, int py, LONG x, LONG y, LONG width, LONG height, int r) {
  BandPlace place{0, 0, 0, 0};
  if (px < x + r) {
    place.column_band = -1;
    place.j = r - 1 - (px - x);
  } else if (px >= x + width - r) {
    place.column_band = 1;
    place.j = px - (x + width - r);
  }
  if (py < y + r) {
    place.row_band = -1;
    place.t = py - y;
  } else if (py >= y + height - r) {
    place.row_band = 1;
    place.t = py - (y + height - r);
  }
  return place;
}

int BevelEntry(const BandPlace& place, int r) {
  if (r == 0) return 528;
  int row = 528;
  if (place.row_band < 0) row = ((15 * place.t - 15 * r) / r) * 32 + 528;
  if (place.row_band > 0) row = ((15 * (place.t + 1)) / r) * 32 + 528;
  return row + place.column_band * ((15 * place.j) / r);
}

}  // namespace

HRESULT NorvRenderEngine::ShadePictureBevelWith(BITMAPINFOHEADER* dstBih, BYTE* dstBits, BITMAPINFOHEADER* srcBih,
                                                BYTE* srcBits, LONG x, LONG y, LONG width, LONG height, LONG edge,
                                                LONG grain, bool textured) {
  const Surface24 dst(dstBih, dstBits);
  const Surface24 src(srcBih, srcBits);
  if (!dst.ok() || !src.ok()) return E_INVALIDARG;
  Rect visible = MakeRect(x, y, width, height).intersect(dst.bounds());
  // The source is read at the same offset from its own origin: only pixels it has are shaded.
  visible = visible.intersect(MakeRect(x, y, src.width(), src.height()));
  if (visible.empty()) return 1;
  const int r = std::clamp<LONG>(std::min<LONG>({edge, width / 2, height / 2}), 0, INT32_MAX);
  for (int py = visible.top; py < visible.bottom; ++py) {
    BYTE* d = dst.pixel(visible.left, py);
    const BYTE* s = src.pixel(visible.left - x, py - y);
    for (int px = visible.left; px < visible.right; ++px, d += 3, s += 3) {
      const BandPlace place = PlaceIn(px, py, x, y, width, height, r);
      int e = BevelEntry(place, r);
      if (e < 1 || e > 1023 || NormalZ(e) == 0) continue;
      if (textured) {
        // The grain follows each band: distances inside the band, so the pattern is fixed for a
        // shape and size wherever it is drawn.
        const int hx = place.column_band != 0 ? place.j : px - (x + r);
        const int hy = place.row_band != 0 ? place.t : py - (y + r);
        e = look::Jitter(e, 5000 + hx, 5000 + hy, grain);
      }
      const look::Light light = LightOf(*this, e);
      d[0] = light(s[0]);
      d[1] = light(s[1]);
      d[2] = light(s[2]);
    }
  }
  return 0;
}

HRESULT NorvRenderEngine::ShadePictureBevel(BITMAPINFOHEADER* dstBih, BYTE* dstBits, BITMAPINFOHEADER* srcBih,
                                            BYTE* srcBits, LONG x, LONG y, LONG width, LONG height, LONG edge) {
  return ShadePictureBevelWith(dstBih, dstBits, srcBih, srcBits, x, y, width, height, edge, 0, false);
}

HRESULT NorvRenderEngine::ShadePictureBevelTextured(BITMAPINFOHEADER* dstBih, BYTE* dstBits, BITMAPINFOHEADER* srcBih,
                                                    BYTE* srcBits, LONG x, LONG y, LONG width, LONG height, LONG,
                                                    LONG edge, LONG grain) {
  return ShadePictureBevelWith(dstBih, dstBits, srcBih, srcBits, x, y, width, height, edge, grain, true);
}

HRESULT NorvRenderEngine::RelightRimPlain(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                          LONG radius, LONG depth, const RECT* clip) {
  return RelightRim(bih, bits, x, y, width, height, radius, depth, clip, 0);
}

HRESULT NorvRenderEngine::RelightRim(BITMAPINFOHEADER* bih, BYTE* bits, LONG x, LONG y, LONG width, LONG height,
                                     LONG radius, LONG depth, const RECT* clip, LONG) {
  const Surface24 surface(bih, bits);
  if (!surface.ok()) return E_INVALIDARG;
  const Rect visible = look::VisiblePart(surface, MakeRect(x, y, width, height), clip);
  if (visible.empty()) return 1;
  const int r = std::max<int>(std::min<LONG>({height >> 1, width >> 1, radius}), 0);
  const int step = 15 / std::max<int>(std::abs(depth), 1);
  std::vector<int> profile(static_cast<std::size_t>(r) + 1);
  for (int k = 0; k <= r; ++k) {
    profile[k] = (k < r / 2 ? step * k : step * (r - k)) / std::max(r, 1);
    if (depth < 0) profile[k] = -profile[k];
  }
  // The flat-lit pixel's light taken back out to find the colour it was painted with.
  const int s0 = specular(528);
  const int d0 = diffuse(528);
  const std::int64_t k_back = 2147483647 / std::max((d0 * (256 - s0)) >> 8, 1);
  auto relight = [&](BYTE* p, int entry) {
    const look::Light light = LightOf(*this, entry);
    for (int c = 0; c < 3; ++c) {
      // The product wraps as a 32-bit one would.
      const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>((p[c] - s0) * k_back));
      p[c] = light((product >> 23) & 255);
    }
  };
  for (int py = visible.top; py < visible.bottom; ++py) {
    const int down = py < y + r ? -1 : py >= y + height - r ? 1 : 0;
    const int dy = down < 0 ? (y + r - 1) - py : py - (y + height - r);  // 0 at the band's inner row
    BYTE* p = surface.pixel(visible.left, py);
    for (int px = visible.left; px < visible.right; ++px, p += 3) {
      const int across = px < x + r ? -1 : px >= x + width - r ? 1 : 0;
      const int dx = across < 0 ? (x + r - 1) - px : px - (x + width - r);
      int entry;
      if (down != 0 && across != 0) {
        if (dx * dx + dy * dy > r * r) continue;
        const int rho = std::max<int>(static_cast<int>(look::IntSqrt64(dx * dx + dy * dy)), 1);
        const int tilt = profile[static_cast<std::size_t>(std::min(rho, r))];
        entry = 528 - down * 32 * (dy * tilt / rho) - across * (dx * tilt / rho);
      } else if (down != 0) {
        entry = 528 - down * 32 * profile[static_cast<std::size_t>(dy)];
      } else if (across != 0) {
        entry = 528 - across * profile[static_cast<std::size_t>(dx)];
      } else {
        continue;  // the interior keeps its light
      }
      relight(p, entry);
    }
  }
  return 0;
}

}  // namespace ctlkit

// The face of a panel without a background picture, drawn by the look engine from the property
// block: a margin band, then a bevelled face (from the colour source when there is one), or a
// face with a raised inset area whose sides join the face's bevel bands in rounded fillets.
#include <algorithm>

#include "panel/norv_panel.h"
#include "win/user.h"

namespace ctlkit {
namespace {

constexpr RECT kNoArea{0, 0, 0, 0};

RECT Box(LONG x, LONG y, LONG width, LONG height) { return RECT{x, y, x + width, y + height}; }

RECT Overlap(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) ? both : kNoArea;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The engine's calls on one 24-bit target.
class FacePainter {
 public:
  FacePainter(INorvRenderEngine* engine, Dib& target, const PanelProperties& p)
      : engine_(engine), info_(&target.GetInfo()->bmiHeader), bits_(target.GetBits()), p_(p) {}

  // The face renderer: the rectangle's interior lit flat, then its bevelled frame over it.
  void Face(const RECT& face, COLORREF colour, LONG bevel, const RECT* clip) const {
    if (clip != nullptr && Empty(*clip)) return;
    const LONG w = face.right - face.left, h = face.bottom - face.top;
    const LONG style = LONG(p_.renderStyle);
    engine_->DrawPanelFace(info_, bits_, face.left, face.top, w, h, 0, 0, 1, colour, colour, style, style, clip, FALSE, 0);
    engine_->DrawEdgeFrame(info_, bits_, face.left, face.top, w, h, colour, bevel, style, clip);
  }
  // The raised-area renderer: a rimmed area in the inset colour inside the face colour.
  void Raised(const RECT& area, LONG rim, LONG radius, const RECT* clip) const {
    const LONG style = LONG(p_.renderStyle);
    engine_->DrawPanelFace(info_, bits_, area.left, area.top, area.right - area.left, area.bottom - area.top, rim,
                           radius, p_.insetStyle, p_.insetColour, p_.faceColour, style, style, clip,
                           BOOL(p_.insetFlags != 0), 0);
  }
  void Rim(const RECT& area, const RECT& clip) const {
    engine_->RelightRimPlain(info_, bits_, area.left, area.top, area.right - area.left, area.bottom - area.top,
                             p_.insetBevel, p_.insetStyle, &clip);
  }
  void Fillet(const RECT& area, LONG band, LONG corner) const {
    engine_->DrawShadeBand(info_, bits_, &area, band, corner, p_.faceColour, LONG(p_.renderStyle),
                           BOOL(p_.insetFlags != 0), 0);
  }

 private:
  INorvRenderEngine* engine_;
  BITMAPINFOHEADER* info_;
  BYTE* bits_;
  const PanelProperties& p_;
};

// One bevel band of the face and where the inset area's sides cross it.
struct Band {
  RECT area;
  LONG code;           // 4 bottom, 2 top, 3 left, 1 right
  bool horizontal;     // runs along x (top and bottom bands)
  LONG corner_before;  // fillet corner code at the inset's left (or top) side
  LONG corner_after;   // at its right (or bottom) side
};

// The fillets where the inset's sides cross a band: the band next to each side, as long as the
// join radius (or up to the band's end), drawn again as face, then the inset's raised rim carried
// into it, then the fillet's curve.
void DrawJoins(const FacePainter& paint, const Band& band, const RECT& face, const RECT& inset,
               const PanelProperties& p) {
  const LONG r = p.insetRadius;
  const LONG b = p.insetBevel;
  const LONG lo = band.horizontal ? band.area.left : band.area.top;
  const LONG hi = band.horizontal ? band.area.right : band.area.bottom;
  const LONG sides[2] = {band.horizontal ? inset.left : inset.top, band.horizontal ? inset.right : inset.bottom};
  for (int i = 0; i < 2; ++i) {
    const LONG side = sides[i];
    if (side <= lo || side >= hi) continue;  // this side does not cross the band
    const LONG start = i == 0 ? std::max(lo, side - r) : side;
    const LONG end = i == 0 ? side : std::min(hi, side + r);
    if (end <= start) continue;
    const RECT join = band.horizontal ? RECT{start, band.area.top, end, band.area.bottom}
                                      : RECT{band.area.left, start, band.area.right, end};
    paint.Face(face, p.faceColour, p.bevelWidth, &join);
    RECT carried = inset;
    if (band.horizontal) {
      (i == 0 ? carried.left : carried.right) = i == 0 ? start : end;
    } else {
      (i == 0 ? carried.top : carried.bottom) = i == 0 ? start : end;
    }
    paint.Raised(carried, b, b, &join);
    paint.Fillet(join, band.code, i == 0 ? band.corner_before : band.corner_after);
  }
}

}  // namespace

void NorvPanel::RenderFace(LONG cw, LONG ch) {
  auto out = std::make_unique<Dib>(cw, ch);
  if (out->IsEmpty()) return;
  const PanelProperties& p = properties_;
  const LONG A = p.outerMargin;
  const LONG B = p.bevelWidth;
  const LONG M = A + B;
  const COLORREF margin = p.marginColour & 0xFFFFFF;
  out->FillRect(0, 0, cw, M, margin);
  out->FillRect(0, M, M, ch - 2 * M, margin);
  out->FillRect(0, ch - M, cw, M, margin);
  out->FillRect(cw - M, M, M, ch - 2 * M, margin);
  const RECT face = Box(A, A, cw - 2 * A, ch - 2 * A);
  if (render_engine_ == nullptr) {
    SetComposite(std::move(out));
    return;
  }
  const FacePainter paint(render_engine_, *out, p);

  if (colour_source_ != nullptr) {
    render_engine_->ShadePictureBevelTextured(&out->GetInfo()->bmiHeader, out->GetBits(),
                                              &colour_source_->GetInfo()->bmiHeader, colour_source_->GetBits(), A, A,
                                              cw - 2 * A, ch - 2 * A, LONG(p.faceColour), B, LONG(p.renderStyle));
  } else if (p.insetWidth > 0 && p.insetHeight > 0) {
    const RECT inner{M, M, cw - M, ch - M};
    const RECT inset = Box(p.insetX, p.insetY, p.insetWidth, p.insetHeight);
    const LONG r = p.insetRadius;
    const LONG b = p.insetBevel;
    paint.Raised(inset, b, r, &inner);
    const RECT above{face.left, face.top, face.right, inset.top};
    paint.Face(face, p.faceColour, B, &above);
    // Where the inset's top edge meets the face's right bevel band.
    const RECT right_band{cw - A - B, A, cw - A, ch - A};
    const RECT seam = Overlap(RECT{M - b, p.insetY, cw - M + b, p.insetY + b}, right_band);
    if (!Empty(seam)) {
      paint.Face(face, p.faceColour, B, &seam);
      paint.Rim(inset, seam);
    }
    for (const RECT& part : {RECT{face.left, inset.bottom, face.right, face.bottom},
                             RECT{face.left, inset.top, inset.left, inset.bottom},
                             RECT{inset.right, inset.top, face.right, inset.bottom}}) {
      paint.Face(face, p.faceColour, B, &part);
    }
    const Band bands[] = {
        {RECT{A, ch - A - B, cw - A, ch - A}, 4, true, 3, 4},
        {RECT{A, A, cw - A, A + B}, 2, true, 2, 1},
        {RECT{A, A, A + B, ch - A}, 3, false, 2, 3},
        {right_band, 1, false, 1, 4},
    };
    for (const Band& band : bands) {
      const RECT inside = Overlap(band.area, inset);
      if (Empty(inside)) continue;
      paint.Face(face, p.insetColour, std::max<LONG>(0, B - b), &inside);
      DrawJoins(paint, band, face, inset, p);
    }
  } else {
    paint.Face(face, p.faceColour, B, nullptr);
  }
  SetComposite(std::move(out));
}

}  // namespace ctlkit

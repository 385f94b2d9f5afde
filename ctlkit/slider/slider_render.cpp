// The slider's face: a frame of its host's knob pictures chosen by the value, or a knob (a named
// picture, a host's picture, or the look engine's bulb or square) over the look engine's track;
// then its content (mask picture or text).
#include <algorithm>
#include <cmath>

#include "control/picture_draw.h"
#include "ctlkit/render_engine.h"
#include "slider/norv_slider.h"

namespace ctlkit {

namespace {

// Paints the slider into a caller's bitmap at a given offset. Render picks one source for the
// knob, in the order named picture, sequence, host pictures, look engine, and then lays the text
// or mask over it. The picture and drawn paths put down the track first, unless no_track_ is set,
// and place the knob by position_, mirrored when reversed_ is set. Distances are rounded by adding
// 0.5 before the cut: 34 pixels at 0.25 give 9.
LONG Along(LONG travel, double fraction) { return LONG(std::trunc(travel * fraction + 0.5)); }

}  // namespace

HRESULT NorvSlider::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  // A resize is followed by a paint of the new size.
  if (RecalcLayout() == 0) return S_OK;
  const POINT origin = *offset;
  const long alpha = look().content_alpha & 0xFF;
  const std::int32_t kind = (state_ & kStateGhosted) ? kPictureGhosted : kPictureUp;
  FetchedPicture named(pictures(), kind, attribute_state().panel);
  // An enabled slider with no up picture falls back to the ghosted one, which also takes
  // precedence over a sequence and the host's knobs.
  if (!named.found() && kind == kPictureUp) {
    FetchedPicture ghosted(pictures(), kPictureGhosted, attribute_state().panel);
    if (ghosted.found()) {
      RenderPictureKnob(target, origin, ghosted.picture(), ghosted.bitmap(), false);
      RenderTextOrMask(target, origin);
      return S_OK;
    }
  }
  IUnknown* panel = attribute_state().panel;
  // Zero frames when a named picture was found, so no sequence frame is fetched that would not be
  // drawn.
  const long frames = named.found() || panel == nullptr ? 0 : sequence_.Length(panel);
  ComRef<INorvBitmap> sequence_frame;
  // With 10 frames, 0.5 picks frame 5, while 1.0 works out as 10 and is held to the last index, 9.
  if (frames > 0) sequence_frame = sequence_.Frame(panel, std::min(frames - 1, long(std::trunc(frames * position_ + 0.5))));
  if (named.found()) {
    RenderPictureKnob(target, origin, named.picture(), named.bitmap(), false);
  } else if (sequence_frame) {
    // A sequence of several frames is the whole picture; a one-frame sequence is the knob.
    if (frames > 1)
      BlitBitmap(sequence_frame.get(), target, origin.x, origin.y, -1, -1, 0);
    else
      RenderPictureKnob(target, origin, nullptr, sequence_frame.get(), false);
  } else if (knob_count_ == 1 && !square()) {
    RenderPictureKnob(target, origin, knob_pictures_[0], nullptr, true);
  } else if (knob_count_ >= 2) {
    // Here the fraction spans the gaps between pictures: of five, 0.5 gives trunc(2.5) = 2 and 1.0
    // gives 4.
    const long frame = long(std::trunc((knob_count_ - 1) * position_ + 0.5));
    if (const SNorvBitMap* bitmap = BitMapOf(knob_pictures_[std::clamp(frame, 0L, knob_count_ - 1)]))
      DrawPictureState(bitmap, target, origin.x, origin.y, alpha);
  } else {
    RenderDrawnKnob(target, origin);
  }
  // Comes last so that the content lies over the knob and track.
  RenderTextOrMask(target, origin);
  return S_OK;
}

void NorvSlider::RenderPictureKnob(Dib* target, POINT origin, IUnknown* picture, INorvBitmap* bitmap,
                                   bool host_picture) {
  const SIZE knob = GetKnobSize();
  SIZE track{};
  // The least size, not the face size, is the extent of the track here, and the knob's travel
  // below is measured on it.
  GetMinimumSize(&track);
  const POINT face = area_offset();
  const LONG edge = look().edge_size;
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
  // The flag hides only the track; the knob is drawn with or without it, and also when there is no
  // engine.
  if (no_track_ == 0) {
    if (INorvRenderEngine* engine = render_engine()) {
      const LONG dx = vertical_ ? std::abs(knob.cx - track.cx) / 2 : 0;
      const LONG dy = vertical_ ? 0 : std::abs(knob.cy - track.cy) / 2;
      const SIZE face_size = FaceSize();
      // Half the shorter side rounds the ends fully; the square look uses its edge width as the
      // corner instead.
      const LONG corner = square() ? edge : std::min(face_size.cx, face_size.cy) / 2;
      engine->RelightRimPlain(header, target->GetBits(), origin.x + face.x + dx, origin.y + face.y + dy, track.cx,
                              track.cy, corner, square() ? 1 : 2, nullptr);
    }
  }
  const double g = reversed_ != 0 ? 1.0 - position_ : position_;
  POINT at = vertical_ ? POINT{origin.x + face.x + (track.cx - knob.cx) / 2, origin.y + face.y}
                       : POINT{origin.x + face.x, origin.y + face.y + (track.cy - knob.cy) / 2};
  // The knob is already centred across the track, so only the long axis moves. A 45 by 15 track
  // with an 11 by 11 knob has a travel of 34, and 0.5 puts the knob 17 pixels along and 2 down.
  if (vertical_)
    at.y += Along(track.cy - knob.cy, g);
  else
    at.x += Along(track.cx - knob.cx, g);
  const long alpha = look().content_alpha & 0xFF;
  // A ready bitmap wins over the picture object, and the content alpha is applied only to the
  // other two kinds.
  if (bitmap != nullptr) {
    BlitBitmap(bitmap, target, at.x, at.y, -1, -1, 0);
  } else if (host_picture) {
    if (const SNorvBitMap* pixels = BitMapOf(picture)) DrawPictureState(pixels, target, at.x, at.y, alpha);
  } else if (picture != nullptr) {
    DrawPicture(picture, target, at.x, at.y, alpha, std::nullopt);
  }
}

void NorvSlider::RenderDrawnKnob(Dib* target, POINT origin) {
  INorvRenderEngine* engine = render_engine();
  // Track and knob both come from the engine here, so without one nothing is drawn.
  if (engine == nullptr) return;
  const SIZE face = FaceSize();
  const POINT at{origin.x + area_offset().x, origin.y + area_offset().y};
  const LONG edge = look().edge_size;
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
  BYTE* bits = target->GetBits();
  if (no_track_ == 0) {
    const LONG corner = square() ? edge : std::min(face.cx, face.cy) / 2;
    engine->RelightRimPlain(header, bits, at.x, at.y, face.cx, face.cy, corner, square() ? 1 : 2, nullptr);
  }
  const LookBlock& look = this->look();
  // The first matching state decides: pressed over excited, excited over ghosted.
  const COLORREF colour = (state_ & kStatePressed)   ? look.face_colour_pressed
                          : (state_ & kStateExcited) ? look.face_colour_excited
                          : (state_ & kStateGhosted) ? look.face_colour_dimmed
                                                     : look.face_colour;
  if (square()) {
    // The same knob, travel and cap as in HitTestPart; change them together, or presses will miss
    // the knob that is drawn.
    const LONG knob = (vertical_ ? face.cx : face.cy) - 2 * edge;
    const LONG travel = (vertical_ ? face.cy : face.cx) - knob - 2 * edge;
    // Mirrored on the square knob's own travel, as the hit test finds it.
    const LONG p = std::min(Along(travel, reversed_ != 0 ? 1.0 - position_ : position_), travel - 1);
    const POINT knob_at = vertical_ ? POINT{at.x + edge, at.y + edge + p} : POINT{at.x + edge + p, at.y + edge};
    engine->DrawRoundBevel(header, bits, knob_at.x, knob_at.y, knob, knob, colour, 3, 2, nullptr);
    return;
  }
  const LONG smaller = std::min(face.cx, face.cy);
  const LONG side = smaller - smaller / 2 + 2;
  const LONG travel = std::max(face.cx, face.cy) - smaller;
  LONG p = Along(travel, position_);
  if (reversed_ != 0) p = travel - p;
  // Keeps the bulb off the rim. On a 120 by 20 face the side is 12, the inset 5 and the travel
  // 100, so the bulb covers 5 to 16 at 0.0 and 105 to 116 at 1.0.
  const LONG inset = (smaller / 2) / 2;
  const POINT knob_at = vertical_ ? POINT{at.x + inset, at.y + inset + p} : POINT{at.x + inset + p, at.y + inset};
  engine->DrawBulb(header, bits, knob_at.x, knob_at.y, side, side, colour);
}

}  // namespace ctlkit

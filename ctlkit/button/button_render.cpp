// The button's face: face pictures, else its named picture for the state, else the look engine's
// lit face with its glow and bulb; then its content (mask picture, compact picture or text).
#include <algorithm>

#include "button/norv_button.h"
#include "control/picture_draw.h"
#include "ctlkit/render24.h"
#include "ctlkit/render_engine.h"

namespace ctlkit {

namespace {

// Keeps the picture kind and the content offset together, so both come from the same choice of
// state.
struct StateLook {
  std::int32_t kind;
  LookOffset offset;
};

// The order of the tests is the priority: ghosted, then on, then excited or highlighted. A button
// that is both ghosted and on gets the ghosted picture and the unpressed offset.
StateLook LookFor(DWORD state, const LookBlock& look) {
  if (state & kStateGhosted) return {kPictureGhosted, look.content_offset};
  if (state & kStateOn) return {kPictureDown, look.content_offset_pressed};
  if (state & (kStateExcited | kStateHighlighted)) return {kPictureExcited, look.content_offset};
  return {kPictureUp, look.content_offset};
}

// Tests the states in the same order as LookFor. The two must stay in step, or the face colour
// would belong to another state than the content offset.
COLORREF FaceColour(DWORD state, const LookBlock& look) {
  if (state & kStateGhosted) return look.face_colour_dimmed;
  if (state & kStateOn) return look.face_colour_pressed;
  if (state & (kStateExcited | kStateHighlighted)) return look.face_colour_excited;
  return look.face_colour;
}

// Same order again. The colour serves the text as well as pictures painted through a mask.
COLORREF TextColour(DWORD state, const LookBlock& look) {
  if (state & kStateGhosted) return look.text_colour_dimmed;
  if (state & kStateOn) return look.text_colour_pressed;
  if (state & (kStateExcited | kStateHighlighted)) return look.text_colour_excited;
  return look.text_colour;
}

}  // namespace

HRESULT NorvButton::Render(Dib* target, const RECT*, const POINT* offset) {
  // The area argument is not used: each call paints the whole button at the given offset.
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  // A resize is followed by a paint of the new size.
  if (RecalcLayout() == 0) return S_OK;
  POINT origin = *offset;
  const DWORD state = state_;
  const LookBlock& look = this->look();
  const StateLook chosen = LookFor(state, look);
  // Only the low byte counts, so 0x1FF draws as 255.
  const long alpha = look.content_alpha & 0xFF;
  const int bevel_sign = (look.reserved1 & kStyleSunken) ? -1 : 1;
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;

  // Face pictures win over the panel's named picture, and the look engine draws only when neither
  // is there.
  if (face_count_ > 0) {
    if (look.edge_size > 0) {
      if (INorvRenderEngine* engine = render_engine())
        engine->RelightRimPlain(header, target->GetBits(), origin.x, origin.y, size().cx, size().cy, look.edge_size,
                                2 * bevel_sign, nullptr);
      // Moves even when there is no engine to draw the rim, so the picture keeps its place. The
      // content drawn afterwards starts from this moved origin too.
      origin.x += look.edge_size;
      origin.y += look.edge_size;
    }
    // A mask is no face.
    DrawPicture(FacePicture(), target, origin.x, origin.y, alpha, std::nullopt);
  } else {
    const FetchedPicture named(pictures(), chosen.kind, attribute_state().panel);
    if (named.found()) {
      // The bitmap is tried first; the picture object is drawn only when the blit fails.
      if (!BlitBitmap(named.bitmap(), target, origin.x, origin.y, -1, -1, 0) && named.picture() != nullptr)
        DrawPicture(named.picture(), target, origin.x, origin.y, alpha, std::nullopt);
    } else {
      RenderLookFace(target, origin, chosen.offset, bevel_sign);
    }
  }
  // Over face pictures the content appears only if kAttrTextOverPictures is set. Over the other
  // two faces it is always asked for.
  if (face_count_ == 0 || text_over_pictures_ != 0) RenderContent(target, origin, chosen.offset);
  return S_OK;
}

void NorvButton::RenderLookFace(Dib* target, POINT origin, LookOffset offset, int bevel_sign) {
  INorvRenderEngine* engine = render_engine();
  // Without an engine the whole face is skipped, glow and bulb included; Render still goes on to
  // the content.
  if (engine == nullptr) return;
  const DWORD state = state_;
  const LookBlock& look = this->look();
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
  BYTE* bits = target->GetBits();
  const LONG spill = look.glow_spill;
  const POINT face_at{origin.x + area_offset().x, origin.y + area_offset().y};
  const SIZE face = minimum_size_;
  // What is left inside the glow spill and a 3 pixel rim. A 60 by 30 face with spill 4 and offset
  // 1, 1 leaves 45 by 15.
  const SIZE inner{face.cx - offset.x - (2 * spill + 6), face.cy - offset.y - (2 * spill + 6)};

  // A bevel as wide as half the face makes a round face; otherwise a narrow rim.
  const LONG even_width = inner.cx & ~1L, even_height = inner.cy & ~1L;
  // The sides are rounded down to even numbers first: 45 by 15 counts as 44 by 14, so the smaller
  // is 14.
  const LONG smaller = even_width < even_height ? even_width : even_height;
  LONG bevel = 0;
  // With a smaller side of 14, an edge of 7 or more makes the face round. A 60 by 30 face with
  // spill 4 then gets a bevel of min(26, 11) = 11.
  if (look.edge_size >= smaller / 2)
    bevel = std::min(face.cx / 2 - spill, face.cy / 2 - spill);
  else
    bevel = look.class_value != 0 ? look.edge_size : 6;
  if (bevel != 0)
    engine->RelightRimPlain(header, bits, face_at.x + spill, face_at.y + spill, face.cx - 2 * spill,
                            face.cy - 2 * spill, bevel, bevel_sign, nullptr);
  if (look.class_value == 0)
    engine->DrawRoundBevel(header, bits, face_at.x + offset.x + spill + 3, face_at.y + offset.y + spill + 3, inner.cx,
                           inner.cy, FaceColour(state, look), look.edge_size, 1, nullptr);

  // For a round face this comes to half the shorter side: 11 + 4 = 15 on a face 30 high. The
  // glow's corners so follow the face.
  const int radius = int(bevel + spill);
  // A ghosted button that is on keeps its glow but loses its bulb.
  if (state & kStateOn) {
    if (look.glow_alpha != 0)
      RenderPopupSlab(header, bits, face_at.x, face_at.y, face.cx, face.cy, look.glow_colour, radius, look.glow_alpha, 1);
    if (!(state & kStateGhosted) && look.bulb_alpha != 0) {
      // The bulb is a centred square whose radius is half its side, so it shows as a disc. An
      // inner size of 45 by 15 gives a side of 15 and a radius of 7.
      const LONG side = std::min(inner.cx, inner.cy);
      RenderPopupSlab(header, bits, face_at.x + (face.cx - side) / 2 + offset.x,
                      face_at.y + (face.cy - side) / 2 + offset.y, side, side, look.glow_colour, side / 2,
                      look.bulb_alpha, 1);
    }
  } else if ((state & (kStateExcited | kStateHighlighted)) && look.glow_alpha_excited != 0) {
    // Reached only with the on bit clear, so the excited glow and the on glow are not drawn
    // together.
    RenderPopupSlab(header, bits, face_at.x, face_at.y, face.cx, face.cy, look.glow_colour_excited, radius,
                    look.glow_alpha_excited, 1);
  }
}

void NorvButton::RenderContent(Dib* target, POINT origin, LookOffset offset) {
  const DWORD state = state_;
  const LookBlock& look = this->look();
  // The look can hide the content in chosen states; a mask of 0 hides it in none.
  if (state & DWORD(look.class_state_mask)) return;
  const FetchedPicture named(pictures(), kPictureContent, attribute_state().panel);
  // A named picture object comes first. The base's picture stands in only when the panel has
  // nothing under the name; a named bitmap leaves the mask null and is drawn below.
  IUnknown* mask = named.picture() != nullptr ? named.picture()
                   : !named.found() && base_pictures_ != nullptr ? base_pictures_[0]
                                                                 : nullptr;
  const bool has_text = look.text[0] != '\0';
  if (mask == nullptr && named.bitmap() == nullptr && !has_text) return;

  const COLORREF colour = TextColour(state, look);
  const long alpha = look.content_alpha & 0xFF;
  INorvTextRenderer* text = text_renderer();
  if (text != nullptr) {
    // DrawToDib takes neither alpha nor colour, so both have to be set on the renderer beforehand.
    text->SetAlpha(unsigned(alpha));
    text->SetColor(colour);
  }
  POINT at{origin.x + content_offset().x, origin.y + content_offset().y};
  // Text is drawn here in either layout, so it shifts with a press even beside the face, where a
  // picture stays still.
  const POINT text_at{at.x + offset.x, at.y + offset.y};
  // Content inside the face moves with it when pressed.
  if ((look.content_alignment & kLayoutBeside) == 0) at = text_at;
  // Only one kind of content is drawn: text shows only when there is neither a mask nor a bitmap.
  if (mask != nullptr) {
    PaintThroughMask(mask, target, at.x, at.y, colour, alpha);
  } else if (named.bitmap() != nullptr) {
    BlitBitmap(named.bitmap(), target, at.x, at.y, -1, -1, colour);
  } else if (text != nullptr) {
    text->DrawToDib(target->GetInfo(), target->GetBits(), text_at.x, text_at.y);
  }
}

}  // namespace ctlkit

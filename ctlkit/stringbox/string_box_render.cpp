// The string box's face: the base's content, then a named picture of the state or the look
// engine's frame and well (a lit box or a dark strip when frameless), then the visible text.
#include <cstring>

#include "control/picture_draw.h"
#include "ctlkit/render_engine.h"
#include "stringbox/norv_string_box.h"

namespace ctlkit {

// Draws the box in a fixed order: the base's content, a background, then the visible text. The
// state bits first select the colours and the kind of picture, ghosted before focused before
// excited. A picture found for that kind serves as the background; if none is found or drawing it
// fails, the frame, the bevel or the dark strip takes its place. UpdateVisibleText has to run
// before anything is measured, because it loads the renderer with the text that is drawn at the
// end.
HRESULT NorvStringBox::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  const POINT origin = *offset;
  const LookBlock& look = this->look();
  COLORREF body_colour = look.face_colour, text_colour = style_.text, content_colour = look.text_colour;
  std::int32_t kind = kPictureUp;
  if (state_ & kStateGhosted) {
    body_colour = look.face_colour_dimmed;
    kind = kPictureGhosted;
  } else if (state_ & kStateFocused) {
    body_colour = look.face_colour_pressed;
    kind = kPictureDown;
    text_colour = style_.high;
    content_colour = look.text_colour_pressed;
  } else if (state_ & kStateExcited) {
    body_colour = look.face_colour_excited;
    kind = kPictureExcited;
    text_colour = style_.excited;
    content_colour = look.text_colour_excited;
  }
  if (renderer_) renderer_->SetColor(text_colour);

  const long alpha = look.content_alpha & 0xFF;
  RenderBaseContent(target, origin, body_colour, content_colour);

  UpdateVisibleText();
  const auto visible_length = long(std::strlen(visible_.data()));
  const LONG visible_width = Measure(0, visible_length);
  const POINT body{origin.x + area_offset().x, origin.y + area_offset().y};
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
  FetchedPicture named(pictures(), kind, attribute_state().panel);
  bool drew_picture = false;
  if (named.found()) {
    // The bitmap is tried first, and the picture object only if that did not draw.
    if (named.bitmap() != nullptr) drew_picture = BlitBitmap(named.bitmap(), target, origin.x, origin.y, -1, -1, 0);
    if (!drew_picture && named.picture() != nullptr)
      drew_picture = DrawPicture(named.picture(), target, origin.x, origin.y, alpha, std::nullopt) != 0;
  }
  if (!drew_picture) {
    INorvRenderEngine* engine = render_engine();
    if (framed()) {
      if (engine != nullptr) {
        engine->RelightRimPlain(header, target->GetBits(), body.x, body.y, minimum_size_.cx, minimum_size_.cy,
                                minimum_size_.cy, 2, nullptr);
        // The well sits 5 pixels in at the sides and 2 at top and bottom: a text height of 14
        // gives a box of 22 and a well of 18.
        engine->DrawRoundBevel(header, target->GetBits(), body.x + 5, body.y + 2, minimum_size_.cx - 10,
                               text_height_ + 4, body_colour, text_height_, 1, nullptr);
      }
    } else if (frameless_bevel_ == 1) {
      if (engine != nullptr)
        engine->RelightRimPlain(header, target->GetBits(), body.x, body.y, minimum_size_.cx, minimum_size_.cy, 5, 2,
                                nullptr);
    } else {
      // The strip is as wide as the visible text, so an empty box gets a width of zero.
      target->FillRectAlpha(body.x + 2, body.y + 2, visible_width, text_height_, 100, RGB(0, 0, 0));
    }
  }

  if (!renderer_) return S_OK;
  POINT at{body.x + 2, body.y + 2};
  // Right alignment moves the text by the room left over: an area of 150 with 60 pixels of text
  // shifts it by 90.
  if (style_.alignment == 1) at.x += text_area_width_ - visible_width;
  if (framed()) {
    // PlaceCaret adds the same frame offsets, so both have to change together.
    at.x += 5;
    at.y += 2;
    renderer_->SetAlpha(200);
  }
  renderer_->DrawToDib(target->GetInfo(), target->GetBits(), at.x, at.y);
  return S_OK;
}

}  // namespace ctlkit

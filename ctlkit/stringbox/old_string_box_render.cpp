// The old string box's face: the lit frame with round or square ends and the well, the base's
// content, a translucent slab behind the visible text, and the text.
#include <algorithm>
#include <string>

#include "ctlkit/render24.h"
#include "ctlkit/render_engine.h"
#include "stringbox/norv_old_string_box.h"

namespace ctlkit {

// Paints the box into the caller's bitmap in layers, back to front: the relit rim and, for round
// ends, the bevelled well when there is a render engine, then the base's content, then the slab
// and the text. One pass over the state bits picks the colours for all these layers, with ghosted
// tested before focused and focused before excited. An empty text or a lack of a text renderer
// ends the work after the base's content and still counts as success.
HRESULT NorvOldStringBox::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  const LookBlock& look = this->look();
  const POINT body{offset->x + area_offset().x, offset->y + area_offset().y};
  const LONG width = minimum_size_.cx, height = minimum_size_.cy;
  // Round ends take half the shorter side as radius, so a box of 100 by 24 gets 12.
  const LONG r = square_ends() ? 5 : std::min(width, height) / 2;
  const SIZE area = GetTextAreaSize();
  BITMAPINFOHEADER* header = &target->GetInfo()->bmiHeader;
  BYTE* bits = target->GetBits();
  INorvRenderEngine* engine = render_engine();
  if (engine != nullptr && (!square_ends() || bevel_ != 0))
    engine->RelightRimPlain(header, bits, body.x, body.y, width, height, r, 2, nullptr);

  COLORREF body_colour = look.face_colour, content_colour = look.text_colour, text_colour = style_.text;
  if (state_ & kStateGhosted) {
    body_colour = look.face_colour_dimmed;
  } else if (state_ & kStateFocused) {
    body_colour = look.face_colour_pressed;
    content_colour = look.text_colour_pressed;
    text_colour = style_.high;
  } else if (state_ & kStateExcited) {
    body_colour = look.face_colour_excited;
    content_colour = look.text_colour_excited;
    text_colour = style_.excited;
  }
  if (engine != nullptr && !square_ends()) {
    engine->DrawRoundBevel(header, bits, body.x + r - look.border_x, body.y + look.edge_size - look.border_y,
                           width + 2 * (look.border_x - r), height + 2 * (look.border_y - look.edge_size),
                           body_colour, area.cy / 2 + look.border_x, 1, nullptr);
  }

  // The mask takes the state's text colour here.
  RenderBaseContent(target, *offset, content_colour, content_colour);

  if (length() == 0 || !renderer_) return S_OK;
  // The range has to be current before it is measured and copied below.
  UpdateVisibleRange();
  const LONG visible_width = MeasureText(first_visible_, visible_end_ - first_visible_);
  const LONG x = TextStart(body.x + r);
  const LONG top = body.y + look.edge_size;
  if (!square_ends()) {
    const COLORREF slab = (state_ & kStateFocused) ? look.glow_colour : look.glow_colour_excited;
    // The slab starts 4 pixels left of the text and is 8 wider, which leaves 4 on either side.
    RenderPopupSlab(header, bits, x - 4, top - 2, visible_width + 8, area.cy + 6, slab, area.cy / 2 + 4, 0x40, 1);
  }
  const std::string visible(text_.data() + first_visible_, visible_end_ - first_visible_);
  renderer_->SetText(visible.c_str());
  renderer_->SetColor(text_colour);
  renderer_->DrawToDib(target->GetInfo(), bits, x, top);
  return S_OK;
}

}  // namespace ctlkit

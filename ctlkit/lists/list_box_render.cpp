// The list box's face: a lit slab, each shown row's check mark and text, and the slider painted
// into the same picture.
#include <algorithm>

#include "ctlkit/render_engine.h"
#include "lists/norv_list_box.h"
#include "win/user.h"

namespace ctlkit {

// Paints the list in layers into the caller's picture: the slab first, then the rows from top_
// down, and the slider last so that it lies over the slab. Since the slider is painted here and
// not by itself, PartChanges hands its change count on as part of this control's. A list without a
// slider counts 0.
std::uint64_t NorvListBox::PartChanges() const {
  const auto* bar = dynamic_cast<const NorvControl*>(scroll_bar_.get());
  return bar != nullptr ? bar->FaceChanges() : 0;
}

HRESULT NorvListBox::Render(Dib* target, const RECT* area, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  const LookBlock& face = look();
  // Sent on each render, before the slider paints, so a changed look reaches it as well.
  if (scroll_bar_) {
    scroll_bar_->SetAttribute(kAttrColor, LONG_PTR(face.face_colour));
    scroll_bar_->SetAttribute(kAttrColorHigh, LONG_PTR(face.face_colour_pressed));
    scroll_bar_->SetAttribute(kAttrColorExcited, LONG_PTR(face.face_colour_excited));
  }
  const bool bar_visible = ScrollBarVisible();
  SIZE preferred{};
  GetPreferredSize(&preferred);
  const SIZE bar = bar_visible ? ScrollBarPreferredSize() : SIZE{0, 0};

  const POINT origin = *offset;
  const POINT face_at{origin.x + area_offset().x, origin.y + area_offset().y};
  // The slab stops 5 pixels short of the slider: a preferred width of 200 with a slider 10 wide
  // leaves 185.
  const long face_width = preferred.cx - (bar_visible ? 5 + bar.cx : 0);
  if (INorvRenderEngine* engine = render_engine())
    engine->DrawRoundBevel(&target->GetInfo()->bmiHeader, target->GetBits(), face_at.x, face_at.y, face_width,
                           preferred_height_, face.face_colour, 2, 1, nullptr);

  const bool excited = (state_ & kStateExcited) != 0;
  const long checks = show_checks_ ? check_.width : 0;
  long index = top_;
  // ItemAt walks the chain once and the loop then follows the links, ending at the chain's end or
  // after visible_rows_ rows: top_ 3 with 5 rows draws indices 3 to 7.
  for (NorvListItem* item = ItemAt(items_, top_); item != nullptr && index < top_ + visible_rows_;
       item = item->next.get(), ++index) {
    const COLORREF colour = (index == hot_ && excited) ? face.text_colour_excited : face.text_colour;
    if (show_checks_ && item->selected != 0 && check_.mask)
      target->ColourThroughMask(face_at.x + item->row.left, face_at.y + item->row.top, check_.mask.get(), colour);
    if (INorvTextRenderer* renderer = item->renderer.get()) {
      renderer->SetColor(colour);
      renderer->SetAlpha(255);
      renderer->DrawToDib(target->GetInfo(), target->GetBits(), origin.x + item->row.left + 5 + checks,
                          origin.y + item->row.top + 2);
    }
  }

  POINT at{};
  if (bar_visible && SUCCEEDED(scroll_bar_->GetPosition(&at))) {
    RECT clip = area != nullptr ? *area : RECT{0, 0, target->GetWidth(), target->Rows()};
    // The clip moves into the slider's own coordinates while its origin moves the other way: with
    // the slider at (180, 4), an area of 0, 0, 200, 100 becomes -180, -4, 20, 96.
    OffsetRect(&clip, -at.x, -at.y);
    const POINT bar_origin{origin.x + at.x, origin.y + at.y};
    scroll_bar_->Paint(target->GetInfo(), target->GetBits(), &clip, &bar_origin);
  }
  return S_OK;
}

}  // namespace ctlkit

// The label's face: its own picture, else its named picture or text mask, else its text placed
// in its text box; a caption frame with the text's end over the picture when asked for.
#include <string>

#include "control/picture_draw.h"
#include "ctlkit/render_engine.h"
#include "label/norv_label.h"

namespace ctlkit {

namespace {

// Paints the label in layers: rim, then content, then caption. Render first settles the layout,
// then tries the own picture, the named pictures and last the text, each with the same origin and
// opacity. The content step also reports the rectangle it covered, and only a covered rectangle
// can get the caption frame. The text uses the base's renderer, while the caption has one of its
// own, made on first use and kept, so its font and colour do not disturb the label's.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kCornerGrey = 0x808080;
// A ghosted label shows at 40 % of its opacity.
constexpr long GhostedOpacity(long opacity) { return opacity * 4 / 10; }

// Judges the format DrawPicture reports. Format 1, which SetPictures also accepts, fails the test,
// so such a picture is shown without a caption.
bool CoversWithCaption(DWORD format) { return format == kBitmapAlpha32 || format == kBitmapRgb24; }

}  // namespace

HRESULT NorvLabel::Render(Dib* target, const RECT*, const POINT* offset) {
  if (target == nullptr || offset == nullptr) return E_INVALIDARG;
  // Zero means the window was just resized and invalidated, so drawing is left to the paint that
  // follows at the new size.
  if (RecalcLayout() == 0) return S_OK;
  const LookBlock& look = this->look();
  // Only the low byte counts as opacity. A full 255 becomes 255 * 4 / 10 = 102 when ghosted.
  long opacity = look.content_alpha & 0xFF;
  if (state_ & kStateGhosted) opacity = GhostedOpacity(opacity);
  POINT origin = *offset;
  if (look.edge_size > 0) {
    if (INorvRenderEngine* engine = render_engine())
      engine->RelightRimPlain(&target->GetInfo()->bmiHeader, target->GetBits(), origin.x, origin.y, size().cx,
                              size().cy, look.edge_size, 2, nullptr);
    origin.x += look.edge_size;
    origin.y += look.edge_size;
  }
  SIZE covered{0, 0};
  bool captioned = false;
  // An own picture shuts out the named pictures and the text, even when nothing of it could be
  // drawn.
  if (own_picture_ != nullptr) {
    captioned = CoversWithCaption(DrawPicture(own_picture_[0], target, origin.x, origin.y, opacity, look.text_colour)) &&
                PictureObjectSize(own_picture_[0], &covered);
  } else if (!DrawNamedPicture(kPictureUp, target, origin, opacity, &covered) &&
             !DrawNamedPicture(kPictureContent, target, origin, opacity, &covered)) {
    DrawText(target, origin, opacity);
  } else {
    captioned = covered.cx > 0;
  }
  if (caption_ != 0 && captioned) DrawCaption(target, origin.x, origin.y, covered.cx, covered.cy);
  return S_OK;
}

// True means the picture was found, not that it was drawn. Render then skips the text, and a zero
// covered size keeps the caption away.
bool NorvLabel::DrawNamedPicture(std::int32_t kind, Dib* target, POINT origin, long alpha, SIZE* covered) {
  const FetchedPicture named(pictures(), kind, attribute_state().panel);
  if (!named.found()) return false;
  *covered = SIZE{0, 0};
  // A bitmap blitted this way is given the label's whole size, so the caption frame spans the
  // whole label.
  if (BlitBitmap(named.bitmap(), target, origin.x, origin.y, size().cx, size().cy, look().text_colour)) {
    *covered = size();
  } else if (named.picture() != nullptr &&
             CoversWithCaption(DrawPicture(named.picture(), target, origin.x, origin.y, alpha, look().text_colour))) {
    PictureObjectSize(named.picture(), covered);
  }
  return true;
}

void NorvLabel::DrawText(Dib* target, POINT origin, long alpha) {
  const LookBlock& look = this->look();
  INorvTextRenderer* text = text_renderer();
  if (look.text[0] == '\0' || text == nullptr) return;
  text->SetAlpha(unsigned(alpha));
  text->SetColor(look.text_colour);
  SIZE extent{};
  if (FAILED(text->GetSize(&extent))) return;
  const SIZE box{look.handle_width, look.handle_height};
  const std::int32_t align = look.content_alignment;
  LONG x = 0, y = 0;
  // Alignment matters only on an axis where the box has room to spare; otherwise the text starts
  // at 0. With a box 100 wide and a text of 60, right alignment gives 40 and centring 20. The left
  // flag is tested before the right one.
  if (box.cx > extent.cx) {
    if (align & kLayoutContentLeft)
      x = 0;
    else if (align & kLayoutRightAligned)
      x = box.cx - extent.cx;
    else
      x = (box.cx - extent.cx) / 2;
  }
  if (box.cy > extent.cy) {
    if (align & kLayoutContentBelow)
      y = box.cy - extent.cy;
    else if (align & kLayoutContentAbove)
      y = 0;
    else
      y = (box.cy - extent.cy) / 2;
  }
  text->DrawToDib(target->GetInfo(), target->GetBits(), origin.x + x, origin.y + y);
}

// Returns null when the renderer cannot be made, and DrawCaption then leaves just the frame. A
// later call tries again.
INorvTextRenderer* NorvLabel::CaptionRenderer() {
  if (caption_renderer_ != nullptr) return caption_renderer_;
  HRESULT made = S_OK;
  ComUtilsObject* object = NorvTextRenderer::CreateObject(nullptr, &made);
  if (object == nullptr) return nullptr;
  if (FAILED(made) || FAILED(object->NonDelegatingQueryInterface(IID_INorvTextRenderer,
                                                                 reinterpret_cast<void**>(&caption_renderer_)))) {
    // No interface reference was obtained, so the object is deleted directly instead of released.
    delete object;
    caption_renderer_ = nullptr;
    return nullptr;
  }
  caption_renderer_->SetFont("Arial", 14, 0);
  caption_renderer_->SetColor(kWhite);
  caption_renderer_->SetAlpha(255);
  return caption_renderer_;
}

void NorvLabel::DrawCaption(Dib* target, long x, long y, long width, long height) {
  const int ix = int(x), iy = int(y), w = int(width), h = int(height);
  // A raised frame: light lines along the top and the left, shadows along the right and bottom.
  constexpr int kLight[3] = {64, 128, 64};
  for (int i = 0; i < 3; ++i) target->FillRectAlpha(ix + 1, iy + 1 + i, w - 1, 1, kLight[i], kWhite);
  for (int i = 0; i < 3; ++i) target->FillRectAlpha(ix + 1 + i, iy + 1, 1, h - 1, kLight[i], kWhite);
  constexpr int kShadow[4] = {128, 96, 64, 32};
  for (int i = 0; i < 4; ++i) target->FillRectAlpha(ix + w - 1 - i, iy, 1, h, kShadow[i], kBlack);
  for (int i = 0; i < 4; ++i) target->FillRectAlpha(ix, iy + h - 1 - i, w, 1, kShadow[i], kBlack);
  for (const auto& [cx, cy] : {std::pair{ix, iy}, {ix, iy + h - 1}, {ix + w - 2, iy}, {ix + w - 2, iy + h - 1}})
    target->FillRect(cx, cy, 2, 1, kCornerGrey);

  std::string rest = look().text;
  if (!rest.empty() && rest.back() == ' ') rest.pop_back();
  INorvTextRenderer* renderer = rest.empty() ? nullptr : CaptionRenderer();
  if (renderer == nullptr) return;
  auto measure = [&](const std::string& line) {
    SIZE extent{0, 0};
    renderer->SetText(line.c_str());
    if (FAILED(renderer->GetSize(&extent))) extent = SIZE{0, 0};
    return extent;
  };
  // One height, measured on the whole text, serves for all lines.
  const LONG line_height = measure(rest).cy;
  // From the bottom up: each line shows the end of what is left that fits, the rest goes above.
  for (LONG top = h - line_height; !rest.empty(); top -= line_height) {
    std::size_t start = 0;
    SIZE extent = measure(rest);
    while (extent.cx > w - 6 && start < rest.size()) extent = measure(rest.substr(++start));
    const std::string line = rest.substr(start);
    const LONG left = ix + (w - extent.cx) / 2;
    if (!line.empty()) {
      target->FillRectAlpha(int(left - 3), int(iy + top), int(extent.cx + 6), int(line_height), 128, kBlack);
      renderer->SetText(line.c_str());
      renderer->DrawToDib(target->GetInfo(), target->GetBits(), left, iy + top);
    }
    // Stops when all text is shown or no full line fits above. With h = 40 and lines of 16, tops
    // are 24 and then 8, where it ends.
    if (top <= line_height || start == 0) break;
    // The break above ensures that start is at least 1, so rest is not empty when its last
    // character is read.
    rest.resize(start);
    if (rest.back() == ' ') rest.pop_back();
  }
}

}  // namespace ctlkit

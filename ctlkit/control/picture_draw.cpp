// Pictures drawn into a control's face.
#include "control/picture_draw.h"

#include <algorithm>
#include <cstdlib>

#include "ctlkit/control_base.h"

namespace ctlkit {

// Fetches a control's pictures and paints them into the bitmap it renders in. FetchedPicture holds
// what it fetched until it is destroyed; a failed fetch leaves both pointers null, so nothing is
// released. BitMapOf turns a picture object into its pixel record, which the size and drawing
// functions read. DrawPicture chooses the way of drawing by pixel format, and RenderTextOrMask
// paints the base mask or the text in the colour of the current state.
FetchedPicture::FetchedPicture(const PictureList& list, std::int32_t kind, IUnknown* panel) {
  if (FAILED(list.Fetch(kind, panel, &picture_, &bitmap_))) {
    picture_ = nullptr;
    bitmap_ = nullptr;
  }
}

FetchedPicture::~FetchedPicture() {
  if (picture_ != nullptr) picture_->Release();
  if (bitmap_ != nullptr) bitmap_->Release();
}

const SNorvBitMap* BitMapOf(IUnknown* picture) {
  IPixvertImage* image = nullptr;
  if (picture == nullptr || FAILED(picture->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(&image))) ||
      image == nullptr)
    return nullptr;
  SNorvBitMap* map = nullptr;
  const HRESULT got = image->GetSNorvBitMap(&map);
  // The pixels belong to the object, which the caller holds.
  image->Release();
  // A record lacking its header or bits counts as no picture, so callers can read both after one
  // null check.
  if (FAILED(got) || map == nullptr || map->header == nullptr || map->bits == nullptr) return nullptr;
  return map;
}

// The height loses its sign, which marks a top-down bitmap: a biHeight of -32 gives 32.
bool PictureObjectSize(IUnknown* picture, SIZE* out) {
  const SNorvBitMap* map = BitMapOf(picture);
  if (map == nullptr) return false;
  *out = SIZE{map->header->biWidth, std::abs(map->header->biHeight)};
  return true;
}

bool PaintThroughMask(IUnknown* mask, Dib* target, long x, long y, COLORREF colour, long alpha) {
  const SNorvBitMap* map = BitMapOf(mask);
  if (map == nullptr || map->pixelFormat != 1) return false;
  const Dib coverage(reinterpret_cast<BITMAPINFO*>(map->header), map->bits);
  // The top byte holds transparency, the reverse of alpha: alpha 255 gives 0, and alpha 64 gives
  // 191, so 0xBF000000.
  const COLORREF transparency = COLORREF(255 - std::clamp(alpha, 0L, 255L)) << 24;
  target->ColourThroughMask(int(x), int(y), &coverage, (colour & 0xFFFFFF) | transparency);
  return true;
}

DWORD DrawPicture(IUnknown* picture, Dib* target, long x, long y, long alpha, std::optional<COLORREF> mask_colour) {
  const SNorvBitMap* map = BitMapOf(picture);
  if (map == nullptr) return 0;
  switch (map->pixelFormat) {
    case kBitmapAlpha32:
      DrawPictureState(map, target, x, y, alpha);
      return kBitmapAlpha32;
    case kBitmapRgb24: {
      const Dib source(reinterpret_cast<BITMAPINFO*>(map->header), map->bits);
      target->CopyFrom(source, int(x), int(y), 0, 0, source.GetWidth(), source.Rows());
      return kBitmapRgb24;
    }
    case 1:
      if (!mask_colour) return 0;
      PaintThroughMask(picture, target, x, y, *mask_colour, alpha);
      return 1;
    default: return 0;
  }
}

bool BlitBitmap(INorvBitmap* bitmap, Dib* target, long x, long y, long width, long height, COLORREF colour) {
  if (bitmap == nullptr || target == nullptr || target->IsEmpty()) return false;
  SNorvBitMap record{&target->GetInfo()->bmiHeader, kBitmapRgb24, target->GetBits()};
  // Only S_OK counts as drawn; another success code such as S_FALSE answers false.
  return bitmap->Blit(&record, x, y, 0, 0, width, height, long(colour)) == S_OK;
}

void NorvControl::RenderTextOrMask(Dib* target, POINT origin) {
  const LookBlock& look = this->look();
  IUnknown* mask = base_pictures_ != nullptr ? base_pictures_[0] : nullptr;
  if (mask == nullptr && look.text[0] == '\0') return;
  // Pressed is tested first, so it wins when the control is excited as well.
  const COLORREF colour = (state_ & kStatePressed)   ? look.text_colour_pressed
                          : (state_ & kStateExcited) ? look.text_colour_excited
                                                     : look.text_colour;
  // Only the low byte counts: 0x180 gives 0x80.
  const long alpha = look.content_alpha & 0xFF;
  const POINT at{origin.x + content_offset().x, origin.y + content_offset().y};
  if (mask != nullptr) {
    PaintThroughMask(mask, target, at.x, at.y, colour, alpha);
    // A mask excludes the text, even when PaintThroughMask found nothing it could paint.
    return;
  }
  if (INorvTextRenderer* text = text_renderer()) {
    text->SetAlpha(unsigned(alpha));
    text->SetColor(colour);
    text->DrawToDib(target->GetInfo(), target->GetBits(), at.x, at.y);
  }
}

}  // namespace ctlkit

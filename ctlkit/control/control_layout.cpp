// Layout of a control: the size of its content (named picture, the picture it was given, or its
// text), where the content sits in the face by the alignment flags, and the window's size.
#include <algorithm>
#include <cstdlib>

#include "ctlkit/control_base.h"
#include "pixvert/ids.h"

namespace ctlkit {

namespace {

constexpr std::int32_t kContentPictureKind = 2;

// Control types whose content always sits beside the picture.
bool LaysOutBeside(long type) {
  switch (type) {
    case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 12: return true;
    default: return false;
  }
}

// The size is copied out before the image is released, and the height loses its sign because
// top-down bitmaps store it negative. On failure the output is left untouched.
bool PictureSize(IUnknown* object, SIZE* out) {
  IPixvertImage* image = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(IID_IPixvertImage, reinterpret_cast<void**>(&image))))
    return false;
  SNorvBitMap* map = nullptr;
  const bool ok = SUCCEEDED(image->GetSNorvBitMap(&map)) && map != nullptr && map->header != nullptr;
  if (ok) *out = SIZE{map->header->biWidth, std::abs(map->header->biHeight)};
  image->Release();
  return ok;
}

}  // namespace

// The first source present wins: named picture, given picture, then text. A given picture that
// cannot be measured ends the search without trying the text, and the old size stays.
bool NorvControl::FetchContentSize() {
  if (NamedPictureSize(kContentPictureKind, &content_size_)) return true;
  if (base_pictures_ != nullptr) return PictureSize(base_pictures_[0], &content_size_);
  if (look_.text[0] != '\0' && text_renderer_ != nullptr) {
    SIZE text{};
    if (SUCCEEDED(text_renderer_->GetSize(&text))) content_size_ = text;
    return true;
  }
  return false;
}

// Computes two offsets inside the minimum size: p1 for the picture area and p2 for the content.
// Both start at zero and are stored together at the end.
void NorvControl::PlaceContent() {
  const std::int32_t f = look_.content_alignment;
  const SIZE area = minimum_size_;
  POINT p1{0, 0}, p2{0, 0};
  if (look_.text[0] == '\0' && base_pictures_ == nullptr && !pictures_.HasKind(kContentPictureKind)) {
    content_size_ = SIZE{0, 0};
    area_offset_ = p1;
    content_offset_ = p2;
    return;
  }
  const SIZE content = content_size_;
  auto plain_x = [&]() -> LONG {
    if (f & kLayoutRightAligned) return area.cx - content.cx;
    // Centring applies only when no flag at all is set; any other flag without right alignment
    // puts the content at 0.
    return f == 0 ? (area.cx - content.cx) / 2 : 0;
  };
  if (!((f & kLayoutBeside) != 0 || LaysOutBeside(type_))) {
    // Content lies over the picture here: 60 x 20 in an area of 100 x 40 with no flags lands at
    // (20, 10).
    p2.x = plain_x();
    p2.y = (area.cy - content.cy) / 2;
  } else {
    // Horizontally.
    if ((f & kLayoutBeside) == 0) {
      p2.x = plain_x();
    } else if (f & kLayoutContentLeft) {
      p1.x += content.cx;
      p2.x = 0;
    } else {
      p2.x = (f & kLayoutRightAligned) ? area.cx : (area.cx - content.cx) / 2;
    }
    // Offsets never stay negative: content wider than the area moves the area instead. With area
    // 40 and content 100, p2.x is -30, so p1.x becomes 30 and p2.x 0.
    if (p2.x < 0) {
      p1.x -= p2.x;
      p2.x = 0;
    }
    // Vertically.
    if (f & kLayoutContentAbove) {
      p1.y += content.cy;
      p2.y = 0;
    } else if ((f & kLayoutBeside) != 0 && !(f & kLayoutContentBelow)) {
      p2.y = (area.cy - content.cy) / 2;
      if (p2.y < 0) {
        p1.y -= p2.y;
        p2.y = 0;
      }
    } else {
      // Types that lie beside by nature come here without the flag, so their content starts at the
      // area's lower edge.
      p2.y = area.cy;
    }
  }
  area_offset_ = p1;
  content_offset_ = p2;
}

// The order matters: the base minimum size is the content size, and placing reads the minimum
// size. Returns 0 when a resize was asked for and 1 when the size already fits or no preferred
// size is known.
long NorvControl::RecalcLayout() {
  FetchContentSize();
  SIZE minimum = minimum_size_;
  if (SUCCEEDED(GetMinimumSize(&minimum))) minimum_size_ = minimum;
  PlaceContent();
  SIZE preferred = size_;
  if (SUCCEEDED(GetPreferredSize(&preferred)) && (preferred.cx != size_.cx || preferred.cy != size_.cy)) {
    ResizeWindow(&preferred);
    return 0;
  }
  return 1;
}

bool NorvControl::NamedPictureSize(std::int32_t kind, SIZE* out) {
  IPixvertImage* picture = nullptr;
  INorvBitmap* bitmap = nullptr;
  if (FAILED(pictures_.Fetch(kind, attributes_.panel, &picture, &bitmap))) return false;
  bool found = false;
  long width = 0, height = 0;
  DWORD format = 0;
  // The bitmap's own size is preferred; the picture is measured only when there is no bitmap or it
  // gives no information.
  if (bitmap != nullptr && SUCCEEDED(bitmap->GetInfo(&width, &height, &format))) {
    *out = SIZE{LONG(width), LONG(height)};
    found = true;
  } else if (picture != nullptr) {
    found = PictureSize(picture, out);
  }
  if (picture != nullptr) picture->Release();
  if (bitmap != nullptr) bitmap->Release();
  return found;
}

HRESULT NorvControl::ContentMinimumSize(SIZE* out) {
  if (out == nullptr) return E_FAIL;
  // Content beside the picture adds nothing to the minimum, except for type 5. Otherwise the
  // border counts on both sides: content 50 x 20 with borders 4 and 2 gives 58 x 24.
  if (type_ != 5 && (look_.content_alignment & kLayoutBeside) != 0) {
    *out = SIZE{0, 0};
  } else {
    *out = SIZE{content_size_.cx + 2 * look_.border_x, content_size_.cy + 2 * look_.border_y};
  }
  // The handle size is a floor for each direction separately: 58 x 24 with a 60 x 10 handle
  // becomes 60 x 24.
  out->cx = std::max<LONG>(out->cx, look_.handle_width);
  out->cy = std::max<LONG>(out->cy, look_.handle_height);
  return S_OK;
}

}  // namespace ctlkit

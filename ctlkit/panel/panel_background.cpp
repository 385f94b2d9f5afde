// Setting the background or a look's appearance. Pictures are taken at 24 bits. A new background
// keeps the looks: each is written out against the old background and its cut-outs are found
// again against the new one. The background is kept as a compact picture when it converts to
// one, else as the picture object.
#include <algorithm>
#include <cstdlib>

#include "ctlkit/classes.h"
#include "foundation/dib.h"
#include "panel/norv_panel.h"
#include "win/user.h"

namespace ctlkit {
namespace {

// The picture's bitmap record, or null.
const SNorvBitMap* RecordOf(IPixvertImage* picture) {
  SNorvBitMap* map = nullptr;
  if (picture == nullptr || FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr)
    return nullptr;
  return map;
}

}  // namespace

void NorvPanel::KeepBackgroundCompact() {
  if (background_picture_ == nullptr) return;
  INorvBitmap* bitmap = nullptr;
  if (FAILED(CreateObjectByClass(CLSID_NorvBitmap, IID_INorvBitmap, reinterpret_cast<void**>(&bitmap)))) return;
  if (FAILED(bitmap->SetFromDib(background_picture_))) {
    bitmap->Release();
    return;
  }
  if (background_bitmap_ != nullptr) background_bitmap_->Release();
  background_bitmap_ = bitmap;
  background_picture_->Release();
  background_picture_ = nullptr;
}

void NorvPanel::SetBackgroundBitmap(INorvBitmap* bitmap) {
  if (bitmap != nullptr) bitmap->AddRef();
  if (background_bitmap_ != nullptr) background_bitmap_->Release();
  if (background_picture_ != nullptr) background_picture_->Release();
  background_bitmap_ = bitmap;
  background_picture_ = nullptr;
}

void NorvPanel::RebuildLooksAgainst(IPixvertImage* old_background, IPixvertImage* new_background) {
  const SNorvBitMap* old_map = RecordOf(old_background);
  const SNorvBitMap* new_map = RecordOf(new_background);
  for (long look = 0; look < std::min<long>(properties_.cutoutCount, kMaxLooks); ++look) {
    std::unique_ptr<RectList>& cutouts = cutouts_[std::size_t(look)];
    if (cutouts == nullptr) continue;
    // The look as it showed over the old background, compared afresh with the new one; a look
    // that cannot be compared (no picture, another size) has no cut-outs left.
    bool rebuilt = false;
    if (old_map != nullptr && new_map != nullptr) {
      Dib shown(old_map->header->biWidth, std::abs(old_map->header->biHeight));
      const SNorvBitMap shown_map{&shown.GetInfo()->bmiHeader, kBitmapRgb24, shown.GetBits()};
      rebuilt = !shown.IsEmpty() && cutouts->FromBitmapDiff(*old_map, shown_map) >= 0 &&
                cutouts->FromBitmap(*new_map, shown_map) == S_OK;
    }
    if (!rebuilt) cutouts.reset();
  }
}

HRESULT NorvPanel::SetBackground(IPixvertImage* picture) {
  if (picture == nullptr) return E_INVALIDARG;
  IPixvertImage* converted = nullptr;
  if (const SNorvBitMap* map = RecordOf(picture); map == nullptr || map->pixelFormat != kBitmapRgb24) {
    if (FAILED(picture->ConvertTo(kBitmapRgb24, &converted, nullptr))) converted = nullptr;
  }
  IPixvertImage* given = converted != nullptr ? converted : picture;

  const bool has_background = background_picture_ != nullptr || background_bitmap_ != nullptr;
  if (look_index_ == 0 || !has_background) {
    if (look_index_ == 0) {
      // The old background in picture form, taken out of the compact picture when needed.
      IPixvertImage* old_background = BackgroundPicture();
      if (background_bitmap_ != nullptr) background_bitmap_->Release();
      background_bitmap_ = nullptr;
      if (old_background != nullptr) RebuildLooksAgainst(old_background, given);
      if (old_background != nullptr) old_background->Release();
    } else {
      cutouts_[std::size_t(look_index_)].reset();
    }
    if (background_picture_ != nullptr) background_picture_->Release();
    given->AddRef();
    background_picture_ = given;
    KeepBackgroundCompact();
  } else {
    IPixvertImage* background = BackgroundPicture();
    const SNorvBitMap* base = RecordOf(background);
    const SNorvBitMap* look = RecordOf(given);
    std::unique_ptr<RectList>& cutouts = cutouts_[std::size_t(look_index_)];
    if (cutouts == nullptr) cutouts = std::make_unique<RectList>();
    if (base == nullptr || look == nullptr || FAILED(cutouts->FromBitmap(*base, *look))) cutouts.reset();
    if (background != nullptr) background->Release();
    KeepBackgroundCompact();
  }

  if (converted != nullptr) converted->Release();
  Layout();
  InvalidateHost(nullptr);
  return S_OK;
}

}  // namespace ctlkit

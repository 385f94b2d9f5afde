// Composing the panel's background once per client size, look or background: the picture
// stretched at its stretch point (four copies, one column and one row repeated, never scaled),
// a look written from its cut-out list (never stretched), or the rendered face.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "panel/norv_panel.h"
#include "pictures/picture_dib.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

// The stretch point along one side: the stored one when it lies within twice the picture,
// else the middle.
LONG StretchPoint(std::int32_t stored, LONG picture) { return stored > 0 && stored < 2 * picture ? stored : picture / 2; }

// Fills the `count` pixels from column `at` of a row with the pixel of column `from`.
void RepeatColumn(Dib& dib, int y, int from, int at, int count) {
  std::uint8_t* row = dib.Row(y);
  for (int x = at; x < at + count; ++x) std::memcpy(row + 3 * x, row + 3 * from, 3);
}

}  // namespace

IPixvertImage* NorvPanel::BackgroundPicture() const {
  if (background_picture_ != nullptr) {
    background_picture_->AddRef();
    return background_picture_;
  }
  IPixvertImage* picture = nullptr;
  if (background_bitmap_ != nullptr && SUCCEEDED(background_bitmap_->GetPicture(&picture))) return picture;
  return nullptr;
}

void NorvPanel::Layout() {
  HWND hwnd = host();
  RECT client{};
  if (hwnd == nullptr || !GetClientRect(hwnd, &client)) return;
  SetComposite(nullptr);
  stretch_ = Stretch{};
  composed_for_ = SIZE{client.right, client.bottom};
  IPixvertImage* picture = BackgroundPicture();
  SNorvBitMap* map = nullptr;
  if (picture != nullptr && SUCCEEDED(picture->GetSNorvBitMap(&map)) && map != nullptr && map->header != nullptr) {
    // A look whose cut-outs cannot be applied shows the plain background.
    if (!(look_index_ > 0 && ComposeLook(*map))) ComposeStretched(*map, client.right, client.bottom);
  } else {
    RenderFace(client.right, client.bottom);
  }
  if (picture != nullptr) picture->Release();
}

bool NorvPanel::ComposeLook(const SNorvBitMap& background) {
  const RectList* cutouts = look_cutouts(look_index_);
  if (cutouts == nullptr) return false;
  auto composite = std::make_unique<Dib>(background.header->biWidth, std::abs(background.header->biHeight));
  if (composite->IsEmpty()) return false;
  const SNorvBitMap target{&composite->GetInfo()->bmiHeader, kBitmapRgb24, composite->GetBits()};
  if (cutouts->FromBitmapDiff(background, target) < 0) return false;
  SetComposite(std::move(composite));
  return true;
}

bool NorvPanel::ComposeStretched(const SNorvBitMap& background, LONG cw, LONG ch) {
  const PictureDib picture(background);
  const Dib& source = picture.dib();
  const LONG bw = source.GetWidth();
  const LONG bh = source.Rows();
  LONG sx = StretchPoint(properties_.stretchX, bw);
  LONG sy = StretchPoint(properties_.stretchY, bh);
  const bool small_enough = cw < 2 * GetSystemMetrics(SM_CXSCREEN) && ch < 2 * GetSystemMetrics(SM_CYSCREEN);
  const bool needed = (bw < cw && sx < bw) || (bh < ch && sy < bh);
  if (!small_enough || !needed) {
    // Shown unscaled from the top-left; painting clips what does not fit.
    auto copy = std::make_unique<Dib>(bw, bh);
    if (copy->IsEmpty()) return false;
    copy->CopyFrom(source, 0, 0, 0, 0, bw, bh);
    SetComposite(std::move(copy));
    return true;
  }
  if (sy >= ch) sy = bh / 2;
  if (sx >= cw) sx = bw / 2;
  // The kept memory is written whole below unless a stretch point lies beyond the picture,
  // which leaves a band black (or the client is empty along one side).
  std::unique_ptr<Dib> out = composite_memory_.Take(int(cw), int(ch));
  if (out == nullptr) return false;
  if (sx > bw || sy > bh || cw < 1 || ch < 1)
    std::memset(out->GetBits(), 0, std::size_t(out->GetStride()) * std::size_t(out->Rows()));
  const LONG dx = std::max<LONG>(0, cw - bw);
  const LONG dy = std::max<LONG>(0, ch - bh);
  out->CopyFrom(source, 0, 0, 0, 0, sx, sy);
  out->CopyFrom(source, sx + dx, sy + dy, sx, sy, cw - sx - dx, ch - sy - dy);
  out->CopyFrom(source, sx + dx, 0, sx, 0, cw - sx - dx, sy);
  out->CopyFrom(source, 0, sy + dy, 0, sy, sx, ch - sy - dy);
  // The gaps repeat the column before the stretch column and the row above the stretch row (the
  // first copied ones when the stretch point is 0, a picture one pixel wide or high).
  const LONG width = std::min(cw, out->GetWidth());
  if (dx > 0) {
    const LONG from = sx > 0 ? sx - 1 : std::min(sx + dx, width - 1);
    const LONG count = std::min(dx, width - sx);
    for (LONG y = 0; y < ch && count > 0; ++y)
      if (y < sy || y >= sy + dy) RepeatColumn(*out, int(y), int(from), int(sx), int(count));
  }
  if (dy > 0) {
    const std::size_t row_bytes = std::size_t(width) * 3;
    const LONG end = std::min(sy + dy, ch);
    if (sy > 0) {
      for (LONG y = sy; y < end; ++y) std::memcpy(out->Row(int(y)), out->Row(int(y - 1)), row_bytes);
    } else if (end < ch) {
      for (LONG y = 0; y < end; ++y) std::memcpy(out->Row(int(y)), out->Row(int(end)), row_bytes);
    }
  }
  SetComposite(std::move(out));
  stretch_ = Stretch{sx, sy, dx, dy};
  return true;
}

}  // namespace ctlkit

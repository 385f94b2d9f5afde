/*
 * Cuts one background picture into corners and repeating bands and shows them as sprites over a
 * flat fill, so that the skin can cover windows larger than the picture. Build loads the picture,
 * makes the views and sprites and ends by calling Place, which needs the picture's size that Build
 * stored. The pieces are views into one buffer, and the bands overlap the corner pieces, so
 * drawing into a corner can show up in a band too.
 */
#include "skin/skin.h"

#include <vector>

#include "pixvert/pixel_format.h"
#include "skin/art_file.h"

namespace imageroamer {

namespace {

constexpr DWORD kBackFillColour = 0x41414141;
constexpr LONG kSkinLayer = 0;

struct PieceLayout {
  SkinPiece which;
  LONG sprite_width;   // 0: the piece's own width
  LONG sprite_height;  // 0: the piece's own height
  bool repeat;
};

// Creation order: what comes later lies above.
constexpr PieceLayout kOrder[] = {
    {kTopLeft, 0, 0, false},       {kTopBand, 2048, kSplitY, true}, {kLeftBand, kSplitX, 2048, true},
    {kBottomBand, 2048, 0, true},  {kRightBand, 0, 2048, true},     {kTopRight, 0, 0, false},
    {kBottomLeft, 0, 0, false},    {kBottomRight, 0, 0, false},
};

}  // namespace

Skin::~Skin() { Release(); }

void Skin::Release() {
  // The sprites go first, since their sources point into the buffer freed below.
  if (display_ != nullptr) {
    for (WmxSprite*& sprite : sprites_) {
      if (sprite != nullptr) display_->DeleteSprite(sprite);
      sprite = nullptr;
    }
    if (back_fill_ != nullptr) display_->DeleteSprite(back_fill_);
    back_fill_ = nullptr;
  }
  if (bits_ != nullptr && raster_ != nullptr) raster_->FreeBuffer(bits_);
  bits_ = nullptr;
}

bool Skin::Build(IPixvertManager* pictures, IZXR* raster, IWMX* display) {
  raster_ = raster;
  display_ = display;
  ArtBuffer art;
  if (!LoadArt(pictures, raster, "data\\bkg.jpg", pixvert::PF_RGB24, &art)) return false;
  bits_ = art.bits;
  const LONG width = art.width;
  const LONG height = art.height;
  // Right and bottom pieces need at least one pixel beyond the split at 432, 296.
  if (width <= kSplitX || height <= kSplitY) return false;
  width_ = width;
  height_ = height;
  const LONG stride = width * 3;
  auto view = [&](LONG left, LONG top, LONG right, LONG bottom) {
    // Keeps the whole picture's stride, so a view can start anywhere without copying: column 432
    // of row 0 lies 1296 bytes in.
    return ZxrSurface{bits_ + std::size_t(top) * std::size_t(stride) + std::size_t(left) * 3, ZXR_FORMAT_RGB24, stride,
                      right - left, bottom - top};
  };
  pieces_[kTopLeft] = view(0, 0, kSplitX, kSplitY);
  // The top band is the last 32 columns before the split, 400 to 431, repeated to the right.
  pieces_[kTopBand] = view(kSplitX - kBand, 0, kSplitX, kSplitY);
  pieces_[kLeftBand] = view(0, kSplitY - kBand, kSplitX, kSplitY);
  pieces_[kBottomBand] = view(kSplitX - kBand, kSplitY, kSplitX, height);
  pieces_[kRightBand] = view(kSplitX, kSplitY - kBand, width, kSplitY);
  pieces_[kTopRight] = view(kSplitX, 0, width, kSplitY);
  pieces_[kBottomLeft] = view(0, kSplitY, kSplitX, height);
  pieces_[kBottomRight] = view(kSplitX, kSplitY, width, height);

  if (FAILED(display->CreateSpriteArea(&back_fill_, kSkinLayer, 0, 0, 4096, 4096, 0))) return false;
  // The pointer field carries the colour value itself, as the format says, and is not an address.
  const ZxrSurface fill{reinterpret_cast<BYTE*>(std::uintptr_t{kBackFillColour}), WMX_FORMAT_COLOUR, 0, 4096, 4096};
  display->SetSpriteSource(back_fill_, &fill);
  for (const PieceLayout& layout : kOrder) {
    const ZxrSurface& source = pieces_[layout.which];
    const LONG w = layout.sprite_width != 0 ? layout.sprite_width : source.width;
    const LONG h = layout.sprite_height != 0 ? layout.sprite_height : source.height;
    WmxSprite*& sprite = sprites_[layout.which];
    if (FAILED(display->CreateSpriteArea(&sprite, kSkinLayer, 0, 0, w, h, layout.repeat ? WMX_SPRITE_TILED : 0)))
      return false;
    display->SetSpriteSource(sprite, &source);
  }
  Place(width, height);
  return true;
}

void Skin::Place(int width, int height) {
  // The right and bottom pieces move by the difference from the picture's size. A picture of 800 x
  // 600 in a window of 1000 x 700 gives right 632 and bottom 396; at the picture's own size they
  // are 432 and 296, which puts the picture together again.
  const LONG right = kSplitX + width - width_;
  const LONG bottom = kSplitY + height - height_;
  origins_[kTopLeft] = {0, 0};
  origins_[kTopBand] = {kSplitX, 0};
  origins_[kLeftBand] = {0, kSplitY};
  origins_[kBottomBand] = {kSplitX, bottom};
  origins_[kRightBand] = {right, kSplitY};
  origins_[kTopRight] = {right, 0};
  origins_[kBottomLeft] = {0, bottom};
  origins_[kBottomRight] = {right, bottom};
  if (display_ == nullptr) return;
  for (int i = 0; i < kPieceCount; ++i) {
    if (sprites_[i] != nullptr) display_->SetSpritePosition(sprites_[i], origins_[i].x, origins_[i].y);
  }
}

}  // namespace imageroamer

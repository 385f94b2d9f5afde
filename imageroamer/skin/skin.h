// The window's skin: the background picture cut at the split point into four corner pieces and
// four 32-pixel bands that repeat to fill a larger window, all area sprites of layer 0 over a
// flat back fill; and the window's outline, a rectangle table made from the background's mask at
// build time and shifted for the window's size.
#pragma once

#include <array>

#include "win/types.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

struct IPixvertManager;

namespace imageroamer {

inline constexpr int kSplitX = 432;
inline constexpr int kSplitY = 296;
inline constexpr int kBand = 32;

enum SkinPiece {
  kTopLeft,
  kTopBand,
  kLeftBand,
  kBottomBand,
  kRightBand,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kPieceCount
};

class Skin {
 public:
  Skin() = default;
  Skin(const Skin&) = delete;
  Skin& operator=(const Skin&) = delete;
  ~Skin();

  // Loads "data\bkg.jpg" through the picture library and makes the sprites. False when the
  // picture is missing, smaller than the split or a sprite cannot be made.
  bool Build(IPixvertManager* pictures, IZXR* raster, IWMX* display);
  // Moves the right and bottom pieces for a window of width x height.
  void Place(int width, int height);
  void Release();

  int background_width() const { return width_; }
  int background_height() const { return height_; }
  // The surface of a piece: a view into the background buffer, which strips draw into.
  const ZxrSurface& piece(SkinPiece which) const { return pieces_[which]; }
  // Where a piece stands in the window now.
  POINT piece_origin(SkinPiece which) const { return origins_[which]; }

 private:
  IZXR* raster_ = nullptr;
  IWMX* display_ = nullptr;
  BYTE* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  WmxSprite* back_fill_ = nullptr;
  std::array<ZxrSurface, kPieceCount> pieces_{};
  std::array<WmxSprite*, kPieceCount> sprites_{};
  std::array<POINT, kPieceCount> origins_{};
};

// The window region for a window of width x height, from the table of the background of
// background_width x background_height. The caller owns the region.
HRGN MakeWindowRegion(int width, int height, int background_width, int background_height);

}  // namespace imageroamer

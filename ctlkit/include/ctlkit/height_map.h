// Relief maps: grids of normal-table entries (32 x row + column, 528 flat, 0 nothing) built up
// from shapes and then lit by the render engine. Every drawing operation answers 1 when its
// rectangle misses the map or its shape is too small to have a slope, else 0; it writes only
// cells inside the map, each at its own row and column, and never an invalid entry.
#pragma once

#include <cstdint>
#include <vector>

#include "ctlkit/ids.h"
#include "foundation/comutils.h"
#include "win/unknown.h"

struct INorvHeightMap : IUnknown {
  virtual HRESULT Create(LONG width, LONG height) = 0;
  virtual HRESULT AddBulb(LONG x, LONG y, LONG w, LONG h) = 0;
  virtual HRESULT AddRoll(LONG x, LONG y, LONG w, LONG h) = 0;
  virtual HRESULT AddChamfer(LONG x, LONG y, LONG w, LONG h, LONG edge) = 0;
  virtual HRESULT AddRoundInset(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) = 0;
  virtual HRESULT AddRoundRidge(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) = 0;
  virtual HRESULT AddRoundRaised(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) = 0;
  virtual HRESULT FillLevel(LONG x, LONG y, LONG w, LONG h) = 0;
  virtual HRESULT AddGrain(LONG x, LONG y, LONG w, LONG h, LONG amplitude) = 0;
  virtual HRESULT AddNoise(LONG x, LONG y, LONG w, LONG h, LONG maxDelta) = 0;
  virtual HRESULT ClearRect(LONG x, LONG y, LONG w, LONG h) = 0;
  virtual HRESULT AddRipple(LONG x, LONG y, LONG w, LONG h, LONG amplitude, LONG cycles) = 0;
  virtual HRESULT AddRosette(LONG x, LONG y, LONG w, LONG h, LONG lobes, LONG depth) = 0;
  virtual HRESULT AddRing(LONG x, LONG y, LONG w, LONG h, LONG rim) = 0;
  virtual HRESULT AddBandBevel(LONG x, LONG y, LONG w, LONG h, LONG edge, LONG softness) = 0;
};

namespace ctlkit {

// The normal-table entry for a tilt, and whether an entry stands for a surface at all.
constexpr int kFlatEntry = 528;
constexpr bool IsValidEntry(std::int64_t e) {
  if (e < 0 || e > 1023) return false;
  const std::int64_t nx = (e & 31) - 16;
  const std::int64_t ny = (e >> 5) - 16;
  return 289 - nx * nx - ny * ny > 0;
}

class NorvHeightMap final : public ComUtilsObject, public INorvHeightMap {
 public:
  NorvHeightMap(IUnknown* outer, HRESULT* hr);
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT Create(LONG width, LONG height) override;
  HRESULT AddBulb(LONG x, LONG y, LONG w, LONG h) override;
  HRESULT AddRoll(LONG x, LONG y, LONG w, LONG h) override;
  HRESULT AddChamfer(LONG x, LONG y, LONG w, LONG h, LONG edge) override;
  HRESULT AddRoundInset(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) override;
  HRESULT AddRoundRidge(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) override;
  HRESULT AddRoundRaised(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness) override;
  HRESULT FillLevel(LONG x, LONG y, LONG w, LONG h) override;
  HRESULT AddGrain(LONG x, LONG y, LONG w, LONG h, LONG amplitude) override;
  HRESULT AddNoise(LONG x, LONG y, LONG w, LONG h, LONG maxDelta) override;
  HRESULT ClearRect(LONG x, LONG y, LONG w, LONG h) override;
  HRESULT AddRipple(LONG x, LONG y, LONG w, LONG h, LONG amplitude, LONG cycles) override;
  HRESULT AddRosette(LONG x, LONG y, LONG w, LONG h, LONG lobes, LONG depth) override;
  HRESULT AddRing(LONG x, LONG y, LONG w, LONG h, LONG rim) override;
  HRESULT AddBandBevel(LONG x, LONG y, LONG w, LONG h, LONG edge, LONG softness) override;

  // What the render engine reads.
  LONG width() const { return width_; }
  LONG height() const { return height_; }
  const std::uint16_t* cells() const { return cells_.empty() ? nullptr : cells_.data(); }
  std::uint16_t at(LONG x, LONG y) const { return cells_[static_cast<std::size_t>(y) * width_ + x]; }

  // The map behind an interface pointer of this library's class, or null for any other object.
  static const NorvHeightMap* FromInterface(INorvHeightMap* map);

 private:
  friend class ShapeCanvas;
  HRESULT AddRoundCorners(LONG x, LONG y, LONG w, LONG h, LONG radius, LONG softness, int sign);

  LONG width_ = 0;
  LONG height_ = 0;
  std::vector<std::uint16_t> cells_;
};

}  // namespace ctlkit

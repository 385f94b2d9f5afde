// A tileable plasma height field (midpoint displacement with wrap-around) and the seamless
// texture tiles painted from it: plain (a colour ramp over the heights) or lit (a shading of the
// field's slopes).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/dib.h"
#include "win/types.h"

namespace ctlkit {

// The look engine's process-wide random seed: set from the tick count when first used, so each
// process gets different textures; tests pin it.
std::uint32_t FractalSeed();
void SetFractalSeed(std::uint32_t seed);
// Whether textures are painted in one flat colour because the desktop has fewer than 8 bits
// per pixel (measured when first asked; tests may set it).
bool LowColourDesktop();
void SetLowColourDesktop(bool low);

class FractalField {
 public:
  enum class Painter { None, Plain, Lit, Flat };

  // Generates the field; a size below 1 gives an empty field that paints no texture.
  FractalField(long width, long height, double roughness);
  virtual ~FractalField();
  FractalField(const FractalField&) = delete;
  FractalField& operator=(const FractalField&) = delete;

  // New 24-bit pictures of the field's size (field row 0 at the top); null for an empty field
  // or when memory runs out. The caller owns them.
  std::unique_ptr<Dib> MakeTexture(COLORREF top, COLORREF middle, COLORREF bottom);
  std::unique_ptr<Dib> MakeLitTexture(COLORREF top, COLORREF middle, COLORREF bottom);

  int width() const { return width_; }
  int height() const { return height_; }
  std::int16_t height_at(int x, int y) const { return heights_[static_cast<std::size_t>(y) * width_ + x]; }
  std::int16_t start_amplitude() const { return start_amplitude_; }
  std::int16_t scale() const { return scale_; }
  int shift() const { return shift_; }
  int levels() const { return levels_; }
  double roughness() const { return roughness_; }
  Painter last_painter() const { return painter_; }

 private:
  std::int16_t NextRandom();
  void Subdivide(int x0, int y0, int size, std::int16_t amplitude);
  std::int16_t& At(int x, int y);
  bool SetOnce(int x, int y, int value);
  std::unique_ptr<Dib> MakeFlat(COLORREF top, COLORREF middle, COLORREF bottom);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::int16_t> heights_;
  std::vector<std::uint16_t> set_;
  std::int16_t start_amplitude_ = 0;
  std::uint16_t mask_ = 0;
  std::uint16_t sign_bits_ = 0;
  std::int16_t scale_ = 0;
  int shift_ = 0;
  int levels_ = 1;
  double roughness_ = 0;
  Painter painter_ = Painter::None;
};

}  // namespace ctlkit

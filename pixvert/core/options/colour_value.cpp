/*
 * Keeps two colours and two compose switches, filled from an options record or through setters,
 * and hands a colour back as RGB or as YCbCr. Constructors and setters build a colour in one
 * helper, so its scaled components change together with the plain ones. Both getters share one
 * conversion and differ only in the colour they answer.
 */
#include <algorithm>
#include <cstring>

#include "pixvert/options.h"
#include "pixvert/pixel_format.h"

namespace pixvert {
namespace {

constexpr std::uint32_t kComponentScale = 0x80007F;

ColourValue::Colour make_colour(std::uint16_t r, std::uint16_t g, std::uint16_t b) {
  // The products are 32-bit unsigned: 255 gives 0x7F807E81, and a component above 511 wraps.
  return {r, g, b, r * kComponentScale, g * kComponentScale, b * kComponentScale, 255, 0};
}

// Limits to 0..255, then drops the fraction: white has a luma of 235.045 and becomes 235.
std::uint16_t studio_range(double value) {
  return static_cast<std::uint16_t>(std::clamp(value, 0.0, 255.0));
}

HRESULT answer(const ColourValue::Colour& c, std::uint16_t* r, std::uint16_t* g,
               std::uint16_t* b, int kind) {
  if (kind == ColourValue::kKindRgb) {
    *r = c.red;
    *g = c.green;
    *b = c.blue;
    return S_OK;
  }
  // The red, green and blue pointers now receive luma, blue difference and red difference, in that
  // order.
  if (kind == ColourValue::kKindYCbCr) {
    const double red = c.red, green = c.green, blue = c.blue;
    *r = studio_range(0.257 * red + 0.504 * green + 0.098 * blue + 16);
    *g = studio_range(-0.148 * red - 0.291 * green + 0.439 * blue + 128);
    *b = studio_range(0.439 * red - 0.368 * green - 0.071 * blue + 128);
    return S_OK;
  }
  return E_NOTIMPL;
}

}  // namespace

ColourValue::ColourValue() {
  PixvertOptions defaults;
  InitOptionsRecord(&defaults);
  *this = ColourValue(defaults);
}

ColourValue::ColourValue(const PixvertOptions& record) {
  std::uint16_t c1[3], c2[3];
  // Copying bytes makes no demand on the alignment of the record's colour fields.
  std::memcpy(c1, record.colour1, sizeof c1);
  std::memcpy(c2, record.colour2, sizeof c2);
  colour1_ = make_colour(c1[0], c1[1], c1[2]);
  colour2_ = make_colour(c2[0], c2[1], c2[2]);
  composeWithoutKey_ = record.colourSwitchA;
  composeWithKey_ = record.colourSwitchB;
}

HRESULT ColourValue::SetColour1(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
  colour1_ = make_colour(red, green, blue);
  return S_OK;
}

HRESULT ColourValue::SetColour2(std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
  colour2_ = make_colour(red, green, blue);
  return S_OK;
}

HRESULT ColourValue::GetColour1(std::uint16_t* r, std::uint16_t* g, std::uint16_t* b,
                                int kind) const {
  return answer(colour1_, r, g, b, kind);
}

HRESULT ColourValue::Get(std::uint16_t* r, std::uint16_t* g, std::uint16_t* b, int kind) const {
  return answer(colour2_, r, g, b, kind);
}

bool ColourValue::ShouldCompose(std::uint32_t destinationCode, std::uint32_t sourceCode) const {
  const PixelFormatTraits* source = pixel_format_traits(sourceCode);
  const PixelFormatTraits* destination = pixel_format_traits(destinationCode);
  if (source == nullptr || destination == nullptr || !source->hasKey) return false;
  // A switch counts as on only at exactly 1; the destination's key decides which switch is asked.
  return (destination->hasKey ? composeWithKey_ : composeWithoutKey_) == 1;
}

}  // namespace pixvert

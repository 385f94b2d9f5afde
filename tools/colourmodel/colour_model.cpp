/*
 * Keeps one current colour as unrounded RGB and translates it at the edges into whichever space is
 * selected. SelectSpace only changes how later numbers are read, so it has to be called before the
 * SetComponents or GetComponents it is meant for; the colour itself stays as it was. SetComponents
 * converts to RGB at once, and GetComponents, GetRgb and DrawSwatch all start from that stored
 * value. Rounding happens only when a result leaves as an integer or a byte, so switching spaces
 * does not wear the colour down.
 */
#include "colour_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "win/errors.h"

namespace colourmodel {
namespace {

double Clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

// Halves go away from zero: 127.5 becomes 128.
LONG Round(double value) { return static_cast<LONG>(std::lround(value)); }

std::array<double, 3> RgbToHsv(const std::array<double, 3>& rgb) {
  const double r = rgb[0], g = rgb[1], b = rgb[2];
  const double high = std::max({r, g, b}), low = std::min({r, g, b}), range = high - low;
  double hue = 0;  // in sixths of the circle
  if (range > 0) {
    // Adding 6 before the remainder keeps hues just below red positive: (255, 0, 128) gives -0.5 +
    // 6 = 5.5, and pure red wraps from 6 to 0. The equality test is exact because high is a copy
    // of one of the three.
    if (high == r) hue = std::fmod((g - b) / range + 6.0, 6.0);
    else if (high == g) hue = (b - r) / range + 2.0;
    else hue = (r - g) / range + 4.0;
  }
  // Greys have no range and report hue 0; black also skips the division by high. Blue sits at 4
  // sixths, so its hue is 4 * 255 / 6 = 170.
  return {hue * 255.0 / 6.0, high > 0 ? range / high * 255.0 : 0.0, high};
}

std::array<double, 3> HsvToRgb(const std::array<double, 3>& hsv) {
  // Hue 255 is a full turn, so the remainder brings it back to 0 (red) and the switch sees only 0
  // to 5.
  const double hue = std::fmod(Clamp(hsv[0], 0, 255) * 6.0 / 255.0, 6.0);
  const double value = Clamp(hsv[2], 0, 255), chroma = value * Clamp(hsv[1], 0, 255) / 255.0;
  // The middle channel rises and falls within each pair of sixths. For (170, 255, 255) hue is 4,
  // chroma 255 and second 0, so case 4 gives pure blue.
  const double second = chroma * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
  const double low = value - chroma;
  std::array<double, 3> rgb{};
  switch (static_cast<int>(hue)) {
    case 0: rgb = {chroma, second, 0}; break;
    case 1: rgb = {second, chroma, 0}; break;
    case 2: rgb = {0, chroma, second}; break;
    case 3: rgb = {0, second, chroma}; break;
    case 4: rgb = {second, 0, chroma}; break;
    default: rgb = {chroma, 0, second}; break;
  }
  for (double& c : rgb) c += low;
  return rgb;
}

// BT.601 with studio ranges: Y on 16-235, Cb and Cr on 16-240.
std::array<double, 3> RgbToYCbCr(const std::array<double, 3>& rgb) {
  // The divisors are 2 * (1 - 0.114) and 2 * (1 - 0.299); they bring both differences to
  // -0.5..0.5, which 224 spreads over 16-240.
  const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  return {16 + 219 * y, 128 + 224 * (b - y) / 1.772, 128 + 224 * (r - y) / 1.402};
}

std::array<double, 3> YCbCrToRgb(const std::array<double, 3>& ycc) {
  const double y = (ycc[0] - 16) / 219, cb = (ycc[1] - 128) / 224 * 1.772, cr = (ycc[2] - 128) / 224 * 1.402;
  // Green is solved from the luma equation, so red and blue must be known first. Many triples lie
  // outside RGB: Y 235 with Cr 240 gives red 1.7, which the clamp cuts to 255.
  const double r = y + cr, b = y + cb, g = (y - 0.299 * r - 0.114 * b) / 0.587;
  return {Clamp(r * 255, 0, 255), Clamp(g * 255, 0, 255), Clamp(b * 255, 0, 255)};
}

}  // namespace

std::array<double, 3> RgbToSpace(LONG space, const std::array<double, 3>& rgb) {
  if (space == kColourSpaceHsv) return RgbToHsv(rgb);
  if (space == kColourSpaceYCbCr) return RgbToYCbCr(rgb);
  return rgb;
}

std::array<double, 3> SpaceToRgb(LONG space, const std::array<double, 3>& components) {
  if (space == kColourSpaceHsv) return HsvToRgb(components);
  if (space == kColourSpaceYCbCr) return YCbCrToRgb(components);
  // Plain RGB is clamped too, so the stored colour stays within 0-255 whichever space it came
  // from.
  return {Clamp(components[0], 0, 255), Clamp(components[1], 0, 255), Clamp(components[2], 0, 255)};
}

ComUtilsObject* ColourModel::CreateObject(IUnknown* outer, HRESULT* hr) {
  auto* object = new (std::nothrow) ColourModel(outer, hr);
  if (object == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return object;
}

HRESULT ColourModel::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_INorvColourModel) return ComUtilsGetInterface(static_cast<INorvColourModel*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT ColourModel::SelectSpace(LONG space) {
  // Refused before the assignment, so an unknown value leaves the previous space in force.
  if (space != kColourSpaceRgb && space != kColourSpaceHsv && space != kColourSpaceYCbCr) return E_INVALIDARG;
  space_ = space;
  return S_OK;
}

HRESULT ColourModel::SetComponents(LONG, LONG c0, LONG c1, LONG c2) {
  // Out-of-range components are clamped, not refused. Only RGB is kept, so HSV (170, 0, 200)
  // becomes a grey and reads back with hue 0.
  rgb_ = SpaceToRgb(space_, {static_cast<double>(c0), static_cast<double>(c1), static_cast<double>(c2)});
  return S_OK;
}

HRESULT ColourModel::GetComponents(LONG, LONG* c0, LONG* c1, LONG* c2) {
  if (c0 == nullptr || c1 == nullptr || c2 == nullptr) return E_INVALIDARG;
  const std::array<double, 3> components = RgbToSpace(space_, rgb_);
  *c0 = Round(components[0]);
  *c1 = Round(components[1]);
  *c2 = Round(components[2]);
  return S_OK;
}

HRESULT ColourModel::SetupScale(LONG, float, LONG* out) {
  if (out != nullptr) *out = 0;
  return S_OK;
}

HRESULT ColourModel::GetRgb(LONG, LONG* red, LONG* green, LONG* blue) {
  if (red == nullptr || green == nullptr || blue == nullptr) return E_INVALIDARG;
  *red = Round(rgb_[0]);
  *green = Round(rgb_[1]);
  *blue = Round(rgb_[2]);
  return S_OK;
}

HRESULT ColourModel::DrawSwatch(IPixvertImage* picture) {
  if (picture == nullptr) return E_INVALIDARG;
  SNorvBitMap* map = nullptr;
  // The fill below writes three bytes per pixel, so a map of another pixelFormat is turned away
  // before anything is written.
  if (FAILED(picture->GetSNorvBitMap(&map)) || map == nullptr || map->header == nullptr || map->bits == nullptr ||
      map->pixelFormat != 0x400)
    return E_INVALIDARG;
  const LONG width = map->header->biWidth;
  // The height may be negative for a top-down bitmap; with a single colour the row order makes no
  // difference.
  const LONG height = std::abs(map->header->biHeight);
  // Rows are padded to four bytes: width 5 gives 15, rounded up to 16. The fill leaves the padding
  // bytes untouched.
  const LONG stride = (3 * width + 3) & ~3;
  // Stored as blue, green, red. The colour is within 0-255, so the casts lose nothing.
  const BYTE pixel[3] = {static_cast<BYTE>(Round(rgb_[2])), static_cast<BYTE>(Round(rgb_[1])),
                         static_cast<BYTE>(Round(rgb_[0]))};
  auto* bits = static_cast<BYTE*>(map->bits);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) std::memcpy(bits + static_cast<std::ptrdiff_t>(y) * stride + 3 * x, pixel, 3);
  return S_OK;
}

}  // namespace colourmodel

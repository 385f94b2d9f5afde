/*
 * Packs colours into pixels, fills a surface with noise and passes picture rows to the converter
 * for their depth. The colour functions all go through ColourToPixel, so they round alike. The
 * noise seed is the only state kept here between calls.
 */
#include "display/pixels.h"

#include <atomic>
#include <cstring>

#include "base/colour_kernels.h"
#include "base/diagnostics.h"
#include "base/engine_palette.h"
#include "display/surface_calls.h"
#include "display/surfaces.h"

namespace vireo {
namespace {

constexpr const char* kModule = "Helpers";

std::atomic<std::uint32_t> g_noiseSeed{0};

std::uint32_t SwapRedBlue(std::uint32_t colour) {
  // 0x00112233 becomes 0x00332211; the top byte is cleared.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

}  // namespace

DWORD ColourToPixel(std::uint32_t rgb, int depth) {
  const std::uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
  switch (depth) {
    case 8: return NearestPaletteIndex(rgb & 0xFFFFFF);
    // The low bits of each channel are cut off, not rounded: 0xFF8040 gives 31, 16, 8 here, packed
    // as 0x7E08, and 31, 32, 8 at 16 bits, packed as 0xFC08.
    case 15: return ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
    case 16: return ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
    default: return rgb;
  }
}

DWORD ColourToPixelBgr(std::uint32_t bgr, int depth) { return ColourToPixel(SwapRedBlue(bgr), depth); }

DWORD ColourToPixelWithEntry(std::uint32_t rgb, int depth, std::uint32_t& chosen) {
  const DWORD pixel = ColourToPixel(rgb, depth);
  chosen = rgb;
  if (depth == 8) {
    const auto& entry = EnginePalette()[pixel];
    chosen = (std::uint32_t(entry.red) << 16) | (std::uint32_t(entry.green) << 8) | entry.blue;
  }
  return pixel;
}

HRESULT NoiseFill(IDirectDrawSurface* surface) {
  int depth = 0;
  if (HRESULT hr = SurfaceDepth(surface, depth); FAILED(hr)) return hr;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (HRESULT hr = SafeLock(surface, nullptr, &desc, DDLOCK_WAIT); FAILED(hr)) return Report(hr, kModule, __LINE__);
  auto* memory = static_cast<std::uint8_t*>(desc.lpSurface);
  const std::size_t pitch = std::size_t(desc.lPitch);
  const std::size_t bytesPerPixel = depth == 8 ? 1 : depth <= 16 ? 2 : std::size_t(depth / 8);
  const std::size_t rowBytes = std::size_t(desc.dwWidth) * bytesPerPixel;
  std::uint32_t x = g_noiseSeed.load();
  for (DWORD i = 0; i < desc.dwWidth; ++i) {
    // A linear congruential step that wraps at 32 bits. The upper half is used because the low
    // bits of such a generator repeat soonest; seed 0 gives 38 as the first value.
    x = x * 214013u + 2531011u;
    const std::uint32_t value = x >> 16;
    std::uint8_t* pixel = memory + std::size_t(i) * bytesPerPixel;
    if (depth == 8) {
      pixel[0] = std::uint8_t(value);
    } else if (depth == 15 || depth == 16) {
      // At 15 bits the unused top bit is cleared. At 16 bits the shift drops the value's top bit
      // and the column's parity fills the lowest: 38 in column 0 becomes 76.
      const std::uint16_t word = depth == 15 ? std::uint16_t(value & 0x7FFF) : std::uint16_t((value << 1) | (i & 1));
      std::memcpy(pixel, &word, 2);
    } else {
      // The value has only 16 bits, so the bytes of the pixel above the lowest two become 0.
      std::memcpy(pixel, &value, bytesPerPixel < 4 ? bytesPerPixel : 4);
    }
  }
  g_noiseSeed.store(x);
  const DWORD half = desc.dwHeight / 2;
  // Row 0 is the source of the copies and is skipped: with 480 rows, 1 to 239 repeat it and 240 to
  // 479 are cleared.
  for (DWORD row = 1; row < desc.dwHeight; ++row) {
    std::uint8_t* line = memory + std::size_t(row) * pitch;
    if (row < half)
      std::memcpy(line, memory, rowBytes);
    else
      std::memset(line, 0, rowBytes);
  }
  return Report(SafeUnlock(surface, nullptr), kModule, __LINE__);
}

void ResetNoiseSeedForTesting() { g_noiseSeed.store(0); }

bool ConvertPictureRows(std::span<std::uint8_t> picture, int width, int height, int pitch, int depth) {
  switch (depth) {
    // Converts in place, with the same span and pitch as source and target. Mind the argument
    // order: height precedes the pitches here but follows the pitch in the two calls below.
    case 8: return Convert24To8Diffused(picture, picture, width, height, pitch, pitch);
    case 15: return Convert24To15Dithered(picture, width, pitch, height);
    case 16: return Convert24To16Dithered(picture, width, pitch, height);
    default: return true;
  }
}

}  // namespace vireo

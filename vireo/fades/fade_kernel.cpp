/*
 * Writes the levels of a fade into the screen, pixel by pixel in a random order.
 * CreateScrambledSrcData first copies the sources into the order of the random tables;
 * FadeBlendPasses then runs once a level and picks the BlendLevel that fits the kind of fade. Copy
 * and blend find their columns by the same formula, so a change to one needs the same change in
 * the other. The yield deadline lives in the block and carries over from level to level.
 */
#include "fades/fade_kernel.h"

#include <atomic>
#include <cstring>

#include "display/cycle_counter.h"
#include "fades/fade_waits.h"

namespace vireo {
namespace {

std::uint16_t ReadPixel(const std::uint8_t* row, int x, int bytesPerPixel) {
  if (bytesPerPixel == 1) return row[x];
  std::uint16_t v;
  std::memcpy(&v, row + std::ptrdiff_t(x) * 2, 2);
  return v;
}

// The new deadline comes from a fresh reading after the yield, so that the time spent away does
// not eat into the next slice.
void FadeYieldCheck(FadeKernelBlock& block) {
  if (block.cycleBudget == 0) return;
  const std::uint64_t now = ReadCycleCounter();
  if (now >= block.deadline) {
    FadeYield();
    block.deadline = ReadCycleCounter() + block.cycleBudget;
  }
}

}  // namespace

bool CreateScrambledSrcData(const FadeBoxInfo& box, const RandomXYLut& xy, const RandomPassesLut& passes,
                            std::vector<std::uint16_t>& out, const std::atomic<std::uint32_t>* abortFlag) {
  const int k = passes.pixelsPerPass;
  const int n = passes.passes;
  const bool cross = box.second != nullptr;
  try {
    // n * k can exceed the width: 100 columns in passes of 32 give 4 passes and 128 positions a
    // row. The surplus positions repeat columns, and since the blend uses the same columns, a
    // repeat writes the same value again.
    out.assign(std::size_t(n) * std::size_t(k) * std::size_t(box.height) * (cross ? 2 : 1), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::uint16_t* target = out.data();
  for (int i = 0; i < n; ++i) {
    // An abort is looked for once a pass; the copy is then only partly filled and must not be
    // blended.
    if (abortFlag && abortFlag->load()) return false;
    for (int r = 0; r < box.height; ++r) {
      const std::uint16_t* columns = xy.x.data() + xy.y[std::size_t(box.height - 1 - r)] + std::size_t(k) * std::size_t(i);
      const std::uint8_t* first = box.first + r * box.firstPitch;
      const std::uint8_t* second = cross ? box.second + r * box.secondPitch : nullptr;
      for (int m = 0; m < k; ++m) {
        *target++ = ReadPixel(first, columns[m], box.bytesPerPixel);
        if (cross) *target++ = ReadPixel(second, columns[m], box.bytesPerPixel);
      }
    }
  }
  return true;
}

namespace {

// The level's passes with the kind of fade fixed at compile time, so that the per-pixel loop has
// no branches but its table lookups.
template <bool Cross, bool Palette>
void BlendLevel(FadeKernelBlock& block) {
  const FadeBoxInfo& box = block.box;
  const int k = block.passes->pixelsPerPass;
  const int n = block.passes->passes;
  constexpr std::size_t kPerPosition = Cross ? 2 : 1;
  const FadeLutEntry* picture = block.tables.picture;
  const FadeLutEntry* other = block.tables.other;
  const ConversionLut16to8* conversion = block.conversion;
  const std::uint16_t* starts = block.passes->starts.data() + block.passListPosition;
  unsigned rowCounter = 0;
  for (int j = n - 1; j >= 0; --j) {
    const std::size_t start = starts[j];
    // A start is k * i, so its pass begins start * height positions into the copy: start 64 at
    // height 480 is entry 30720, or 61440 in a cross-fade.
    const std::uint16_t* source = block.scrambled->data() + start * std::size_t(box.height) * kPerPosition;
    for (int r = 0; r < box.height; ++r) {
      // The counter runs on across passes, which gives one look at the clock every 16 rows, the
      // first before any row is written.
      if ((rowCounter++ & 15) == 0) FadeYieldCheck(block);
      const std::uint16_t* columns = block.xy->x.data() + block.xy->y[std::size_t(box.height - 1 - r)] + start;
      std::uint8_t* row = box.screen + r * box.screenPitch;
      for (int m = 0; m < k; ++m) {
        std::uint32_t p = *source++;
        if constexpr (Palette) p = conversion->palette16[p & 255];
        // Plain addition is enough because the contributions cannot carry into the next field. In
        // a cross-fade the two weights sum to 255: blue 31 in both pictures at level 100 gives 19
        // + 12 = 31.
        std::uint32_t value = std::uint32_t(picture[p & 255].low) + picture[p >> 8].high;
        if constexpr (Cross) {
          std::uint32_t q = *source++;
          if constexpr (Palette) q = conversion->palette16[q & 255];
          value += std::uint32_t(other[q & 255].low) + other[q >> 8].high;
        }
        if constexpr (Palette) {
          row[columns[m]] = conversion->nearest[value & 0xFFFF];
        } else {
          const std::uint16_t v = std::uint16_t(value);
          std::memcpy(row + std::ptrdiff_t(columns[m]) * 2, &v, 2);
        }
      }
    }
  }
}

}  // namespace

void FadeBlendPasses(FadeKernelBlock& block) {
  // Yielding here starts the first level on a whole slice; later levels go on with the deadline
  // they find.
  if (block.cycleBudget != 0 && block.firstLevel) {
    FadeYield();
    block.deadline = ReadCycleCounter() + block.cycleBudget;
  }
  const bool cross = block.box.second != nullptr;
  if (block.conversion) {
    if (cross) BlendLevel<true, true>(block);
    else BlendLevel<false, true>(block);
  } else {
    if (cross) BlendLevel<true, false>(block);
    else BlendLevel<false, false>(block);
  }
}

}  // namespace vireo

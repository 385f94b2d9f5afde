/*
 * Builds the tables that reduce a fade to lookups and additions, and keeps them for reuse. The Get
 * functions look in a locked cache for each kind and build a table when none has the right key;
 * the Create functions fill the current entry ahead of time. Callers receive bare pointers into
 * the caches, which hold only until the entry is replaced or cleared. The random orders draw on
 * FadeRandom, so the order of those calls decides the tables that come out.
 */
#include "fades/fade_tables.h"

#include <array>
#include <mutex>
#include <new>
#include <utility>

#include "base/diagnostics.h"
#include "base/engine_palette.h"
#include "fades/fade_context.h"

namespace vireo {
namespace {

// A field v blended with the colour's field c, the picture weighted a of 255.
int Blend(int v, int c, int a) { return (v * a + c * (255 - a) + 127) / 255; }

// An empty vector reports a failed allocation; the callers ask for sizes above 0, so empty has no
// other meaning.
template <class T>
std::vector<T> TryVector(std::size_t size) {
  try {
    return std::vector<T>(size);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Entry j answers for byte value j twice, as the low and as the high byte of a pixel, so that 256
// entries cover all 65536 pixels. The picture has weight a, the colour 255 - a, and the colour's
// share of each field is included once in the sum of low and high.
void FillFadeTable(FadeLutEntry* table, int depth, std::uint32_t colour, int a) {
  const int red = int(colour & 0xFF), green = int((colour >> 8) & 0xFF), blue = int((colour >> 16) & 0xFF);
  if (depth == 16) {
    const int c = ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3);
    const int cb = c & 31, cgl = (c >> 5) & 7, cr = c >> 11, cgh = (c >> 8) & 7;
    for (int j = 0; j < 256; ++j) {
      table[j].low = std::uint16_t(Blend(j & 31, cb, a) | Blend(j >> 5, cgl, a) << 5);
      // Green is split over both bytes, so its upper bits are blended at their true value, times
      // 8. Green 63 towards black at a = 128 gives 4 from the low byte and 28 from the high one,
      // together 32.
      table[j].high = std::uint16_t(Blend(j >> 3, cr, a) << 11 | Blend((j & 7) * 8, cgh * 8, a) << 5);
    }
  } else {
    const int c = ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
    const int cb = c & 31, cgl = (c >> 5) & 7, cr = (c >> 10) & 31, cgh = (c >> 8) & 3;
    for (int j = 0; j < 256; ++j) {
      table[j].low = std::uint16_t(Blend(j & 31, cb, a) | Blend(j >> 5, cgl, a) << 5);
      // With 5 bits of green only two of them lie in the high byte, and the pixel's top bit is
      // dropped.
      table[j].high = std::uint16_t(Blend((j >> 2) & 31, cr, a) << 10 | Blend((j & 3) * 8, cgh * 8, a) << 5);
    }
  }
}

// One kind of table: the current entry and a round-robin cache. The fade-table thread and the
// play-mode calls may meet here, so every access is under the lock.
template <class Table, std::size_t Slots>
class TableCache {
 public:
  // The lock is held during the build too, so a second caller with the same key waits and then
  // finds the finished table. A failed build returns null and leaves its slot empty, to be skipped
  // by later searches.
  template <class Matches, class Build>
  const Table* Get(Matches matches, Build build) {
    std::lock_guard guard(lock_);
    if (current_ && matches(*current_)) return current_.get();
    for (auto& slot : slots_)
      if (slot && matches(*slot)) return slot.get();
    std::unique_ptr<Table>& slot = slots_[next_];
    next_ = (next_ + 1) % Slots;
    // The old table goes before the new one is built, so the two never take up memory together;
    // pointers handed out for it end here.
    slot.reset();
    slot = build();
    return slot.get();
  }
  // The former current entry is gone even when the build fails.
  template <class Build>
  bool MakeCurrent(Build build) {
    std::lock_guard guard(lock_);
    current_.reset();
    current_ = build();
    return current_ != nullptr;
  }
  // The lock covers only the fetch of the pointer, not its later use.
  const Table* Current() {
    std::lock_guard guard(lock_);
    return current_.get();
  }
  void Clear() {
    std::lock_guard guard(lock_);
    current_.reset();
    for (auto& slot : slots_) slot.reset();
    next_ = 0;
  }

 private:
  std::mutex lock_;
  std::unique_ptr<Table> current_;
  std::array<std::unique_ptr<Table>, Slots> slots_{};
  std::size_t next_ = 0;
};

TableCache<RandomXYLut, 4>& XYCache() {
  static TableCache<RandomXYLut, 4> cache;
  return cache;
}
TableCache<RandomPassesLut, 8>& PassesCache() {
  static TableCache<RandomPassesLut, 8> cache;
  return cache;
}
TableCache<FadeLut, 4>& FadeCache() {
  static TableCache<FadeLut, 4> cache;
  return cache;
}

}  // namespace

// Two tables a row let 128 rows serve levels 0 to 255. Level 100 takes row 100, weights 155 and
// 100; level 200 takes row 55 with the tables swapped, weights 55 and 200.
LevelTables TablesForLevel(const FadeLut& lut, int level) {
  if (level <= 127) return {lut.Table(level, 0), lut.Table(level, 1)};
  return {lut.Table(255 - level, 1), lut.Table(255 - level, 0)};
}

std::unique_ptr<RandomXYLut> InitRandomXYluts(int width, int height, int depth) {
  // Columns are stored in 16 bits, hence the limit on the width.
  if (width <= 0 || height <= 0 || width > 0xFFFF) return nullptr;
  auto lut = std::make_unique<RandomXYLut>();
  lut->width = width;
  lut->height = height;
  lut->depth = depth;
  const std::size_t w = std::size_t(width);
  const std::size_t padded = (w + 31) / 32 * 32;
  // The tail keeps a last pass that runs past the row inside the vector. For width 100 the size is
  // 1228: the last permutation starts at 1000, a rotation of 100 and 128 positions in passes of 32
  // end exactly there. Entries read beyond a permutation are still valid columns.
  lut->x = TryVector<std::uint16_t>(12 * w + padded - w);
  if (lut->x.empty()) {
    Trace("InitRandomXYluts failed to allocate RndXlut\n");
    return nullptr;
  }
  for (std::size_t p = 0; p < 6; ++p) {
    std::uint16_t* perm = lut->x.data() + p * 2 * w;
    for (std::size_t i = 0; i < w; ++i) perm[i] = std::uint16_t(i);
    // The index stays below w as long as FadeRandom stays below 32768.
    for (std::size_t i = 0; i < w; ++i) std::swap(perm[i], perm[FadeRandom() * w / 32768]);
    // The second copy lets a row start at any rotation and read w columns on without wrapping.
    std::copy(perm, perm + w, perm + w);
  }
  lut->y = TryVector<std::uint32_t>(std::size_t(height));
  if (lut->y.empty()) {
    Trace("InitRandomXYluts failed to allocate RndYlut\n");
    return nullptr;
  }
  for (auto& row : lut->y) {
    // Dividing by 32767 lets the rotation reach w itself, which equals rotation 0 because the
    // second copy starts there. Width 640 with both draws 16384 gives rotation 320 and permutation
    // 3, so 320 + 3840 = 4160.
    const std::size_t rotation = FadeRandom() * w / 32767;
    const std::size_t permutation = FadeRandom() * 6 / 32768;
    row = std::uint32_t(rotation + 2 * w * permutation);
  }
  return lut;
}

std::unique_ptr<RandomPassesLut> InitRandomPassesLut(int width, int pixelsPerPass) {
  if (width <= 0 || pixelsPerPass <= 0 || width > 0xFFFF) return nullptr;
  auto lut = std::make_unique<RandomPassesLut>();
  lut->width = width;
  lut->pixelsPerPass = pixelsPerPass;
  // Rounded up so that the last columns get a pass: width 100 in passes of 32 makes 4, with starts
  // 0, 32, 64 and 96. Each start is below the width and so fits 16 bits.
  const std::size_t n = (std::size_t(width) + std::size_t(pixelsPerPass) - 1) / std::size_t(pixelsPerPass);
  lut->passes = int(n);
  lut->starts = TryVector<std::uint16_t>(8 * n);
  if (lut->starts.empty()) {
    Trace("InitRandomPassesLut failed to allocate RndPassesLut\n");
    return nullptr;
  }
  for (std::size_t p = 0; p < 4; ++p) {
    std::uint16_t* perm = lut->starts.data() + p * 2 * n;
    for (std::size_t i = 0; i < n; ++i) perm[i] = std::uint16_t(std::size_t(pixelsPerPass) * i);
    for (std::size_t i = 0; i < n; ++i) std::swap(perm[i], perm[n * FadeRandom() / 32768]);
    // Doubled so that the blend can read n starts in a row from any offset within the first copy.
    std::copy(perm, perm + n, perm + n);
  }
  return lut;
}

std::unique_ptr<FadeLut> InitFadeLut(int depth, std::uint32_t colour) {
  if (depth != 15 && depth != 16) {
    Trace("Unsupported color depth for InitFadeLut\n");
    return nullptr;
  }
  auto lut = std::make_unique<FadeLut>();
  lut->depth = depth;
  lut->colour = colour;
  lut->entries = TryVector<FadeLutEntry>(std::size_t(kFadeLutRows) * 2 * 256);
  if (lut->entries.empty()) {
    Trace("InitFadeLut failed to allocated fadelutbase\n");
    return nullptr;
  }
  for (int row = 0; row < kFadeLutRows; ++row) {
    // The weights of a row's two tables sum to 255, which a cross-fade needs to keep its
    // brightness.
    FillFadeTable(lut->entries.data() + std::size_t(row) * 512, depth, colour, 255 - row);
    FillFadeTable(lut->entries.data() + std::size_t(row) * 512 + 256, depth, colour, row);
  }
  return lut;
}

// Built from the engine palette as it stands at the first call and kept from then on;
// FreeAllFadeLuts does not touch it. The static makes concurrent first calls wait for one build.
const ConversionLut16to8& ConversionLut() {
  static const std::unique_ptr<ConversionLut16to8> lut = [] {
    auto made = std::make_unique<ConversionLut16to8>();
    const PaletteTable& palette = EnginePalette();
    for (int i = 0; i < 256; ++i)
      made->palette16[i] = std::uint16_t((palette[std::size_t(i)].red >> 3) << 11 |
                                         (palette[std::size_t(i)].green >> 2) << 5 | palette[std::size_t(i)].blue >> 3);
    for (std::uint32_t c = 0; c < 65536; ++c) {
      // Scales each field to the full 0 to 255, so that white stays white: red 31 becomes 255, red
      // 16 becomes 131.
      const std::uint32_t r = (c >> 11) * 255 / 31, g = ((c >> 5) & 63) * 255 / 63, b = (c & 31) * 255 / 31;
      made->nearest[c] = NearestPaletteIndex(r << 16 | g << 8 | b);
    }
    return made;
  }();
  return *lut;
}

const RandomXYLut* GetRandomXYLut(int width, int height, int depth) {
  return XYCache().Get(
      [&](const RandomXYLut& t) { return t.width == width && t.height == height && t.depth == depth; },
      [&] { return InitRandomXYluts(width, height, depth); });
}

const RandomPassesLut* GetRandomPassesLut(int width, int pixelsPerPass) {
  return PassesCache().Get([&](const RandomPassesLut& t) { return t.width == width && t.pixelsPerPass == pixelsPerPass; },
                           [&] { return InitRandomPassesLut(width, pixelsPerPass); });
}

// 8-bit play shares the 16-bit tables, since its pixels are turned into 5-6-5 colours before the
// blend.
const FadeLut* GetFadeLut(int depth, std::uint32_t colour) {
  const int tableDepth = depth == 8 ? 16 : depth;
  return FadeCache().Get([&](const FadeLut& t) { return t.depth == tableDepth && t.colour == colour; },
                         [&] { return InitFadeLut(tableDepth, colour); });
}

// When the XY table fails, the passes table is not attempted and its current entry stays as it
// was.
bool CreateScreenRandomLuts(int width, int height, int depth, int pixelsPerPass) {
  return XYCache().MakeCurrent([&] { return InitRandomXYluts(width, height, depth); }) &&
         PassesCache().MakeCurrent([&] { return InitRandomPassesLut(width, pixelsPerPass); });
}

bool CreateBlackFadeLut(int depth) {
  if (depth == 8) {
    ConversionLut();
    depth = 16;
  }
  const FadeLut* current = FadeCache().Current();
  // Comparing the depth is enough: the current fade table is set only below, with colour 0.
  if (current && current->depth == depth) return true;
  return FadeCache().MakeCurrent([&] { return InitFadeLut(depth, 0); });
}

// No fade may still be using the tables, as the pointers it holds end here; the same goes for
// FreeAllFadeLuts.
void FreeAllRandomLuts() {
  XYCache().Clear();
  PassesCache().Clear();
}

void FreeAllFadeLuts() { FadeCache().Clear(); }

}  // namespace vireo

// binsrv2's kernels, each with the plain and the MMX table, in million output pixels a second,
// and beside public code doing the same work:
// - Fill24, Blit24, CopyBits8 and Fill32 beside memcpy of the bytes they write (target: 70 % of
//   its bandwidth or more);
// - AlphaBlit32 beside pixman's OVER and MagnifyLinear24 beside pixman's bilinear scale
//   (target: pixman's speed);
// - ResizeImage24 beside libswscale's area filter and ResampleCubic24 beside its bicubic one
//   (target: faster);
// - `binsrvpic palette` beside `convert -dither FloydSteinberg -remap` with the same 224
//   colours, as whole commands (target: faster).
//
//   bench_binsrv_kernels [WIDTH HEIGHT [ROUNDS]]     output size (default 640 x 480), best of ROUNDS
//
// NORV_VECTOR=0 runs every kernel on its plain path; the resize is also timed on it beside
// libswscale, for the gain of the row paths.
#include <unistd.h>

#include <pixman.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "norv/vector_paths.h"
#include "surface/bitmap_surface_object.h"
#include "zxr/kernels/dither_palette8.h"

namespace {

using binsrv::KernelTable;
using norv::bench::best_seconds;

// Times image kernels on synthetic pictures held in memory and prints a line per comparison. The
// size and round count here are shared state: main settles them first, then Buffer sizes, block()
// and the rates are taken from them. Work reaches a kernel as a lambda that builds or reuses a
// BlitBlock over Buffers, and best_seconds runs it for the given rounds. One pass covers the
// kernels on two tables; later passes hold a plain-table surface and set its times beside a
// library's on the same sizes. The last pass leaves the process and times whole commands on a
// temporary BMP.
int width = 640, height = 480, rounds = 5;

// A picture of w x h pixels of `bytes` each, with room for the pixel and row some scalers read
// past their span; smooth content with some grain.
struct Buffer {
  // Size of the picture proper; data is larger by two pixels a row and two rows, so code that
  // walks it must step by stride() and not by w * bytes.
  int w, h, bytes;
  std::vector<BYTE> data;
  // The fixed seed gives the same bytes for the same shape, so runs are comparable. The ramp
  // reaches 250 and the grain adds at most 4, so the sum stays at 254 or below and does not wrap
  // in a BYTE. The size must use the same row formula as stride(): 640 pixels of 3 bytes give 642
  // * 3 = 1926, rounded up to 1928 bytes a row, for h + 2 rows.
  Buffer(int w_, int h_, int bytes_)
      : w(w_), h(h_), bytes(bytes_), data(std::size_t(((w_ + 2) * bytes_ + 3) & ~3) * std::size_t(h_ + 2)) {
    std::mt19937 rng(5);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = BYTE((i / std::size_t(bytes) % 251) + rng() % 5);
    // Alpha is byte 0 of a pixel here. i steps by 4, so i % 12 == 0 picks pixels 0, 3, 6 and so on
    // for alpha 255; the others keep their ramp value as alpha, and bytes 1 to 3 are then cut down
    // to it. Alpha has to be settled before that clamp.
    if (bytes == 4)  // premultiplied: colour never above alpha, a third of the pixels opaque
      for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
        data[i] = i % 12 == 0 ? 255 : data[i];
        for (int c = 1; c < 4; ++c) data[i + std::size_t(c)] = std::min(data[i + std::size_t(c)], data[i]);
      }
  }
  // Whole 32-bit words a row, as pixman needs.
  LONG stride() const { return ((w + 2) * bytes + 3) & ~3; }
  // Points into the vector, so it holds as long as the Buffer lives and data is not resized.
  BYTE* bits() { return data.data(); }
};

// Pixels over seconds, scaled to millions: 640 x 480 = 307200 pixels in 1 ms give 307.2.
double mpixels(double seconds, double pixels) { return pixels / seconds / 1e6; }

// Takes the extent from the global width and height and not from dst, so dst must be at least that
// large. With a null src, source is null and its stride 0, and the fills put a colour there
// afterwards. The meaning of the steps depends on the kernel: callers pass a tile size, a whole
// reduction factor or a fraction of a source pixel in units of 1 / 2^32.
BlitBlock block(Buffer& dst, Buffer* src, std::uint32_t phaseX = 0, std::uint32_t phaseY = 0, std::uint32_t stepX = 0,
                std::uint32_t stepY = 0) {
  return {dst.bits(), dst.stride(), width, height, src != nullptr ? src->bits() : nullptr,
          src != nullptr ? src->stride() : 0, phaseX, phaseY, stepX, stepY};
}

// One kernel's line: both tables, output MPixel/s.
void row(const char* name, const std::function<void(IBitmapSurface*)>& kernel) {
  // Indexed by the comparison below, which is 0 for the plain table and 1 for the MMX one; a third
  // table would need another index.
  double rate[2];
  for (KernelTable table : {KernelTable::plain, KernelTable::mmx}) {
    binsrv::BitmapSurface* surface = binsrv::BitmapSurface::Make(table);
    // Held across the timed rounds and paired with the Release below, so a surface does not
    // outlive its table's turn.
    surface->AddRef();
    rate[table == KernelTable::mmx] = mpixels(best_seconds(rounds, [&] { kernel(surface); }), double(width) * height);
    surface->Release();
  }
  std::printf("  %-24s plain %9.1f   mmx %9.1f MPixel/s\n", name, rate[0], rate[1]);
}

// The ratio is their time over ours, so above 1 means ours is faster: 2 ms beside their 3 ms
// prints 1.50. Both times come in as seconds and are printed as milliseconds.
void beside(const char* what, double ours, const char* tool, double theirs, const char* target) {
  std::printf("  %-24s %9.3f ms   %-22s %9.3f ms   ratio %5.2f   (%s)\n", what, ours * 1e3, tool, theirs * 1e3,
              theirs / ours, target);
}

// A plain-table surface held for the side-by-side timings.
struct Plain {
  // Made by the member initialiser, so it exists when the constructor body takes its reference.
  // The destructor gives that reference back on early returns too. A copy would share the pointer
  // but not add a reference, so keep this as one local per function.
  binsrv::BitmapSurface* surface = binsrv::BitmapSurface::Make(KernelTable::plain);
  Plain() { surface->AddRef(); }
  ~Plain() { surface->Release(); }
};

// Runs the kernels one after another over a shared set of Buffers. The destinations are not reset
// between rows, so a blending kernel starts from what the row before it left there.
void kernels_table() {
  std::printf("kernels, %d x %d output pixels, best of %d:\n", width, height, rounds);
  Buffer d24(width, height, 3), d32(width, height, 4), d8(width, height, 1);
  Buffer s24(width, height, 3), s32(width, height, 4), mask(width, height, 1);
  // Twice the output size each way, to feed the 2 : 1 reductions.
  Buffer big24(width * 2, height * 2, 3), big32(width * 2, height * 2, 4);
  // Half the output size plus one pixel, because interpolation needs a right and lower neighbour.
  // At width 640, output column 639 falls at 639 * 0.5 = 319.5, between columns 319 and 320, and
  // the picture has 321.
  Buffer small24(width / 2 + 1, height / 2 + 1, 3), small32(width / 2 + 1, height / 2 + 1, 4);
  const DWORD colour = 0x80C06040;
  // The colour's own bits stand in the pointer field; this is not the address of a colour and must
  // not be dereferenced. Going through uintptr_t widens the 32 bits to pointer width before the
  // cast.
  const BYTE* colourWord = reinterpret_cast<const BYTE*>(std::uintptr_t{colour});
  const std::uint32_t half = 0x80000000u;  // reduce to half, or step half a pixel
  const std::uint32_t reduce = 0x7FFFFFFFu;
  // Capped by the output size so that a tile fits inside s24 and s32. As main keeps both sides at
  // 8 or more, the phases 3 and 5 used below lie inside the tile.
  const std::uint32_t tileW = std::uint32_t(std::min(64, width)), tileH = std::uint32_t(std::min(64, height));

  // The block is built inside the lambda, so a call starts from fresh phases and steps whatever
  // the previous call did to its own block. The same holds for the block-based rows below.
  row("Fill24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, nullptr); b.source = colourWord; s->Fill24(&b); });
  row("Blit24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &s24); s->Blit24(&b); });
  // Takes plain pointers and not a block: source before destination, and the strides in the same
  // order after the size.
  row("CopyBits8", [&](IBitmapSurface* s) { s->CopyBits8(mask.bits(), d8.bits(), width, height, mask.stride(), d8.stride()); });
  row("Fill32", [&](IBitmapSurface* s) { s->Fill32(colour, d32.bits(), width, height, d32.stride()); });
  // Here the last two values are the tile's width and height in pixels, not fractions.
  row("TileBlit24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &s24, 3, 5, tileW, tileH); s->TileBlit24(&b); });
  row("TileAlphaBlit32", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &s32, 3, 5, tileW, tileH); s->TileAlphaBlit32(&b); });
  row("BlendFill24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, nullptr); b.source = colourWord; s->BlendFill24(&b); });
  row("AlphaBlit32", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &s32); s->AlphaBlit32(&b); });
  row("AlphaBlitFaded32", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &s32); s->AlphaBlitFaded32(&b, 200); });
  row("BlendConst24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &s24); s->BlendConst24(&b, 100); });
  row("BlendConstTable24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &s24); s->BlendConstTable24(&b, 100); });
  // The mask goes in the source slot with one byte a pixel, so the source stride is the mask's and
  // differs from the 24-bit destination's.
  row("DarkenByMask24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &mask); s->DarkenByMask24(&b); });
  row("FillByMask24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &mask); s->FillByMask24(&b, colour); });
  row("ConvertRgb24ToArgb32", [&](IBitmapSurface* s) { BlitBlock b = block(d32, &s24); s->ConvertRgb24ToArgb32(&b); });
  row("ShrinkBlit24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &big24, 0, 0, half, half); s->ShrinkBlit24(&b); });
  row("ShrinkLinear24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &big24, 0, 0, reduce, reduce); s->ShrinkLinear24(&b); });
  // A zero step marks the axis this kernel is not asked to scale; the height-only variants pass
  // the zero for the width instead.
  row("ShrinkWidthLinear24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &big24, 0, 0, reduce, 0); s->ShrinkWidthLinear24(&b); });
  row("ShrinkHeightLinear24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &big24, 0, 0, 0, reduce); s->ShrinkHeightLinear24(&b); });
  row("ShrinkWidthBlit24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &big24, 0, 0, half, 0); s->ShrinkWidthBlit24(&b); });
  row("ShrinkHeightBlit24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &big24, 0, 0, 0, half); s->ShrinkHeightBlit24(&b); });
  // half is 2^31 of 2^32, so one output pixel advances 0.5 source pixels and the picture doubles
  // in size.
  row("MagnifyLinear24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &small24, 0, 0, half, half); s->MagnifyLinear24(&b); });
  row("MagnifyBlit24", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &small24, 0, 0, half, half); s->MagnifyBlit24(&b); });
  // The step is the whole number N here, so 2 means two source pixels per output pixel; passing
  // half would be a very different factor.
  row("ReduceByN24 (N = 2)", [&](IBitmapSurface* s) { BlitBlock b = block(d24, &big24, 0, 0, 2, 2); s->ReduceByN24(&b); });
  row("ReduceByN32 (N = 2)", [&](IBitmapSurface* s) { BlitBlock b = block(d32, &big32, 0, 0, 2, 2); s->ReduceByN32(&b); });
  row("ShrinkComposite32", [&](IBitmapSurface* s) { BlitBlock b = block(d32, &big32, 0, 0, reduce, reduce); s->ShrinkComposite32(&b); });
  row("MagnifyComposite32", [&](IBitmapSurface* s) { BlitBlock b = block(d32, &small32, 0, 0, half, half); s->MagnifyComposite32(&b); });
  row("MagnifyLinear24To32", [&](IBitmapSurface* s) { BlitBlock b = block(d32, &small24, 0, 0, half, half); s->MagnifyLinear24To32(&b); });
  // The scale is a float ratio of output to source, 0.5 for a source twice as large, and the size
  // passed is the output's.
  row("ResampleCubic24 (1/2)", [&](IBitmapSurface* s) {
    s->ResampleCubic24(big24.bits(), d24.bits(), big24.stride(), d24.stride(), width, height, 0.5f, 0.5f, 0, 0);
  });
  row("ResampleCubic32 (1/2)", [&](IBitmapSurface* s) {
    s->ResampleCubic32(big32.bits(), d32.bits(), big32.stride(), d32.stride(), width, height, 0.5f, 0.5f, 0, 0);
  });
  row("BoxBlur32 (4, 4)", [&](IBitmapSurface* s) {
    // The descriptors hold their sizes as SHORT, so a side of the output must not exceed 32767 for
    // this row.
    const BinImageDescriptor from{2, SHORT(width), SHORT(height), s32.bits(), s32.stride()};
    const BinImageDescriptor to{2, SHORT(width), SHORT(height), d32.bits(), d32.stride()};
    s->BoxBlur32(&from, &to, 4, 4);
  });
  row("ConvertRgb24ToPalette8", [&](IBitmapSurface* s) {
    s->ConvertRgb24ToPalette8(s24.bits(), d8.bits(), width, height, s24.stride(), d8.stride());
  });
  row("ResizeImage24 (2.5 : 1)", [&](IBitmapSurface* s) {
    // The kernel hands its result back through this pointer and the caller frees it. Freeing
    // inside the lambda keeps rounds from piling up memory and puts allocation and release into
    // the measured time.
    BYTE* out = nullptr;
    s->ResizeImage24(big24.bits(), &out, big24.stride(), big24.w, big24.h, big24.w * 2 / 5, big24.h * 2 / 5, 0);
    ::operator delete(out);
  });
}

// Uses the same destination Buffers for memcpy and for the kernels, so both sides write the same
// memory with the same strides.
void beside_memcpy() {
  std::printf("copies and fills beside memcpy of the bytes they write (ratio: their speed / memcpy's):\n");
  Plain plain;
  IBitmapSurface* s = plain.surface;
  Buffer d24(width, height, 3), s24(width, height, 3), d32(width, height, 4), d8(width, height, 1), s8(width, height, 1);
  // Copies row by row and leaves the padding out, since the kernels write width pixels a row: at
  // 640 pixels of 3 bytes that is 1920 of the 1928 bytes.
  auto copy_rows = [&](Buffer& to, Buffer& from) {
    for (int y = 0; y < height; ++y)
      std::memcpy(to.bits() + std::size_t(y) * std::size_t(to.stride()), from.bits() + std::size_t(y) * std::size_t(from.stride()),
                  std::size_t(width) * std::size_t(to.bytes));
  };
  // One baseline per pixel size. The 24-bit one serves both Fill24 and Blit24, although a fill
  // reads no source picture.
  const double mem24 = best_seconds(rounds, [&] { copy_rows(d24, s24); });
  const double mem8 = best_seconds(rounds, [&] { copy_rows(d8, s8); });
  Buffer s32(width, height, 4);
  const double mem32 = best_seconds(rounds, [&] { copy_rows(d32, s32); });
  BlitBlock fill = block(d24, nullptr);
  // As in the table above, the colour travels as the value of the source pointer.
  fill.source = reinterpret_cast<const BYTE*>(std::uintptr_t{0x00806040});
  BlitBlock blit = block(d24, &s24);
  beside("Fill24", best_seconds(rounds, [&] { s->Fill24(&fill); }), "memcpy", mem24, "target 0.70 or more");
  beside("Blit24", best_seconds(rounds, [&] { s->Blit24(&blit); }), "memcpy", mem24, "target 0.70 or more");
  beside("CopyBits8", best_seconds(rounds, [&] { s->CopyBits8(s8.bits(), d8.bits(), width, height, s8.stride(), d8.stride()); }),
         "memcpy", mem8, "target 0.70 or more");
  beside("Fill32", best_seconds(rounds, [&] { s->Fill32(0x11223344, d32.bits(), width, height, d32.stride()); }), "memcpy",
         mem32, "target 0.70 or more");
}

// Both sides draw into d24. The pixman images wrap existing memory and do not copy it, so src, d24
// and small24 must outlive them.
void beside_pixman() {
  std::printf("beside pixman, each in its own pixel layout (ratio: pixman's time / ours):\n");
  Plain plain;
  IBitmapSurface* s = plain.surface;
  Buffer d24(width, height, 3), s32(width, height, 4), small24(width / 2 + 1, height / 2 + 1, 3);
  BlitBlock over = block(d24, &s32);
  const double ours = best_seconds(rounds, [&] { s->AlphaBlit32(&over); });
  // pixman: premultiplied a8r8g8b8 over a 24-bit r8g8b8 destination, the same bytes a pixel.
  std::vector<std::uint32_t> src(std::size_t(width) * std::size_t(height));
  std::memcpy(src.data(), s32.bits(), std::min(src.size() * 4, s32.data.size()));
  // On a little-endian machine the bytes FF 11 22 33 load as 0x332211FF; moving the low byte to
  // the top gives 0xFF332211, which is what a8r8g8b8 expects in a native word.
  for (std::uint32_t& p : src) p = (p & 0xFF) << 24 | p >> 8;  // alpha first in memory -> alpha on top
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, src.data(), width * 4);
  // Leaves before the magnification too, as that part shares the target image made after this
  // point; plain releases its surface on the way out.
  if (source == nullptr) return;
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_r8g8b8, width, height, reinterpret_cast<std::uint32_t*>(d24.bits()), d24.stride());
  const double theirs = best_seconds(rounds, [&] {
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, width, height);
  });
  beside("AlphaBlit32", ours, "pixman OVER", theirs, "target 1.00 or more");

  // The same half-pixel step as in the table: 0x80000000 / 2^32 = 0.5.
  BlitBlock magnify = block(d24, &small24, 0, 0, 0x80000000u, 0x80000000u);
  const double oursMagnify = best_seconds(rounds, [&] { s->MagnifyLinear24(&magnify); });
  pixman_image_t* smallSource = pixman_image_create_bits(PIXMAN_r8g8b8, small24.w, small24.h,
                                                         reinterpret_cast<std::uint32_t*>(small24.bits()), small24.stride());
  pixman_transform_t scale;
  // pixman's transform maps destination coordinates to source ones, so 0.5 enlarges two times,
  // matching the step given to MagnifyLinear24.
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(smallSource, &scale);
  pixman_image_set_filter(smallSource, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  const double theirsMagnify = best_seconds(rounds, [&] {
    // SRC overwrites the target, where the blend above used OVER, so the earlier contents of d24
    // do not enter the result.
    pixman_image_composite32(PIXMAN_OP_SRC, smallSource, nullptr, target, 0, 0, 0, 0, 0, 0, width, height);
  });
  beside("MagnifyLinear24 (2 x)", oursMagnify, "pixman bilinear", theirsMagnify, "target 1.00 or more");
  pixman_image_unref(smallSource);
  pixman_image_unref(source);
  pixman_image_unref(target);
}

void beside_swscale() {
  std::printf("beside libswscale, both 24-bit blue-green-red (ratio: libswscale's time / ours):\n");
  Plain plain;
  IBitmapSurface* s = plain.surface;
  // Integer arithmetic: 640 x 480 gives 1600 x 1200, while an odd width such as 641 gives 1602,
  // slightly under 2.5 : 1.
  const int bigW = width * 5 / 2, bigH = height * 5 / 2;
  Buffer big(bigW, bigH, 3), out(width, height, 3), big2(width * 2, height * 2, 3);
  // Scales a whole picture to width x height in one call. The context is created before and freed
  // after the timing, so its setup cost is not in the result.
  auto sws = [&](Buffer& from, int flags) {
    SwsContext* context = sws_getContext(from.w, from.h, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_BGR24, flags,
                                         nullptr, nullptr, nullptr);
    const std::uint8_t* in[1] = {from.bits()};
    const int inStride[1] = {from.stride()};
    std::uint8_t* to[1] = {out.bits()};
    const int toStride[1] = {out.stride()};
    const double seconds = best_seconds(rounds, [&] { sws_scale(context, in, inStride, 0, from.h, to, toStride); });
    sws_freeContext(context);
    return seconds;
  };
  // Shared by the scalar and the vector measurement, so the two differ in nothing but the switch
  // set between them. The result belongs to the caller and is freed in each round.
  const auto resize = [&] {
    BYTE* result = nullptr;
    s->ResizeImage24(big.bits(), &result, big.stride(), bigW, bigH, width, height, 0);
    ::operator delete(result);
  };
  const double area = sws(big, SWS_AREA);
  // Saves the current choice and puts that back instead of plain true, so a run started with
  // vector paths off stays off for the second resize and the cubic row. The switch is
  // process-wide, hence the restore straight after the scalar timing.
  const bool vector = norv::vector_paths();
  norv::use_vector_paths(false);
  beside("ResizeImage24, plain", best_seconds(rounds, resize), "libswscale area", area, "the scalar reference");
  norv::use_vector_paths(vector);
  beside("ResizeImage24 (2.5 : 1)", best_seconds(rounds, resize), "libswscale area", area, "target above 1.00");
  const double cubic = best_seconds(rounds, [&] {
    s->ResampleCubic24(big2.bits(), out.bits(), big2.stride(), out.stride(), width, height, 0.5f, 0.5f, 0, 0);
  });
  beside("ResampleCubic24 (1/2)", cubic, "libswscale bicubic", sws(big2, SWS_BICUBIC), "target above 1.00");
}

void beside_convert() {
  std::printf("binsrvpic palette beside convert -dither FloydSteinberg -remap, whole commands on one BMP:\n");
  // The process number in the name keeps two runs at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("binsrv_kernels_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A settings root of its own, so that the servers another build registered are not the ones run.
  setenv("NORV_ROOT", (dir / "root").c_str(), 1);
  std::vector<std::uint8_t> bgr(std::size_t(width) * std::size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are packed with no padding, unlike Buffer's. Blue ramps across and red ramps down, up
      // to 254 at 640 x 480, and green follows a sine between 1 and 255, so no channel wraps.
      std::uint8_t* p = &bgr[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
      p[0] = std::uint8_t(255 * x / width);
      p[1] = std::uint8_t(128 + 127 * std::sin(x * 0.02 + y * 0.03));
      p[2] = std::uint8_t(255 * y / height);
    }
  const std::string input = (dir / "input.bmp").string();
  norv::bench::write_bmp24(input, bgr.data(), std::uint32_t(width), std::uint32_t(height));
  // The display palette's 224 grid colours as ImageMagick's remap picture.
  const auto colours = zxr::display_palette8();
  std::vector<std::uint8_t> grid;
  // Entries 10 to 233 are 234 - 10 = 224 colours, appended blue first and written as a picture 224
  // pixels wide and one high.
  for (std::size_t i = 10; i < 234; ++i) grid.insert(grid.end(), {colours[i].b, colours[i].g, colours[i].r});
  const std::string palette = (dir / "palette.bmp").string();
  norv::bench::write_bmp24(palette, grid.data(), 224, 1);
  const std::vector<std::string> ours{BINSRVPIC_PATH, "palette", input, (dir / "ours.bmp").string()};
  const std::vector<std::string> theirs{norv::bench::kConvert, input, "-dither", "FloydSteinberg", "-remap", palette,
                                        "BMP3:" + (dir / "theirs.bmp").string()};
  // An untimed run of both commands first: it shows that they work before the timed runs, which
  // ignore the result, and it warms the file caches. If ours fails, convert is not started.
  if (!norv::run_program(ours) || !norv::run_program(theirs)) {
    std::printf("  a command did not run\n");
    return;
  }
  beside("binsrvpic palette", best_seconds(rounds, [&] { norv::run_program(ours); }), "convert -remap",
         best_seconds(rounds, [&] { norv::run_program(theirs); }), "target above 1.00");
  norv::bench::print_command_counts("binsrvpic", ours, "convert", theirs);
  norv::bench::print_counts_reason(
      "ours loads the layer and the picture library, whose list of translators is read from the registry, "
      "a database shared between processes (about 300 reads, each in a transaction of two lock calls); "
      "convert reads its configuration from files");
  // Comes last because the counting above is still given commands that name files in this
  // directory.
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing(
      "the kernels in-process on pictures in memory (best of the rounds, caches warm); memcpy, pixman and "
      "libswscale in-process on the same sizes; the palette conversion as whole commands on one BMP file");
  // The size needs both numbers; a lone WIDTH is ignored. Text that is not a number reads as 0 and
  // is raised to the minimum.
  if (argc > 2) {
    width = std::max(8, std::atoi(argv[1]));
    height = std::max(8, std::atoi(argv[2]));
  }
  if (argc > 3) rounds = std::max(1, std::atoi(argv[3]));
  // The settings must be final by now, since the passes size their pictures from them. The command
  // pass runs last and changes NORV_ROOT for the whole process.
  kernels_table();
  beside_memcpy();
  beside_pixman();
  beside_swscale();
  beside_convert();
  return 0;
}

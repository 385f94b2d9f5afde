// Times a 14-pixel caption's coverage mask (text drawn at eight times the size, one bit per
// sample, reduced by the 16 x 16 filter) against FreeType rendering the same text directly as
// anti-aliased glyphs from the same font file, in-process on both sides.
// Arguments: [repetitions] (200). Each time is the best of the repetitions; the mask is meant to
// take under 1 ms.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "ctlkit/text_renderer.h"

namespace {

constexpr const char* kCaption = "Play the show again";
constexpr const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr int kPixels = 14;

// Renders every glyph of the caption into an 8-bit line as FreeType gives it; the coverage sum.
long RenderWithFreeType(FT_Face face, std::vector<BYTE>& line, int width, int height) {
  std::fill(line.begin(), line.end(), 0);
  int pen = 0;
  long sum = 0;
  for (const char* c = kCaption; *c != '\0'; ++c) {
    if (FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(*c)), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int baseline = int(face->size->metrics.ascender >> 6);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = baseline - slot->bitmap_top + int(row);
      if (y < 0 || y >= height) continue;
      for (unsigned column = 0; column < bitmap.width; ++column) {
        const int x = pen + slot->bitmap_left + int(column);
        if (x < 0 || x >= width) continue;
        const BYTE value = bitmap.buffer[row * unsigned(bitmap.pitch) + column];
        line[std::size_t(y * width + x)] = value;
        sum += value;
      }
    }
    pen += int(slot->advance.x >> 6);
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("both sides in-process, best of the repetitions");
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: bench_text_mask [repetitions]\n");
    return 2;
  }

  HRESULT hr = S_OK;
  auto* renderer = static_cast<ctlkit::NorvTextRenderer*>(ctlkit::NorvTextRenderer::CreateObject(nullptr, &hr));
  renderer->NonDelegatingAddRef();
  renderer->SetFont("Arial", kPixels, 0);
  renderer->SetText(kCaption);
  if (renderer->Render() != S_OK) {
    std::fprintf(stderr, "the caption's mask could not be made\n");
    return 1;
  }
  norv::bench::Usage our_usage, their_usage;
  const double ours = norv::bench::counted_best_seconds(rounds, [&] {
    renderer->FreeRender();
    renderer->Render();
  }, our_usage);
  const LONG width = renderer->mask()->GetWidth(), height = renderer->mask()->GetHeight();

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontFile, 0, &face) != 0) {
    std::fprintf(stderr, "%s cannot be read: install the Debian package fonts-liberation2\n", kFontFile);
    return 1;
  }
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  std::vector<BYTE> line(std::size_t(width + 16) * std::size_t(height + 8));
  long sum = 0;
  const double direct = norv::bench::counted_best_seconds(
      rounds, [&] { sum = RenderWithFreeType(face, line, width + 16, height + 8); }, their_usage);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  renderer->NonDelegatingRelease();

  std::printf("%-34s %10.3f ms   FreeType %8.3f ms   ratio %8.1f\n", "caption mask 14 px", ours * 1e3, direct * 1e3,
              ours / direct);
  norv::bench::print_usage("ours", our_usage, "FreeType", their_usage);
  std::printf("    (faults: a round's; peak: the process's; in-process, no system calls counted)\n");
  std::printf("mask %ldx%ld; FreeType coverage sum %ld\n", long(width), long(height), sum);
  return sum > 0 ? 0 : 1;
}

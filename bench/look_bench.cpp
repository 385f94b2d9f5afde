// Times the look engine's two largest jobs against memcpy of the bytes they produce:
//   a full panel face (640 x 480 by default: rim, rounded corners, colour gradient, grain),
//   a fractal texture tile (256 x 256: field generation and the plain colour ramp).
// Arguments: [face width, face height, tile side, repetitions] (640 480 256 20). Each time is the
// best of the repetitions; the ratio says how many memcpy passes of the same picture one render
// costs. The panel face is meant to take under 10 ms.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "ctlkit/fractal_field.h"
#include "ctlkit/render_engine.h"

namespace {

using norv::bench::best_seconds;

void report(const char* what, double ours, double copy) {
  std::printf("%-34s %10.3f ms   memcpy %8.3f ms   ratio %8.1f\n", what, ours * 1e3, copy * 1e3, ours / copy);
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("both sides in-process, best of the repetitions");
  const int width = argc > 1 ? std::atoi(argv[1]) : 640;
  const int height = argc > 2 ? std::atoi(argv[2]) : 480;
  const int tile = argc > 3 ? std::atoi(argv[3]) : 256;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 20;
  if (width < 8 || height < 8 || tile < 2 || rounds < 1) {
    std::fprintf(stderr, "usage: bench_look [width height tile repetitions]\n");
    return 2;
  }

  HRESULT hr = S_OK;
  auto* engine = static_cast<ctlkit::NorvRenderEngine*>(ctlkit::NorvRenderEngine::CreateObject(nullptr, &hr));
  engine->NonDelegatingAddRef();
  const LONG light[3] = {-200, -200, 200};
  engine->BuildLightMap(light);

  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  const std::size_t bytes = std::size_t(((width + 1) * 3) & ~3) * height;
  std::vector<BYTE> face(bytes), copy(bytes);
  norv::bench::Usage face_usage, face_copy_usage, tile_usage, tile_copy_usage;
  const double face_time = norv::bench::counted_best_seconds(rounds, [&] {
    engine->DrawPanelFace(&header, face.data(), 0, 0, width, height, 12, 24, 1, RGB(212, 163, 101),
                          RGB(120, 80, 40), 1, 3, nullptr, FALSE, 0);
  }, face_usage);
  const double face_copy = norv::bench::counted_best_seconds(
      rounds * 10, [&] { std::memcpy(copy.data(), face.data(), bytes); }, face_copy_usage);
  char label[64];
  std::snprintf(label, sizeof label, "panel face %dx%d", width, height);
  report(label, face_time, face_copy);
  norv::bench::print_usage("ours", face_usage, "memcpy", face_copy_usage);

  ctlkit::SetLowColourDesktop(false);
  ctlkit::SetFractalSeed(1);
  std::size_t tile_bytes = 0;
  std::vector<BYTE> tile_copy(std::size_t(((tile + 1) * 3) & ~3) * tile), tile_source(tile_copy.size());
  const double tile_time = norv::bench::counted_best_seconds(rounds, [&] {
    ctlkit::FractalField field(tile, tile, 1.5);
    auto picture = field.MakeTexture(RGB(207, 158, 96), RGB(212, 163, 101), RGB(217, 168, 106));
    tile_bytes = picture != nullptr ? std::size_t(picture->GetStride()) * tile : 0;
  }, tile_usage);
  const double tile_copy_time = norv::bench::counted_best_seconds(rounds * 10, [&] {
    std::memcpy(tile_copy.data(), tile_source.data(), std::min(tile_bytes, tile_copy.size()));
  }, tile_copy_usage);
  std::snprintf(label, sizeof label, "fractal texture %dx%d", tile, tile);
  report(label, tile_time, tile_copy_time);
  norv::bench::print_usage("ours", tile_usage, "memcpy", tile_copy_usage);
  std::printf("(faults: a round's; peak: the process's; in-process, no system calls counted)\n");

  engine->NonDelegatingRelease();
  return tile_bytes != 0 ? 0 : 1;
}

// Times StretchDIBits of a 640 x 480 24-bit picture onto a 32-bit DIB section and BitBlt of the
// same size between two 32-bit surfaces, against memcpy of the bytes each writes, and prints
// each time and the ratio.
//
//   bench_gdi_blit [--rounds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "win/gdi.h"

namespace {

using norv::bench::best_seconds;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A memory device context with a 640 x 480 32-bit DIB section selected into it, built and released
// together. A failed CreateDIBSection ends the whole program, so code that holds a Surface32 need
// not check its bitmap.
struct Surface32 {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  Surface32() {
    BITMAPINFO info{};
    // The negative height makes the section top-down: row 0 of bits is the top row.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
      std::fprintf(stderr, "bench_gdi_blit: CreateDIBSection failed\n");
      std::exit(1);
    }
    old = SelectObject(dc, bitmap);
  }
  ~Surface32() {
    // The first bitmap goes back in before the delete, because GDI does not delete a bitmap that
    // is still selected into a device context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void report(const char* what, double seconds, double memcpy_seconds) {
  std::printf("%-40s %9.3f ms   memcpy %8.3f ms   ratio %6.2f\n", what, seconds * 1e3, memcpy_seconds * 1e3,
              seconds / memcpy_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("both sides in-process, best of the rounds");
  int rounds = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    // A count that is not a number reads as 0 and is raised to 1; a --rounds with nothing after it
    // leaves the 20.
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  // DIB rows are padded to 4 bytes. Here 640 * 3 = 1920 needs none, while a width of 641 would
  // give 1923 and a stride of 1924.
  const int stride24 = (kWidth * 3 + 3) & ~3;
  std::vector<BYTE> picture(static_cast<std::size_t>(stride24) * kHeight);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<BYTE>(i * 7 + (i >> 9));
  BITMAPINFO info24{};
  // The positive height makes the picture bottom-up, so its rows lie in the opposite order to
  // those of the top-down target.
  info24.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};

  Surface32 dst, src;
  // Both calls write 640 * 480 * 4 = 1,228,800 bytes, so one memcpy time serves as the yardstick
  // for both.
  const std::size_t bytes32 = static_cast<std::size_t>(kWidth) * kHeight * 4;
  std::vector<BYTE> from(bytes32, 1), to(bytes32, 0);
  norv::bench::Usage copy_usage, stretch_usage, blit_usage;
  double copy = norv::bench::counted_best_seconds(rounds, [&] {
    std::memcpy(to.data(), from.data(), bytes32);
    // Tells the compiler that the copied bytes may be read here, which keeps it from dropping the
    // memcpy as unused work.
    asm volatile("" : : "r"(to.data()) : "memory");
  }, copy_usage);

  double stretch = norv::bench::counted_best_seconds(rounds, [&] {
    // Source and target sizes are equal, so the time covers the change from 24 to 32 bits and no
    // scaling.
    StretchDIBits(dst.dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, picture.data(), &info24, DIB_RGB_COLORS,
                  SRCCOPY);
  }, stretch_usage);
  double blit = norv::bench::counted_best_seconds(
      rounds, [&] { BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, SRCCOPY); }, blit_usage);

  report("StretchDIBits 640x480 24 -> 32 bits", stretch, copy);
  norv::bench::print_usage("StretchDIBits", stretch_usage, "memcpy", copy_usage);
  report("BitBlt 640x480 32 -> 32 bits", blit, copy);
  norv::bench::print_usage("BitBlt", blit_usage, "memcpy", copy_usage);
  std::printf("(faults: a round's; peak: the process's; in-process, no system calls counted)\n");
  return 0;
}

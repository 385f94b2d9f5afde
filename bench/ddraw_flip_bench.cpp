// Times the pixel work of one flip of the full-screen display: converting a 640 x 480 8-bit
// (through its palette) and 16-bit (5-6-5) back buffer into the presented 32-bit frame, beside
// pixman doing the same conversion (an indexed picture with the same palette, and an r5g6b5
// picture, each composed by SRC into an x8r8g8b8 frame). Alike: both read the same back buffer
// and write every pixel of a 32-bit frame of the same size, and both frames are checked to hold
// the same colours before they are timed. What a flip does besides (handing the frame to the
// window system) is not timed here. memcpy of the 32-bit frame, warm and cold, is shown as the
// floor. Both sides in-process, best of the rounds; the faults and peak memory of each side's
// rounds are printed beside each other.
//
//   bench_ddraw_flip [--rounds N]
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "norv/test_internals.h"

namespace {

using norv::bench::best_cold_seconds;
using norv::bench::best_seconds;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;

// pixman's frame and the back buffer as pixman pictures.
class PixmanFlip {
 public:
  PixmanFlip(std::vector<std::uint8_t>& eight, std::vector<std::uint8_t>& sixteen,
             const std::array<std::uint32_t, 256>& palette, std::vector<std::uint32_t>& frame) {
    indexed_.color = 1;
    for (std::size_t i = 0; i < palette.size(); ++i) indexed_.rgba[i] = 0xFF000000u | palette[i];
    eight_ = pixman_image_create_bits(PIXMAN_c8, int(kWidth), int(kHeight),
                                      reinterpret_cast<std::uint32_t*>(eight.data()), int(kWidth));
    pixman_image_set_indexed(eight_, &indexed_);
    sixteen_ = pixman_image_create_bits(PIXMAN_r5g6b5, int(kWidth), int(kHeight),
                                        reinterpret_cast<std::uint32_t*>(sixteen.data()), int(kWidth * 2));
    frame_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, int(kWidth), int(kHeight), frame.data(), int(kWidth * 4));
  }
  ~PixmanFlip() {
    pixman_image_unref(frame_);
    pixman_image_unref(sixteen_);
    pixman_image_unref(eight_);
  }
  PixmanFlip(const PixmanFlip&) = delete;
  PixmanFlip& operator=(const PixmanFlip&) = delete;

  void Convert(int depth) {
    pixman_image_composite32(PIXMAN_OP_SRC, depth == 8 ? eight_ : sixteen_, nullptr, frame_, 0, 0, 0, 0, 0, 0,
                             int(kWidth), int(kHeight));
  }

 private:
  pixman_indexed_t indexed_{};
  pixman_image_t* eight_ = nullptr;
  pixman_image_t* sixteen_ = nullptr;
  pixman_image_t* frame_ = nullptr;
};

// Pixels whose colours differ (the unused top byte aside).
std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += ((a[i] ^ b[i]) & 0xFFFFFFu) != 0;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 50;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));

  std::array<std::uint32_t, 256> palette{};
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = (i << 16) | ((255 - i) << 8) | (i * 7 & 255);
  std::vector<std::uint8_t> eight(kWidth * kHeight), sixteen(kWidth * kHeight * 2);
  for (std::size_t i = 0; i < eight.size(); ++i) eight[i] = std::uint8_t(i * 31 + (i >> 9));
  for (std::size_t i = 0; i < sixteen.size(); ++i) sixteen[i] = std::uint8_t(i * 17 + (i >> 7));
  std::vector<std::uint32_t> frame(kWidth * kHeight), their_frame(kWidth * kHeight);
  std::vector<std::uint32_t> source(kWidth * kHeight, 0x123456);
  PixmanFlip pixman(eight, sixteen, palette, their_frame);

  const auto ours = [&](int depth) {
    norv::test_internals::convert_frame_to_xrgb(depth == 8 ? eight.data() : sixteen.data(), kWidth * (depth / 8),
                                                kWidth, kHeight, std::uint32_t(depth), palette, frame.data());
  };
  for (int depth : {8, 16}) {
    ours(depth);
    pixman.Convert(depth);
    if (const std::size_t wrong = differing(frame, their_frame); wrong != 0) {
      std::fprintf(stderr, "bench_ddraw_flip: at %d bits %zu pixels differ from pixman's\n", depth, wrong);
      return 1;
    }
  }

  const auto copy_frame = [&] {
    std::memcpy(frame.data(), source.data(), frame.size() * 4);
    asm volatile("" : : "r"(frame.data()) : "memory");
  };
  const double copy = best_seconds(rounds, copy_frame);
  const double cold_copy = best_cold_seconds(rounds, copy_frame);
  norv::bench::print_timing("both sides in-process, best of the rounds; memcpy warm and cold as the floor");
  std::printf("%-40s %9.3f ms   warm caches\n", "memcpy of the 32-bit frame", copy * 1e3);
  std::printf("%-40s %9.3f ms   caches emptied first\n", "memcpy of the 32-bit frame", cold_copy * 1e3);
  for (int depth : {8, 16}) {
    double mine = 0, theirs = 0;
    const norv::bench::Usage our_usage =
        norv::bench::count_in_process([&] { mine = best_seconds(rounds, [&] { ours(depth); }); });
    const norv::bench::Usage their_usage =
        norv::bench::count_in_process([&] { theirs = best_seconds(rounds, [&] { pixman.Convert(depth); }); });
    std::printf("640x480 %2d-bit back buffer to 32-bit: ours %.3f ms, pixman %.3f ms, ratio %.2fx (memcpy warm "
                "%.2fx, cold %.2fx)\n",
                depth, mine * 1e3, theirs * 1e3, mine / theirs, mine / copy, mine / cold_copy);
    norv::bench::print_usage("ours", our_usage, "pixman", their_usage);
  }
  std::printf("    (in-process: no system calls are made in the rounds of either side)\n");
  // Keep the conversions from being optimised away.
  std::uint32_t sum = 0;
  for (std::uint32_t v : frame) sum += v;
  for (std::uint32_t v : their_frame) sum += v;
  return sum == 1 ? 2 : 0;
}

// imgbook_fixture_tool OUT.nib: writes a small sample book (a codec-8 page of a colour ramp,
// then two codec-9 pages that move a square), as used for the reader's fuzz corpus.
#include <cstdio>

#include "book_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: imgbook_fixture_tool OUT.nib\n");
    return 2;
  }
  const int w = 20, h = 12;
  imgbook_fixture::Picture ramp{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = ramp.bgr.data() + (std::size_t(y) * w + x) * 3;
      p[0] = static_cast<std::uint8_t>(x * 12), p[1] = static_cast<std::uint8_t>(y * 20), p[2] = 128;
    }
  }
  imgbook_fixture::BookWriter writer;
  writer.add_block_page(ramp);
  for (int step = 0; step < 2; ++step) {
    std::vector<std::int8_t> deltas(std::size_t(w) * h * 3, 0);
    for (int y = 2 + step; y < 6 + step; ++y) {
      for (int x = 3; x < 8; ++x) deltas[(std::size_t(y) * w + x) * 3 + 1] = 5;
    }
    writer.add_delta_page(w, h, deltas);
  }
  return imgbook_fixture::save(argv[1], writer.finish()) ? 0 : 1;
}

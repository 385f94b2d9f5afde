// nibmake OUT.nib PAGE.png...: writes an image book of one page per picture, in order, each a
// whole picture of its own (all pages of one size). The program's button strips are made so at
// build time.
#include <cstdio>
#include <string>

#include "book_writer.h"
#include "png_picture.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nibmake OUT.nib PAGE.png...\n");
    return 2;
  }
  imgbook_fixture::BookWriter writer;
  int width = 0;
  int height = 0;
  for (int i = 2; i < argc; ++i) {
    nibmake::RgbaPicture page;
    std::string error;
    if (!nibmake::ReadPng(argv[i], &page, &error)) {
      std::fprintf(stderr, "nibmake: %s\n", error.c_str());
      return 1;
    }
    if (i == 2) {
      width = page.width;
      height = page.height;
    } else if (page.width != width || page.height != height) {
      std::fprintf(stderr, "nibmake: %s is %d x %d, the book's pages are %d x %d\n", argv[i], page.width, page.height,
                   width, height);
      return 1;
    }
    imgbook_fixture::Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (std::size_t p = 0; p < std::size_t(width) * height; ++p) {
      picture.bgr[p * 3 + 0] = page.rgba[p * 4 + 2];
      picture.bgr[p * 3 + 1] = page.rgba[p * 4 + 1];
      picture.bgr[p * 3 + 2] = page.rgba[p * 4 + 0];
    }
    writer.add_block_page(picture);
  }
  if (!imgbook_fixture::save(argv[1], writer.finish())) {
    std::fprintf(stderr, "nibmake: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

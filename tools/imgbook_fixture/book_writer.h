// Writes image books for tests: pages of codec 8 (coded from a 24-bit picture) or codec 9
// (given delta triples), then the info and book records and the header, in the book format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "zxr/book_records.h"

namespace imgbook_fixture {

// A 24-bit picture, blue, green, red, top row first, rows packed.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgr;
};

// The body of a codec-8 page.
struct BlockCode {
  int width = 0, height = 0;  // rounded up to multiples of 8
  std::vector<std::uint8_t> classes, chroma, luma;
};
BlockCode encode_blocks(const Picture& picture);

class BookWriter {
 public:
  BookWriter();
  void add_block_page(const Picture& picture);
  // Any page record as it is, also a damaged one; the book's size is the page's.
  void add_page(zxr::book::PageRecord page);
  // Three signed bytes per pixel (blue, green, red; the reader scales them by 8, 4 and 8);
  // pixels whose three bytes are all 0 are left out of the page.
  void add_delta_page(int width, int height, const std::vector<std::int8_t>& deltas);
  // The whole file.
  std::vector<std::uint8_t> finish();

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t pages_ = 0;
  std::uint32_t width_ = 0, height_ = 0;
};

// Writes the bytes to a temporary file beside the path and renames it into place.
bool save(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace imgbook_fixture

// The page index of a book: three levels of 256 entries, by bits 16-23, 8-15 and 0-7 of the
// page number. A page's entry holds the file offset of its record (0 = not known yet) and the
// record once loaded. Tables are made on first touch.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "zxr/book_records.h"

namespace zxr::book {

class PageIndex {
 public:
  static constexpr std::int64_t kPages = 1 << 24;

  struct Entry {
    std::uint32_t offset = 0;
    std::unique_ptr<PageRecord> page;
  };

  // The page's entry, making its tables when `make` is set; null for a page number outside
  // the index, or whose tables do not exist and are not to be made.
  Entry* entry(std::int64_t page, bool make);
  // Calls fn(page number, entry) for every entry whose tables exist.
  template <class Fn>
  void for_each(Fn&& fn) {
    for (std::size_t a = 0; a < 256; ++a) {
      if (!top_[a]) continue;
      for (std::size_t b = 0; b < 256; ++b) {
        if (!(*top_[a])[b]) continue;
        for (std::size_t c = 0; c < 256; ++c) fn(std::int64_t((a << 16) | (b << 8) | c), (*(*top_[a])[b])[c]);
      }
    }
  }
  void clear() { top_ = {}; }

 private:
  using Leaf = std::array<Entry, 256>;
  using Middle = std::array<std::unique_ptr<Leaf>, 256>;
  std::array<std::unique_ptr<Middle>, 256> top_;
};

}  // namespace zxr::book

/*
 * Resolves page numbers through the nested tables; entries do not move once made, so returned
 * pointers hold until the index is cleared.
 */
#include "page_index.h"

namespace zxr::book {

PageIndex::Entry* PageIndex::entry(std::int64_t page, bool make) {
  if (page < 0 || page >= kPages) return nullptr;
  auto& middle = top_[std::size_t(page >> 16)];
  if (!middle) {
    if (!make) return nullptr;
    middle = std::make_unique<Middle>();
  }
  // Page 70000 is 0x11170: top slot 1, middle slot 0x11, leaf slot 0x70.
  auto& leaf = (*middle)[std::size_t((page >> 8) & 0xFF)];
  if (!leaf) {
    if (!make) return nullptr;
    leaf = std::make_unique<Leaf>();
  }
  return &(*leaf)[std::size_t(page & 0xFF)];
}

}  // namespace zxr::book

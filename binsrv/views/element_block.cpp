/*
 * Collects display-list elements as copies and lays them out in one zeroed allocation: the
 * headers, then each element's records, then the reserved bytes. Finish leaves the parts as they
 * are, and the caller owns the block.
 */
#include "views/element_block.h"

#include <cstdlib>

namespace binsrv {

namespace {
// Rounds up to a multiple of 8, so 13 gives 16 and 16 stays 16; each part's records then start
// 8-aligned.
constexpr std::size_t round8(std::size_t n) { return (n + 7) / 8 * 8; }
}  // namespace

void ElementBlock::Add(SHORT kind, const void* records, std::size_t recordSize, std::size_t count) {
  Part part{kind, WORD(count), {}};
  part.bytes.resize(recordSize * count);
  if (!part.bytes.empty()) std::memcpy(part.bytes.data(), records, part.bytes.size());
  parts_.push_back(std::move(part));
}

BinElementHeader* ElementBlock::Finish(LONG* count, char** extra) const {
  *count = 0;
  if (parts_.empty()) return nullptr;
  std::size_t total = round8(sizeof(BinElementHeader) * parts_.size());
  for (const Part& part : parts_) total += round8(part.bytes.size());
  total += extra_;
  auto* block = static_cast<unsigned char*>(std::calloc(1, total));
  if (block == nullptr) return nullptr;
  auto* headers = reinterpret_cast<BinElementHeader*>(block);
  std::size_t at = round8(sizeof(BinElementHeader) * parts_.size());
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const Part& part = parts_[i];
    if (!part.bytes.empty()) std::memcpy(block + at, part.bytes.data(), part.bytes.size());
    headers[i] = {part.kind, part.count, block + at};
    at += round8(part.bytes.size());
  }
  // The offset now stands just past the last rounded part, where the reserved bytes begin.
  if (extra != nullptr) *extra = reinterpret_cast<char*>(block + at);
  *count = LONG(parts_.size());
  return headers;
}

}  // namespace binsrv

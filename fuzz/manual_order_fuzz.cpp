// Fuzz target for the manual order as the browser reads it from the picon store: the input is
// the "PIC2_HEADER" stream (8 bytes) followed by the "PIC2_PRIORITYDATA" stream, read as far as
// the header announces and the stream holds, and matched against a few items.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "browser/item_order.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::span<const std::uint8_t> header = input.first(std::min(size, binsrv::kPriorityHeaderSize));
  const std::size_t announced = binsrv::announced_records(header);
  const std::span<const std::uint8_t> rest = input.subspan(header.size());
  const auto records =
      binsrv::parse_priority_records(rest.first(std::min(rest.size(), announced * binsrv::kPriorityRecordSize)));
  if (records.size() > announced) std::abort();
  const std::uint64_t hashes[] = {binsrv::name_hash("one.jpg"), binsrv::name_hash("two.jpg")};
  std::size_t matched = 0;
  for (const binsrv::PriorityRecord& record : records)
    for (const std::uint64_t hash : hashes) matched += record.hash == hash;
  return matched > records.size() * 2 ? 1 : 0;
}

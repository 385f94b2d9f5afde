// trnread's look at a file's header over arbitrary bytes: it reads only the header it is given,
// and takes nothing whose directory would not be whole records inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "container_check.h"
#include "setup/trn_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!trnread::LooksLikeInstallContainer({data, size}, size)) return 0;
  const auto header = setup::RecordFromBytes<setup::TrnHeader>(std::span<const std::uint8_t, 268>(data, 268));
  if (header.directory_offset < 268 || header.directory_offset > size || (size - header.directory_offset) % 564 != 0)
    std::abort();
  return 0;
}

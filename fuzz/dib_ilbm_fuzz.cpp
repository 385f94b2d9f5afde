// The Dib's IFF ILBM reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/dib.h"
#include "ilbm_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  norv::foundation::dib::MemorySource source(std::span<const std::uint8_t>(data, size));
  Dib dib;
  if (norv::foundation::dib::read_ilbm(source, dib) == 0) dib.CreateConverted24();
  return 0;
}

// The icon, cursor and bitmap readers of LoadImageA over arbitrary bytes: they must refuse or
// read, never run past the data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "norv/test_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  norv::test_internals::read_image_file(std::span(data, size));
  return 0;
}

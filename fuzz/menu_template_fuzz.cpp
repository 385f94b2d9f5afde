// The menu template reader over arbitrary bytes: it must refuse or read, never run past the data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "norv/test_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  norv::test_internals::read_menu_template(std::span(data, size));
  return 0;
}

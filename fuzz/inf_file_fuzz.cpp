// The INF reader of the Setup API subset over arbitrary bytes: it reads sections, lines and
// fields, or refuses the text, and substitutes every field without running past it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "norv/test_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  norv::test_internals::read_inf_file(std::span(data, size));
  return 0;
}

// The message-table reader over arbitrary bytes: it must find a text or refuse, never run past
// the data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "norv/test_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::uint32_t id : {0u, 0x100u, 0x101u, 0x68100012u, 0xFFFFFFFFu})
    norv::test_internals::read_message_text(std::span(data, size), id);
  return 0;
}

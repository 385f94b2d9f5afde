// The restart-time readers over arbitrary bytes: the pending-operations list must read back the
// same once written, and WinInit.ini's "[Rename]" section must be read without running past the
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "norv/test_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!norv::test_internals::read_pending_operations(std::span(data, size))) std::abort();
  norv::test_internals::read_wininit_renames(std::span(data, size));
  return 0;
}

// An IStream over a byte vector, for the options streams of the tests.
#pragma once

#include <vector>

#include "pixvert/core/com_support.h"
#include "win/storage.h"

namespace pixvert::test {

// A new stream with one reference, held by the caller.
ComPtr<IStream> new_memory_istream();

}  // namespace pixvert::test

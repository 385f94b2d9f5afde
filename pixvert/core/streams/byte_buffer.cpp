/*
 * Replaces a malloc block when more room is asked for, allocating the new one before freeing the
 * old; pointers taken from data() earlier are then stale.
 */
#include "pixvert/core/streams/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pixvert {

HRESULT ByteBuffer::Reserve(std::int32_t n) {
  if (n < 0) return E_INVALIDARG;
  if (data_ != nullptr && capacity_ >= n) return S_OK;
  // Zero still asks for one byte, so null means failure.
  auto* block = static_cast<std::uint8_t*>(std::malloc(n > 0 ? static_cast<std::size_t>(n) : 1u));
  if (block == nullptr) return E_OUTOFMEMORY;
  if (data_ != nullptr && keepContents_)
    std::memcpy(block, data_, static_cast<std::size_t>(std::min(capacity_, n)));
  std::free(data_);
  data_ = block;
  capacity_ = n;
  return S_OK;
}

void ByteBuffer::Free() {
  std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
}

}  // namespace pixvert

#pragma once

#include <cstdint>

#include "win/storage.h"

namespace norv::platform {

// Where IStream::Seek lands from the current position and the stream's size. A move before
// the start or past 2^64 is refused with STG_E_INVALIDFUNCTION and leaves `position` alone.
inline HRESULT seek_stream_position(std::uint64_t& position, std::uint64_t size, LARGE_INTEGER move,
                                    DWORD origin) {
  std::uint64_t base;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = position; break;
    case STREAM_SEEK_END: base = size; break;
    default: return STG_E_INVALIDFUNCTION;
  }
  const LONGLONG offset = move.QuadPart;
  if (offset < 0) {
    const std::uint64_t back = std::uint64_t(-(offset + 1)) + 1;
    if (back > base) return STG_E_INVALIDFUNCTION;
    position = base - back;
  } else {
    if (std::uint64_t(offset) > UINT64_MAX - base) return STG_E_INVALIDFUNCTION;
    position = base + std::uint64_t(offset);
  }
  return S_OK;
}

}  // namespace norv::platform

// Whole reads and writes of the little-endian records the library keeps in streams.
#pragma once

#include <array>
#include <cstdint>

#include "win/storage.h"

namespace ctlkit {

// S_OK when all `size` bytes came, S_FALSE for a short read (the stream ended), else the
// read's failure.
inline HRESULT ReadExact(IStream* stream, void* buffer, ULONG size) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(buffer, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : S_FALSE;
}

// S_OK when all `size` bytes came; a short read is a damaged stream.
inline HRESULT ReadAll(IStream* stream, void* buffer, ULONG size) {
  const HRESULT hr = ReadExact(stream, buffer, size);
  return hr == S_FALSE ? E_FAIL : hr;
}

// S_OK when all `size` bytes went; a short write is a full medium.
inline HRESULT WriteExact(IStream* stream, const void* buffer, ULONG size) {
  ULONG written = 0;
  const HRESULT hr = stream->Write(buffer, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_MEDIUMFULL;
}

inline std::array<BYTE, 4> LittleEndian32(std::uint32_t value) {
  return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

inline std::uint32_t FromLittleEndian32(const BYTE* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

}  // namespace ctlkit

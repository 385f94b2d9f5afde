// Whole reads and writes of the little-endian records the library keeps in streams.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Reads until `size` bytes came or the stream ends; the count that came.
inline ULONG ReadUpTo(IStream* stream, BYTE* buffer, ULONG size) {
  ULONG total = 0;
  while (total < size) {
    ULONG read = 0;
    if (FAILED(stream->Read(buffer + total, size - total, &read)) || read == 0) break;
    total += read;
  }
  return total;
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

// Everything from the stream's current position to its end, read in pieces so that a stream
// shorter than it claims costs no more memory than it holds; E_FAIL when it holds more than
// `limit` bytes.
inline HRESULT ReadToEnd(IStream* stream, std::uint64_t limit, std::vector<BYTE>* out) {
  out->clear();
  std::array<BYTE, 4096> piece{};
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(piece.data(), ULONG(piece.size()), &read);
    if (FAILED(hr)) return hr;
    if (read == 0) return S_OK;
    if (out->size() + read > limit) return E_FAIL;
    out->insert(out->end(), piece.begin(), piece.begin() + read);
  }
}

// Fields taken one after another from bytes read whole; nothing is taken past their end.
class ByteReader {
 public:
  explicit ByteReader(std::span<const BYTE> bytes) : bytes_(bytes) {}
  std::optional<std::uint32_t> Word() {
    if (bytes_.size() - at_ < 4) return std::nullopt;
    const std::uint32_t value = FromLittleEndian32(bytes_.data() + at_);
    at_ += 4;
    return value;
  }
  // The bytes up to the next zero byte, which must lie within; the zero is passed over.
  std::optional<std::string> Text() {
    const auto begin = bytes_.begin() + std::ptrdiff_t(at_);
    const auto end = std::find(begin, bytes_.end(), BYTE(0));
    if (end == bytes_.end()) return std::nullopt;
    std::string text(begin, end);
    at_ += text.size() + 1;
    return text;
  }

 private:
  std::span<const BYTE> bytes_;
  std::size_t at_ = 0;
};

}  // namespace ctlkit

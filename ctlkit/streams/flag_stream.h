// The one-flag streams of the value controls ("SliderData", "ScrollbarData"): the size of what
// follows (4) and a 32-bit flag.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ctlkit/com_ref.h"
#include "streams/stream_io.h"

namespace ctlkit {

// Creates the stream and writes the flag; the creation's or the write's failure.
inline HRESULT WriteFlagStream(IStorage* storage, const OLECHAR* name, std::int32_t flag) {
  ComRef<IStream> stream;
  if (const HRESULT hr = CreateStreamIn(storage, name, &stream); FAILED(hr)) return hr;
  const auto size = LittleEndian32(4), value = LittleEndian32(std::uint32_t(flag));
  if (const HRESULT hr = WriteExact(stream.get(), size.data(), 4); FAILED(hr)) return hr;
  return WriteExact(stream.get(), value.data(), 4);
}

// Reads the flag when the stream opens: a stated size above 4 reads 4 bytes, a smaller one leaves
// the rest of the flag 0. A missing or empty stream leaves `flag` as it was.
inline void ReadFlagStream(IStorage* storage, const OLECHAR* name, std::int32_t* flag) {
  ComRef<IStream> stream;
  if (FAILED(OpenStreamIn(storage, name, &stream))) return;
  BYTE size_bytes[4] = {};
  if (ReadExact(stream.get(), size_bytes, 4) != S_OK) return;
  const ULONG size = std::min<std::uint32_t>(FromLittleEndian32(size_bytes), 4);
  BYTE value[4] = {};
  ReadUpTo(stream.get(), value, size);
  *flag = std::int32_t(FromLittleEndian32(value));
}

}  // namespace ctlkit

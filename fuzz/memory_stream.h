// Memory streams for the fuzz targets of stream readers.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "win/storage.h"

namespace norv::fuzz {

// An empty stream; a target cannot go on without one.
inline IStream* MemoryStream() {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) std::abort();
  return stream;
}

// A stream holding the input, positioned at its start.
inline IStream* InputStream(const std::uint8_t* data, std::size_t size) {
  IStream* stream = MemoryStream();
  ULONG written = 0;
  stream->Write(data, ULONG(size), &written);
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  return stream;
}

}  // namespace norv::fuzz

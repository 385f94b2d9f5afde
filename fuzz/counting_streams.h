// Runs a counting walk over the fuzz input held in a memory stream, as the translator reads
// its files, so the stream-backed source meets the same bytes as the in-memory one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixvert/core/streams/memory_stream.h"
#include "pixvert/formats/quicktime/movie_counting.h"
#include "win/com.h"

namespace fuzz {

template <class Walk>
void over_memory_stream(const std::uint8_t* data, std::size_t size, Walk walk) {
  static const bool initialised = SUCCEEDED(CoInitialize(nullptr));
  (void)initialised;
  std::vector<std::uint8_t> bytes(data, data + size);
  bytes.push_back(0);  // a buffer of at least one byte, the size still the input's
  HRESULT hr = S_OK;
  ComUtilsObject* object = pixvert::MemoryStream::CreateObject(nullptr, &hr);
  pixvert::ComPtr<IPixvertMemoryStream> stream;
  if (object == nullptr) return;
  if (FAILED(object->NonDelegatingQueryInterface(IID_IPixvertMemoryStream, stream.put_void()))) {
    delete object;
    return;
  }
  stream->SetBuffer(bytes.data(), static_cast<DWORD>(bytes.size()), static_cast<DWORD>(size));
  if (FAILED(stream->Open("input", pixvert::kAccessRead))) return;
  pixvert::StreamSource source(stream.get(), size);
  walk(source);
  stream->Close();
}

}  // namespace fuzz

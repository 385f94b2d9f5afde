// Streams in memory for the tests of the library's stream forms.
#pragma once

#include <vector>

#include "win/com.h"
#include "win/storage.h"

namespace ctlkit::test {

using Bytes = std::vector<BYTE>;

// A stream holding `bytes`, positioned at its start.
inline IStream* MemoryStream(const Bytes& bytes = {}) {
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  ULONG written = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), ULONG(bytes.size()), &written);
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Everything the stream holds.
inline Bytes StreamBytes(IStream* stream) {
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  Bytes bytes(std::size_t(stat.cbSize.QuadPart));
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), ULONG(bytes.size()), &read);
  return bytes;
}

}  // namespace ctlkit::test

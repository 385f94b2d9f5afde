// The objects behind PAVIFILE and PAVISTREAM. A stream belongs to its file: while anyone holds
// a stream, its file stays open too.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "movie/avi_container.h"
#include "win/vfw.h"

struct IAVIStream;

struct IAVIFile {
  std::atomic<ULONG> references{1};
  std::mutex lock;
  std::string name;
  bool writable = false;
  bool changed = false;
  HANDLE file = nullptr;  // the file as it was opened, read from for the chunks not in memory
  std::unique_ptr<norv::platform::movie::FileSource> source;
  norv::platform::movie::AviContainer container;
  std::vector<std::unique_ptr<IAVIStream>> streams;  // one per container stream, made on demand

  ~IAVIFile();
  // The stream object of container stream `number`, made on first use.
  IAVIStream* stream_object(std::size_t number);
};

struct IAVIStream {
  std::atomic<ULONG> references{0};
  IAVIFile* file = nullptr;
  std::size_t number = 0;

  norv::platform::movie::AviStream& model() { return file->container.streams[number]; }
};

namespace norv::platform::movie {

// The bytes of chunk `index` of the file (from memory or the file); false when unreadable.
bool read_chunk(IAVIFile& file, std::size_t index, std::span<std::uint8_t> out);
// Writes a changed file now (through a temporary file that replaces it); AVIERR_OK when there
// was nothing to write.
HRESULT commit(IAVIFile& file);

}  // namespace norv::platform::movie

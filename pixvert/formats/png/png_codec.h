// What the PNG translator puts around libpng: read, write and flush functions over a picture
// stream, the error jump back to the calling operation, the structures' lifetimes, and the
// lock that serialises PNG work in the process.
#pragma once

#include <csetjmp>
#include <mutex>

#include <png.h>

#include "pixvert/stream.h"

namespace pixvert {

inline constexpr std::size_t kPngSignatureSize = 8;

// Every PNG operation of the process holds this from before it opens its stream until after
// it has closed it. Re-entrant: the load runs the probe with the lock already held.
std::recursive_mutex& png_codec_lock();

// Runs `call` with the library's error jump armed; false when the library reported an error
// (a corrupt chunk, a bad checksum, "Read Error", "Write Error"). Frames the jump unwinds hold
// nothing that needs destroying.
template <class Call>
bool png_guarded(png_structp png, Call&& call) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  call();
  return true;
}

// A short read is "Read Error"; a short write "Write Error".
void png_bind_stream_reader(png_structp png, IPixvertStream* stream);
void png_bind_stream_writer(png_structp png, IPixvertStream* stream);

// The read or write structures of one operation, destroyed with it. The library's errors and
// warnings go to the translator's reporting under `file`, never to the terminal. A reader takes
// no picture side beyond the translators' limit and allocates no block beyond kLargestPngChunk,
// so a short file declaring a huge chunk fails before memory is spent on it.
inline constexpr png_alloc_size_t kLargestPngChunk = png_alloc_size_t{8} << 20;

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  explicit PngReader(const char* file);
  ~PngReader();
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool created() const { return png != nullptr && info != nullptr; }
};

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  explicit PngWriter(const char* file);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  bool created() const { return png != nullptr && info != nullptr; }
};

}  // namespace pixvert

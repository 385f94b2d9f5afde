// What the JPEG translator puts around libjpeg: the data source and destination over a
// picture stream, the fatal-error exit that unwinds to the calling operation, and the lock
// that serialises JPEG work in the process.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <mutex>

#include "pixvert/stream.h"

// The platform's TRUE and FALSE come first; the library's macros of the same name give way.
#include <jpeglib.h>
#include <jerror.h>
#undef TRUE
#undef FALSE

namespace pixvert {

// Every JPEG operation of the process holds this from before it opens its stream until after
// it has closed it. Re-entrant, so an operation may call another of the same thread.
std::recursive_mutex& jpeg_codec_lock();

// An error manager whose fatal-error exit reports the library's message as the refusal of
// `file` and jumps back to `exit`; its warnings go to the debug log, never to the terminal, and
// the first is kept. The
// codec call that can fail runs inside jpeg_guarded, which arms the jump; frames unwound by the
// jump hold nothing that needs destroying.
struct JpegErrorManager {
  jpeg_error_mgr standard{};
  std::jmp_buf exit{};
  const char* file = nullptr;
  char firstWarning[JMSG_LENGTH_MAX] = {};  // the first warning since the manager was bound
};
void jpeg_bind_error_manager(jpeg_common_struct* codec, JpegErrorManager* manager, const char* file);

template <class Call>
bool jpeg_guarded(JpegErrorManager& manager, Call&& call) {
  if (setjmp(manager.exit) != 0) return false;
  call();
  return true;
}

// Reads the stream in 4096-byte blocks, taking every byte a read brings (a memory stream
// answers a short read as a failure with the bytes it had). A stream that ends before the codec
// is done gets an end-of-image marker (with the library's warning), so a cut file decodes as far
// as it goes; a stream that gives nothing at all is the codec's "empty input file" error.
struct JpegStreamSource {
  static constexpr std::size_t kBufferSize = 4096;
  jpeg_source_mgr manager{};
  IPixvertStream* stream = nullptr;
  bool readSomething = false;
  std::size_t bytesRead = 0;  // handed to the codec so far, including what still waits in it
  JOCTET buffer[kBufferSize];

  // The bytes of the stream the codec has actually taken.
  std::size_t bytes_consumed() const { return bytesRead - manager.bytes_in_buffer; }
};
void jpeg_bind_stream_source(j_decompress_ptr codec, JpegStreamSource* source, IPixvertStream* stream);

// Writes the stream in 4096-byte blocks; a short write is the codec's output write error.
struct JpegStreamDestination {
  static constexpr std::size_t kBufferSize = 4096;
  jpeg_destination_mgr manager{};
  IPixvertStream* stream = nullptr;
  JOCTET buffer[kBufferSize];
};
void jpeg_bind_stream_destination(j_compress_ptr codec, JpegStreamDestination* destination,
                                  IPixvertStream* stream);

}  // namespace pixvert

// libtiff over an IPixvertStream: the platform open function the translator hands the
// library, and the one lock that all TIFF work of the process runs under.
#pragma once

#include <mutex>

#include <tiffio.h>

#include "pixvert/stream.h"

namespace pixvert {

// Every TIFF operation of the process holds this lock from start to end.
std::mutex& tiff_codec_lock();

// An open TIFF handle over a stream, closed when it goes. A handle for writing keeps its file
// only through commit(): any other way out discards what was written.
class TiffHandle {
 public:
  // `mode` as TIFFOpen takes it ("ru", "wu"): a mode starting with 'r' opens the stream for
  // reading, 'w' or 'a' for writing; any other gives no handle. On failure the library's
  // error report "<name>: Cannot open" is issued.
  TiffHandle(IPixvertStream* stream, const char* name, const char* mode);
  ~TiffHandle() { close(); }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;

  TIFF* get() const { return tiff_; }
  explicit operator bool() const { return tiff_ != nullptr; }
  // Closes the handle (a handle for writing writes its directory) and the stream. The result
  // is the stream's close: a file put in place only when that succeeds.
  HRESULT commit();
  // Closes the handle and the stream without putting a written file in place.
  void close();

 private:
  struct Client {
    IPixvertStream* stream;
  };
  Client client_;
  TIFF* tiff_ = nullptr;
};

}  // namespace pixvert

// A zlib inflate stream, ended when its holder goes. Whoever includes this links zlib.
#pragma once

#include <zlib.h>

namespace norv {

class InflateStream {
 public:
  InflateStream() { ready_ = inflateInit(&stream_) == Z_OK; }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream() {
    if (ready_) inflateEnd(&stream_);
  }
  // False when zlib could not set the stream up (no memory): nothing may be inflated then.
  bool ready() const { return ready_; }
  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace norv

// The demuxer side of the movie services: a movie file opened through the layer's file calls and
// handed to libavformat as its byte source. Only movie and picture-sequence containers are
// accepted, and a demuxer may never open further files or addresses named inside the movie.
#pragma once

#include <memory>
#include <string_view>

#include "win/types.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace norv::platform::movie {

// Silences the libraries' own console messages once per process.
void quiet_av_log();

class AvInput {
 public:
  // Opens `name` and probes its container; null with *error set when it cannot be opened or is
  // not a movie.
  static std::unique_ptr<AvInput> open(std::string_view name, DWORD* error);
  ~AvInput();
  AvInput(const AvInput&) = delete;
  AvInput& operator=(const AvInput&) = delete;

  AVFormatContext* format() const { return format_; }
  // Closes the container and opens it again from the start of the same file: the one way back
  // that every container supports.
  bool reopen();

 private:
  AvInput() = default;
  bool open_container();
  void close_container();

  HANDLE file_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
};

}  // namespace norv::platform::movie

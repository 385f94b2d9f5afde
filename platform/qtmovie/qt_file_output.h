// Where a movie is written: a file of a passing name in the target's folder, created new (an
// existing file is never reused) and moved over the target only when the movie is complete.
// Whatever is not committed is deleted, so a failed or abandoned movie leaves nothing behind.
#pragma once

#include <optional>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

#include "norv/temporary_file.h"
#include "win/types.h"

namespace norv::qt {

class MovieFileOutput {
 public:
  MovieFileOutput() = default;
  MovieFileOutput(const MovieFileOutput&) = delete;
  MovieFileOutput& operator=(const MovieFileOutput&) = delete;
  ~MovieFileOutput();

  // Creates the passing file beside `target`; false when the folder cannot take it.
  bool open(const std::string& target);
  // The byte sink the muxer writes through (seekable); null before open.
  AVIOContext* io() const { return io_; }
  // Closes the passing file and moves it over the target; false (and the file deleted) when
  // a write failed or the move did not happen.
  bool commit();

 private:
  // FFmpeg 5 hands the bytes to write through a pointer to non-const.
  static int write_packet(void* opaque, std::uint8_t* data, int size);
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
  void discard();

  std::string target_;
  std::optional<norv::TemporaryFile> passing_;
  HANDLE file_ = nullptr;
  AVIOContext* io_ = nullptr;
  bool failed_ = false;
};

}  // namespace norv::qt

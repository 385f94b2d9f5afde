// The movie's passing file, written through the layer's file calls.
#include "qtmovie/qt_file_output.h"

#include <cstdio>

extern "C" {
#include <libavutil/mem.h>
}

#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"

namespace norv::qt {
namespace {

constexpr int kBufferSize = 64 * 1024;

}  // namespace

MovieFileOutput::~MovieFileOutput() { discard(); }

// Anything still open is discarded first. Each failure path drops the passing file again and
// leaves io() null.
bool MovieFileOutput::open(const std::string& target) {
  discard();
  target_ = target;
  passing_.emplace(target, "mov");
  if (passing_->name().empty()) {
    passing_.reset();
    return false;
  }
  // Share mode 0 keeps the file from being opened elsewhere until the handle is closed.
  HANDLE file = CreateFileA(passing_->name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    passing_.reset();
    return false;
  }
  file_ = file;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (buffer != nullptr) io_ = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &write_packet, &seek);
  if (io_ == nullptr) {
    // Reached when either allocation failed; av_free accepts null. Once the context exists, the
    // buffer is released through it instead.
    av_free(buffer);
    discard();
    return false;
  }
  return true;
}

// A short write counts as a failure. The flag outlives the call, so commit refuses the movie even
// if the muxer did not pass the error on.
int MovieFileOutput::write_packet(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<MovieFileOutput*>(opaque);
  DWORD written = 0;
  if (size < 0 || !WriteFile(self->file_, data, static_cast<DWORD>(size), &written, nullptr) ||
      written != static_cast<DWORD>(size)) {
    self->failed_ = true;
    return AVERROR(EIO);
  }
  return size;
}

std::int64_t MovieFileOutput::seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<MovieFileOutput*>(opaque);
  LARGE_INTEGER size{};
  // AVSEEK_SIZE asks for the file's length and must leave the position where it is.
  if ((whence & AVSEEK_SIZE) != 0) return GetFileSizeEx(self->file_, &size) ? size.QuadPart : AVERROR(EIO);
  const DWORD method = whence == SEEK_CUR ? FILE_CURRENT : whence == SEEK_END ? FILE_END : FILE_BEGIN;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(self->file_, distance, &position, method)) return AVERROR(EIO);
  return position.QuadPart;
}

// The order matters: the flush may still write the last buffered bytes, so errors are read after
// it, and the handle is closed before the move because it shares the file with nobody.
bool MovieFileOutput::commit() {
  if (io_ == nullptr) return false;
  avio_flush(io_);
  const bool written = !failed_ && io_->error == 0;
  // Freed through the context because FFmpeg may have replaced the buffer given at open, and
  // avio_context_free does not free it.
  av_freep(&io_->buffer);
  avio_context_free(&io_);
  const bool closed = CloseHandle(file_) != FALSE;
  file_ = nullptr;
  if (written && closed && SUCCEEDED(passing_->replace(target_))) {
    passing_.reset();
    return true;
  }
  discard();
  return false;
}

// Bytes still buffered are dropped unflushed. The handle is closed before the passing file is let
// go, since an open handle without sharing would block its deletion. Members already null or empty
// are skipped, so repeated calls do nothing.
void MovieFileOutput::discard() {
  if (io_ != nullptr) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (file_ != nullptr) {
    CloseHandle(file_);
    file_ = nullptr;
  }
  passing_.reset();
}

}  // namespace norv::qt

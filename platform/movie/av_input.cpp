/*
 * Feeds libavformat from a file handle instead of a path: AvInput::open() opens the file, and
 * open_container() wires read_packet() and seek() to it before probing the streams. The handle
 * outlives the container, so reopen() can tear the container down, rewind and build it again. A
 * failed step may leave pieces in the members, and close_container(), which the destructor also
 * runs, releases them.
 */
#include "movie/av_input.h"

#include <mutex>
#include <string>

#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace norv::platform::movie {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

// The containers a movie file may be. Anything else (playlists, concatenation lists, network
// descriptions) could make the demuxer read files or addresses that the movie names.
constexpr const char* kMovieContainers =
    "avi,mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,mpegvideo,m4v,gif,h264,hevc,matroska,webm,flv,asf,"
    "rawvideo,image2pipe";

int read_packet(void* opaque, std::uint8_t* buffer, int size) {
  DWORD read = 0;
  if (ReadFile(static_cast<HANDLE>(opaque), buffer, static_cast<DWORD>(size), &read, nullptr) == 0) {
    return AVERROR(EIO);
  }
  // A read callback has to signal the end with AVERROR_EOF; 0 is not a valid way to say it.
  return read == 0 ? AVERROR_EOF : static_cast<int>(read);
}

std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
  const HANDLE file = static_cast<HANDLE>(opaque);
  LARGE_INTEGER value{};
  // AVSEEK_SIZE asks for the file's size and leaves the position alone.
  if ((whence & AVSEEK_SIZE) != 0) {
    return GetFileSizeEx(file, &value) != 0 ? value.QuadPart : AVERROR(EIO);
  }
  DWORD method = FILE_BEGIN;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: method = FILE_BEGIN; break;
    case SEEK_CUR: method = FILE_CURRENT; break;
    case SEEK_END: method = FILE_END; break;
    default: return AVERROR(EINVAL);
  }
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  if (SetFilePointerEx(file, distance, &value, method) == 0) return AVERROR(EIO);
  return value.QuadPart;
}

// Nested opens (a playlist naming other files) are refused outright.
int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

}  // namespace

void quiet_av_log() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::unique_ptr<AvInput> AvInput::open(std::string_view name, DWORD* error) {
  quiet_av_log();
  std::unique_ptr<AvInput> input(new AvInput());
  const std::string text(name);
  input->file_ = CreateFileA(text.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (input->file_ == INVALID_HANDLE_VALUE) {
    // The destructor tests for null before CloseHandle, so the invalid handle must not stay in the
    // member.
    input->file_ = nullptr;
    if (error != nullptr) *error = GetLastError();
    return nullptr;
  }
  if (!input->open_container()) {
    if (error != nullptr) *error = ERROR_BAD_FORMAT;
    return nullptr;
  }
  return input;
}

bool AvInput::open_container() {
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return false;
  io_ = avio_alloc_context(buffer, kIoBufferSize, 0, file_, read_packet, nullptr, seek);
  if (io_ == nullptr) {
    av_free(buffer);
    return false;
  }
  format_ = avformat_alloc_context();
  if (format_ == nullptr) return false;
  format_->pb = io_;
  // Marks io_ as the caller's own, so closing the format leaves it for close_container() to free.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  format_->io_open = refuse_nested_open;
  // The context frees this string itself, so it needs its own allocated copy.
  format_->format_whitelist = av_strdup(kMovieContainers);
  if (avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
    format_ = nullptr;  // freed by the failed open
    return false;
  }
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;
  return true;
}

// The format goes first, as it still refers to io_. The buffer is freed through io_ because
// libavformat may have replaced the one allocated in open_container(), and freeing the I/O context
// does not free it.
void AvInput::close_container() {
  if (format_ != nullptr) avformat_close_input(&format_);
  if (io_ != nullptr) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

// Pointers obtained from format() before this call are invalid afterwards, even when it fails. The
// rewind is needed because probing reads from the handle's current position.
bool AvInput::reopen() {
  close_container();
  LARGE_INTEGER start{};
  if (SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) == 0) return false;
  return open_container();
}

AvInput::~AvInput() {
  close_container();
  if (file_ != nullptr) CloseHandle(file_);
}

}  // namespace norv::platform::movie

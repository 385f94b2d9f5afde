// File and memory byte sources and the replacing file sink.
#include "byte_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/files/path_map.h"

namespace norv::foundation::dib {

std::optional<std::uint64_t> ByteSource::remaining() const {
  auto total = size();
  if (!total) return std::nullopt;
  return *total > position() ? *total - position() : 0;
}

std::size_t MemorySource::read(std::span<std::uint8_t> bytes) {
  std::size_t available = position_ < bytes_.size() ? bytes_.size() - static_cast<std::size_t>(position_) : 0;
  std::size_t count = std::min(available, bytes.size());
  if (count > 0) std::memcpy(bytes.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

bool MemorySource::seek(std::uint64_t position) {
  position_ = position;
  return true;
}

namespace {

class FileSource final : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd) {
    struct stat info {};
    if (fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);
  }
  ~FileSource() override { close(fd_); }

  std::size_t read(std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    position_ += done;
    return done;
  }

  bool seek(std::uint64_t position) override {
    if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return false;
    position_ = position;
    return true;
  }

  std::uint64_t position() const override { return position_; }
  std::optional<std::uint64_t> size() const override { return size_; }

 private:
  int fd_;
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> size_;
};

class StreamSource final : public ByteSource {
 public:
  StreamSource(IStream* stream, std::uint64_t base) : stream_(stream), base_(base) {
    STATSTG stat{};
    if (SUCCEEDED(stream_->Stat(&stat, STATFLAG_NONAME)))
      size_ = stat.cbSize.QuadPart > base_ ? stat.cbSize.QuadPart - base_ : 0;
  }

  std::size_t read(std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      ULONG got = 0;
      HRESULT hr = stream_->Read(bytes.data() + done, chunk, &got);
      done += got;
      if (FAILED(hr) || got == 0) break;
    }
    position_ += done;
    return done;
  }

  bool seek(std::uint64_t position) override {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(base_ + position);
    if (FAILED(stream_->Seek(to, STREAM_SEEK_SET, nullptr))) return false;
    position_ = position;
    return true;
  }

  std::uint64_t position() const override { return position_; }
  std::optional<std::uint64_t> size() const override { return size_; }

 private:
  IStream* stream_;
  std::uint64_t base_;
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> size_;
};

std::optional<std::filesystem::path> host_path(const char* windows_path) {
  if (windows_path == nullptr) return std::nullopt;
  DWORD error = 0;
  return norv::platform::to_host_path(windows_path, &error);
}

}  // namespace

std::unique_ptr<ByteSource> make_stream_source(IStream* stream) {
  if (stream == nullptr) return nullptr;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER here{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &here))) return nullptr;
  return std::make_unique<StreamSource>(stream, here.QuadPart);
}

bool StreamSink::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    ULONG written = 0;
    HRESULT hr = stream_->Write(bytes.data() + done, chunk, &written);
    done += written;
    // A short write is a failure, whatever the stream answered.
    if (FAILED(hr) || written != chunk) return false;
  }
  return true;
}

std::unique_ptr<ByteSource> open_file_source(const char* windows_path) {
  auto path = host_path(windows_path);
  if (!path) return nullptr;
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<FileSource>(fd);
}

FileSink::~FileSink() {
  if (fd_ >= 0) {
    close(fd_);
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

bool FileSink::open(const char* windows_path) {
  auto path = host_path(windows_path);
  if (!path || path->filename().empty()) return false;
  target_ = *path;
  std::string pattern = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX")).string();
  if (target_.parent_path().empty()) pattern = "." + target_.filename().string() + ".XXXXXX";
  fd_ = mkstemp(pattern.data());
  if (fd_ < 0) return false;
  temporary_ = pattern;
  fchmod(fd_, 0644);
  return true;
}

bool FileSink::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool FileSink::commit() {
  if (fd_ < 0) return false;
  bool ok = fsync(fd_) == 0;
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
  return ok;
}

}  // namespace norv::foundation::dib

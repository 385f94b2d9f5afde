// File and memory byte sources and the replacing file sink.
#include "byte_io.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "win/file.h"

namespace norv::foundation::dib {

// Feeds the readers from memory, files or COM streams, and carries the writers' bytes into streams
// or files. The file and stream sources keep their own position beside that of the handle or
// stream, so reads and seeks have to move both. Large transfers are split into chunks that fit the
// 32-bit counts of the system calls. A FileSink needs open, then its writes, then commit; until
// commit the target is not replaced.
std::optional<std::uint64_t> ByteSource::remaining() const {
  auto total = size();
  if (!total) return std::nullopt;
  // A seek may land past the end, where the unsigned subtraction would wrap: size 10 at position
  // 12 gives 0.
  return *total > position() ? *total - position() : 0;
}

std::size_t MemorySource::read(std::span<std::uint8_t> bytes) {
  // With 10 bytes at position 8, a request for 4 yields 2; at or past the end it yields 0.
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

// A file opened through the layer, so that other openers' share modes hold.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(norv::OwnedHandle file) : file_(std::move(file)) {
    LARGE_INTEGER total{};
    // If the query fails, size_ stays empty and remaining() reports unknown rather than zero.
    if (GetFileSizeEx(file_.get(), &total)) size_ = static_cast<std::uint64_t>(total.QuadPart);
  }

  std::size_t read(std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD got = 0;
      // A successful read of zero bytes marks the end of the file; stopping here returns the short
      // count, which makes read_exact fail.
      if (!ReadFile(file_.get(), bytes.data() + done, chunk, &got, nullptr) || got == 0) break;
      done += got;
    }
    position_ += done;
    return done;
  }

  bool seek(std::uint64_t position) override {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) return false;
    position_ = position;
    return true;
  }

  std::uint64_t position() const override { return position_; }
  std::optional<std::uint64_t> size() const override { return size_; }

 private:
  norv::OwnedHandle file_;
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> size_;
};

class StreamSource final : public ByteSource {
 public:
  StreamSource(IStream* stream, std::uint64_t base) : stream_(stream), base_(base) {
    STATSTG stat{};
    // Stat counts from the stream's start, while positions here count from base_: 100 bytes with
    // base 30 leave a size of 70. STATFLAG_NONAME spares a name string that would have to be
    // freed.
    if (SUCCEEDED(stream_->Stat(&stat, STATFLAG_NONAME)))
      size_ = stat.cbSize.QuadPart > base_ ? stat.cbSize.QuadPart - base_ : 0;
  }

  std::size_t read(std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      ULONG got = 0;
      HRESULT hr = stream_->Read(bytes.data() + done, chunk, &got);
      // Counted before the result is tested, because a failing call may still have delivered bytes
      // and moved the stream.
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
    // Updated only after the stream has moved, so a failed seek leaves the recorded position as it
    // was.
    position_ = position;
    return true;
  }

  std::uint64_t position() const override { return position_; }
  std::optional<std::uint64_t> size() const override { return size_; }

 private:
  // Held without AddRef, so the caller must keep the stream alive as long as this source.
  IStream* stream_;
  std::uint64_t base_;
  std::uint64_t position_ = 0;
  std::optional<std::uint64_t> size_;
};

}  // namespace

std::unique_ptr<ByteSource> make_stream_source(IStream* stream) {
  if (stream == nullptr) return nullptr;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER here{};
  // A zero move from the current place only asks for the position; a stream that cannot answer
  // gets no source.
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
  if (windows_path == nullptr) return nullptr;
  DWORD attributes = GetFileAttributesA(windows_path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  // Sharing only reads makes the open fail while another handle has write access.
  norv::OwnedHandle file(CreateFileA(windows_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return nullptr;
  return std::make_unique<FileSource>(std::move(file));
}

bool FileSink::open(const char* windows_path) {
  if (windows_path == nullptr) return false;
  std::string_view path = windows_path;
  // A trailing separator names a directory, so there is no file to replace.
  if (path.empty() || path.back() == '\\' || path.back() == '/') return false;
  target_ = path;
  // The new content goes to a temporary file beside the target, which replaces it only once
  // the whole of it is written.
  temporary_.emplace(target_, "nrv");
  if (temporary_->name().empty()) return false;
  file_.reset(CreateFileA(temporary_->name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.valid()) {
    temporary_.reset();
    return false;
  }
  return true;
}

bool FileSink::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes.data() + done, chunk, &written, nullptr) || written != chunk) return false;
    done += written;
  }
  return true;
}

bool FileSink::commit() {
  if (!file_.valid()) return false;
  bool ok = FlushFileBuffers(file_.get()) != FALSE;
  // The close comes first in the expression so that it runs even after a failed flush. It must
  // also precede the replace, since the file was opened with no sharing.
  ok = file_.close() && ok;
  if (ok) ok = SUCCEEDED(temporary_->replace(target_));
  temporary_.reset();
  return ok;
}

}  // namespace norv::foundation::dib

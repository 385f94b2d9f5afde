/*
 * Gives the JPEG decoder one way to pull bytes, whether they come from a file, a container stream
 * or memory. Each open function returns an input only once its source is ready, so Read needs no
 * check for an unopened source. The input then owns the file or stream handle and gives it up when
 * destroyed, while the container and the memory bytes are only borrowed.
 */
#include "pictures/jpeg_input.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "norv/owned_handle.h"
#include "vireo/rjv_container.h"
#include "win/file.h"

namespace vireo {
namespace {

class FileInput final : public JpegInput {
 public:
  explicit FileInput(norv::OwnedHandle file) : file_(std::move(file)) {}
  int Read(std::span<std::uint8_t> buffer) override {
    DWORD read = 0;
    // ReadFile succeeds with a count of 0 at the end of the file, which keeps the end apart from a
    // failure's -1.
    if (!ReadFile(file_.get(), buffer.data(), DWORD(buffer.size()), &read, nullptr)) return -1;
    return int(read);
  }

 private:
  norv::OwnedHandle file_;
};

class StreamInput final : public JpegInput {
 public:
  StreamInput(RjvContainer& container, RjvStreamHandle* handle) : container_(container), handle_(handle) {}
  ~StreamInput() override { container_.CloseStream(handle_); }
  // A copy would close the same stream handle a second time.
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;
  int Read(std::span<std::uint8_t> buffer) override {
    // The count goes in as the room available and comes back as the bytes read.
    DWORD count = DWORD(buffer.size());
    if (container_.Read(handle_, buffer.data(), &count) < 0) return -1;
    return int(count);
  }

 private:
  RjvContainer& container_;
  RjvStreamHandle* handle_;
};

class MemoryInput final : public JpegInput {
 public:
  explicit MemoryInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  int Read(std::span<std::uint8_t> buffer) override {
    // The position stops at the size, so the subtraction cannot wrap. Ten bytes read through a
    // 4-byte buffer give 4, 4, 2, then 0.
    const std::size_t n = std::min(buffer.size(), bytes_.size() - position_);
    if (n) std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += n;
    return int(n);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<JpegInput> OpenJpegFile(const char* path) {
  norv::OwnedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return nullptr;
  return std::make_unique<FileInput>(std::move(file));
}

std::unique_ptr<JpegInput> OpenJpegStream(RjvContainer& container, const char* name) {
  RjvStreamHandle* handle = nullptr;
  if (container.OpenStream(kRjvAccessRead, name, &handle) < 0 || !handle) return nullptr;
  return std::make_unique<StreamInput>(container, handle);
}

std::unique_ptr<JpegInput> JpegMemoryInput(std::span<const std::uint8_t> bytes) {
  return std::make_unique<MemoryInput>(bytes);
}

}  // namespace vireo

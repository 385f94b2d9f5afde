/*
 * Supplies the two byte sources a container can be read from: a file opened by path and a block of
 * memory. Both offer the same contract: ReadAt either fills the whole buffer or returns false, so
 * the parsing code never has to handle a partial read.
 */
#include <cstring>
#include <utility>

#include "norv/owned_handle.h"
#include "vireo/rjv_container.h"
#include "win/file.h"

namespace vireo {
namespace {

// Reads through the layer's file calls so that other programs' share modes hold.
class FileSource final : public RjvSource {
 public:
  // The size is taken once at opening, and later range checks rely on it.
  FileSource(norv::OwnedHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    // Written as a subtraction because offset + buffer.size() could wrap. The first test keeps
    // size_ - offset from going below zero.
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    LARGE_INTEGER position{};
    position.QuadPart = LONGLONG(offset);
    // Seek and read share the handle's file pointer, so two calls on one source must not overlap.
    if (!SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN)) return false;
    std::size_t done = 0;
    while (done < buffer.size()) {
      const DWORD want = DWORD(std::min<std::size_t>(buffer.size() - done, 1u << 30));
      DWORD got = 0;
      // Zero bytes read means the file ended early; without this test the loop would never finish.
      if (!ReadFile(file_.get(), buffer.data() + done, want, &got, nullptr) || got == 0) return false;
      done += got;
    }
    return true;
  }

 private:
  norv::OwnedHandle file_;
  std::uint64_t size_;
};

class MemorySource final : public RjvSource {
 public:
  // Only a view is kept, so the caller's bytes must outlive the source.
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (offset > bytes_.size() || buffer.size() > bytes_.size() - offset) return false;
    if (!buffer.empty()) std::memcpy(buffer.data(), bytes_.data() + offset, buffer.size());
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<RjvSource> OpenRjvFile(const char* path) {
  // Others may open the file for reading but not for writing while it is held.
  norv::OwnedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return nullptr;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return nullptr;
  return std::make_unique<FileSource>(std::move(file), std::uint64_t(size.QuadPart));
}

std::unique_ptr<RjvSource> RjvMemorySource(std::span<const std::uint8_t> bytes) {
  return std::make_unique<MemorySource>(bytes);
}

}  // namespace vireo

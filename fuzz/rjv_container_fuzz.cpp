// The container reader on untrusted bytes: the tree, every stream of the root and the info
// record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vireo/rjv_container.h"

namespace {

void ReadStreams(vireo::RjvContainer& container) {
  std::vector<std::uint8_t> buffer(4096);
  for (const auto& stream : container.root().streams) {
    vireo::RjvStreamHandle* handle = nullptr;
    if (container.OpenStream(vireo::kRjvAccessRead, stream->name, &handle) < 0) continue;
    DWORD count = 0;
    do {
      count = DWORD(buffer.size());
      if (container.Read(handle, buffer.data(), &count) < 0) __builtin_trap();
    } while (count > 0);
    // Names may repeat in a damaged directory and the last of them opens, so the bound is the
    // opened stream's own size.
    LONG offset = -7;
    container.Seek(handle, 2, &offset);
    if (offset < 0 || std::uint32_t(offset) > handle->stream->size) __builtin_trap();
    container.CloseStream(handle);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  vireo::RJVFileInfo info{};
  info.requestFlags = vireo::kRjvInfoClassId | vireo::kRjvInfoClearLast;
  auto source = vireo::RjvMemorySource(bytes);
  vireo::GetRJVinfo(*source, &info);
  std::unique_ptr<vireo::RjvContainer> container;
  if (vireo::RjvContainer::Open(vireo::RjvMemorySource(bytes), container) < 0) return 0;
  ReadStreams(*container);
  if (container->Close() < 0) __builtin_trap();
  return 0;
}

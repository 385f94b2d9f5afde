// Streams of an open container: opening by name, loading the block chain, reading, seeking and
// closing. One lock per container covers them all.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "base/diagnostics.h"
#include "container/container_layout.h"
#include "vireo/rjv_container.h"

namespace vireo {
namespace {

constexpr const char* kModule = "RJVStorage";

// Holds the container's lock for a scope, so every early return releases it.
class Guard {
 public:
  explicit Guard(CRITICAL_SECTION& lock) : lock_(lock) { EnterCriticalSection(&lock_); }
  ~Guard() { LeaveCriticalSection(&lock_); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  CRITICAL_SECTION& lock_;
};

// Applies the step to the stream and to each storage above it, so the root's count equals the
// number of open handles in the whole tree. Close depends on that.
void CountOpen(RjvStream& stream, int step) {
  stream.openCount += step;
  for (RjvStorage* storage = stream.parent; storage; storage = storage->parent) storage->openCount += step;
}

}  // namespace

// A stream's data is the concatenation of its blocks. The chain comes from the file, so the
// total may neither pass the stream's size nor fall short of it, every block must lie inside the
// file, and a chain longer than the file could hold (a loop, also through empty blocks) ends it.
HRESULT RjvContainer::LoadData(RjvStream& stream) {
  RjvSource& source = *source_;
  const std::uint64_t fileSize = source.size();
  // Tested before allocating, so a small file cannot claim a stream of gigabytes.
  if (stream.size > fileSize) return Report(kRjvNoMemory, kModule, __LINE__);
  std::vector<std::uint8_t> data;
  try {
    data.resize(stream.size);
  } catch (const std::bad_alloc&) {
    return Report(kRjvNoMemory, kModule, __LINE__);
  }
  // Each block takes at least its 8 header bytes, so a file of 800 bytes can hold no more than
  // 100. A longer chain must be repeating itself.
  const std::uint64_t maxBlocks = fileSize / rjv::kBlockHeaderBytes;
  std::uint64_t filled = 0;
  std::uint32_t block = stream.firstBlock;
  // A block is read before the end is tested, so even a stream of size 0 needs one readable block.
  for (std::uint64_t blocks = 0;; ++blocks) {
    if (blocks >= maxBlocks) return Report(kRjvNoMemory, kModule, __LINE__);
    std::array<std::uint8_t, rjv::kBlockHeaderBytes> header{};
    if (!source.ReadAt(block, header)) return Report(kRjvNoMemory, kModule, __LINE__);
    const std::uint32_t next = rjv::LoadU32(&header[0]);
    const std::uint32_t length = rjv::LoadU32(&header[4]);
    // `filled` never exceeds the size, so the subtraction cannot wrap. With size 10 and 6 bytes
    // filled, a block of length 5 is refused because only 4 remain.
    if (length > stream.size - filled) return Report(kRjvNoMemory, kModule, __LINE__);
    if (!source.ReadAt(std::uint64_t(block) + rjv::kBlockHeaderBytes, std::span(data.data() + filled, length)))
      return Report(kRjvNoMemory, kModule, __LINE__);
    filled += length;
    if (next == 0) break;
    block = next;
  }
  if (filled != stream.size) return Report(kRjvNoMemory, kModule, __LINE__);
  // The stream is changed only once the chain is complete, so a failed load leaves it unloaded and
  // a later open tries again.
  stream.data = std::move(data);
  stream.loaded = true;
  return 0;
}

HRESULT RjvContainer::OpenStream(DWORD access, std::string_view name, RjvStreamHandle** out) {
  if (!out) return Report(E_POINTER, kModule, __LINE__);
  *out = nullptr;
  Guard guard(lock_);
  if (!current_) return Report(kRjvNoCurrentStorage, kModule, __LINE__);
  RjvStream* found = nullptr;
  // Only the current storage is searched, not its sub-storages. Searching from the back makes the
  // last of several matching names win.
  for (auto it = current_->streams.rbegin(); it != current_->streams.rend(); ++it) {
    if (RjvNamesMatch((*it)->name, name)) {
      found = it->get();
      break;
    }
  }
  if (!found) return Report(kRjvNoSuchStream, kModule, __LINE__);
  auto handle = std::unique_ptr<RjvStreamHandle>(new (std::nothrow) RjvStreamHandle{found, 0, access});
  if (!handle) return Report(kRjvNoMemory, kModule, __LINE__);
  try {
    // All handles to a stream share one copy of the data, so only the first open reads the file.
    if (!found->loaded)
      if (HRESULT hr = LoadData(*found); hr < 0) return hr;
    handles_.push_back(std::move(handle));
  } catch (const std::bad_alloc&) {
    return Report(kRjvNoMemory, kModule, __LINE__);
  }
  // Counted after the last step that can fail; an earlier count would remain after an error and
  // block Close for good.
  CountOpen(*found, +1);
  lastOpened_ = found;
  *out = handles_.back().get();
  return 0;
}

// The handle is used without being looked up in handles_, so it must still be open. Reading at the
// end succeeds with a count of 0.
HRESULT RjvContainer::Read(RjvStreamHandle* handle, void* buffer, DWORD* count) {
  if (!handle || !count || (*count && !buffer)) return Report(E_POINTER, kModule, __LINE__);
  Guard guard(lock_);
  if (!(handle->access & kRjvAccessRead)) {
    *count = 0;
    return Report(kRjvNotOpenForReading, kModule, __LINE__);
  }
  const RjvStream& stream = *handle->stream;
  // With size 10 and position 8, 2 bytes are available, so a request for 5 copies 2 and reports 2.
  const std::uint32_t available = stream.size - std::min(handle->position, stream.size);
  const DWORD copied = std::min<DWORD>(*count, available);
  if (copied) std::memcpy(buffer, stream.data.data() + handle->position, copied);
  handle->position += copied;
  *count = copied;
  return 0;
}

// Origin 1 counts from the current position, 2 from the end, and any other value from the start.
// The new position is returned through `offset`.
HRESULT RjvContainer::Seek(RjvStreamHandle* handle, int origin, LONG* offset) {
  if (!handle || !offset) return Report(E_POINTER, kModule, __LINE__);
  Guard guard(lock_);
  const std::int64_t size = handle->stream->size;
  std::int64_t base = 0;
  if (origin == 1) base = handle->position;
  else if (origin == 2) base = size;
  // Computed in 64 bits and held within the stream: at position 90 of 100, moving by 20 stops at
  // 100, and moving by -200 stops at 0.
  const std::int64_t position = std::clamp<std::int64_t>(base + *offset, 0, size);
  handle->position = std::uint32_t(position);
  *offset = LONG(position);
  return 0;
}

HRESULT RjvContainer::CloseStream(RjvStreamHandle* handle) {
  if (!handle) return Report(E_POINTER, kModule, __LINE__);
  Guard guard(lock_);
  // Pointers are compared before the handle is dereferenced, so one that is not in the list is
  // refused without being touched.
  auto it = std::find_if(handles_.begin(), handles_.end(), [&](const auto& h) { return h.get() == handle; });
  if (it == handles_.end()) return Report(E_INVALIDARG, kModule, __LINE__);
  RjvStream& stream = *handle->stream;
  CountOpen(stream, -1);
  // The last close frees the bytes; the next open loads them again.
  if (stream.openCount == 0) {
    stream.data.clear();
    stream.data.shrink_to_fit();
    stream.loaded = false;
  }
  // Destroys the handle, so it comes after the last use of its stream pointer.
  handles_.erase(it);
  return 0;
}

HRESULT RjvContainer::Close() {
  Guard guard(lock_);
  if (root_ && root_->openCount > 0) return Report(kRjvStreamsStillOpen, kModule, __LINE__);
  // These point into the tree and are cleared before it goes. A null current_ also makes a later
  // OpenStream fail before it could reach the released source.
  current_ = nullptr;
  lastOpened_ = nullptr;
  root_.reset();
  source_.reset();
  return 0;
}

}  // namespace vireo

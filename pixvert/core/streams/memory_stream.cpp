/*
 * Keeps a byte stream in one block of memory that is either allocated here or lent by a caller.
 * Writes pass through one routine that secures room, growing an own block if needed, and then
 * moves the position; reads stop at the end of the valid data. Closing keeps the block, so what
 * was written can be read after reopening or fetched as a pointer while the stream is closed.
 * Streams share a process-wide size hint, which closing an open stream updates and a later first
 * allocation reads.
 */
#include "pixvert/core/streams/memory_stream.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pixvert/core/streams/byte_order.h"

namespace pixvert {
namespace {

// Repeated saves of similar pictures rarely grow when the first block follows the average.
std::atomic<std::int32_t> g_capacityHint{10240};

// Position, size and capacity are 32-bit fields, so no write may end beyond this value.
constexpr std::uint32_t kMaxCapacity = 0xFFFFFFFFu;

}  // namespace

std::int32_t MemoryStream::capacity_hint() { return g_capacityHint.load(); }
void MemoryStream::set_capacity_hint(std::int32_t bytes) { g_capacityHint.store(bytes); }

MemoryStream::MemoryStream(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {}

MemoryStream::~MemoryStream() {
  if (open_) Close();
  free_own_buffer();
}

ComUtilsObject* MemoryStream::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) MemoryStream(outer, result);
}

HRESULT MemoryStream::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertStream || iid == IID_IPixvertMemoryStream)
    return ComUtilsGetInterface(static_cast<IPixvertMemoryStream*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// Leaves position_ and size_ as they are, so a caller that goes on using the stream must set them,
// as SetBuffer does. A lent block is only forgotten, since its owner frees it.
void MemoryStream::free_own_buffer() {
  if (!external_) std::free(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  external_ = false;
}

HRESULT MemoryStream::first_allocation() {
  // A size set through SetGrowBy wins over the shared hint; zero means none was set. A negative
  // size ends up as a block of 1 byte.
  const std::int32_t wanted = firstAllocation_ != 0 ? firstAllocation_ : capacity_hint();
  const std::uint32_t bytes = wanted > 0 ? static_cast<std::uint32_t>(wanted) : 1u;
  buffer_ = static_cast<std::uint8_t*>(std::malloc(bytes));
  position_ = 0;
  size_ = 0;
  if (buffer_ == nullptr) {
    capacity_ = 0;
    return E_OUTOFMEMORY;
  }
  capacity_ = bytes;
  return S_OK;
}

// Makes the buffer larger than `end` (the position after a write). A write that would exactly
// fill the buffer grows it first.
HRESULT MemoryStream::grow_to_cover(std::uint64_t end) {
  // The test is strict, so a lent buffer of 100 bytes takes writes that end at 99 at most.
  if (end < capacity_) return S_OK;
  if (external_) return E_FAIL;  // a caller's buffer never grows
  if (buffer_ == nullptr) {
    if (HRESULT hr = first_allocation(); FAILED(hr)) return hr;
    if (end < capacity_) return S_OK;
  }
  if (end >= kMaxCapacity) return E_FAIL;
  std::uint64_t next = capacity_ > 0x80000000u ? kMaxCapacity : std::uint64_t{capacity_} * 2;
  // Doubling the old capacity may still fall short: with 10240 bytes and a write ending at 30000,
  // 20480 is too small and the new block gets 60000.
  if (next < end) next = end > 0x80000000u ? kMaxCapacity : end * 2;
  // Covers a doubled size that equals the end: 100 bytes doubled for a write ending at 200 gives
  // 200, which becomes 201 to stay strictly larger.
  if (next <= end) next = end + 1;
  auto* grown = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(next)));
  if (grown == nullptr) return E_OUTOFMEMORY;  // the old data stays
  std::memcpy(grown, buffer_, capacity_);
  std::free(buffer_);
  buffer_ = grown;
  capacity_ = static_cast<std::uint32_t>(next);
  return S_OK;
}

HRESULT MemoryStream::Open(const char* name, DWORD access) {
  if (name == nullptr) return E_INVALIDARG;
  if (open_) Close();
  HRESULT hr = S_OK;
  if (access == kAccessWrite || access == kAccessReadWrite) {
    if (buffer_ != nullptr) {
      position_ = 0;
      // An own block is reused with its old content dropped. A lent block keeps its size, so
      // writing replaces bytes in place and the data after them stays readable.
      if (!external_) size_ = 0;
    } else {
      hr = first_allocation();
    }
  } else if (access == kAccessRead) {
    // Reading needs a block left by an earlier write session or given through SetBuffer.
    if (buffer_ == nullptr) hr = E_FAIL;
    position_ = 0;
  } else {
    hr = E_FAIL;
  }
  open_ = SUCCEEDED(hr);
  return hr;
}

HRESULT MemoryStream::Close() {
  // The open_ test keeps a repeated Close from counting the same block twice.
  if (open_ && buffer_ != nullptr) {
    // With a hint of 10240 and a block of 20480 bytes the new hint is 5120 + 10240 = 15360. The
    // sum is 64-bit because half of a very large block plus half the hint can pass INT32_MAX.
    const std::int64_t average = capacity_hint() / 2 + std::int64_t{capacity_ / 2};
    set_capacity_hint(static_cast<std::int32_t>(std::min<std::int64_t>(average, INT32_MAX)));
  }
  open_ = false;
  return S_OK;
}

// Answers S_OK while the stream is open and E_FAIL once it is closed; discard_stream and
// SaveTarget rely on this sense.
HRESULT MemoryStream::IsClosed() { return open_ ? S_OK : E_FAIL; }

HRESULT MemoryStream::GetByteOrder(LONG* order) {
  if (order != nullptr) *order = byteOrder_;
  return S_OK;
}

HRESULT MemoryStream::SetByteOrder(LONG order) {
  byteOrder_ = order;
  return S_OK;
}

// The sum wraps modulo 2^32, which is what makes negative offsets work: offset -4 from the end of
// 100 bytes gives 96.
HRESULT MemoryStream::Seek(LONG offset, LONG origin) {
  std::uint32_t base;
  switch (origin) {
    case kSeekFromStart: base = 0; break;
    case kSeekFromEnd: base = size_; break;
    case kSeekFromCurrent: base = position_; break;
    default: return E_FAIL;
  }
  // Any position may be set; reads and writes check it against the buffer.
  position_ = base + static_cast<std::uint32_t>(offset);
  return S_OK;
}

template <class T>
HRESULT MemoryStream::read_value(T* value) {
  if (value == nullptr) return E_INVALIDARG;
  // Single bytes can be read without an open stream; wider values need one.
  if (sizeof(T) > 1 && !open_) return E_FAIL;
  // The 64-bit sum keeps a position near the 32-bit limit from wrapping round and passing the
  // test.
  if (std::uint64_t{position_} + sizeof(T) > size_) return E_FAIL;
  *value = load_ordered<T>(buffer_ + position_, !big_endian());
  position_ += sizeof(T);
  return S_OK;
}

HRESULT MemoryStream::ReadByte(BYTE* value) { return read_value(value); }
HRESULT MemoryStream::ReadWord(WORD* value) { return read_value(value); }
HRESULT MemoryStream::ReadLong(DWORD* value) { return read_value(value); }

HRESULT MemoryStream::Read(void* buffer, DWORD* count) {
  if (buffer == nullptr || count == nullptr) return E_INVALIDARG;
  if (!open_) return E_FAIL;
  const std::uint32_t left = position_ < size_ ? size_ - position_ : 0;
  // A short read still delivers what is left, advances by that much and reports it in the count,
  // yet returns E_FAIL. A caller that accepts a short tail must look at the count.
  if (*count > left) {
    if (left > 0) std::memcpy(buffer, buffer_ + position_, left);
    position_ += left;
    *count = left;
    return E_FAIL;
  }
  if (*count > 0) std::memcpy(buffer, buffer_ + position_, *count);
  position_ += *count;
  return S_OK;
}

HRESULT MemoryStream::write_bytes(const void* data, std::uint32_t count) {
  const std::uint64_t end = std::uint64_t{position_} + count;
  if (end > kMaxCapacity) return E_FAIL;
  // Growth may replace buffer_, so it has to come before any address is taken from it.
  if (FAILED(grow_to_cover(end))) return E_FAIL;
  // A write beyond the end leaves a gap; it reads back as zeros, never as stale heap bytes.
  if (position_ > size_) std::memset(buffer_ + size_, 0, position_ - size_);
  if (count > 0) std::memcpy(buffer_ + position_, data, count);
  position_ = static_cast<std::uint32_t>(end);
  if (position_ > size_) size_ = position_;
  return S_OK;
}

template <class T>
HRESULT MemoryStream::write_value(T value) {
  if (sizeof(T) > 1 && !open_) return E_FAIL;
  std::uint8_t bytes[sizeof(T)];
  store_ordered(value, bytes, !big_endian());
  return write_bytes(bytes, sizeof(T));
}

HRESULT MemoryStream::WriteByte(BYTE value) { return write_value(value); }
HRESULT MemoryStream::WriteWord(WORD value) { return write_value(value); }
HRESULT MemoryStream::WriteLong(DWORD value) { return write_value(value); }

HRESULT MemoryStream::Write(const void* buffer, DWORD* count) {
  if (!open_) return E_FAIL;
  if (buffer == nullptr || count == nullptr) return E_INVALIDARG;
  const HRESULT hr = write_bytes(buffer, *count);
  if (FAILED(hr)) *count = 0;
  return hr;
}

HRESULT MemoryStream::GetSize(LONG* size) {
  if (size == nullptr) return E_INVALIDARG;
  *size = static_cast<LONG>(size_);
  return S_OK;
}

HRESULT MemoryStream::Tell(LONG* position) {
  if (position == nullptr) return E_INVALIDARG;
  *position = static_cast<LONG>(position_);
  return S_OK;
}

HRESULT MemoryStream::Flush() { return S_OK; }

HRESULT MemoryStream::SetGrowBy(LONG bytes) {
  firstAllocation_ = bytes;
  return S_OK;
}

// Ownership does not move to the caller. The pointer goes stale once a later write grows the block
// or SetBuffer replaces it.
HRESULT MemoryStream::GetBuffer(void** data, LONG* size) {
  if (data == nullptr || size == nullptr) return E_INVALIDARG;
  if (open_ || buffer_ == nullptr) return E_FAIL;  // handed out only while closed
  *data = buffer_;
  *size = static_cast<LONG>(size_);
  return S_OK;
}

HRESULT MemoryStream::SetBuffer(void* data, DWORD capacity, DWORD size) {
  if (data == nullptr) {
    // Take a private copy of the caller's buffer so the caller may free it.
    if (!external_ || buffer_ == nullptr) return E_INVALIDARG;
    // Reserves the full capacity but copies only the valid bytes, so later writes have the same
    // room as before. The position is kept.
    auto* own = static_cast<std::uint8_t*>(std::malloc(capacity_));
    if (own == nullptr) return E_OUTOFMEMORY;
    std::memcpy(own, buffer_, size_);
    // The lender's block is let go without being freed, as it still belongs to the caller.
    buffer_ = own;
    external_ = false;
    return S_OK;
  }
  if (capacity == 0 || size > capacity) return E_INVALIDARG;
  if (open_) return E_FAIL;
  // Must run while external_ still describes the old block; with the flag already set, an own
  // block would not be freed.
  free_own_buffer();
  buffer_ = static_cast<std::uint8_t*>(data);
  capacity_ = capacity;
  size_ = size;
  position_ = 0;
  external_ = true;
  return S_OK;
}

}  // namespace pixvert

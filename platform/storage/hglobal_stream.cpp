// IStream over a global memory block (CreateStreamOnHGlobal). The stream's size is its own; the
// block grows ahead of it, so GlobalSize may be larger than the stream (Stat tells the size).
// Clones share the block and keep positions of their own.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "storage/com_ref.h"
#include "storage/stream_seek.h"
#include "storage/stream_copy.h"
#include "win/com.h"
#include "win/memory.h"
#include "win/storage.h"

using norv::platform::storage::ComRef;
using norv::platform::storage::copy_between_streams;

namespace {

// Asked for by GetHGlobalFromStream to recognise our streams; no other object answers it.
constexpr IID kIidGlobalStream{0x6E6F7276, 0x5354, 0x4D47, {0x4C, 0x4F, 0x42, 0x41, 0x4C, 0x00, 0x00, 0x01}};

// The memory and logical size shared by a stream and its clones. The mutex guards handle and size,
// and also the position of each stream on the block. The destructor runs when the last of those
// streams is gone; with free_on_release unset the memory is left to the caller.
struct GlobalBlock {
  ~GlobalBlock() {
    if (free_on_release) GlobalFree(handle);
  }
  std::mutex mutex;
  HGLOBAL handle = nullptr;
  std::uint64_t size = 0;
  bool free_on_release = false;

  // Makes the block hold at least `needed` bytes.
  HRESULT reserve(std::uint64_t needed) {
    SIZE_T capacity = GlobalSize(handle);
    if (needed <= capacity) return S_OK;
    if (needed > SIZE_MAX / 2) return STG_E_MEDIUMFULL;
    // Growing by at least half keeps a run of small writes from reallocating each time: with 100
    // bytes, a need of 101 gives 150 and a need of 400 gives 400. The limit above also keeps
    // capacity + capacity / 2 from overflowing.
    SIZE_T grown = std::max<SIZE_T>(static_cast<SIZE_T>(needed), capacity + capacity / 2);
    HGLOBAL moved = GlobalReAlloc(handle, grown, GMEM_MOVEABLE);
    // On failure the old block and handle stay valid, so the stream is unchanged.
    if (moved == nullptr) return E_OUTOFMEMORY;
    handle = moved;
    return S_OK;
  }
};

class GlobalStream final : public IStream {
 public:
  GlobalStream(std::shared_ptr<GlobalBlock> block, std::uint64_t position)
      : block_(std::move(block)), position_(position) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    // The private identifier is answered with the same IStream pointer, which lets
    // GetHGlobalFromStream cast it back to this class.
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream || riid == kIidGlobalStream) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(block_->mutex);
    std::uint64_t position = position_;
    // At or beyond the end this is a success with zero bytes read. With size 10 and position 8, a
    // request for 5 gives 2 and leaves the position at 10.
    if (position >= block_->size || cb == 0) return S_OK;
    auto n = static_cast<ULONG>(std::min<std::uint64_t>(cb, block_->size - position));
    auto* data = static_cast<const std::uint8_t*>(GlobalLock(block_->handle));
    if (data == nullptr) return E_OUTOFMEMORY;
    std::memcpy(pv, data + position, n);
    GlobalUnlock(block_->handle);
    position_ = position + n;
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    if (cb == 0) return S_OK;
    std::lock_guard lock(block_->mutex);
    std::uint64_t position = position_;
    if (position > UINT64_MAX - cb) return STG_E_MEDIUMFULL;
    std::uint64_t end = position + cb;
    // Must come before GlobalLock: growing may move the memory and replace the handle. Size and
    // position change only after the copy, so a failed write leaves both as they were.
    HRESULT hr = block_->reserve(end);
    if (FAILED(hr)) return hr;
    auto* data = static_cast<std::uint8_t*>(GlobalLock(block_->handle));
    if (data == nullptr) return E_OUTOFMEMORY;
    // A write beyond the end leaves zeros, not old bytes, in the gap.
    if (position > block_->size) std::memset(data + block_->size, 0, static_cast<std::size_t>(position - block_->size));
    // With size 4, writing 3 bytes at position 10 zeroes bytes 4 to 9 and makes the size 13. A
    // write that ends inside the stream keeps the size.
    std::memcpy(data + position, pv, cb);
    GlobalUnlock(block_->handle);
    block_->size = std::max(block_->size, end);
    position_ = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    // A clone may change the size, so the lock covers the whole move.
    std::lock_guard lock(block_->mutex);
    const HRESULT hr = norv::platform::seek_stream_position(position_, block_->size, dlibMove, dwOrigin);
    if (FAILED(hr)) return hr;
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
    std::lock_guard lock(block_->mutex);
    std::uint64_t size = libNewSize.QuadPart;
    if (size > block_->size) {
      HRESULT hr = block_->reserve(size);
      if (FAILED(hr)) return hr;
      auto* data = static_cast<std::uint8_t*>(GlobalLock(block_->handle));
      if (data == nullptr) return E_OUTOFMEMORY;
      // Needed even when no memory was added: shrinking from 10 to 4 leaves old bytes in the
      // block, and growing to 10 again must show zeros in 4 to 9.
      std::memset(data + block_->size, 0, static_cast<std::size_t>(size - block_->size));
      GlobalUnlock(block_->handle);
    }
    // Shrinking keeps the memory and leaves positions alone. One that now lies beyond the end
    // reads nothing, and a write there fills the gap.
    block_->size = size;
    return S_OK;
  }

  HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
    // Called without the lock, because Read and Write take the same non-recursive mutex
    // themselves.
    return copy_between_streams(this, pstm, cb, pcbRead, pcbWritten);
  }

  // Memory streams have no transactions: everything written is there at once.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* pstatstg, DWORD) override {
    if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(block_->mutex);
    std::memset(pstatstg, 0, sizeof(*pstatstg));
    pstatstg->type = STGTY_STREAM;
    pstatstg->cbSize.QuadPart = block_->size;
    pstatstg->grfMode = STGM_READWRITE;
    return S_OK;
  }

  HRESULT Clone(IStream** ppstm) override {
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(block_->mutex);
    *ppstm = new GlobalStream(block_, position_);
    return S_OK;
  }

  HGLOBAL handle() {
    std::lock_guard lock(block_->mutex);
    // Growth can replace the handle, so this value holds only until a later write or SetSize needs
    // more room.
    return block_->handle;
  }

 private:
  ~GlobalStream() = default;

  std::atomic<ULONG> refs_{1};
  std::shared_ptr<GlobalBlock> block_;
  std::uint64_t position_;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream** ppstm) {
  if (ppstm == nullptr) return E_INVALIDARG;
  *ppstm = nullptr;
  auto block = std::make_shared<GlobalBlock>();
  if (hGlobal == nullptr) {
    block->handle = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (block->handle == nullptr) return E_OUTOFMEMORY;
  } else {
    // The block's present contents are the stream's.
    block->handle = hGlobal;
    block->size = GlobalSize(hGlobal);
  }
  // Set after the allocation check, so a failed allocation does not reach GlobalFree with a null
  // handle.
  block->free_on_release = fDeleteOnRelease != FALSE;
  *ppstm = new GlobalStream(std::move(block), 0);
  return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* pstm, HGLOBAL* phglobal) {
  if (phglobal == nullptr) return E_INVALIDARG;
  *phglobal = nullptr;
  if (pstm == nullptr) return E_INVALIDARG;
  ComRef<IStream> ours;
  // Success here is what makes the cast below valid. The queried reference is dropped on return;
  // the handle given out does not keep the stream alive.
  if (FAILED(pstm->QueryInterface(kIidGlobalStream, reinterpret_cast<void**>(ours.put())))) return E_INVALIDARG;
  *phglobal = static_cast<GlobalStream*>(ours.get())->handle();
  return S_OK;
}

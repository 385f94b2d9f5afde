// IStream over a stream of a compound file.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "storage/elements.h"
#include "storage/stream_seek.h"
#include "storage/stream_copy.h"

namespace norv::platform::storage {

namespace {

// Each object keeps its own position and access mode, while size, name and the removed flag live
// in the node it shares with other streams. Methods that touch the node or the position hold the
// document's mutex and ask alive() first; CopyTo leaves that to the Read calls it causes.
class StreamObject final : public IStream {
 public:
  // generation_ is read through doc_, as the parameter has been moved from by then, so doc_ must
  // stay declared before generation_.
  StreamObject(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, DWORD mode, std::uint64_t position)
      : doc_(std::move(doc)), node_(std::move(node)), mode_(mode), position_(position), generation_(doc_->generation()) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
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
    if (left == 0) {
      {
        // The inner block gives the mutex back before the delete, because the delete drops doc_,
        // which may be the last reference to the document that holds the mutex.
        std::lock_guard lock(doc_->mutex());
        --node_->opens;
      }
      delete this;
    }
    return left;
  }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    // The low two bits of the mode are the access: 0 read, 1 write, 2 both. Only a write-only
    // stream is refused here, and only a read-only one in Write and SetSize.
    if ((mode_ & 3) == STGM_WRITE) return STG_E_ACCESSDENIED;
    std::size_t done = 0;
    hr = doc_->read(*node_, position_, std::span(static_cast<std::uint8_t*>(pv), cb), &done);
    // Advances by what was delivered even when the read failed part way, so position and *pcbRead
    // agree.
    position_ += done;
    if (pcbRead) *pcbRead = static_cast<ULONG>(done);
    return hr;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    // An empty write leaves before the document is touched, so it does not mark the parent as
    // changed.
    if (cb == 0) return S_OK;
    hr = doc_->write(*node_, position_, std::span(static_cast<const std::uint8_t*>(pv), cb));
    if (FAILED(hr)) return hr;
    // The parent is told of a change once per stream object, at its first successful write or
    // resize.
    if (!wrote_) {
      wrote_ = true;
      doc_->changed(node_->parent);
    }
    // The position moves by the whole cb, and only after success; a failed write leaves it and
    // reports 0 bytes.
    position_ += cb;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    // The size is read under the lock, as another stream on the node may change it. Landing past
    // the end is accepted: with size 100, a move of 20 from STREAM_SEEK_END gives 120.
    hr = seek_stream_position(position_, node_->size, dlibMove, dwOrigin);
    if (FAILED(hr)) return hr;
    if (plibNewPosition) plibNewPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    if ((mode_ & 3) == STGM_READ) return STG_E_ACCESSDENIED;
    // The position is not adjusted, so after shrinking it can lie beyond the new end.
    hr = doc_->set_size(*node_, libNewSize.QuadPart);
    if (SUCCEEDED(hr) && !wrote_) {
      wrote_ = true;
      doc_->changed(node_->parent);
    }
    return hr;
  }

  HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
    // The copy starts at this stream's position and moves it, since it goes through Read, which
    // takes the mutex for each piece.
    return copy_between_streams(this, pstm, cb, pcbRead, pcbWritten);
  }

  // A stream's bytes already belong to its storage; they reach the file with the root.
  HRESULT Commit(DWORD) override {
    std::lock_guard lock(doc_->mutex());
    return alive();
  }
  // Nothing is rolled back: bytes already written stay, and only a dead stream gives an error.
  HRESULT Revert() override {
    std::lock_guard lock(doc_->mutex());
    return alive();
  }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    ElementInfo info;
    info.type = STGTY_STREAM;
    info.size = node_->size;
    return fill_stat(pstatstg, grfStatFlag, node_->name, info, mode_);
  }

  HRESULT Clone(IStream** ppstm) override {
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    // Counted here because the constructor does not do it; the clone's last Release takes it off
    // again. The clone starts at the same position and moves on its own from there.
    ++node_->opens;
    *ppstm = make_stream(doc_, node_, mode_, position_).detach();
    return S_OK;
  }

 private:
  ~StreamObject() = default;

  // Call with the mutex held. generation_ is never refreshed, so a stream made before the
  // document's generation moved on cannot be used again.
  HRESULT alive() const {
    return node_->removed || generation_ != doc_->generation() ? STG_E_REVERTED : S_OK;
  }

  // Starts at 1 for the reference the creator holds.
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Document> doc_;
  std::shared_ptr<Node> node_;
  DWORD mode_;
  std::uint64_t position_;
  std::uint64_t generation_;
  bool wrote_ = false;
};

}  // namespace

// The caller must already have raised node->opens for the new stream, as Clone does, or the count
// drops too low at the last Release.
ComRef<IStream> make_stream(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, DWORD mode, std::uint64_t position) {
  return ComRef<IStream>::adopt(new StreamObject(std::move(doc), std::move(node), mode, position));
}

}  // namespace norv::platform::storage

/*
 * Keeps a stream's contents in a growable byte vector behind the IStream interface. Reads, writes
 * and seeks share one position, so a caller that has written must seek back before reading its
 * data. The object counts its own references and deletes itself when the last one goes; the vector
 * and the position have no lock.
 */
#include "memory_istream.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace pixvert::test {
namespace {

class MemoryIStream final : public IStream {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    // A seek may leave the position beyond the end; without this check the unsigned subtraction
    // would wrap to a huge count.
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t n = std::min<std::size_t>(cb, available);
    if (n > 0) std::memcpy(pv, bytes_.data() + position_, n);
    position_ += n;
    if (read != nullptr) *read = static_cast<ULONG>(n);
    return n == cb ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
    // Writing beyond the end fills the gap with zeros: two bytes written at position 10 of a
    // 4-byte stream make it 12 long.
    if (bytes_.size() < position_ + cb) bytes_.resize(position_ + cb);
    if (cb > 0) std::memcpy(bytes_.data() + position_, pv, cb);
    position_ += cb;
    if (written != nullptr) *written = cb;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override {
    const long long base = origin == STREAM_SEEK_SET ? 0
                           : origin == STREAM_SEEK_CUR ? static_cast<long long>(position_)
                                                       : static_cast<long long>(bytes_.size());
    const long long target = base + move.QuadPart;
    // Refused before position_ changes, so a failed seek leaves the stream where it was.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::size_t>(target);
    if (at != nullptr) at->QuadPart = position_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    bytes_.resize(size.QuadPart);
    return S_OK;
  }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG* stat, DWORD) override {
    *stat = STATSTG{};
    stat->cbSize.QuadPart = bytes_.size();
    return S_OK;
  }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  // Starts at one for the creator; new_memory_istream adopts that reference, and a further AddRef
  // there would leak the object.
  std::atomic<ULONG> references_{1};
  std::vector<BYTE> bytes_;
  std::size_t position_ = 0;
};

}  // namespace

ComPtr<IStream> new_memory_istream() { return ComPtr<IStream>::adopt(new MemoryIStream); }

}  // namespace pixvert::test

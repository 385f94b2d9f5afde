// IEnumSTATSTG over a storage's elements as they were when EnumElements was called, and the
// STATSTG and mode rules shared by all element objects.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "storage/elements.h"
#include "win/com.h"

namespace norv::platform::storage {

namespace {

FILETIME split(std::uint64_t ticks) { return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

// Clones share one constant list, and each has its own position and mutex. position_ never passes
// the end of the list, so the subtraction in Skip can't wrap.
class ElementEnum final : public IEnumSTATSTG {
 public:
  ElementEnum(std::shared_ptr<const std::vector<ElementInfo>> items, std::size_t position)
      : items_(std::move(items)), position_(position) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumSTATSTG) {
      *ppv = static_cast<IEnumSTATSTG*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied to a local because refs_ is gone once the object is deleted.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override {
    if (pceltFetched) *pceltFetched = 0;
    if (rgelt == nullptr) return STG_E_INVALIDPOINTER;
    // Without a place for the count, the caller couldn't tell how many entries were filled, so
    // that is accepted only for a request of one.
    if (pceltFetched == nullptr && celt != 1) return STG_E_INVALIDPARAMETER;
    std::lock_guard lock(mutex_);
    ULONG fetched = 0;
    while (fetched < celt && position_ < items_->size()) {
      const ElementInfo& item = (*items_)[position_];
      HRESULT hr = fill_stat(&rgelt[fetched], STATFLAG_DEFAULT, item.name, item, 0);
      if (FAILED(hr)) {
        // The caller gets no entries on failure, so the names already copied are freed here. The
        // failing entry has none, as fill_stat stops before setting it.
        for (ULONG i = 0; i < fetched; ++i) CoTaskMemFree(rgelt[i].pwcsName);
        return hr;
      }
      ++fetched;
      ++position_;
    }
    if (pceltFetched) *pceltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
  }

  HRESULT Skip(ULONG celt) override {
    std::lock_guard lock(mutex_);
    std::size_t left = items_->size() - position_;
    // Limits the step to what is left: at position 3 of 5, skipping 4 moves to 5 and returns
    // S_FALSE.
    position_ += std::min<std::size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }

  HRESULT Reset() override {
    std::lock_guard lock(mutex_);
    position_ = 0;
    return S_OK;
  }

  HRESULT Clone(IEnumSTATSTG** ppenum) override {
    if (ppenum == nullptr) return STG_E_INVALIDPOINTER;
    // The lock keeps the copied position consistent with a Next or Skip running on another thread.
    std::lock_guard lock(mutex_);
    *ppenum = make_element_enum(items_, position_).detach();
    return S_OK;
  }

 private:
  // Private, so the object can't live on the stack or be deleted from outside; it goes away
  // through Release.
  ~ElementEnum() = default;

  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;
  std::shared_ptr<const std::vector<ElementInfo>> items_;
  std::size_t position_;
};

}  // namespace

ComRef<IEnumSTATSTG> make_element_enum(std::shared_ptr<const std::vector<ElementInfo>> items, std::size_t position) {
  // A new object starts with a count of one, which adopt takes over without adding another.
  return ComRef<IEnumSTATSTG>::adopt(new ElementEnum(std::move(items), position));
}

HRESULT fill_stat(STATSTG* out, DWORD flags, std::u16string_view name, const ElementInfo& info, DWORD mode) {
  // Clearing first leaves pwcsName null when the name is not wanted or can't be allocated.
  std::memset(out, 0, sizeof(*out));
  if (!(flags & STATFLAG_NONAME)) {
    // One unit more than the name for the terminator: four characters need five units. The caller
    // frees the copy with CoTaskMemFree.
    auto* copy = static_cast<OLECHAR*>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (copy == nullptr) return STG_E_INSUFFICIENTMEMORY;
    std::copy(name.begin(), name.end(), copy);
    copy[name.size()] = 0;
    out->pwcsName = copy;
  }
  out->type = info.type;
  out->cbSize.QuadPart = info.size;
  out->mtime = split(info.modified);
  out->ctime = split(info.created);
  out->grfMode = mode;
  out->clsid = info.clsid;
  out->grfStateBits = info.state_bits;
  return S_OK;
}

// The checks run from general to specific, so STG_E_INVALIDFUNCTION is returned only for a storage
// mode whose sole problem is STGM_TRANSACTED.
HRESULT check_element_mode(DWORD mode, bool is_stream, bool creating) {
  constexpr DWORD kKnown = 3 | 0x70 | STGM_TRANSACTED | STGM_PRIORITY | STGM_CREATE | STGM_CONVERT | STGM_NOSCRATCH |
                           STGM_NOSNAPSHOT | STGM_SIMPLE | STGM_DELETEONRELEASE | STGM_DIRECT_SWMR;
  // The access bits allow three values; 3 is none of them.
  if ((mode & ~kKnown) != 0 || (mode & 3) == 3) return STG_E_INVALIDFLAG;
  // Elements of a compound file are only ever opened exclusively.
  if ((mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  if (mode & (STGM_PRIORITY | STGM_CONVERT | STGM_DELETEONRELEASE | STGM_DIRECT_SWMR)) return STG_E_INVALIDFLAG;
  if (!creating && (mode & STGM_CREATE)) return STG_E_INVALIDFLAG;
  // Changes inside a file are committed with its root; inner transactions are not offered.
  if (mode & STGM_TRANSACTED) return is_stream ? STG_E_INVALIDFLAG : STG_E_INVALIDFUNCTION;
  return S_OK;
}

}  // namespace norv::platform::storage

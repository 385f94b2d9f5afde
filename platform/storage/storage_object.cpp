// IStorage over a storage (or the root) of a compound file.
#include <atomic>

#include "storage/compound_image.h"
#include "storage/elements.h"

namespace norv::platform::storage {

namespace {

// The access field holds a number: 0 reads, 1 writes, 2 does both. STGM_READ is zero and so cannot
// be tested as a bit.
bool can_read(DWORD mode) { return (mode & 3) != STGM_WRITE; }
bool can_write(DWORD mode) { return (mode & 3) != STGM_READ; }

// Counts the steps up to the root: the root gives 0, a storage directly inside it 1.
std::size_t depth_of(const Node& node) {
  std::size_t depth = 0;
  for (const Node* at = node.parent; at != nullptr; at = at->parent) ++depth;
  return depth;
}

ElementInfo info_of(const Node& node) {
  ElementInfo info;
  info.name = node.name;
  info.type = node.is_storage ? STGTY_STORAGE : STGTY_STREAM;
  info.size = node.is_storage ? 0 : node.size;
  info.created = node.created;
  info.modified = node.modified;
  info.clsid = node.clsid;
  info.state_bits = node.state_bits;
  return info;
}

// Handle on one storage of the document's tree. The data lives in shared Node objects, which the
// methods touch under the document's mutex. A child storage counts in its node's opens from
// open_element or create_element until its last Release. A null node_ stands for the root, which
// keeps no such count here.
class StorageObject final : public IStorage {
 public:
  // doc_ is declared before generation_ and so is set first. The generation is read through the
  // member because the parameter has already been moved from.
  StorageObject(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, DWORD mode)
      : doc_(std::move(doc)), node_(std::move(node)), mode_(mode), generation_(doc_->generation()) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStorage) {
      *ppv = static_cast<IStorage*>(this);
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
      // The inner scope ends the lock before the object is deleted, which may drop the last
      // reference to the document and with it the mutex. The decrement lets the element be opened
      // again.
      if (node_) {
        std::lock_guard lock(doc_->mutex());
        --node_->opens;
      }
      delete this;
    }
    return left;
  }

  HRESULT CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStream** ppstm) override {
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::shared_ptr<Node> child;
    // The child comes back with its open already counted, so no other open can slip in before the
    // stream object exists.
    HRESULT hr = create_element(pwcsName, grfMode, false, &child);
    if (FAILED(hr)) return hr;
    *ppstm = make_stream(doc_, std::move(child), grfMode, 0).detach();
    return S_OK;
  }

  HRESULT OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2, IStream** ppstm) override {
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    if (reserved1 != nullptr || reserved2 != 0) return STG_E_INVALIDPARAMETER;
    std::shared_ptr<Node> child;
    HRESULT hr = open_element(pwcsName, grfMode, false, &child);
    if (FAILED(hr)) return hr;
    *ppstm = make_stream(doc_, std::move(child), grfMode, 0).detach();
    return S_OK;
  }

  HRESULT CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStorage** ppstg) override {
    if (ppstg == nullptr) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    std::shared_ptr<Node> child;
    HRESULT hr = create_element(pwcsName, grfMode, true, &child);
    if (FAILED(hr)) return hr;
    *ppstg = make_child_storage(doc_, std::move(child), grfMode).detach();
    return S_OK;
  }

  HRESULT OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                      IStorage** ppstg) override {
    if (ppstg == nullptr) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    if (pstgPriority != nullptr || snbExclude != nullptr || reserved != 0) return STG_E_INVALIDPARAMETER;
    std::shared_ptr<Node> child;
    HRESULT hr = open_element(pwcsName, grfMode, true, &child);
    if (FAILED(hr)) return hr;
    *ppstg = make_child_storage(doc_, std::move(child), grfMode).detach();
    return S_OK;
  }

  // Not used by the suite.
  HRESULT CopyTo(DWORD, const IID*, SNB, IStorage*) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
  HRESULT MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override { return STG_E_UNIMPLEMENTEDFUNCTION; }

  // Only the root saves: inner storages' changes already belong to the file's tree.
  HRESULT Commit(DWORD) override {
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr) || !is_root()) return hr;
    return doc_->commit();
  }
  HRESULT Revert() override {
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    // An inner storage reports success without discarding its changes.
    if (FAILED(hr) || !is_root()) return hr;
    return doc_->revert();
  }

  HRESULT EnumElements(DWORD, void* reserved2, DWORD, IEnumSTATSTG** ppenum) override {
    if (ppenum == nullptr) return STG_E_INVALIDPOINTER;
    *ppenum = nullptr;
    if (reserved2 != nullptr) return STG_E_INVALIDPARAMETER;
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    if (!can_read(mode_)) return STG_E_ACCESSDENIED;
    auto items = std::make_shared<std::vector<ElementInfo>>();
    // The list is a snapshot in directory order; later creates, renames or removals do not alter
    // it.
    for (const auto& [name, child] : node().children) items->push_back(info_of(*child));
    *ppenum = make_element_enum(std::move(items), 0).detach();
    return S_OK;
  }

  HRESULT DestroyElement(const OLECHAR* pwcsName) override {
    std::lock_guard lock(doc_->mutex());
    std::shared_ptr<Node> child;
    HRESULT hr = find_for_change(pwcsName, &child);
    if (FAILED(hr)) return hr;
    // An open element does not prevent this, unlike in RenameElement. The whole subtree is
    // flagged, and storage objects still open on it answer STG_E_REVERTED from then on.
    mark_removed(*child);
    doc_->changed(&node());
    return S_OK;
  }

  HRESULT RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) override {
    std::lock_guard lock(doc_->mutex());
    std::shared_ptr<Node> child;
    HRESULT hr = find_for_change(pwcsOldName, &child);
    if (FAILED(hr)) return hr;
    std::u16string new_name;
    hr = check_new_name(pwcsNewName, &new_name);
    if (FAILED(hr)) return hr;
    auto& children = node().children;
    auto clash = children.find(new_name);
    // A match with the child itself is no clash, so a name can be replaced by one that the map's
    // order holds equal.
    if (clash != children.end() && clash->second != child) return STG_E_FILEALREADYEXISTS;
    if (child->opens > 0) return STG_E_ACCESSDENIED;
    // The entry is looked up by the old name, so it is taken out before child->name changes. Key
    // and name must stay the same, because mark_removed finds a node in its parent by its name.
    auto handle = children.extract(child->name);
    handle.key() = new_name;
    child->name = new_name;
    children.insert(std::move(handle));
    doc_->changed(&node());
    return S_OK;
  }

  HRESULT SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME*,
                          const FILETIME* pmtime) override {
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    if (!can_write(mode_)) return STG_E_ACCESSDENIED;
    // A null name means this storage itself. The pointer stays valid after child goes out of
    // scope, as the parent's map still holds the node while the lock is held.
    Node* target = &node();
    if (pwcsName != nullptr) {
      std::shared_ptr<Node> child;
      hr = find(pwcsName, &child);
      if (FAILED(hr)) return hr;
      target = child.get();
    }
    // The format keeps times for storages only.
    if (!target->is_storage) return S_OK;
    // The high half goes on top: high 1 and low 5 give 0x100000005.
    auto ticks = [](const FILETIME* t) { return (std::uint64_t(t->dwHighDateTime) << 32) | t->dwLowDateTime; };
    if (pctime) target->created = ticks(pctime);
    if (pmtime) target->modified = ticks(pmtime);
    doc_->changed(nullptr);
    return S_OK;
  }

  HRESULT SetClass(REFCLSID clsid) override {
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = writable();
    if (FAILED(hr)) return hr;
    node().clsid = clsid;
    doc_->changed(nullptr);
    return S_OK;
  }

  HRESULT SetStateBits(DWORD grfStateBits, DWORD grfMask) override {
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = writable();
    if (FAILED(hr)) return hr;
    // Only bits in the mask change: state 0x0C with bits 0x03 and mask 0x06 keeps 0x08, takes 0x02
    // and gives 0x0A.
    node().state_bits = (node().state_bits & ~grfMask) | (grfStateBits & grfMask);
    doc_->changed(nullptr);
    return S_OK;
  }

  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
    if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
    std::lock_guard lock(doc_->mutex());
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    ElementInfo info = info_of(node());
    if (!is_root()) return fill_stat(pstatstg, grfStatFlag, node().name, info, mode_);
    // The root is named after the file and takes its times from it; a nonzero modification time in
    // the root node then wins over the file's.
    hr = fill_stat(pstatstg, grfStatFlag, doc_->display_name(), info, mode_);
    if (SUCCEEDED(hr)) doc_->file_times(&pstatstg->mtime, &pstatstg->atime);
    if (SUCCEEDED(hr) && info.modified != 0) pstatstg->mtime = FILETIME{DWORD(info.modified), DWORD(info.modified >> 32)};
    return hr;
  }

 private:
  ~StorageObject() = default;

  bool is_root() const { return node_ == nullptr; }
  // The root is asked of the document on each call, so a root object is not tied to one tree.
  Node& node() const { return node_ ? *node_ : *doc_->root(); }
  // Callers hold the document's mutex. A child's object is dead once its node was removed or the
  // document's generation differs from the one seen at construction; a root object does not expire
  // this way.
  HRESULT alive() const {
    if (is_root()) return S_OK;
    return node_->removed || generation_ != doc_->generation() ? STG_E_REVERTED : S_OK;
  }
  HRESULT writable() const {
    HRESULT hr = alive();
    if (FAILED(hr)) return hr;
    return can_write(mode_) ? S_OK : STG_E_ACCESSDENIED;
  }

  HRESULT find(const OLECHAR* name, std::shared_ptr<Node>* out) const {
    std::u16string key;
    HRESULT hr = check_lookup_name(name, &key);
    if (FAILED(hr)) return hr;
    auto it = node().children.find(key);
    if (it == node().children.end()) return STG_E_FILENOTFOUND;
    *out = it->second;
    return S_OK;
  }

  // Access is checked before the name, so a read-only storage gives the same answer whether or not
  // the element exists.
  HRESULT find_for_change(const OLECHAR* name, std::shared_ptr<Node>* out) const {
    HRESULT hr = writable();
    return SUCCEEDED(hr) ? find(name, out) : hr;
  }

  // Elements inside a storage open exclusively, with no more access than the storage has.
  HRESULT check_access(DWORD mode) const {
    // A read-only storage refuses a child opened for reading and writing, and so does a write-only
    // one.
    if ((can_write(mode) && !can_write(mode_)) || (can_read(mode) && !can_read(mode_))) return STG_E_ACCESSDENIED;
    return S_OK;
  }

  // The open is counted under the same lock that found the element free, so two callers cannot
  // both get it. The output may be set on failure as well, so callers look at the result first.
  HRESULT open_element(const OLECHAR* name, DWORD mode, bool storage, std::shared_ptr<Node>* out) {
    HRESULT hr = check_element_mode(mode, !storage, false);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(doc_->mutex());
    hr = alive();
    if (SUCCEEDED(hr)) hr = check_access(mode);
    if (SUCCEEDED(hr)) hr = find(name, out);
    if (FAILED(hr)) return hr;
    // A stream asked for as a storage, or the reverse, counts as not found.
    if ((*out)->is_storage != storage) return STG_E_FILENOTFOUND;
    if ((*out)->opens > 0) return STG_E_ACCESSDENIED;
    ++(*out)->opens;
    return S_OK;
  }

  HRESULT create_element(const OLECHAR* name, DWORD mode, bool storage, std::shared_ptr<Node>* out) {
    HRESULT hr = check_element_mode(mode, !storage, true);
    if (FAILED(hr)) return hr;
    std::u16string key;
    hr = check_new_name(name, &key);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(doc_->mutex());
    hr = writable();
    if (SUCCEEDED(hr)) hr = check_access(mode);
    if (FAILED(hr)) return hr;
    // Deeper nesting than a file may have when it is read back.
    if (storage && depth_of(node()) + 1 > CompoundImage::kMaxDepth) return STG_E_DOCFILETOOLARGE;
    auto& children = node().children;
    auto existing = children.find(key);
    if (existing != children.end()) {
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      // This looks at the old element itself only. Elements open inside an old storage do not stop
      // the replacement; mark_removed flags them.
      if (existing->second->opens > 0) return STG_E_ACCESSDENIED;
      std::shared_ptr<Node> old = existing->second;
      // Erases the old map entry; were it left, the emplace below would do nothing. The iterator
      // is invalid afterwards.
      mark_removed(*old);
    }
    auto child = std::make_shared<Node>();
    child->name = key;
    child->is_storage = storage;
    // A plain pointer, as the parent already owns the child through its map; a shared one would
    // form a cycle.
    child->parent = &node();
    if (storage) child->created = child->modified = filetime_now();
    child->opens = 1;
    children.emplace(key, child);
    doc_->changed(&node());
    *out = std::move(child);
    return S_OK;
  }

  // Starts at 1 for the creator, which is why the functions below adopt the new pointer.
  std::atomic<ULONG> refs_{1};
  std::shared_ptr<Document> doc_;
  std::shared_ptr<Node> node_;  // null for the root
  DWORD mode_;
  std::uint64_t generation_;
};

}  // namespace

ComRef<IStorage> make_root_storage(std::shared_ptr<Document> doc) {
  // Read before doc is moved from, since the order in which the arguments below are evaluated is
  // not fixed.
  DWORD mode = doc->mode();
  return ComRef<IStorage>::adopt(new StorageObject(std::move(doc), nullptr, mode));
}

ComRef<IStorage> make_child_storage(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, DWORD mode) {
  return ComRef<IStorage>::adopt(new StorageObject(std::move(doc), std::move(node), mode));
}

}  // namespace norv::platform::storage

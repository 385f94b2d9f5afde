/*
 * Gives folder nodes their reference count, their child ids and default answers, and fills item
 * information records. Deliver turns nodes into ids in a ChildTable, which takes over one
 * reference for each node. Locate and GetChildInfo look an id up again, and FreeEnumerated gives
 * the table's reference back. Derived folders override the slots they support and add interfaces
 * through QueryMore.
 */
#include "namespace/node_support.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "win/file.h"
#include "zxr/server_frame.h"

namespace binsrv {

ChildTable::~ChildTable() {
  for (auto& [id, node] : nodes_) node->Release();
}

// Ids count up from 0 and a freed id is not handed out again, so a stale id does not reach a newer
// node. The same node added twice gets two ids, and each needs a reference of its own.
BinChildId ChildTable::Add(INamespaceFolder* node) {
  if (node == nullptr) return BIN_NO_CHILD;
  std::lock_guard guard(lock_);
  const BinChildId id = next_++;
  nodes_.emplace(id, node);
  return id;
}

NodeRef ChildTable::Get(BinChildId id) {
  std::lock_guard guard(lock_);
  const auto found = nodes_.find(id);
  if (found == nodes_.end()) return nullptr;
  // Added while the lock is held: otherwise Free on another thread could drop the last reference
  // between the lookup and this line.
  found->second->AddRef();
  return NodeRef(found->second);
}

void ChildTable::Free(BinChildId id) {
  INamespaceFolder* node = nullptr;
  {
    std::lock_guard guard(lock_);
    const auto found = nodes_.find(id);
    if (found == nodes_.end()) return;
    node = found->second;
    nodes_.erase(found);
  }
  // Released after the lock is gone, because the last reference runs the node's destructor, and
  // that should not happen while other threads wait for the table.
  node->Release();
}

bool answer_supported(BinItemInfo* info, DWORD supported, HRESULT* result) {
  if (info == nullptr) {
    *result = E_POINTER;
    return true;
  }
  if (info->mask == 0) {
    info->mask = supported;
    *result = S_OK;
    return true;
  }
  // One unsupported bit refuses the whole request, so no record comes back partly filled with
  // success.
  if ((info->mask & ~supported) != 0) {
    *result = E_FAIL;
    return true;
  }
  return false;
}

void put_name(BinItemInfo* info, const char* text) {
  if ((info->mask & BIN_INFO_NAME) == 0) return;
  if (info->name == nullptr) {
    // The caller gets a pointer into the node, not a copy, and must not free it or use it after
    // the node is gone.
    info->text = text;
    return;
  }
  // Must come before the subtraction below, which needs room for the terminator. With nameSize 4,
  // "report" is copied as "rep".
  if (info->nameSize == 0) return;
  const std::size_t length = std::min<std::size_t>(std::strlen(text), info->nameSize - 1);
  std::memcpy(info->name, text, length);
  info->name[length] = '\0';
}

void put_identifier(BinItemInfo* info, const std::string& folder, const std::string& name) {
  if ((info->mask & BIN_INFO_IDENTIFIER) == 0) return;
  if (name.empty())
    std::snprintf(info->identifier, sizeof info->identifier, "CLSID:%s", folder.c_str());
  else
    std::snprintf(info->identifier, sizeof info->identifier, "CLSID:%s%s", folder.c_str(), name.c_str());
}

DWORD flags_of_attributes(DWORD attributes) {
  DWORD flags = 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) flags |= BIN_FLAG_FOLDER;
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0) flags |= BIN_FLAG_HIDDEN;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) flags |= BIN_FLAG_READ_ONLY;
  if ((attributes & FILE_ATTRIBUTE_ARCHIVE) != 0) flags |= BIN_FLAG_ARCHIVE;
  if ((attributes & FILE_ATTRIBUTE_OFFLINE) != 0) flags |= BIN_FLAG_OFFLINE;
  return flags;
}

// Widened before the shift, which would otherwise lose the high half: high 1 and low 0 give
// 4294967296.
ULONGLONG size_of(DWORD high, DWORD low) { return ULONGLONG(high) << 32 | low; }

FolderBase::FolderBase() { ++zxr::ServerObjectCount; }
FolderBase::~FolderBase() { --zxr::ServerObjectCount; }

HRESULT FolderBase::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  void* answer = nullptr;
  // QueryMore must return a pointer already cast to the interface asked for, since it leaves here
  // as a plain void pointer.
  if (iid == IID_IUnknown || iid == IID_INamespaceFolder) answer = static_cast<INamespaceFolder*>(this);
  else answer = QueryMore(iid);
  *out = answer;
  if (answer == nullptr) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG FolderBase::AddRef() { return ++refs_; }

ULONG FolderBase::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void* FolderBase::QueryMore(REFIID) { return nullptr; }

HRESULT FolderBase::Locate(INamespaceFolder** node, BinChildId child) {
  if (node == nullptr) return E_POINTER;
  *node = children_.Get(child).release();
  return *node != nullptr ? S_OK : E_FAIL;
}

HRESULT FolderBase::OpenChild(INamespaceFolder**, const char*) { return BIN_E_NOT_SUPPORTED; }
HRESULT FolderBase::CreateFolder(INamespaceFolder**, const char*, LONG) { return BIN_E_NOT_SUPPORTED; }
HRESULT FolderBase::EnumParents(BinChildId*, LONG, LONG*) { return BIN_E_NOT_SUPPORTED; }

HRESULT FolderBase::FreeEnumerated(const BinChildId* ids, LONG count) {
  if (ids == nullptr && count > 0) return E_POINTER;
  for (LONG i = 0; i < count; ++i) children_.Free(ids[i]);
  return S_OK;
}

HRESULT FolderBase::DeleteChildren(const BinChildId*, LONG, IBinAskHost*) { return BIN_E_NOT_SUPPORTED; }
HRESULT FolderBase::DeleteChild(BinChildId, IBinAskHost*) { return BIN_E_NOT_SUPPORTED; }
HRESULT FolderBase::MoveChild(BinChildId, const char*) { return BIN_E_NOT_SUPPORTED; }
HRESULT FolderBase::Reserved13() { return E_FAIL; }

HRESULT FolderBase::GetChildInfo(BinChildId child, BinItemInfo* info) {
  // The reference held by node keeps the child alive through GetInfo, even if its id is freed
  // meanwhile.
  const NodeRef node = children_.Get(child);
  if (node == nullptr) return E_FAIL;
  return node->GetInfo(info);
}

HRESULT FolderBase::CreateChild(INamespaceFolder**, BinChildId) { return BIN_E_NOT_SUPPORTED; }

HRESULT FolderBase::Deliver(ChildTable& table, INamespaceFolder** nodes, LONG made, BinChildId* ids, LONG* count) {
  // A null node still takes its place and is counted, with BIN_NO_CHILD as its id; ids needs room
  // for `made` entries.
  for (LONG i = 0; i < made; ++i) ids[i] = table.Add(nodes[i]);
  *count = made;
  return made > 0 ? S_OK : BIN_S_ENUM_END;
}

}  // namespace binsrv

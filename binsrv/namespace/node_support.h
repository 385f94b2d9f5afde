// What every node of the namespace shares: the table of child ids a folder hands out, the
// answers of the item information record, and the reference-counted base of folder nodes.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "binsrv/namespace_node.h"

namespace binsrv {

struct NodeReleaser {
  void operator()(IUnknown* node) const { node->Release(); }
};
using NodeRef = std::unique_ptr<INamespaceFolder, NodeReleaser>;

// Child ids of one folder: each holds a reference to the child's node until it is freed.
class ChildTable {
 public:
  ChildTable() = default;
  ChildTable(const ChildTable&) = delete;
  ChildTable& operator=(const ChildTable&) = delete;
  ~ChildTable();

  // Takes the caller's reference; BIN_NO_CHILD for a null node.
  BinChildId Add(INamespaceFolder* node);
  // The node with a reference added, or null for an unknown id.
  NodeRef Get(BinChildId id);
  void Free(BinChildId id);

 private:
  std::mutex lock_;
  std::map<BinChildId, INamespaceFolder*> nodes_;
  BinChildId next_ = 0;
};

// Mask 0 is answered with the supported mask (true: done); a field outside it fails.
bool answer_supported(BinItemInfo* info, DWORD supported, HRESULT* result);
// The name as the record asks for it: the node's own text, or a bounded copy with its
// terminator.
void put_name(BinItemInfo* info, const char* text);
void put_identifier(BinItemInfo* info, const std::string& folder, const std::string& name);
// The flag word of file attributes.
DWORD flags_of_attributes(DWORD attributes);
ULONGLONG size_of(DWORD high, DWORD low);

// Reference counting, child ids and the slots that only need them, for every folder node.
class FolderBase : public INamespaceFolder {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Locate(INamespaceFolder** node, BinChildId child) override;
  HRESULT OpenChild(INamespaceFolder** node, const char* name) override;
  HRESULT CreateFolder(INamespaceFolder** node, const char* name, LONG kind) override;
  HRESULT EnumParents(BinChildId* ids, LONG start, LONG* count) override;
  HRESULT FreeEnumerated(const BinChildId* ids, LONG count) override;
  HRESULT DeleteChildren(const BinChildId* ids, LONG count, IBinAskHost* site) override;
  HRESULT DeleteChild(BinChildId child, IBinAskHost* site) override;
  HRESULT MoveChild(BinChildId child, const char* target) override;
  HRESULT Reserved13() override;
  HRESULT GetChildInfo(BinChildId child, BinItemInfo* info) override;
  HRESULT CreateChild(INamespaceFolder** node, BinChildId child) override;

 protected:
  FolderBase();
  virtual ~FolderBase();
  // Further interfaces of the node (no reference added), or null.
  virtual void* QueryMore(REFIID iid);
  // Hands out `count` nodes of the range as ids (the caller's references are taken).
  static HRESULT Deliver(ChildTable& table, INamespaceFolder** nodes, LONG made, BinChildId* ids, LONG* count);

  ChildTable children_;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace binsrv

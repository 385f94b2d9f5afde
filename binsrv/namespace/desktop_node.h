// The shell's desktop as a node: its entries (and theirs, for entries that are folders) through
// the shell's folders, with the shell's display names, and each entry's shell icon drawn into a
// 32-bit picture.
#pragma once

#include "namespace/node_support.h"
#include "win/shlobj.h"

namespace binsrv {

class DesktopNode final : public FolderBase, public IDesktopIcon, public INamespaceStorage {
 public:
  static INamespaceFolder* MakeDesktop();

  HRESULT QueryInterface(REFIID iid, void** out) override { return FolderBase::QueryInterface(iid, out); }
  ULONG AddRef() override { return FolderBase::AddRef(); }
  ULONG Release() override { return FolderBase::Release(); }

  HRESULT GetInfo(BinItemInfo* info) override;
  HRESULT EnumChildren(BinChildId* ids, LONG start, LONG* count) override;

  HRESULT GetIconBitmap(BinImageDescriptor* picture, LONG flag) override;
  HRESULT GetIconSize(LONG* width, LONG* height) override;

  HRESULT GetStorePath(char* path) override;
  HRESULT GetPath(char* path) override;
  HRESULT Reserved5() override;

 private:
  // `parent` (held) lists `item` (owned); both null for the desktop itself.
  DesktopNode(IShellFolder* parent, LPITEMIDLIST item, IShellFolder* own);
  ~DesktopNode() override;
  void* QueryMore(REFIID iid) override;
  // The shell folder of this node, bound on first use; null for an entry that is no folder.
  IShellFolder* Folder();

  IShellFolder* parent_;
  LPITEMIDLIST item_;
  IShellFolder* own_;
  ULONG attributes_ = SFGAO_FOLDER;
  char name_[MAX_PATH] = {};
  std::mutex lock_;
  IEnumIDList* listing_ = nullptr;
  LONG index_ = 0;
};

}  // namespace binsrv

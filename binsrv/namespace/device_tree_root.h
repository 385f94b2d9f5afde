// The top of the namespace ("System"): the desktop, the drives and, when the video product's
// device namespace class is installed, its two device folders.
#pragma once

#include "namespace/node_support.h"

namespace binsrv {

class DeviceTreeRoot final : public FolderBase, public IDeviceTreeRoot {
 public:
  static INamespaceFolder* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override { return FolderBase::QueryInterface(iid, out); }
  ULONG AddRef() override { return FolderBase::AddRef(); }
  ULONG Release() override { return FolderBase::Release(); }

  HRESULT GetInfo(BinItemInfo* info) override;
  HRESULT EnumChildren(BinChildId* ids, LONG start, LONG* count) override;
  HRESULT GetChildInfo(BinChildId child, BinItemInfo* info) override;

  HRESULT CreateChildNode(INamespaceFolder** node, LONG kind) override;
  HRESULT Reserved4() override;
  HRESULT Reserved5() override;

 private:
  void* QueryMore(REFIID iid) override;
  // The index each id of this root stands for.
  std::mutex lock_;
  std::map<BinChildId, LONG> indexOfId_;
};

}  // namespace binsrv

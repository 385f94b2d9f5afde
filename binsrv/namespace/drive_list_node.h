// "Logical Devices": the drives of the machine as folder nodes of their roots, and opening any
// full path below them one component at a time.
#pragma once

#include "namespace/node_support.h"

namespace binsrv {

class DriveListNode final : public FolderBase {
 public:
  static INamespaceFolder* Make();

  HRESULT OpenChild(INamespaceFolder** node, const char* path) override;
  HRESULT GetInfo(BinItemInfo* info) override;
  HRESULT EnumChildren(BinChildId* ids, LONG start, LONG* count) override;
};

}  // namespace binsrv

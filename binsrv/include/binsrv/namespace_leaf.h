// The item form of a node that has no entries of its own: every folder operation answers "not
// supported", so that a file node (or a stand-in for one) writes only GetInfo and IUnknown.
#pragma once

#include "binsrv/namespace_node.h"

namespace binsrv {

struct NamespaceLeaf : INamespaceNode {
  HRESULT Locate(INamespaceFolder**, BinChildId) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT OpenChild(INamespaceFolder**, const char*) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT CreateFolder(INamespaceFolder**, const char*, LONG) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT EnumChildren(BinChildId*, LONG, LONG*) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT EnumParents(BinChildId*, LONG, LONG*) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT FreeEnumerated(const BinChildId*, LONG) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT DeleteChildren(const BinChildId*, LONG, IBinAskHost*) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT DeleteChild(BinChildId, IBinAskHost*) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT MoveChild(BinChildId, const char*) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT Reserved13() override { return E_FAIL; }
  HRESULT GetChildInfo(BinChildId, BinItemInfo*) override { return BIN_E_NOT_SUPPORTED; }
  HRESULT CreateChild(INamespaceFolder**, BinChildId) override { return BIN_E_NOT_SUPPORTED; }

 protected:
  ~NamespaceLeaf() = default;
};

}  // namespace binsrv

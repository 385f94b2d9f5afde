/*
 * Builds the fixed top level of the namespace, where a child's position from 0 to 3 is the key to
 * everything else. EnumChildren has CreateChildNode make the node for each position, puts it in
 * the inherited children_ table and records in indexOfId_ which position the new id stands for.
 * GetChildInfo answers from that record and the name table without asking the node, so it knows
 * only ids that EnumChildren has handed out before.
 */
#include "namespace/device_tree_root.h"

#include <new>

#include "binsrv/binsrv_ids.h"
#include "namespace/desktop_node.h"
#include "namespace/drive_list_node.h"
#include "win/com.h"

namespace binsrv {

namespace {

constexpr DWORD kSupported = BIN_INFO_NAME | BIN_INFO_FLAGS | BIN_INFO_KIND;
constexpr LONG kChildren = 4;
// The order must match the cases in CreateChildNode, since the same index picks the name here and
// the node there.
constexpr const char* kChildNames[kChildren] = {"Desktop", "Logical drives", "Marvane", "Chronobays"};

// A device folder of the video product's namespace class; null without the class.
INamespaceFolder* device_folder(LONG index) {
  INamespaceFolder* devices = nullptr;
  if (CoCreateInstance(CLSID_DeviceNamespace, nullptr, CLSCTX_INPROC_SERVER, IID_INamespaceFolder,
                       reinterpret_cast<void**>(&devices)) != S_OK ||
      devices == nullptr)
    return nullptr;
  // Position 2 is the namespace object itself, so its reference passes to the caller. For position
  // 3 it only serves to open the child and is released whether or not that worked.
  if (index == 2) return devices;
  INamespaceFolder* child = nullptr;
  const HRESULT opened = devices->OpenChild(&child, "Devices\\Chronobays");
  devices->Release();
  return opened == S_OK ? child : nullptr;
}

}  // namespace

INamespaceFolder* DeviceTreeRoot::Make() { return new (std::nothrow) DeviceTreeRoot(); }

void* DeviceTreeRoot::QueryMore(REFIID iid) {
  return iid == IID_IDeviceTreeRoot ? static_cast<IDeviceTreeRoot*>(this) : nullptr;
}

HRESULT DeviceTreeRoot::GetInfo(BinItemInfo* info) {
  HRESULT result = S_OK;
  if (answer_supported(info, kSupported, &result)) return result;
  put_name(info, "System");
  if ((info->mask & BIN_INFO_FLAGS) != 0) info->flags = BIN_FLAG_FOLDER;
  if ((info->mask & BIN_INFO_KIND) != 0) info->kind = BIN_ITEM_DEVICE_FOLDER;
  return S_OK;
}

HRESULT DeviceTreeRoot::CreateChildNode(INamespaceFolder** node, LONG kind) {
  if (node == nullptr) return E_POINTER;
  *node = nullptr;
  switch (kind) {
    case 0: *node = DesktopNode::MakeDesktop(); break;
    case 1: *node = DriveListNode::Make(); break;
    case 2:
    case 3: *node = device_folder(kind); break;
    default: break;
  }
  return *node != nullptr ? S_OK : E_FAIL;
}

HRESULT DeviceTreeRoot::Reserved4() { return S_OK; }
HRESULT DeviceTreeRoot::Reserved5() { return S_OK; }

HRESULT DeviceTreeRoot::EnumChildren(BinChildId* ids, LONG start, LONG* count) {
  if (ids == nullptr || count == nullptr) return E_POINTER;
  const LONG wanted = *count;
  *count = 0;
  // A start of 4 is accepted as the position just past the last child and leaves the loop nothing
  // to do; 5 is refused.
  if (start < 0 || start > kChildren) return BIN_E_NO_START;
  LONG made = 0;
  for (LONG index = start; index < kChildren && made < wanted; ++index) {
    INamespaceFolder* node = nullptr;
    // Without the device folders' class the enumeration ends after the drives.
    if (CreateChildNode(&node, index) != S_OK) break;
    const BinChildId id = children_.Add(node);
    // Taken only for the map entry, so creating a node, which may load a COM class, does not hold
    // up GetChildInfo.
    std::lock_guard guard(lock_);
    indexOfId_[id] = index;
    ids[made++] = id;
  }
  *count = made;
  // Asked for four from 0 without the device class, the call gives two ids and S_OK; the next one,
  // from 2, makes none and reports the end.
  return made > 0 || wanted <= 0 ? S_OK : BIN_S_ENUM_END;
}

HRESULT DeviceTreeRoot::GetChildInfo(BinChildId child, BinItemInfo* info) {
  LONG index = -1;
  {
    std::lock_guard guard(lock_);
    const auto found = indexOfId_.find(child);
    if (found != indexOfId_.end()) index = found->second;
  }
  // Still -1 when the id was never recorded by EnumChildren.
  if (index < 0) return E_FAIL;
  HRESULT result = S_OK;
  if (answer_supported(info, kSupported, &result)) return result;
  put_name(info, kChildNames[index]);
  if ((info->mask & BIN_INFO_FLAGS) != 0) info->flags = BIN_FLAG_FOLDER;
  if ((info->mask & BIN_INFO_KIND) != 0) info->kind = index == 3 ? BIN_ITEM_DEVICES : BIN_ITEM_DEVICE_FOLDER;
  return S_OK;
}

}  // namespace binsrv

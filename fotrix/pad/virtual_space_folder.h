// The pad's namespace folder, "My virtual Space": its children are the pad's snaps, named by the
// snaps' ids. The browser lists them, asks their captions and draws their picons from the pad's
// thumbnails on its picon thread; the pad reports the snaps it adds and deletes to the browser
// through it. It keeps nothing of its own but its id: everything is looked up in the open pad.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "binsrv/namespace_node.h"
#include "pad/snap_entries.h"

namespace fotrix {

class VirtualSpaceFolder final : public INamespaceFolder, public IDesktopIcon, public INamespaceWatch {
 public:
  static constexpr const char* kName = "My virtual Space";
  // The folder's own id; a child object carries its snap's id.
  static constexpr BinChildId kFolderId = -1;
  // The answer of the operations the folder does not offer, and of an enumeration at its end.
  static constexpr HRESULT kNotOffered = static_cast<HRESULT>(0xFFFFFFFFu);

  // A folder (or a child object) with no reference yet: the first AddRef or QueryInterface
  // takes one.
  explicit VirtualSpaceFolder(BinChildId id = kFolderId, std::shared_ptr<SnapEntries> pad = nullptr);

  // The open pad's snaps, or null when the pad closes.
  void SetPad(std::shared_ptr<SnapEntries> pad);
  // Tells the browser of snaps the pad has just listed.
  void ReportAdded(const BinChildId* ids, LONG count);
  BinChildId id() const { return id_; }

  // IUnknown, shared by the three tables.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // INamespaceFolder
  HRESULT Locate(INamespaceFolder** node, BinChildId child) override;
  HRESULT OpenChild(INamespaceFolder** node, const char* name) override;
  HRESULT CreateFolder(INamespaceFolder** node, const char* name, LONG kind) override;
  HRESULT GetInfo(BinItemInfo* info) override;
  HRESULT EnumChildren(BinChildId* ids, LONG start, LONG* count) override;
  HRESULT EnumParents(BinChildId* ids, LONG start, LONG* count) override;
  HRESULT FreeEnumerated(const BinChildId* ids, LONG count) override;
  HRESULT DeleteChildren(const BinChildId* ids, LONG count, IBinAskHost* site) override;
  HRESULT DeleteChild(BinChildId child, IBinAskHost* site) override;
  HRESULT MoveChild(BinChildId child, const char* target) override;
  HRESULT Reserved13() override;
  HRESULT GetChildInfo(BinChildId child, BinItemInfo* info) override;
  HRESULT CreateChild(INamespaceFolder** node, BinChildId child) override;

  // IDesktopIcon: the snap's thumbnail as a 24-bit picture, top row first, in a buffer the
  // browser frees with the drawing surface's FreeBuffer.
  HRESULT GetIconBitmap(BinImageDescriptor* picture, LONG flag) override;
  HRESULT GetIconSize(LONG* width, LONG* height) override;

  // INamespaceWatch: the pad reports its changes itself, so a poll finds nothing new.
  HRESULT SetWatcher(IBinFolderEvents* watcher) override;
  HRESULT WatchChanges() override;
  HRESULT WaitForChange(DWORD timeout) override;

 private:
  ~VirtualSpaceFolder() = default;

  std::shared_ptr<SnapEntries> pad() const;
  IBinFolderEvents* watcher() const;
  // Looks the snap up in the open pad and keeps it as the last one looked up, so a caption
  // handed out by pointer stays valid until the next look-up.
  std::shared_ptr<const SnapEntry> LookUp(BinChildId child);

  std::atomic<ULONG> references_{0};
  const BinChildId id_;
  mutable std::mutex lock_;
  std::shared_ptr<SnapEntries> pad_;
  IBinFolderEvents* watcher_ = nullptr;
  std::shared_ptr<const SnapEntry> last_;
};

}  // namespace fotrix

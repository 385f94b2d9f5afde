// A folder of the file system: its entries as folder and file nodes, new folders, deleting to
// the desktop's trash, renaming and moving entries, and watching for changes. A node knows its
// parent by its path (holding the parent would make a cycle with the parent's child ids). A drive's root is
// a folder node that also knows the drive's size and free space.
#pragma once

#include <mutex>
#include <string>

#include "namespace/node_support.h"
#include "norv/owned_handle.h"
#include "win/file.h"

namespace binsrv {

class FolderNode final : public FolderBase, public INamespaceWatch, public INamespaceStorage {
 public:
  // `path` ends in a backslash. Null when out of memory.
  static FolderNode* Make(const std::string& path, const WIN32_FIND_DATAA* data);
  // The root "X:\" of a drive of the drive list.
  static FolderNode* MakeDrive(char letter);

  HRESULT QueryInterface(REFIID iid, void** out) override { return FolderBase::QueryInterface(iid, out); }
  ULONG AddRef() override { return FolderBase::AddRef(); }
  ULONG Release() override { return FolderBase::Release(); }

  HRESULT OpenChild(INamespaceFolder** node, const char* name) override;
  HRESULT CreateFolder(INamespaceFolder** node, const char* name, LONG kind) override;
  HRESULT GetInfo(BinItemInfo* info) override;
  HRESULT EnumChildren(BinChildId* ids, LONG start, LONG* count) override;
  HRESULT EnumParents(BinChildId* ids, LONG start, LONG* count) override;
  HRESULT DeleteChildren(const BinChildId* ids, LONG count, IBinAskHost* site) override;
  HRESULT DeleteChild(BinChildId child, IBinAskHost* site) override;
  HRESULT MoveChild(BinChildId child, const char* target) override;

  HRESULT SetWatcher(IBinFolderEvents* watcher) override;
  HRESULT WatchChanges() override;
  HRESULT WaitForChange(DWORD timeout) override;

  HRESULT GetStorePath(char* path) override;
  HRESULT GetPath(char* path) override;
  HRESULT Reserved5() override;

  const std::string& path() const { return path_; }
  // After the folder was renamed or moved.
  void Renamed(const std::string& path);

 private:
  FolderNode(const std::string& path, const WIN32_FIND_DATAA* data);
  ~FolderNode() override;
  void* QueryMore(REFIID iid) override;

  // A node for one entry of a find over this folder.
  INamespaceFolder* NodeOfEntry(const WIN32_FIND_DATAA& data);
  void CloseFind();
  // The path of a child on disk, or empty for an unknown id.
  std::string ChildPath(BinChildId child, bool* folder, DWORD* attributes, std::string* shown);
  HRESULT DeleteOne(const std::string& path, bool folder, DWORD attributes, const std::string& shown,
                    IBinAskHost* site, bool ask);

  std::string path_;
  char name_[MAX_PATH] = {};  // fixed: callers keep pointers to the text
  bool drive_ = false;
  DWORD attributes_ = FILE_ATTRIBUTE_DIRECTORY;
  FILETIME created_{};
  FILETIME written_{};
  ULONGLONG size_ = 0;

  std::mutex lock_;  // the running enumeration and the watch
  norv::OwnedFindHandle find_;
  WIN32_FIND_DATAA found_{};
  bool foundPending_ = false;
  LONG index_ = 0;
  norv::OwnedChangeHandle change_;
  IBinFolderEvents* watcher_ = nullptr;
};

}  // namespace binsrv

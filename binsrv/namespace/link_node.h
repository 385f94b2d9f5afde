// A file of a folder node: its name (a shortcut's without ".lnk", marked as a link), attributes,
// times and size as the folder listed them, and its paths. The name lives in a fixed buffer so
// that a rename keeps the text that callers were handed valid.
#pragma once

#include <atomic>
#include <string>

#include "binsrv/namespace_leaf.h"
#include "win/file.h"

namespace binsrv {

class LinkNode final : public NamespaceLeaf, public INamespaceStorage {
 public:
  // `folder` ends in a backslash; `data` is the folder's find record of the file. Null when
  // the name does not fit.
  static LinkNode* Make(const std::string& folder, const WIN32_FIND_DATAA& data);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetInfo(BinItemInfo* info) override;

  HRESULT GetStorePath(char* path) override;
  HRESULT GetPath(char* path) override;
  HRESULT Reserved5() override;

  bool is_link() const { return link_; }
  // The file on disk ("%s%s.lnk" for a link).
  std::string StorePath() const;
  // The name shown (without ".lnk").
  std::string Name() const;
  // After the file was renamed or moved: its folder and its file name on disk.
  void Renamed(const std::string& folder, const std::string& fileName);

  // A shell link to `target` saved under this node's store path.
  HRESULT CreateLink(const char* target);
  // The target of the link file, in `target` of MAX_PATH characters.
  HRESULT ResolveLink(char* target) const;

 private:
  LinkNode(const std::string& folder, const WIN32_FIND_DATAA& data);
  ~LinkNode();

  std::atomic<ULONG> refs_{1};
  std::string folder_;
  char name_[MAX_PATH] = {};
  bool link_ = false;
  DWORD attributes_;
  FILETIME created_;
  FILETIME written_;
  ULONGLONG size_;
};

// True for a name that ends in ".lnk" (without regard to case).
bool is_link_name(const std::string& name);

}  // namespace binsrv

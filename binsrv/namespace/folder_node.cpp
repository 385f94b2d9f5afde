/*
 * Serves one directory or drive root as a namespace folder: it describes, lists, opens, creates
 * and moves entries and reports changes. path_ ends in a backslash, which Make insists on, so
 * child paths are made by simply appending a name. EnumChildren keeps its find open between calls,
 * with index_ as the position reached, and puts the nodes it makes into children_; ChildPath and
 * MoveChild later turn those ids back into paths. The find, the change handle and the watcher are
 * shared between calls under lock_.
 */
#include "namespace/folder_node.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "namespace/drive_list_node.h"
#include "namespace/link_node.h"
#include "win/wait.h"

namespace binsrv {

namespace {

constexpr DWORD kFolderMask = BIN_INFO_NAME | BIN_INFO_TIMES | BIN_INFO_FLAGS | BIN_INFO_IDENTIFIER | BIN_INFO_SIZE |
                              BIN_INFO_KIND;
constexpr DWORD kDriveMask = BIN_INFO_NAME | BIN_INFO_TOTAL_BYTES | BIN_INFO_FLAGS | BIN_INFO_KIND | BIN_INFO_FREE_BYTES;
constexpr DWORD kWatched = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// A directory search also returns the folder itself and its parent under these names; listed as
// children, they would make the tree endless.
bool is_dots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// A name of one entry: not empty, no folder separators, drive marks or wildcards.
bool plain_name(const char* name) {
  return name != nullptr && name[0] != '\0' && !is_dots(name) && std::strpbrk(name, "\\/:*?\"<>|") == nullptr;
}

// The last component of a path that ends in a backslash ("C:\a\b\" gives "b", "C:\" itself).
std::string last_component(const std::string& path) {
  // Three characters are a drive root such as "C:\", which has no component to cut out.
  if (path.size() <= 3) return path;
  const std::size_t end = path.size() - 1;
  // The search starts before the closing backslash. In "C:\a\b\" end is 6, the slash found is at
  // 4, and one character from 5 on gives "b".
  const std::size_t slash = path.find_last_of('\\', end - 1);
  return slash == std::string::npos ? path.substr(0, end) : path.substr(slash + 1, end - slash - 1);
}

}  // namespace

FolderNode* FolderNode::Make(const std::string& path, const WIN32_FIND_DATAA* data) {
  // The length includes the closing backslash and must leave room for a terminator within
  // MAX_PATH. Callers have to expect null, for a deep folder as well as for lack of memory.
  if (path.size() >= MAX_PATH || path.empty() || path.back() != '\\') return nullptr;
  return new (std::nothrow) FolderNode(path, data);
}

FolderNode* FolderNode::MakeDrive(char letter) {
  FolderNode* node = Make(std::string{letter, ':', '\\'}, nullptr);
  if (node != nullptr) node->drive_ = true;
  return node;
}

FolderNode::FolderNode(const std::string& path, const WIN32_FIND_DATAA* data) {
  if (data != nullptr) {
    attributes_ = data->dwFileAttributes;
    created_ = data->ftCreationTime;
    written_ = data->ftLastWriteTime;
    size_ = size_of(data->nFileSizeHigh, data->nFileSizeLow);
  }
  Renamed(path);
}

FolderNode::~FolderNode() {
  CloseFind();
  change_.close();
}

// Sets the path and the shown name together so that they cannot drift apart; used at construction
// and again after a move. A name too long for name_ is cut, with one byte kept for the terminator.
void FolderNode::Renamed(const std::string& path) {
  path_ = path;
  const std::string shown = last_component(path);
  const std::size_t length = std::min(shown.size(), sizeof name_ - 1);
  std::memcpy(name_, shown.data(), length);
  name_[length] = '\0';
}

void* FolderNode::QueryMore(REFIID iid) {
  if (iid == IID_INamespaceWatch) return static_cast<INamespaceWatch*>(this);
  if (iid == IID_INamespaceStorage) return static_cast<INamespaceStorage*>(this);
  return nullptr;
}

HRESULT FolderNode::GetInfo(BinItemInfo* info) {
  DWORD supported = kFolderMask;
  ULARGE_INTEGER total{}, free{};
  if (drive_) {
    supported = kDriveMask;
    // Only fixed drives and CD-ROMs are asked for their sizes (a floppy would spin up).
    const UINT type = GetDriveTypeA(path_.c_str());
    if (type != DRIVE_FIXED && type != DRIVE_CDROM) supported &= ~(BIN_INFO_TOTAL_BYTES | BIN_INFO_FREE_BYTES);
  }
  HRESULT result = S_OK;
  if (answer_supported(info, supported, &result)) return result;
  if ((info->mask & (BIN_INFO_TOTAL_BYTES | BIN_INFO_FREE_BYTES)) != 0) {
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    // Asked before the fields below are filled in, so a drive without a readable disk fails the
    // call before any of them is set.
    if (!GetDiskFreeSpaceA(path_.c_str(), &sectors, &bytes, &freeClusters, &clusters)) return E_FAIL;
    // Widened before multiplying, as sizes soon pass 32 bits: 8 sectors of 512 bytes make 4096,
    // and 2,000,000 such clusters are 8,192,000,000 bytes.
    const ULONGLONG cluster = ULONGLONG(sectors) * bytes;
    total.QuadPart = cluster * clusters;
    free.QuadPart = cluster * freeClusters;
  }
  put_name(info, name_);
  if ((info->mask & BIN_INFO_TIMES) != 0) {
    info->created = created_;
    info->written = written_;
  }
  if ((info->mask & BIN_INFO_FLAGS) != 0) info->flags = flags_of_attributes(attributes_) | BIN_FLAG_FOLDER;
  put_identifier(info, path_, "");
  if ((info->mask & BIN_INFO_SIZE) != 0) info->size = size_;
  if ((info->mask & BIN_INFO_KIND) != 0) info->kind = drive_ ? BIN_ITEM_DRIVE : BIN_ITEM_FOLDER;
  if ((info->mask & BIN_INFO_TOTAL_BYTES) != 0) info->totalBytes = total.QuadPart;
  if ((info->mask & BIN_INFO_FREE_BYTES) != 0) info->freeBytes = free.QuadPart;
  return S_OK;
}

INamespaceFolder* FolderNode::NodeOfEntry(const WIN32_FIND_DATAA& data) {
  // Directories become folder nodes and everything else, shortcut or not, a LinkNode. The result
  // is null when a folder's path would be too long for Make.
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Make(path_ + data.cFileName + "\\", &data);
  return LinkNode::Make(path_, data);
}

void FolderNode::CloseFind() {
  find_.close();
  // The entry waiting in found_ belongs to the find just closed and must not be handed out by the
  // next one.
  foundPending_ = false;
}

HRESULT FolderNode::OpenChild(INamespaceFolder** node, const char* name) {
  if (node == nullptr) return E_POINTER;
  *node = nullptr;
  // Without this check "*" would open whichever entry comes first, and a name with a backslash
  // would reach outside this folder's direct entries.
  if (!plain_name(name)) return E_FAIL;
  WIN32_FIND_DATAA data{};
  if (!norv::OwnedFindHandle(FindFirstFileA((path_ + name).c_str(), &data)).valid()) return E_FAIL;
  *node = NodeOfEntry(data);
  return *node != nullptr ? S_OK : E_FAIL;
}

HRESULT FolderNode::CreateFolder(INamespaceFolder** node, const char* name, LONG kind) {
  if (node == nullptr) return E_POINTER;
  *node = nullptr;
  // CreateDirectoryA also fails when the name is already taken, so an existing folder is not
  // returned as if it were new.
  if (kind != 2 || !plain_name(name) || !CreateDirectoryA((path_ + name).c_str(), nullptr)) return E_FAIL;
  // Looking the new folder up again gives its node the attributes and times that are now on disk.
  return OpenChild(node, name);
}

HRESULT FolderNode::EnumChildren(BinChildId* ids, LONG start, LONG* count) {
  if (ids == nullptr || count == nullptr) return E_POINTER;
  if (start < 0) return BIN_E_NO_START;
  const LONG wanted = *count;
  *count = 0;
  std::lock_guard guard(lock_);
  // A call that does not continue where the last one stopped starts a new find.
  if (start == 0 || !find_.valid() || start != index_) {
    CloseFind();
    index_ = 0;
    find_.reset(FindFirstFileA((path_ + "*.*").c_str(), &found_));
    if (!find_.valid()) return BIN_S_ENUM_END;
    foundPending_ = true;
  }
  // FindFirstFileA has already delivered an entry, so foundPending_ makes the first step use it
  // instead of reading past it. The dot entries are dropped here and so never count as positions.
  auto next = [&]() {
    while (true) {
      if (!foundPending_ && !FindNextFileA(find_.get(), &found_)) return false;
      foundPending_ = false;
      if (!is_dots(found_.cFileName)) return true;
    }
  };
  // Runs only after a new find, since a continued one is already at start. With three entries,
  // start 3 gets through and meets the end below, while start 4 runs out here and is refused.
  while (index_ < start) {
    if (!next()) {
      CloseFind();
      return BIN_E_NO_START;
    }
    ++index_;
  }
  LONG made = 0;
  while (made < wanted) {
    if (!next()) {
      CloseFind();
      break;
    }
    // Counted before the node is made, so an entry that yields no id still takes up a position.
    ++index_;
    const BinChildId id = children_.Add(NodeOfEntry(found_));
    if (id != BIN_NO_CHILD) ids[made++] = id;
  }
  *count = made;
  // A short last batch still returns S_OK; the end is reported by the call that finds nothing
  // more.
  return made > 0 || wanted <= 0 ? S_OK : BIN_S_ENUM_END;
}

HRESULT FolderNode::EnumParents(BinChildId* ids, LONG start, LONG* count) {
  if (ids == nullptr || count == nullptr) return E_POINTER;
  // A folder has exactly one parent here, so any start but 0 is already past the end.
  if (start != 0 || *count < 1) {
    *count = 0;
    return BIN_S_ENUM_END;
  }
  INamespaceFolder* parent = nullptr;
  if (drive_ || path_.size() <= 3) {
    parent = DriveListNode::Make();
  } else {
    // Searching from before the closing backslash, "C:\a\b\" gives "C:\a\" and "C:\a\" gives
    // "C:\", which becomes a drive node below.
    const std::string above = path_.substr(0, path_.find_last_of('\\', path_.size() - 2) + 1);
    WIN32_FIND_DATAA data{};
    // FindFirstFileA takes neither a closing backslash nor a drive root, so the first is cut off
    // and the second is not looked up. If the lookup fails, the parent is still made, without its
    // times and size.
    const HANDLE find = above.size() > 3 ? FindFirstFileA(above.substr(0, above.size() - 1).c_str(), &data)
                                         : INVALID_HANDLE_VALUE;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    parent = above.size() <= 3 ? MakeDrive(above[0]) : Make(above, find != INVALID_HANDLE_VALUE ? &data : nullptr);
  }
  ids[0] = children_.Add(parent);
  *count = ids[0] != BIN_NO_CHILD ? 1 : 0;
  return *count == 1 ? S_OK : E_FAIL;
}

// Turns an id into the path of its entry without a closing backslash, or an empty string if that
// is not possible, in which case the outputs are not written. The attributes are read from disk
// now, not taken from the listing, and are INVALID_FILE_ATTRIBUTES if the entry has gone.
std::string FolderNode::ChildPath(BinChildId child, bool* folder, DWORD* attributes, std::string* shown) {
  const NodeRef node = children_.Get(child);
  if (node == nullptr) return {};
  if (auto* file = dynamic_cast<LinkNode*>(node.get())) {
    *folder = false;
    *shown = file->Name();
    const std::string path = file->StorePath();
    *attributes = GetFileAttributesA(path.c_str());
    return path;
  }
  if (auto* sub = dynamic_cast<FolderNode*>(node.get())) {
    *folder = true;
    *shown = sub->name_;
    std::string path = sub->path_;
    path.pop_back();
    *attributes = GetFileAttributesA(path.c_str());
    return path;
  }
  return {};
}

// The target is either a plain name, which renames the entry within this folder, or the path of an
// existing directory, which moves it there under its present file name.
HRESULT FolderNode::MoveChild(BinChildId child, const char* target) {
  if (target == nullptr || target[0] == '\0') return E_FAIL;
  const NodeRef node = children_.Get(child);
  if (node == nullptr) return E_FAIL;
  auto* file = dynamic_cast<LinkNode*>(node.get());
  auto* sub = dynamic_cast<FolderNode*>(node.get());
  if (file == nullptr && sub == nullptr) return E_FAIL;
  std::string source = file != nullptr ? file->StorePath() : sub->path_.substr(0, sub->path_.size() - 1);
  std::string fileName = source.substr(source.find_last_of('\\') + 1);
  std::string folder = path_;
  if (plain_name(target)) {
    // A new name: a shortcut keeps the extension that its shown name leaves out.
    fileName = target;
    // Renaming a shortcut to "report" gives "report.lnk".
    if (file != nullptr && file->is_link() && !is_link_name(fileName)) fileName += ".lnk";
  } else {
    const DWORD attributes = GetFileAttributesA(target);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return E_FAIL;
    folder = target;
    if (folder.back() != '\\') folder += '\\';
  }
  const std::string destination = folder + fileName;
  // Tested before anything is moved, so a refused destination leaves both the entry and its node
  // as they were.
  if (destination.size() >= MAX_PATH) return E_FAIL;
  // An existing entry of the new name is never replaced.
  if (!MoveFileExA(source.c_str(), destination.c_str(), MOVEFILE_COPY_ALLOWED)) return E_FAIL;
  // The node follows its entry only once the move has succeeded, so the same id keeps leading to
  // the right path afterwards.
  if (file != nullptr) file->Renamed(folder, fileName);
  else sub->Renamed(destination + "\\");
  return S_OK;
}

HRESULT FolderNode::SetWatcher(IBinFolderEvents* watcher) {
  std::lock_guard guard(lock_);
  // Null turns the callback off; WatchChanges still detects changes and reports them through its
  // result.
  watcher_ = watcher;
  return S_OK;
}

// A poll that does not wait. The first call only starts the watch and returns S_OK without calling
// the watcher; later ones return S_FALSE while nothing has changed and S_OK after a change.
HRESULT FolderNode::WatchChanges() {
  IBinFolderEvents* watcher = nullptr;
  {
    std::lock_guard guard(lock_);
    if (!change_.valid()) {
      change_.reset(FindFirstChangeNotificationA(path_.c_str(), FALSE, kWatched));
      return change_.valid() ? S_OK : E_FAIL;
    }
    if (WaitForSingleObject(change_.get(), 0) != WAIT_OBJECT_0) return S_FALSE;
    // Armed again before the watcher is told, so that a change made during the callback shows up
    // in the next poll.
    FindNextChangeNotification(change_.get());
    watcher = watcher_;
  }
  // Called after lock_ is released because the watcher may well list the folder again, and
  // EnumChildren takes the same lock.
  if (watcher != nullptr) watcher->FolderChanged(this);
  return S_OK;
}

HRESULT FolderNode::WaitForChange(DWORD timeout) {
  HANDLE change = INVALID_HANDLE_VALUE;
  {
    std::lock_guard guard(lock_);
    if (!change_.valid()) change_.reset(FindFirstChangeNotificationA(path_.c_str(), FALSE, kWatched));
    change = change_.get();
  }
  if (change == INVALID_HANDLE_VALUE) return E_FAIL;
  // Waits on a copy of the handle with lock_ released; otherwise a long timeout would block
  // listing and polling from other threads.
  if (WaitForSingleObject(change, timeout) != WAIT_OBJECT_0) return S_FALSE;
  std::lock_guard guard(lock_);
  // WatchChanges uses the same handle, so a change taken here is not seen there, and the watcher
  // is not called for it.
  FindNextChangeNotification(change_.get());
  return S_OK;
}

HRESULT FolderNode::GetStorePath(char* path) {
  if (path == nullptr) return E_POINTER;
  // The buffer's size is not passed in, so the caller must provide room for the whole path and its
  // terminator.
  std::memcpy(path, path_.c_str(), path_.size() + 1);
  return S_OK;
}

HRESULT FolderNode::GetPath(char* path) { return GetStorePath(path); }
HRESULT FolderNode::Reserved5() { return E_FAIL; }

}  // namespace binsrv

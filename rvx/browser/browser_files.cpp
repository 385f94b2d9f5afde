// What the browser does to files: paths and pictures of items, delete, new folder, rename and the
// drop of a file from outside. Renames and moves never replace an existing file.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/browser_object.h"
#include "browser/item_decorations.h"
#include "rvx/delete_routines.h"
#include "listing/bin_item.h"
#include "listing/extension_code.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace rvx {

namespace {

// A name that stays inside its folder: not empty, not "." or "..", no separator, no character
// that no file name may hold, and no control character.
bool AcceptableName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // A plain char may be signed: 0xE9 would then be -23 and be refused as a control character. As
    // 233 it passes, so names with bytes above 127 are accepted.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127 || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
  }
  return true;
}

// `out` must have room for MAX_PATH characters. Longer text is cut to MAX_PATH - 1 characters and
// still terminated.
void CopyPath(const std::string& text, char* out) {
  const std::size_t length = std::min<std::size_t>(text.size(), MAX_PATH - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

}  // namespace

// A file-system folder's text ends with a backslash, so callers append a name directly. Empty
// before the first folder is opened.
std::string BinBrowserObject::CurrentFolderText() {
  const HistoryEntry* current = history_.Current();
  return current != nullptr ? current->text : std::string();
}

// With a valid change handle, TimerTick notices the change and asks for the scan; otherwise it is
// asked for here. The scan itself waits for RunWantedScan.
void BinBrowserObject::RescanUnlessWatched() {
  if (!change_.valid()) scanWanted_ = true;
}

HRESULT BinBrowserObject::GetItemPath(BinItem* item, char* path) {
  if (path == nullptr) return E_POINTER;
  Lock lock(lock_);
  // Checked before the item is read, since a host may still hold a pointer from an earlier
  // listing.
  if (!ItemIsListed(item)) return -1;
  if (item->shortcutResolved) {
    CopyPath(item->target, path);
    return S_OK;
  }
  const HistoryEntry* current = history_.Current();
  if (current == nullptr) return -1;
  // A shell level's text is a display name without a closing backslash, so one is put in; a
  // folder's text, such as "C:\Clips\", already has it.
  CopyPath(current->shellFolder != nullptr ? current->text + "\\" + item->name : current->text + item->name, path);
  return S_OK;
}

// Ordinary files are tried in the picon cache first. Folders, shell items and files the cache
// cannot serve get a class picture by extension, or else the item's own picture.
HRESULT BinBrowserObject::GetItemPicture(BinItem* item, ZxrSurface* record, DWORD flags) {
  if (record == nullptr) return E_POINTER;
  Lock lock(lock_);
  if (!ItemIsListed(item) || raster_ == nullptr) return -1;
  bool made = false;
  if (!item->attributes.folder && !item->shellItem && cache_ != nullptr) {
    char path[MAX_PATH] = "";
    // GetItemPath takes lock_ again, so the lock has to be one that its holder may enter twice.
    GetItemPath(item, path);
    made = cache_->GetPicon(path, 3, record, item->lastWrite.dwLowDateTime, item->lastWrite.dwHighDateTime) >= 0;
  }
  if (!made) {
    const ZxrSurface* source = &item->picture;
    if (item->extension == MakeExtensionCode("rjv")) {
      source = &classPictures_[std::size_t(ClassPicture::Rjv)];
    } else if (item->extension == MakeExtensionCode("wav")) {
      source = &classPictures_[std::size_t(ClassPicture::Audio)];
    } else if (item->extension == MakeExtensionCode("tlv") || item->extension == MakeExtensionCode("shw")) {
      source = &classPictures_[std::size_t(ClassPicture::Show)];
    }
    // A picture without bits cannot be resampled; the item then has no picture to give.
    if (source->bits == nullptr || raster_->ResampleBuffer(source, record) != S_OK) return -1;
  }
  // Drawn last, so the band lies over the picture whichever way it was made.
  if (flags & 0x01) DrawNameBand(Look(), *record, item->name);
  return S_OK;
}

// The caller holds lock_ and runs the wanted scan afterwards. The path is built from the item's
// own name, because GetItemPath would give the target of a resolved shortcut.
HRESULT BinBrowserObject::DeleteItemLocked(BinItem& item) {
  const std::string path = CurrentFolderText() + item.name;
  const DWORD result = DeleteWithConfirmation(path.c_str(), true, true, true);
  if (result != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "Delete was unable to complete. Error Code[%d]", int(result));
    MessageBoxA(window_, text, "Delete Failed", MB_OK);
    return -1;
  }
  RescanUnlessWatched();
  return S_OK;
}

HRESULT BinBrowserObject::DeleteItem(BinItem* item) {
  HRESULT result = -1;
  {
    Lock lock(lock_);
    if (!ItemIsListed(item)) return -1;
    result = DeleteItemLocked(*item);
  }
  // Outside the block above, so that StartScan is entered without lock_.
  RunWantedScan();
  return result;
}

// The caller holds lock_. `path` is used as given, not joined to the current folder; a null path
// and a failed creation return the same code.
HRESULT BinBrowserObject::CreateFolderLocked(const char* path) {
  if (path == nullptr || !CreateDirectoryA(path, nullptr)) return BIN_E_CREATE_FOLDER;
  RescanUnlessWatched();
  return S_OK;
}

HRESULT BinBrowserObject::CreateFolder(const char* path) {
  HRESULT result = S_OK;
  {
    Lock lock(lock_);
    result = CreateFolderLocked(path);
  }
  RunWantedScan();
  return result;
}

// The name is tested first, so one with a separator never reaches the move, which would otherwise
// carry the file into another folder. Shell items are refused as well.
HRESULT BinBrowserObject::RenameItem(BinItem& item, const std::string& newName) {
  const std::string folder = CurrentFolderText();
  const std::string from = folder + item.name;
  const std::string to = folder + newName;
  // The layer's move never replaces what is there.
  if (!AcceptableName(newName) || item.shellItem || !MoveFileA(from.c_str(), to.c_str())) {
    const std::string text = "The file could not be renamed to \"" + newName +
                             "\": the name is not allowed or a file of that name exists.";
    MessageBoxA(window_, text.c_str(), "Rename Failed", MB_OK);
    return BIN_E_RENAME;
  }
  RescanUnlessWatched();
  return S_OK;
}

// Starts a drop: the handle is the address of dropText_, and the later calls are matched against
// it. Refused while an item of this view is being dragged out.
HRESULT BinBrowserObject::DropEnter(void** handle, const char* path) {
  if (handle == nullptr || path == nullptr) return E_POINTER;
  Lock lock(lock_);
  if (draggingOut_) return -1;
  dropText_ = path;
  dropActive_ = true;
  *handle = &dropText_;
  return S_OK;
}

HRESULT BinBrowserObject::DropOver(void* handle, LONG x, LONG y) {
  Lock lock(lock_);
  if (handle != &dropText_ || !dropActive_) return -1;
  // Only recorded here; DropFile looks for the folder tile at the last point given.
  dropX_ = x;
  dropY_ = y;
  return S_OK;
}

// Copies (0x01) or moves (0x02) the file into the folder tile under the last point, or into the
// current folder when there is none. The drop stays active until DropLeave.
HRESULT BinBrowserObject::DropFile(void* handle, DWORD flags) {
  HRESULT result = S_OK;
  {
    Lock lock(lock_);
    if (handle != &dropText_ || !dropActive_) return -1;
    if (flags != 0x01 && flags != 0x02) return -1;
    std::string target = CurrentFolderText();
    BinTile* tile = nullptr;
    if (view_ != nullptr) {
      view_->Compose();
      view_->TileFromPoint(dropX_, dropY_, BIN_HIT_TILES, &tile);
    }
    if (tile != nullptr) {
      BinTilePosition position{};
      view_->GetTilePosition(tile, &position);
      const auto* item = reinterpret_cast<const BinItem*>(position.value);
      if (item != nullptr && item->attributes.folder) target += item->name + "\\";
    }
    char drive[MAX_PATH] = "", dir[MAX_PATH] = "", name[MAX_PATH] = "", ext[MAX_PATH] = "";
    _splitpath(dropText_.c_str(), drive, dir, name, ext);
    // With "C:\Clips\" current, "D:\in\a.wav" dropped on the folder tile "Old" goes to
    // "C:\Clips\Old\a.wav".
    target += std::string(name) + ext;
    // TRUE makes the copy refuse an existing target, as the move does.
    const bool done = flags == 0x01 ? CopyFileA(dropText_.c_str(), target.c_str(), TRUE) != FALSE
                                    : MoveFileA(dropText_.c_str(), target.c_str()) != FALSE;
    if (!done) {
      // The plain Win32 code becomes the result; 0 is turned into 1 so that a failure never reads
      // as S_OK.
      result = HRESULT(GetLastError() != 0 ? GetLastError() : 1);
    } else {
      RescanUnlessWatched();
    }
  }
  RunWantedScan();
  return result;
}

HRESULT BinBrowserObject::DropLeave(void* handle) {
  Lock lock(lock_);
  if (handle != &dropText_) return -1;
  dropText_.clear();
  dropActive_ = false;
  return S_OK;
}

}  // namespace rvx

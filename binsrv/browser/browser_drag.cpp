// Dragging in the browser control: items dragged between others get priorities between their new
// neighbours (the manual order), dragged into a folder item they move there, and dropped on a
// file item of the same type they replace it after a question; files dragged in from outside are
// copied, moved or linked into the folder. A replace never loses the target when it fails.
#include <cstdio>
#include <cstring>

#include "browser/bin_item.h"
#include "browser/browser_control.h"
#include "win/com.h"
#include "win/file.h"
#include "win/nls.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace binsrv {

namespace {

constexpr LONG kDragLayer = 3;

// The extension from the last "." (lower case), or empty.
std::string extension_of(const std::string& name) {
  // Works on the whole string it is given. A leading dot counts, so ".cfg" is all extension, and a
  // name without a dot yields an empty string, which the callers treat as matching nothing.
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  // Setting bit 0x20 lowers ASCII letters and leaves digits and the dot alone, so ".JPG" and
  // ".jpg" both become ".jpg". Some other characters change too, so the result serves for
  // comparing and not for showing or building a name.
  for (char& c : extension) c = char(c | 0x20);
  return extension;
}

// Trailing backslashes go first, so a folder path still yields a name: "C:\a\b\" gives "b", where
// searching at once would give an empty string. A path without a backslash comes back whole.
std::string file_name_of(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Puts `source` in place of `target` so that a failure keeps the target: the file goes to a new
// name in the target's folder first (a move, or a copy when `copy`), then over the target.
bool replace_file(const std::string& source, const std::string& target, bool copy) {
  // The temporary name is the target's path plus a suffix, so it lies in the same folder and the
  // final step is a rename within one volume. For "D:\f\x.jpg" it is "D:\f\x.jpg.~replace".
  const std::string temporary = target + ".~replace";
  // Neither call overwrites: TRUE makes CopyFileA fail on an existing file, and MoveFileExA fails
  // without MOVEFILE_REPLACE_EXISTING. A file already lying under the temporary name therefore
  // stops the replace here, with source and target untouched. MOVEFILE_COPY_ALLOWED lets the
  // source come from another volume.
  const bool placed = copy ? CopyFileA(source.c_str(), temporary.c_str(), TRUE) != FALSE
                           : MoveFileExA(source.c_str(), temporary.c_str(), MOVEFILE_COPY_ALLOWED) != FALSE;
  if (!placed) return false;
  // The target is first touched here, when the new content already lies complete beside it.
  if (MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE) return true;
  // The target stays; the source comes back where it was.
  if (copy) DeleteFileA(temporary.c_str());
  else MoveFileExA(temporary.c_str(), source.c_str(), MOVEFILE_COPY_ALLOWED);
  return false;
}

bool ask_replace(IBinControlEvents* receiver, const std::string& path) {
  char text[MAX_PATH + 64];
  // snprintf cuts a text that is too long and still terminates it. The buffer is local, so the
  // question's pointer to it is good only while Ask runs.
  std::snprintf(text, sizeof text, "Are you sure that you want Replace\n \"%s\"", path.c_str());
  BinQuestion question{BIN_QUESTION_YES_NO, 0, text, nullptr};
  receiver->Ask(&question);
  // Any answer other than zero counts as yes.
  return question.answer != 0;
}

}  // namespace

// The node comes back with a reference that the caller must release. Null stands for every
// failure: no current folder, a folder without a node, or a child that Locate does not find.
INamespaceFolder* BinBrowserControl::ChildNode(BinItem* item) {
  INamespaceFolder* node = nullptr;
  if (current_ == nullptr || current_->node() == nullptr || current_->node()->Locate(&node, item->child) != S_OK)
    return nullptr;
  return node;
}

// Goes from the item to its node, from there to the node's storage interface, and takes the store
// path. `path` is overwritten even when the result is false once a node was found, so callers must
// go by the return value.
bool BinBrowserControl::ItemPath(BinItem* item, std::string* path) {
  INamespaceFolder* node = ChildNode(item);
  if (node == nullptr) return false;
  INamespaceStorage* storage = nullptr;
  char text[MAX_PATH + 1] = {};
  bool found = false;
  if (node->QueryInterface(IID_INamespaceStorage, reinterpret_cast<void**>(&storage)) == S_OK && storage != nullptr) {
    found = storage->GetStorePath(text) == S_OK;
    storage->Release();
  }
  node->Release();
  // The buffer has one byte more than MAX_PATH and its last byte is forced to zero, so the string
  // below ends inside it whatever the call wrote.
  text[MAX_PATH] = '\0';
  *path = text;
  // Without the trailing backslash the path can go straight to the file functions and have a
  // suffix appended, as replace_file does.
  if (!path->empty() && path->back() == '\\') path->pop_back();
  return found && !path->empty();
}

// Accepts a null node and returns false, so callers can pass ChildNode's result unchecked. It does
// not release the node; that stays with the caller.
bool BinBrowserControl::FolderPath(INamespaceFolder* node, std::string* path) {
  INamespaceStorage* storage = nullptr;
  if (node == nullptr || node->QueryInterface(IID_INamespaceStorage, reinterpret_cast<void**>(&storage)) != S_OK ||
      storage == nullptr)
    return false;
  char text[MAX_PATH + 1] = {};
  // GetStorePath is asked only when GetPath fails.
  const bool found = storage->GetPath(text) == S_OK || storage->GetStorePath(text) == S_OK;
  storage->Release();
  text[MAX_PATH] = '\0';
  *path = text;
  if (path->empty() || !found) return false;
  // The result always ends in a backslash, so a file name can be appended directly: "D:\f" becomes
  // "D:\f\".
  if (path->back() != '\\') *path += '\\';
  return true;
}

// Setting the target through here keeps the highlight and dropTarget_ in step: the old item loses
// its highlight before the new one gets it. Null clears the target, and setting the same item
// again does nothing.
void BinBrowserControl::SetDropTarget(BinItem* item) {
  if (item == dropTarget_) return;
  if (dropTarget_ != nullptr) dropTarget_->ClearDropHighlight();
  dropTarget_ = item;
  if (dropTarget_ != nullptr) dropTarget_->SetDropHighlight();
}

// Collects the selected items, builds one drawing record for each, and puts them all in a single
// sprite that DragMove shifts with the pointer. The first selected item is the reference from
// which the others are measured.
void BinBrowserControl::BeginDrag() {
  // Keeps Tick from expiring items while the drag holds them and their records; EndDrag lifts it.
  expirySuspended_ = true;
  if (current_->GetSelectedItems(&dragged_, &draggedCount_) != S_OK || draggedCount_ == 0) {
    if (dragged_ != nullptr) current_->ReleaseItems(dragged_, draggedCount_);
    dragged_ = nullptr;
    draggedCount_ = 0;
    return;
  }
  layout_->GetInfo(&info_);
  POINT reference{};
  static_cast<BinItem*>(dragged_[0])->cell->GetPosition(&reference.x, &reference.y);
  // Adding the scroll offset turns the cell's position in the layout into display coordinates, the
  // ones the pointer is given in.
  dragOrigin_ = {info_.scrollX + reference.x, info_.scrollY + reference.y};
  // Sized once, before the loops, because dragHeaders_ will hold pointers into these records.
  // Resizing the vector while the sprite exists would leave them dangling.
  dragRecords_.assign(std::size_t(draggedCount_), BinCellRecord{});
  // The box starts at the reference item's origin and grows to cover the records. With the
  // reference at (100, 50) and another item at (20, 50) whose content starts at 0, content.x
  // becomes -80 and so does box.left.
  RECT box{0, 0, 0, 0};
  for (LONG i = 0; i < draggedCount_; ++i) {
    auto* item = static_cast<BinItem*>(dragged_[i]);
    BinCellRecord& record = dragRecords_[std::size_t(i)];
    if (current_->view() == nullptr || current_->view()->BuildRecord(item, &record, BIN_MODE_DRAG) != S_OK) continue;
    POINT at{};
    item->cell->GetPosition(&at.x, &at.y);
    record.content.x += at.x - reference.x;
    record.content.y += at.y - reference.y;
    box.left = std::min(box.left, record.content.x);
    box.top = std::min(box.top, record.content.y);
    box.right = std::max(box.right, record.content.x + record.width);
    box.bottom = std::max(box.bottom, record.content.y + record.height);
  }
  dragHeaders_.clear();
  for (BinCellRecord& record : dragRecords_) {
    // A record with no view was not built; it is left out of the picture here and is not freed in
    // EndDrag.
    if (record.view == nullptr) continue;
    // Shifts the content so that the box begins at (0, 0) of the sprite. In the example above, -80
    // becomes 0 and the reference item moves to 80.
    record.content.x -= box.left;
    record.content.y -= box.top;
    dragHeaders_.push_back({BIN_ELEMENT_GROUPS, 1, &record.content});
  }
  // The origin moves by the same amount the other way, so the picture starts exactly over the
  // items: 100 - 80 = 20 in the example, leaving scrolling aside.
  dragOrigin_.x += box.left;
  dragOrigin_.y += box.top;
  // data() is taken after the last push_back, which could still have moved the array. The sprite's
  // list leads to dragGroup_, then dragHeaders_, then dragRecords_, so all of them must stay in
  // place until the sprite is released.
  dragGroup_ = {0, 0, {0, 0, 0}, LONG(dragHeaders_.size()), dragHeaders_.data()};
  dragList_ = {{{BIN_ELEMENT_GROUPS, 1, &dragGroup_}, {0, 0, nullptr}}};
  // When no sprite can be made, dragged_ stays set and dragSprite_ null; LeftRelease recognises
  // that state and calls EndDrag to give the items back.
  if (display_->CreateSprite(0, &dragSprite_, kDragLayer, 0, 0, box.right - box.left, box.bottom - box.top, 0) == S_OK &&
      dragSprite_ != nullptr)
    dragSprite_->SetElements(dragList_.data());
  insertCell_ = nullptr;
  SetDropTarget(nullptr);
}

// Needs a sprite, which its callers check first. It follows the pointer and settles what Drop will
// do: insertCell_ gives a place in the order, while dropTarget_ gives an item to drop on and takes
// precedence.
void BinBrowserControl::DragMove(LONG x, LONG y) {
  layout_->GetInfo(&info_);
  const RECT& window = info_.window;
  if (x < window.left || y < window.top || x > window.right || y > window.bottom) {
    // Runs once per departure from the window, so the receiver hears of it once and not at every
    // move outside. With both the insert cell and the target cleared, a release out there makes
    // Drop change nothing.
    if (!outside_) {
      layout_->ClearInsertMark();
      outside_ = true;
      insertCell_ = nullptr;
      SetDropTarget(nullptr);
      dragSprite_->Invalidate();
      dragSprite_->SetFlags(BIN_SPRITE_HIDDEN, 0);
      display_->Update();
      receiver_->DragOutside(dragged_, draggedCount_);
    }
    return;
  }
  if (outside_) dragSprite_->SetFlags(0, BIN_SPRITE_HIDDEN);
  // Invalidated before and after the move, so that both the area it leaves and the area it reaches
  // are redrawn.
  dragSprite_->Invalidate();
  // The sprite keeps its distance from the press: with its origin at 20, a press at 110 and the
  // pointer now at 150, it goes to 60.
  dragSprite_->MoveTo(dragOrigin_.x - pressed_.x + x, dragOrigin_.y - pressed_.y + y);
  dragSprite_->Invalidate();
  outside_ = false;
  if ((options_.load() & BIN_OPTION_INSERTION_MARK) != 0) layout_->TrackInsertMark(x, y, &insertCell_, &insertAfter_);
  LONG part = 0;
  BinItem* item = HitItem(x, y, &part);
  bool dragged = false;
  // An item of the drag itself is no target. The loop is skipped when nothing was hit.
  for (LONG i = 0; i < draggedCount_ && item != nullptr; ++i) dragged = dragged || dragged_[i] == item;
  if (item == nullptr || dragged) {
    SetDropTarget(nullptr);
    display_->Update();
    if (dragged) return;
  } else if (leftHeld_ && item != dropTarget_) {
    bool sameType = false;
    // A file can take the place of another only one to one, so a drag of several items never gets
    // a file as its target.
    if (draggedCount_ == 1) {
      const std::string a = extension_of(static_cast<BinItem*>(dragged_[0])->name), b = extension_of(item->name);
      sameType = !a.empty() && a == b;
    }
    SetDropTarget(item->folder || (sameType && (options_.load() & BIN_OPTION_SAME_TYPE_TARGETS) != 0) ? item : nullptr);
  }
  display_->Update();
  receiver_->DragOver(dragged_, draggedCount_);
}

// Reads insertCell_, insertAfter_ and dragged_, so it must run before EndDrag clears them. The
// mark is looked up by its serial and may be gone, in which case nothing has been changed yet.
HRESULT BinBrowserControl::Reorder() {
  DWORD serial = insertCell_->GetData();
  BinItem* mark = current_->ItemOfSerial(serial);
  if (mark == nullptr) return E_FAIL;
  if (!current_->order.manualLoaded) {
    // Priorities start from the order shown.
    LONG position = 0;
    current_->ForEach([&](BinItem* item) { item->priority = float(position++); });
    current_->order.manualLoaded = true;
  }
  const float count = float(draggedCount_);
  BinItem* neighbour = insertAfter_ != 0 ? mark->next : mark->previous;
  // The distance to the neighbour on the insert side. At either end of the list there is none, and
  // the span becomes the number of dragged items, negative in front of the first.
  const float span = neighbour != nullptr ? neighbour->priority - mark->priority : (insertAfter_ != 0 ? count : -count);
  // Dividing by count + 1 keeps the new priorities strictly between the two neighbours. With the
  // mark at 4, the next at 5 and three items, the step is 0.25 and they get 4.25, 4.5 and 4.75.
  const float step = span / (count + 1.0f);
  // Runs from the last dragged item to the first, so the last one lands nearest the mark.
  for (LONG i = draggedCount_ - 1, k = 1; i >= 0; --i, ++k)
    static_cast<BinItem*>(dragged_[i])->priority = mark->priority + float(k) * step;
  current_->Relay();
  return S_OK;
}

// The destination is resolved once, before any move. The first failure ends the loop with E_FAIL;
// items moved before it stay in the new folder.
HRESULT BinBrowserControl::MoveIntoFolder(BinItem* target) {
  INamespaceFolder* node = ChildNode(target);
  std::string folder;
  const bool found = FolderPath(node, &folder);
  if (node != nullptr) node->Release();
  if (!found) return E_FAIL;
  for (LONG i = draggedCount_ - 1; i >= 0; --i) {
    std::string source;
    if (!ItemPath(static_cast<BinItem*>(dragged_[i]), &source)) return E_FAIL;
    // Never over an existing file.
    if (!MoveFileExA(source.c_str(), (folder + file_name_of(source)).c_str(), MOVEFILE_COPY_ALLOWED)) return E_FAIL;
  }
  return S_OK;
}

HRESULT BinBrowserControl::ReplaceFile(BinItem* target) {
  std::string targetPath, source;
  // The drag picture is hidden and the display updated before the question, so it does not stay on
  // the screen while the user answers.
  if (dragSprite_ != nullptr) dragSprite_->SetFlags(BIN_SPRITE_HIDDEN, 0);
  display_->Update();
  // A refusal is reported as E_FAIL like a failure, and no file has been touched by then.
  if (!ItemPath(target, &targetPath) || !ask_replace(receiver_, targetPath)) return E_FAIL;
  if (!ItemPath(static_cast<BinItem*>(dragged_[draggedCount_ - 1]), &source)) return E_FAIL;
  return replace_file(source, targetPath, false) ? S_OK : E_FAIL;
}

// Acts first and cleans up afterwards, because the three actions need the target, the insert cell
// and the dragged items that EndDrag drops. EndDrag runs whatever the result is.
HRESULT BinBrowserControl::Drop() {
  HRESULT result = S_OK;
  if (dropTarget_ == nullptr) {
    if (insertCell_ != nullptr) result = Reorder();
  } else if (dropTarget_->folder) {
    result = MoveIntoFolder(dropTarget_);
  } else {
    result = ReplaceFile(dropTarget_);
  }
  EndDrag();
  display_->Update();
  return result;
}

// Also handles a drag that never got a sprite, hence the separate tests. The sprite is released
// before the records and headers are freed, since its elements point into them.
void BinBrowserControl::EndDrag() {
  if (dragSprite_ != nullptr) {
    layout_->ClearInsertMark();
    insertCell_ = nullptr;
    SetDropTarget(nullptr);
    dragSprite_->Invalidate();
    dragSprite_->Release();
    dragSprite_ = nullptr;
  }
  for (BinCellRecord& record : dragRecords_)
    if (record.view != nullptr) record.view->FreeRecord(&record);
  dragRecords_.clear();
  dragHeaders_.clear();
  if (dragged_ != nullptr && current_ != nullptr) current_->ReleaseItems(dragged_, draggedCount_);
  dragged_ = nullptr;
  draggedCount_ = 0;
  display_->Update();
  outside_ = false;
  expirySuspended_ = false;
  // Gives the items a few more ticks after the drag before expiry is looked at again.
  expiryCountdown_ = 10;
}

// ---- Drags from outside --------------------------------------------------------------------

HRESULT BinBrowserControl::BeginExternalDrag(const char** handle, const char* data, LONG length) {
  // Refused while the control's own drag is outside its window. `data` holds paths that each end
  // in a zero byte, which is how ExternalDrop splits them.
  if ((dragSprite_ != nullptr && outside_) || current_ == nullptr || data == nullptr || length < 0) return E_FAIL;
  external_.assign(data, std::size_t(length));
  externalActive_ = true;
  // The handle points into external_, so it holds until EndExternalDrag clears the string or
  // another drag replaces it. The caller's own buffer is copied and not needed afterwards.
  if (handle != nullptr) *handle = external_.c_str();
  return S_OK;
}

HRESULT BinBrowserControl::ExternalDragOver(LONG, LONG x, LONG y) {
  if (!externalActive_ || current_ == nullptr) return E_FAIL;
  LONG part = 0;
  BinItem* item = HitItem(x, y, &part);
  // c_str() ends at the first zero byte, so this is the first path alone, and it decides the type
  // even when several files are dragged.
  const std::string first(external_.c_str());
  const bool sameType = item != nullptr && !extension_of(first).empty() && extension_of(first) == extension_of(item->name);
  SetDropTarget(item != nullptr && (item->folder || (sameType && (options_.load() & BIN_OPTION_SAME_TYPE_TARGETS) != 0))
                    ? item
                    : nullptr);
  display_->Update();
  return S_OK;
}

// Mode 1 copies, 2 moves and 3 makes shortcuts; another mode changes no file. The target is turned
// into a folder path or a file path first, then the list is worked through. The drag stays active
// afterwards until EndExternalDrag.
HRESULT BinBrowserControl::ExternalDrop(LONG, LONG mode) {
  if (!externalActive_ || current_ == nullptr) return E_FAIL;
  std::string folder, replaceTarget;
  if (dropTarget_ == nullptr) {
    if (!FolderPath(current_->node(), &folder)) return E_FAIL;
  } else if (dropTarget_->folder) {
    INamespaceFolder* node = ChildNode(dropTarget_);
    const bool found = FolderPath(node, &folder);
    if (node != nullptr) node->Release();
    SetDropTarget(nullptr);
    if (!found) return E_FAIL;
  } else {
    // Kept in a local because clearing the highlight also clears dropTarget_, and the highlight
    // goes before the question appears.
    BinItem* target = dropTarget_;
    SetDropTarget(nullptr);
    // Saying no ends the drop with S_OK, as does a target without a path.
    if (!ItemPath(target, &replaceTarget) || !ask_replace(receiver_, replaceTarget)) return S_OK;
  }
  HRESULT result = S_OK;
  for (std::size_t at = 0; at < external_.size();) {
    // "C:\a\x.txt", zero, "C:\b\y.txt", zero gives two paths. A tail without its zero byte is
    // ignored, and empty entries are skipped.
    const std::size_t end = external_.find('\0', at);
    if (end == std::string::npos) break;
    const std::string source = external_.substr(at, end - at);
    at = end + 1;
    if (source.empty()) continue;
    // A file target takes the first path that is not empty; the break leaves the rest alone.
    if (!replaceTarget.empty()) {
      if (mode == 1 || mode == 2) {
        if (!replace_file(source, replaceTarget, mode == 1)) result = HRESULT_FROM_WIN32(GetLastError());
      }
      break;
    }
    const std::string destination = folder + file_name_of(source);
    if (mode == 1 || mode == 2) {
      // Both calls fail when the destination exists, so a drop into a folder does not overwrite a
      // file.
      const BOOL done = mode == 1 ? CopyFileA(source.c_str(), destination.c_str(), TRUE)
                                  : MoveFileA(source.c_str(), destination.c_str());
      if (!done) {
        // The first failure ends the drop and is reported.
        const DWORD error = GetLastError();
        // HRESULT_FROM_WIN32(0) is S_OK, so a failure that left no error code is given a general
        // one instead of passing as success.
        result = HRESULT_FROM_WIN32(error != 0 ? error : ERROR_GEN_FAILURE);
        break;
      }
    } else if (mode == 3) {
      IShellLinkA* link = nullptr;
      // Needs COM to be initialised on this thread. A shortcut that cannot be made is passed over
      // without changing the result, unlike a failed copy or move.
      if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, reinterpret_cast<void**>(&link)) !=
              S_OK ||
          link == nullptr)
        continue;
      IPersistFile* file = nullptr;
      if (link->SetPath(source.c_str()) == S_OK &&
          link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK && file != nullptr) {
        const std::string linkPath = destination + ".lnk";
        char16_t wide[MAX_PATH] = {};
        // IPersistFile takes a wide path. The length -1 includes the terminator, and a path that
        // does not fit gives 0, so nothing is saved under a cut name. "x.txt" becomes "x.txt.lnk".
        if (MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH) > 0) file->Save(wide, TRUE);
        file->Release();
      }
      link->Release();
    }
  }
  SetDropTarget(nullptr);
  return result;
}

// Forgets the paths, which also invalidates the handle given out by BeginExternalDrag. Works
// without an active drag.
HRESULT BinBrowserControl::EndExternalDrag() {
  external_.clear();
  externalActive_ = false;
  SetDropTarget(nullptr);
  if (display_ != nullptr) display_->Update();
  return S_OK;
}

}  // namespace binsrv

// The show edits the program routes through the strip (insert a file, copy, cut, paste, delete,
// change an item's file, replace an item) and the strip's clipboard. They change the show only;
// the caller brings the strip up to date.
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"

namespace tellarion::app {

namespace {

// An edit begins with no selection and no floating panel.
void BeginEdit(StoryboardCtrl& strip) {
  strip.Deselect();
  strip.host().CloseFloatingPanels();
}

}  // namespace

bool StoryboardCtrl::ClearClipboard() {
  clipboard_.reset();
  return true;
}

// The selection and floating panels are cleared even when the insert then fails for want of a show
// or path.
bool StoryboardCtrl::InsertFile(const char* path, int index) {
  BeginEdit(*this);
  return show_ != nullptr && path != nullptr && show_->InsertFile(path, index);
}

// The point is in screen coordinates. An open gap's offsets count, so the index matches the items
// as they stand on screen.
bool StoryboardCtrl::InsertFileAtPoint(const char* path, const POINT* point) {
  return InsertFile(path, IndexAtPoint(point, true, true));
}

bool StoryboardCtrl::AppendFile(const char* path) {
  BeginEdit(*this);
  return show_ != nullptr && path != nullptr && show_->AppendFile(path);
}

bool StoryboardCtrl::Copy(int index) {
  if (show_ == nullptr) return false;
  BeginEdit(*this);
  ClearClipboard();
  // The clipboard was emptied first, so an index without an object leaves it empty and the result
  // is false.
  if (const ShowObject* object = show_->GetObject(index); object != nullptr)
    clipboard_ = std::make_unique<ShowObject>(*object);
  return clipboard_ != nullptr;
}

bool StoryboardCtrl::Cut(int index) {
  if (show_ == nullptr) return false;
  BeginEdit(*this);
  ClearClipboard();
  // DropItem uses this slot to put the item back when its drag ends with no gap open.
  cut_index_ = index;
  if (const ShowObject* object = show_->GetObject(index); object != nullptr)
    clipboard_ = std::make_unique<ShowObject>(*object);
  // An item leaves the show only once the clipboard holds its copy.
  return clipboard_ != nullptr && Delete(index);
}

bool StoryboardCtrl::CopyFile(const char* path) {
  BeginEdit(*this);
  ClearClipboard();
  // The object comes from a file, so there is no slot to return it to.
  cut_index_ = -1;
  if (path == nullptr) return false;
  clipboard_ = std::make_unique<ShowObject>(path);
  clipboard_->SetKindFromFile(path);
  return true;
}

bool StoryboardCtrl::Paste(int index) {
  if (show_ == nullptr || clipboard_ == nullptr) return false;
  BeginEdit(*this);
  // The clipboard keeps ownership and stays filled until it is cleared or refilled, so the same
  // object can be pasted again.
  return show_->InsertObject(clipboard_.get(), index);
}

bool StoryboardCtrl::PasteAtPoint(const POINT* point) { return Paste(IndexAtPoint(point, true, true)); }

bool StoryboardCtrl::Delete(int index) {
  BeginEdit(*this);
  // An index without an object gives false and leaves the show as it was.
  return show_ != nullptr && show_->GetObject(index) != nullptr && show_->DeleteObject(index);
}

bool StoryboardCtrl::SetFile(const char* path, int index) {
  BeginEdit(*this);
  return show_ != nullptr && show_->GetObject(index) != nullptr && show_->SetObjectFile(path, index);
}

bool StoryboardCtrl::SetFileAtPoint(const char* path, const POINT* point) {
  return SetFile(path, IndexAtPoint(point, true, true));
}

bool StoryboardCtrl::ReplaceWithClipboard(int index) {
  // Tested before BeginEdit, so with nothing to place the selection and panels stay as they are.
  if (show_ == nullptr || clipboard_ == nullptr) return false;
  BeginEdit(*this);
  return show_->GetObject(index) != nullptr && show_->ReplaceObject(clipboard_.get(), index);
}

bool StoryboardCtrl::ReplaceWithClipboardAtPoint(const POINT* point) {
  return ReplaceWithClipboard(IndexAtPoint(point, true, true));
}

}  // namespace tellarion::app

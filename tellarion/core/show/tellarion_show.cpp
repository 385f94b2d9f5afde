/*
 * Edits a show held as a list of items plus one separate object for the show itself, checks the
 * files they name, and passes play requests on to the playback object when there is one. Items are
 * addressed by a zero-based index, which Walk turns into a list position. Walk also moves the
 * shared cursor, so even a plain lookup through GetObject changes what GetCurrentIndex reports.
 * Inserting an item of kind show takes a different path: its file is read, and the items found
 * there replace the list. Depth results are worked out from mode_results_ on first request and
 * then kept.
 */
#include "tellarion/tellarion_show.h"

#include <cstring>
#include <type_traits>

#include "tellarion/program_base.h"
#include "tellarion/show_playback.h"
#include "tellarion/text_file.h"
#include "win/timing.h"
#include "win/wait.h"

namespace tellarion {

TellarionShow::TellarionShow(ProgramBase* program)
    : program_(program), show_object_(std::make_unique<ShowObject>()) {
  cursor_ = items_.end();
  // FALSE creates the mutex without taking it. The handle is null if creation fails, which is why
  // the destructor tests it before closing.
  engine_mutex_ = CreateMutexA(nullptr, FALSE, mutex_name_.c_str());
  // The match is case-sensitive and may lie anywhere in the name, so a folder in front of it does
  // no harm.
  is_player_ = program_ != nullptr && std::strstr(program_->executable_name(), "TELLARIONPLAYER.EXE") != nullptr;
}

TellarionShow::~TellarionShow() {
  items_.clear();
  single_items_.clear();
  if (engine_mutex_ != nullptr) CloseHandle(engine_mutex_);
}

void TellarionShow::MarkModified(bool on) {
  if (program_ != nullptr) program_->set_show_modified(on);
}

// Stops at the end of the list when the index is too large: index 9 in a list of 5 gives end(),
// which inserting treats as "append" and lookups treat as "no such item". The cursor follows in
// both cases.
TellarionShow::ItemList::iterator TellarionShow::Walk(int index) {
  auto position = items_.begin();
  for (int i = 0; i < index && position != items_.end(); ++i) ++position;
  cursor_ = position;
  return position;
}

// ---- Items ---------------------------------------------------------------------------------------

bool TellarionShow::InsertObject(const ShowObject* object, int index) {
  if (object == nullptr || index < 0) return false;
  if (object->type == kContentShow) {
    // A show inserted into a show opens it; one that names itself (directly or through others)
    // would recurse without end, so nesting is bounded.
    if (read_depth_ >= 8) return false;
    ++read_depth_;
    *show_object_ = *object;
    // ReadShowFile takes no argument and works from the stored show names, so the name has to be
    // set first. A show file that opens clears the list before its items are added, so the index
    // plays no part on this path.
    SetShowFileName(object->main_file().c_str());
    ReadShowFile();
    --read_depth_;
    return true;
  }
  auto position = Walk(index);
  cursor_ = items_.insert(position, *object);
  // The checks run on the stored copy, not on the caller's object, which is const and stays as it
  // was.
  cursor_->CheckFileStatus();
  cursor_->CheckSoundFileStatus();
  MarkModified(true);
  return true;
}

bool TellarionShow::InsertFile(const char* file_name, int index) {
  ShowObject item(file_name);
  item.SetKindFromFile(file_name);
  item.CheckFileStatus();
  item.CheckSoundFileStatus();
  return InsertObject(&item, index);
}

// An index past the end counts as already deleted: the result is true and the show is not marked
// modified. After a real deletion the cursor stands on the item that followed, or at the end.
bool TellarionShow::DeleteObject(int index) {
  if (index < 0) return false;
  auto position = Walk(index);
  if (position == items_.end()) return true;
  cursor_ = items_.erase(position);
  MarkModified(true);
  return true;
}

bool TellarionShow::SetObjectFile(const char* file_name, int index) {
  if (file_name == nullptr || *file_name == '\0') return false;
  ShowObject* item = GetObject(index);
  if (item == nullptr) return true;
  if (!item->SetMainFile(file_name)) return false;
  // Kind and both statuses described the previous file, so they are determined again once the new
  // name is accepted.
  item->SetKindFromFile(file_name);
  item->CheckFileStatus();
  item->CheckSoundFileStatus();
  MarkModified(true);
  return true;
}

bool TellarionShow::SetObjectStringProperty(int index, int property_id, const char* text) {
  ShowObject* item = GetObject(index);
  if (item == nullptr) return false;
  MarkModified(true);
  item->SetStringProperty(property_id, text);
  return true;
}

// The setter is chosen at compile time by the exact type of the value. The three public wrappers
// below pass bool, std::int32_t and double, and whatever is neither of the first two goes to the
// double setter.
template <typename Value>
bool TellarionShow::SetObjectProperty(int index, int property_id, Value value) {
  ShowObject* item = GetObject(index);
  if (item == nullptr) return false;
  if constexpr (std::is_same_v<Value, bool>) return item->SetBoolProperty(property_id, value);
  else if constexpr (std::is_same_v<Value, std::int32_t>) return item->SetLongProperty(property_id, value);
  else return item->SetDoubleProperty(property_id, value);
}

bool TellarionShow::SetObjectBoolProperty(int index, int property_id, bool value) {
  return SetObjectProperty(index, property_id, value);
}

bool TellarionShow::SetObjectLongProperty(int index, int property_id, std::int32_t value) {
  return SetObjectProperty(index, property_id, value);
}

bool TellarionShow::SetObjectDoubleProperty(int index, int property_id, double value) {
  return SetObjectProperty(index, property_id, value);
}

bool TellarionShow::ReplaceObject(const ShowObject* object, int index) {
  if (object == nullptr || index < 0) return false;
  if (object->type == kContentShow) return InsertObject(object, index);
  std::string old_sound;
  // With 5 items and index 2, the new record lands at 2 and pushes the old one to 3, which is then
  // deleted. With index 9 there is nothing to replace, so the record is appended and found at 5,
  // the new count minus one.
  bool had_item = index < GetObjectCount();
  if (had_item) old_sound = GetObject(index)->sound_file;
  // The new record goes in before the old one leaves, so a failure never loses the old item.
  if (!InsertObject(object, index)) return false;
  const int fresh_index = had_item ? index : GetObjectCount() - 1;
  if (had_item && !DeleteObject(index + 1)) return false;
  ShowObject* fresh = GetObject(fresh_index);
  // The old item's sound survives when the new record brings none of its own. This changes the
  // record after InsertObject has checked it, so the statuses are checked once more below.
  if (HasBaseName(old_sound) && !HasBaseName(fresh->sound_file)) fresh->sound_file = old_sound;
  fresh->CheckFileStatus();
  fresh->CheckSoundFileStatus();
  MarkModified(true);
  return true;
}

bool TellarionShow::NewShowWithObject(const ShowObject* object) {
  ResetShowObject();
  return InsertObject(object, 0);
}

bool TellarionShow::ClearObjects() {
  items_.clear();
  single_items_.clear();
  // Clearing the list invalidates a cursor that stood on an item, so it must be set anew.
  cursor_ = items_.end();
  MarkModified(false);
  return true;
}

bool TellarionShow::ResetShowObject() {
  show_object_ = std::make_unique<ShowObject>();
  alt_names_ = ShowFileNames{};
  show_names_ = ShowFileNames{};
  return true;
}

ShowObject* TellarionShow::GetObject(int index) {
  if (index < 0) return nullptr;
  auto position = Walk(index);
  return position == items_.end() ? nullptr : &*position;
}

// Finds the cursor by counting from the front of the current list, or of items_ when no list is
// selected. A cursor at the end gives the item count, for example 4 in a list of four.
int TellarionShow::GetCurrentIndex() const {
  const ItemList& list = current_list_ == nullptr ? items_ : *current_list_;
  int index = 0;
  for (auto position = list.begin(); position != list.end(); ++position, ++index)
    if (position == ItemList::const_iterator(cursor_)) return index;
  return index;
}

bool TellarionShow::InsertShowFile(const char* show_file, int index) {
  if (show_file == nullptr) return false;
  auto reader = TextReader::Open(show_file);
  if (!reader) return false;
  std::string file = show_file;
  std::size_t slash = file.find_last_of("\\/");
  // The separator is kept, so "D:\shows\a.txt" gives "D:\shows\", and a bare file name gives an
  // empty folder. The value is in force only while this file's objects are read and is cleared
  // after the loop.
  base_folder_ = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string line;
  while (reader->ReadLine(&line, 512)) {
    // This is a prefix test, so numbered headers such as "[Object 3]" match too. Other sections
    // are passed over, which leaves the current show's own object untouched.
    if (line.rfind("[Object", 0) != 0) continue;
    ShowObject item;
    if (ReadObject(&*reader, &item)) {
      item.CheckFileStatus();
      item.CheckSoundFileStatus();
      // The index advances with each item so that the file's order is kept: starting at 2, three
      // items go to 2, 3 and 4.
      InsertObject(&item, index++);
    }
  }
  base_folder_.clear();
  return true;
}

// ---- File checks ---------------------------------------------------------------------------------

namespace {

bool Fine(int status) { return status == kStatusPresent || status == kStatusNoFile; }

}  // namespace

// An unknown status is always determined. With recompute set, a status that is not fine is checked
// again as well, so a file restored since the last check is noticed, while a fine status is kept.
// The reference makes the return value the one the check has just stored.
int TellarionShow::ObjectStatus(ShowObject& item, bool recompute, bool sound) {
  int& status = sound ? item.sound_file_status : item.file_status;
  if (status == kStatusUnknown || (recompute && !Fine(status))) sound ? item.CheckSoundFileStatus() : item.CheckFileStatus();
  return status;
}

bool TellarionShow::CheckAllFiles() {
  if (show_object_->sound_file_status == kStatusUnknown) show_object_->CheckSoundFileStatus();
  if (!Fine(show_object_->sound_file_status)) return false;
  for (auto position = items_.begin(); position != items_.end(); ++position) {
    // On failure the cursor is left on the offending item, so GetCurrentIndex can tell which one
    // it was. It does not move when the show's own sound file is what fails.
    cursor_ = position;
    if (!Fine(ObjectStatus(*position, false, false)) || !Fine(ObjectStatus(*position, false, true))) return false;
  }
  return true;
}

bool TellarionShow::AreAllFilesPresent() {
  if (!Fine(show_object_->CheckSoundFileStatus())) return false;
  for (auto position = items_.begin(); position != items_.end(); ++position) {
    cursor_ = position;
    if (!Fine(ObjectStatus(*position, true, false)) || !Fine(ObjectStatus(*position, true, true))) return false;
  }
  return true;
}

// Checks the current list afresh, ignoring stored statuses, and leaves the cursor alone.
bool TellarionShow::AreListFilesPresent() {
  if (!Fine(show_object_->CheckSoundFileStatus())) return false;
  ItemList& list = CurrentList();
  for (auto position = list.begin(); position != list.end(); ++position) {
    if (!Fine(position->CheckFileStatus()) || !Fine(position->CheckSoundFileStatus())) return false;
  }
  return true;
}

// Stricter than CheckAllFiles: an item whose main file has the status kStatusNoFile counts as a
// problem here. The result 0 can mean the first item, the show's own sound file or no problem
// found.
int TellarionShow::FindFirstProblemItem() {
  if (show_object_->sound_file_status == kStatusUnknown) show_object_->CheckSoundFileStatus();
  if (!Fine(show_object_->sound_file_status)) return 0;
  int index = 0;
  for (auto& item : items_) {
    if (ObjectStatus(item, false, false) != kStatusPresent || !Fine(ObjectStatus(item, false, true))) return index;
    ++index;
  }
  return 0;
}

namespace {

bool IsStill(const ShowObject& item) { return item.type == kContentPicture || item.type == kContentColour; }

}  // namespace

int TellarionShow::FindPictureWithoutSound() {
  int index = 0;
  for (const auto& item : items_) {
    if (IsStill(item) && !HasBaseName(item.sound_file)) return index;
    ++index;
  }
  return 0;
}

// Returns the second item of the first adjacent pair: stills at 3 and 4 give 4. A second item can
// never be at 0, so 0 clearly means there is no such pair.
int TellarionShow::FindAdjacentPictures() {
  int index = 0;
  bool previous_still = false;
  for (const auto& item : items_) {
    bool still = IsStill(item);
    if (still && previous_still) return index;
    previous_still = still;
    ++index;
  }
  return 0;
}

// Searches strictly after the index and falls back to the last item; an empty list gives -1.
int TellarionShow::FindNextSoundItem(int index) {
  int count = GetObjectCount();
  if (index < 0 || index >= count) return count - 1;
  int i = 0;
  for (const auto& item : items_) {
    if (i > index && HasBaseName(item.sound_file)) return i;
    ++i;
  }
  return count - 1;
}

// Remembers the latest item with sound before the index: with sounds at 1 and 4, index 4 gives 1.
// Without one the result is 0.
int TellarionShow::FindPreviousSoundItem(int index) {
  if (index < 0 || index >= GetObjectCount()) return 0;
  int found = 0;
  int i = 0;
  for (const auto& item : items_) {
    if (i >= index) break;
    if (HasBaseName(item.sound_file)) found = i;
    ++i;
  }
  return found;
}

int TellarionShow::CountSoundFiles() {
  int count = HasBaseName(show_object_->sound_file) ? 1 : 0;
  for (const auto& item : items_)
    if (HasBaseName(item.sound_file)) ++count;
  return count;
}

// ---- Play commands -------------------------------------------------------------------------------

bool TellarionShow::SetPlayCommand(int command) { return playback_ != nullptr && playback_->SetPlayCommand(command); }

int TellarionShow::play_command() const { return playback_ == nullptr ? kPlayFirst : playback_->play_command(); }

bool TellarionShow::IsPaused() const { return playback_ != nullptr && playback_->IsPaused(); }

void TellarionShow::AbortShow() {
  if (playback_ != nullptr) playback_->Abort();
}

bool TellarionShow::IsShowPlaying() const { return playback_ != nullptr ? playback_->IsShowPlaying() : show_playing_.load(); }

bool TellarionShow::IsInPlayMode() const { return playback_ != nullptr ? playback_->IsInPlayMode() : in_play_mode_.load(); }

bool TellarionShow::SetShowState(int state) {
  // The state is kept here as well as passed on, so show_state() still has an answer when there is
  // no playback object.
  show_state_ = state;
  if (playback_ != nullptr) playback_->SetShowState(state);
  return true;
}

int TellarionShow::show_state() const { return playback_ != nullptr ? playback_->show_state() : show_state_.load(); }

// ---- Depths --------------------------------------------------------------------------------------

bool TellarionShow::ComputeBestDepths() {
  if (engine_ == nullptr) {
    // -1 means "not computed yet", so without an engine the next request tries again.
    best_depth_ = -1;
    return true;
  }
  best_depth_ = 0;
  top_ranked_depth_ = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Ranking 0 marks a depth as failed and 1 as top-ranked. Rankings 1, 2, 0 give the failure
    // flags 0, 0, 1; the best depth is then the larger of the first two, and the top-ranked depth
    // is the first.
    int ranking = mode_results_[i].ranking;
    if (ranking != 0) {
      best_depth_ = std::max(best_depth_, depths_[i]);
      depth_failed_[i] = 0;
    } else {
      depth_failed_[i] = 1;
    }
    if (ranking == 1) top_ranked_depth_ = std::max(top_ranked_depth_, depths_[i]);
  }
  return true;
}

int TellarionShow::GetBestDepth() {
  if (best_depth_ == -1) ComputeBestDepths();
  return best_depth_;
}

int TellarionShow::GetTopRankedDepth() {
  // Both depths are computed together, so best_depth_ tells whether this one is ready too.
  if (best_depth_ == -1) ComputeBestDepths();
  return top_ranked_depth_;
}

int TellarionShow::GetDepthFailed(int index) {
  if (index < 0 || index > 2) return E_FAIL;
  if (depth_failed_[0] == -1) ComputeBestDepths();
  return depth_failed_[std::size_t(index)];
}

// Returns the slot number, not the depth itself, and 3 when no slot has ranking 1.
int TellarionShow::FindTopRankedDepth() const {
  for (int i = 0; i < 3; ++i)
    if (mode_results_[std::size_t(i)].ranking == 1) return i;
  return 3;
}

int TellarionShow::GetPlayMode() const {
  switch (play_depth_) {
    case 15: return 1;
    case 16: return 2;
    default: return 0;
  }
}

bool TellarionShow::PlayShowFrom(int start_index, int flag) {
  // The play list is reset even when there is no playback object and the call then returns false.
  ResetPlayList();
  return playback_ != nullptr && playback_->PlayFrom(start_index, flag != 0);
}

}  // namespace tellarion

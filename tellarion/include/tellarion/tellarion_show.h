// TellarionShow: the show document. The ordered items (each a ShowObject), the show-wide
// settings, the names of the show file, the play commands and the flags through which the
// engine client and the show-playing thread drive a play. Every flag and state word that the
// show-playing thread shares with the user-interface thread is atomic; the item lists are not
// guarded and must not change while a play walks them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "tellarion/show_engine.h"
#include "tellarion/show_object.h"
#include "win/types.h"

namespace tellarion {

// The last error of a save the user declined (the system's ERROR_CANCELLED): no failure.
inline constexpr DWORD kSaveDeclinedByUser = 1223;

class ProgramBase;
class ShowPlayback;
class TextReader;

enum ShowState : int {
  kShowStateBusy = 8,
  kShowStateIdle = 9,
  kShowStatePlay = 10,
  kShowStateInitPlayMode = 11,
  kShowStateStopPlayMode = 12,
  kShowStateExit = 13,
};

// What a key or a click asks of a playing show, handed to UserInput.
enum ShowInputKind : int {
  kPlayFirst = 0,
  kPlayBackPage = 1,
  kPlayBack = 2,
  kPlayWait = 3,
  kPlayNext = 4,
  kPlayNextPage = 5,
  kPlayLast = 6,
  kPlayStop = 11,
};

// The path texts of a show file or an alternate show file.
struct ShowFileNames {
  std::string folder;
  std::string name;
  std::string path;
};

class TellarionShow {
 public:
  using ItemList = std::list<ShowObject>;

  explicit TellarionShow(ProgramBase* program);
  virtual ~TellarionShow();
  TellarionShow(const TellarionShow&) = delete;
  TellarionShow& operator=(const TellarionShow&) = delete;

  // ---- Items ----
  bool InsertObject(const ShowObject* object, int index);
  bool InsertFile(const char* file_name, int index);
  bool AppendObject(const ShowObject* object) { return InsertObject(object, GetObjectCount()); }
  bool AppendFile(const char* file_name) { return InsertFile(file_name, GetObjectCount()); }
  bool InsertShowFile(const char* show_file, int index);
  bool DeleteObject(int index);
  bool ReplaceObject(const ShowObject* object, int index);
  bool SetObjectFile(const char* file_name, int index);
  // Sets a string property of the item at index and marks the show modified; false for an index
  // that names no item.
  bool SetObjectStringProperty(int index, int property_id, const char* text);
  // Set a property of the item at index; false for an index that names no item or a value the
  // item does not take. The show's modified mark is the caller's.
  bool SetObjectBoolProperty(int index, int property_id, bool value);
  bool SetObjectLongProperty(int index, int property_id, std::int32_t value);
  bool SetObjectDoubleProperty(int index, int property_id, double value);
  bool NewShowWithObject(const ShowObject* object);
  bool ClearObjects();
  bool ResetShowObject();
  ShowObject* GetObject(int index);
  ShowObject* GetShowObject() { return show_object_.get(); }
  int GetObjectCount() const { return static_cast<int>(items_.size()); }
  int GetObjectCountPlusOne() const { return GetObjectCount() + 1; }
  int GetCurrentIndex() const;
  const ItemList& items() const { return items_; }

  // ---- File checks ----
  bool CheckAllFiles();
  bool AreAllFilesPresent();
  bool AreListFilesPresent();
  int FindFirstProblemItem();
  int FindPictureWithoutSound();
  int FindAdjacentPictures();
  int FindNextSoundItem(int index);
  int FindPreviousSoundItem(int index);
  int CountSoundFiles();

  // ---- Names and paths ----
  bool SetShowFileName(const char* path);
  bool SetAltFileName(const char* path);
  const char* GetShowFileName() const { return show_names_.name.c_str(); }
  const char* GetAltFileName() const { return alt_names_.name.c_str(); }
  const ShowFileNames& show_names() const { return show_names_; }
  const ShowFileNames& alt_names() const { return alt_names_; }
  // False (and nothing in *out) for a refused name: none, or a result too long for a path.
  bool ResolvePath(const char* name, std::string* out) const;
  bool MakeRelativePath(const char* path, std::string* out) const;
  void set_base_folder(const std::string& folder) { base_folder_ = folder; }
  const std::string& base_folder() const { return base_folder_; }

  // ---- Show file (reader and writer) ----
  bool ReadShowFile();
  bool ReadShowFileText();
  bool ReadShowContainer();
  // False when the show is not written; the last error then says why, kSaveDeclinedByUser when
  // the user chose to keep the file already there.
  bool WriteShowFile();
  // Reads the program's player list: the show file's file-list sections are honoured.
  bool ReadPlayerList();
  // Where a section's reader leaves the line that ends the section: taken with the section (a
  // show file), or left under the cursor for the caller to read (a container's text).
  enum class SectionEnd { kConsumed, kLeft };
  bool ReadShowFileID(TextReader* file, SectionEnd end = SectionEnd::kConsumed);
  bool ReadShowFileID_ProcessLine(const std::string& line);
  bool ReadObject(TextReader* file, ShowObject* object, SectionEnd end = SectionEnd::kConsumed);
  bool ReadObject_ProcessLine(const std::string& line, ShowObject* object);

  // ---- Play commands ----
  // The user's commands go to the attached playback's player, whose walk waits on them (bounded
  // by a stop or an abort); without a playback there is no play to steer and the answer is false.
  bool SetPlayCommand(int command);
  int play_command() const;
  bool IsPaused() const;
  bool ToggleManualAdvance() {
    manual_advance_ = !manual_advance_;
    return true;
  }
  bool IsManualAdvance() const { return manual_advance_; }
  // The playback that plays this show (the program owns it); null detaches it.
  void AttachPlayback(ShowPlayback* playback) { playback_ = playback; }
  ShowPlayback* playback() const { return playback_; }
  // Stops a running play at once.
  void AbortShow();

  // ---- Depths ----
  bool ComputeBestDepths();
  int GetBestDepth();
  int GetTopRankedDepth();
  int GetDepthFailed(int index);
  int GetDepth(int index) const { return index >= 0 && index < 3 ? depths_[std::size_t(index)] : 0; }
  int FindTopRankedDepth() const;
  int GetPlayDepth() const { return play_depth_; }
  void SetPlayDepth(int depth) { play_depth_ = depth; }
  // The play mode (0, 1, 2) of the play depth; 0 when no depth is chosen.
  int GetPlayMode() const;
  // New records make the depth tables be worked out again when next asked.
  void SetModeSummary(int index, const ModeSummary& summary) {
    mode_results_[std::size_t(index)] = summary;
    best_depth_ = -1;
    depth_failed_ = {-1, -1, -1};
  }
  const ModeSummary& GetModeSummary(int index) const { return mode_results_[std::size_t(index)]; }

  // ---- Engine and shared flags ----
  ShowEngine* GetEngine() const { return engine_; }
  bool SetEngine(ShowEngine* engine) {
    engine_ = engine;
    return true;
  }
  bool IsShowPlaying() const;
  bool SetShowPlaying(bool on) {
    show_playing_ = on;
    return true;
  }
  bool IsInPlayMode() const;
  bool SetInPlayMode(bool on) {
    in_play_mode_ = on;
    return true;
  }
  bool SetShowState(int state);
  int show_state() const;
  bool IsPlayer() const { return is_player_; }
  HRESULT GetLastResult() const { return last_result_; }
  bool SetLastResult(HRESULT result) {
    last_result_ = result;
    return true;
  }
  // The Windows and system folders a player list's system files are looked for in (empty: the
  // system's own).
  void set_system_folders(const std::string& windows, const std::string& system) {
    windows_folder_ = windows;
    system_folder_ = system;
  }

  // Starts a play from an index on the attached playback (a non-zero flag plays silently with
  // manual advance). Without a playback the answer is false.
  virtual bool PlayShowFrom(int start_index, int flag);

  // ---- Previews and effect step-through (plays of the single-item list) ----
  // One content file played alone: a picture or a colour stays until the user's command, an
  // effect or a fade plays between the placeholder pictures of the program's "Config" folder.
  // False without a started engine, for no file, or while another play is on its way.
  bool PreviewPicture(const char* file) { return Preview(kContentPicture, file); }
  bool PreviewColor(const char* file) { return Preview(kContentColour, file); }
  bool PreviewFade(const char* file) { return Preview(kContentFade, file); }
  bool PreviewEffect(const char* file) { return Preview(kContentEffect, file); }
  // The effect at `index` of the items, stepped through frame by frame between copies of the
  // items before and after it; a selection that cannot be stepped through is reported to the
  // user and nothing starts.
  bool PlayShowEffectStepThrough(int index);
  bool IsStepThrough() const { return step_through_; }
  // Back to the show's own items from the start.
  bool ResetPlayList();

  // ---- Flags and switches of a play ----
  // Each answers through the attached playback; without one the setters answer false and the
  // getters the value before any play.
  bool SetAbortRequested(bool on);
  bool IsAbortRequested() const;
  bool SetPlayInProgress(bool on);
  bool IsPlayInProgress() const;
  bool SetEngineStarting(bool on);
  bool IsEngineStarting() const;
  // Set when play mode ends: the mouse goes back to where it was when play mode began once the
  // desktop has its mode again (WM_DISPLAYCHANGE).
  bool SetCursorRestorePending(bool on);
  bool IsCursorRestorePending() const;
  POINT GetSavedCursorPosition() const;
  bool SetUseEngine(bool on);
  bool GetUseEngine() const;
  bool SetFailedOnSound(bool on);
  bool IsFailedOnSound() const;
  bool SetFailedInHeader(bool on);
  bool IsFailedInHeader() const;
  // The show thread's three switches: enter play mode and play, leave play mode after a play,
  // end after leaving play mode.
  bool SetPlayAfterInit(bool on);
  bool GetPlayAfterInit() const;
  bool SetStopAfterPlay(bool on);
  bool GetStopAfterPlay() const;
  bool SetExitAfterStop(bool on);
  bool GetExitAfterStop() const;
  // The engine's master balance or volume changed now (clamped to 0..1; nothing without audio).
  bool AdjustMasterBalance(double change);
  bool AdjustMasterVolume(double change);
  // The engine's master volume and balance; false without a started engine or audio.
  bool GetMasterSettings(double* volume, double* balance);
  // A change queued for the running play, applied before its next item.
  bool AddBalanceChange(double change);
  bool AddVolumeChange(double change);
  // A value kept for the programs; nothing in the core reads or writes it.
  int GetPlayValue() const { return play_value_; }
  int* GetPlayValueAddress() { return &play_value_; }
  void NoOperation() {}

 private:
  template <typename Value>
  bool SetObjectProperty(int index, int property_id, Value value);
  friend class ShowPlayback;

  bool Preview(int kind, const char* file);
  // A play that does not start: the failure flags cleared, false.
  bool NotStarted();

  ItemList& CurrentList() { return current_list_ == nullptr ? items_ : *current_list_; }
  ItemList::iterator Walk(int index);
  void MarkModified(bool on);
  enum class TextKind { kShowFile, kPlayerList, kContainer };
  bool ReadShowText(TextReader* file, TextKind kind);
  bool ReadFileLists(TextReader* file, const std::string& first_line);
  void AppendReadItem(const ShowObject& read);
  int ObjectStatus(ShowObject& item, bool recompute, bool sound);

  ProgramBase* program_;
  std::atomic<int> show_state_{kShowStateInitPlayMode};
  std::atomic<bool> show_playing_{false};
  std::atomic<bool> in_play_mode_{false};
  std::atomic<bool> manual_advance_{false};
  bool is_player_ = false;
  std::string base_folder_;
  ShowFileNames alt_names_;
  ShowFileNames show_names_;
  std::string mutex_name_ = "MutexVireo";
  HANDLE engine_mutex_ = nullptr;  // made here, owned by the engine client's waits
  int play_depth_ = 0;
  int best_depth_ = -1;
  int top_ranked_depth_ = 0;
  std::array<int, 3> depths_ = {8, 15, 16};
  std::array<int, 3> depth_failed_ = {-1, -1, -1};
  std::atomic<HRESULT> last_result_{0};
  ItemList items_;
  ItemList single_items_;
  ItemList* current_list_ = nullptr;
  // The single-item play the user interface started last: a preview's content kind (0: none)
  // or a step-through.
  int single_item_kind_ = 0;
  bool step_through_ = false;
  int play_value_ = 0;
  ItemList::iterator cursor_;
  std::array<ModeSummary, 3> mode_results_{};
  std::unique_ptr<ShowObject> show_object_;
  ShowPlayback* playback_ = nullptr;  // not owned here
  ShowEngine* engine_ = nullptr;  // not owned here; the engine client releases it
  int read_depth_ = 0;
  std::string windows_folder_;
  std::string system_folder_;            // nesting of shows opened from inside a show
};

}  // namespace tellarion

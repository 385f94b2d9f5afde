// ShowPlayer: the show-playing thread's walk over a show's items. Each item kind is played as a
// fixed sequence of engine commands; effects and fades play the transition into the item after
// them and show that item themselves. The user-interface thread steers a running play only
// through the play command, Abort and Stop, all of which are atomic words; every wait for a
// command is bounded by an abort or a stop.
#pragma once

#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "vireo/engine.h"
#include "tellarion/show_content_file.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/types.h"

namespace tellarion {

// What a play needs of the program object.
class PlayHost {
 public:
  // A report kept until the show has ended.
  virtual void QueueReport(HRESULT code, const char* operation, const std::string& text) = 0;
  // A report shown to the user now (the authoring program's missing-file reports).
  virtual void ReportError(HRESULT code, const char* operation, const std::string& text) = 0;
  // The storyboard's item selection and picture size; false when the program has no storyboard.
  virtual bool SelectStoryboardItem(int index) = 0;
  virtual bool StoryboardIconSize(int* width, int* height) = 0;
  virtual bool FullSizeIcon() = 0;

 protected:
  ~PlayHost() = default;
};

// One play: which list, from where and how.
struct PlayRequest {
  std::list<ShowObject>* items = nullptr;
  const ShowObject* show_object = nullptr;  // the show-wide settings
  int start_index = 0;
  bool play_from = false;     // silent, manual advance
  bool single_items = false;  // a preview or a step-through list
  bool effect_preview = false;
  bool step_through = false;
};

class ShowPlayer {
 public:
  using ItemList = std::list<ShowObject>;

  ShowPlayer(IVireoEngine* engine, PlayHost* host);

  void set_is_player(bool on) { is_player_ = on; }
  void set_engine(IVireoEngine* engine) { engine_ = engine; }
  // Before a play starts: an earlier abort or stop no longer counts.
  void ResetForPlay() {
    abort_requested_ = false;
    play_stopped_ = false;
  }
  // When play mode is left: no play and no effect loaded ahead any more.
  void EndPlay() {
    show_playing_ = false;
    effect_handle_ = 0;
  }
  void set_audio_available(bool on) { audio_available_ = on; }
  // The pause after the show header, in milliseconds.
  void set_header_pause_ms(int ms) { header_pause_ms_ = ms; }

  // The walk itself (show thread). False after a failure or an abort.
  bool PlayShowObjects(const PlayRequest& request);

  // ---- User-interface thread ----
  bool SetPlayCommand(int command);
  // Ends a running wait or effect at once; the walk then unwinds.
  void Abort();
  bool IsShowPlaying() const { return show_playing_; }
  bool IsPaused() const { return paused_; }
  int play_command() const { return play_command_; }
  // Changes of the master balance and volume, added up until the walk applies them before the
  // next item.
  void AddBalanceChange(double change) { balance_change_ += change; }
  void AddVolumeChange(double change) { volume_change_ += change; }
  bool abort_requested() const { return abort_requested_; }
  void set_abort_requested(bool on) { abort_requested_ = on; }
  bool play_stopped() const { return play_stopped_; }

  // ---- Results (read after the walk) ----
  bool failed_on_sound() const { return failed_on_sound_; }
  bool failed_in_header() const { return failed_in_header_; }
  void set_failed_on_sound(bool on) { failed_on_sound_ = on; }
  void set_failed_in_header(bool on) { failed_in_header_ = on; }
  HRESULT last_result() const { return last_result_; }
  int cursor_index() const { return cursor_index_; }

  // ---- The item operations (show thread), on the cursor item ----
  // The header ends with a pause that shows nothing new; when the walk starts on a picture, that
  // picture is loaded during the pause (its commands in their order), so that it shows when the
  // pause ends.
  bool PlayHeader();
  bool PlayPicture();
  bool PlayColor();
  bool PlayDVE();
  bool PlayFade();
  bool PlayTrailer();
  bool StepThroughEffect();

  bool AdjustMasterBalance(double change);
  bool AdjustMasterVolume(double change);
  // The engine's master volume and balance; false without audio.
  bool MasterSettings(double* volume, double* balance);

 private:
  using Cursor = ItemList::iterator;
  struct ItemSound {
    std::string file;
    bool present = false;
    double delay = 0.0;
    double balance = 0.5;
    double volume = 0.5;
  };

  bool Stopping() const { return play_stopped_ || abort_requested_; }
  bool NotAborted() const { return !abort_requested_; }
  // A negative engine answer: kept, queued as a report, and the operation fails.
  // A sound the engine refused is named in the report's text.
  bool Failed(HRESULT result, const char* operation, bool on_sound, bool in_header, const std::string& detail = {});
  bool Missing(const char* operation, const char* text, const std::string& path);
  bool SoundsPlayed() const { return !request_.play_from && audio_available_; }
  ItemSound ReadSound(ShowObject& item);
  // Plays an item's overlay sound; false after a failure (or a missing sound in the authoring program).
  bool PlayItemSound(const ItemSound& sound, double delay, const char* operation);
  bool MissingSound(const ItemSound& sound, const char* operation);
  bool PendingWait();
  bool ItemWait(ShowObject& item, const char* operation);
  // The item an effect or fade leads to; list end when there is none.
  Cursor FindB();
  bool IsFirst(Cursor it) const { return it == list_->begin(); }
  bool Loops() const;
  int IndexOf(Cursor it) const;
  // Waits for the user's command while the play command is "wait"; a stop or abort ends it.
  int NextPlayStep();
  static bool IsPresent(ShowObject& item);
  static bool ReadColour(const ShowObject& item, int* red, int* green, int* blue);
  bool PrepareEffectPreview();
  // The start of the walk's work on its first item, made during the header's pause: the status
  // print of the first item and the load of a picture that is there.
  void PrepareFirstItem();
  // The graphic of the first picture: the one loaded during the pause, else a load now.
  HRESULT LoadPicture(ShowObject& item, int* gfx);
  // Loads E's effect into the effect handle; a description brings its aux sources.
  bool LoadEffect(const std::string& effect_file, const ShowContentFile* description, const char* operation);
  // The engine's load of an effect (and a description's aux sources) into the effect handle.
  HRESULT LoadEffectFiles(const std::string& effect_file, const ShowContentFile* description);
  // The files such a load is given: the effect, then the aux sources.
  static std::vector<std::string> EffectFiles(const std::string& effect_file, const ShowContentFile* description);

  IVireoEngine* engine_;
  PlayHost* host_;
  bool is_player_ = false;
  bool audio_available_ = true;
  PlayRequest request_;
  ItemList* list_ = nullptr;
  Cursor cursor_;

  // Shared with the user-interface thread.
  std::atomic<bool> abort_requested_{false};
  std::atomic<bool> play_stopped_{false};
  std::atomic<bool> show_playing_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> command_pending_{false};
  std::atomic<bool> manual_advance_{false};
  std::atomic<int> play_command_{kPlayNext};
  std::atomic<int> play_direction_{0};
  std::atomic<double> balance_change_{0.0};
  std::atomic<double> volume_change_{0.0};
  std::atomic<bool> failed_on_sound_{false};
  std::atomic<bool> failed_in_header_{false};
  std::atomic<HRESULT> last_result_{0};
  std::atomic<int> cursor_index_{0};

  // Show thread only.
  bool first_item_ = false;
  // What PrepareFirstItem did for the walk's first item (the walk's cursor when it started).
  struct PreparedItem {
    bool status_printed = false;
    bool loaded = false;  // the picture's load was made, with this answer
    HRESULT result = S_OK;
    int gfx = 0;
  };
  bool prepare_first_item_ = false;
  PreparedItem prepared_;
  double pending_wait_ = 0.0;
  int effect_handle_ = 0;
  int header_pause_ms_ = 1000;
};

}  // namespace tellarion

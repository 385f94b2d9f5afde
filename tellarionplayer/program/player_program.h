// TellarionPlayerProgram: the program a person who received a show uses to watch it. Named on
// the command line, one show plays once and the program ends; with no show named, the chooser
// asks for shows until it is cancelled.
#pragma once

#include <memory>
#include <string>

#include "program/play_walk.h"
#include "program/playback_controls.h"
#include "tellarion/show_playback.h"
#include "tellarion/program_base.h"

namespace tellarionplayer {

class TellarionPlayerProgram : public tellarion::ProgramBase, private WalkHooks {
 public:
  explicit TellarionPlayerProgram(const tellarion::StartValues& start);
  ~TellarionPlayerProgram() override;

  bool Initialize() override;
  bool Run() override;
  bool PlayShowFrom(std::int32_t start_index, std::int32_t flag) override;
  bool ShowEnded() override;

  bool IsPlayOnce() const { return walk_.play_once; }
  bool SetShowPath(const char* path);
  bool repeat() const { return walk_.repeat; }
  void set_repeat(bool on) { walk_.repeat = on; }
  const std::string& show_path() const { return walk_.show_path; }

  // The keep-on-top flag the window reads while it is placed.
  bool IsKeptOnTop() const { return keep_on_top_; }
  // The show's playback (null before Run has made it).
  tellarion::ShowPlayback* playback() const { return playback_.get(); }
  // Help from the window with no show playing: the log names the last reported problem for the
  // help file's error page, and the help file opens at its contents.
  void OpenHelp(HWND window);

 private:
  // WalkHooks
  bool ChooseShows(ShowPathList* list, int* selected_count) override;
  std::optional<std::string> Locate(const std::string& entry) override;
  void ShowMissing(const std::string& entry) override;
  bool PrepareShow(const std::string& path, int selected_count) override;
  int PlayPreparedShow() override;
  void ResetAbort() override;
  bool IsAborted() override;
  bool LastResultFailed() override;
  bool IsInPlayMode() override;
  void StopPlayMode() override;
  void EndShowThread() override;
  void SetShowPath(const std::string& path) override { SetShowPath(path.c_str()); }

  // Makes the playback and its controls; the engine is not started.
  void MakePlayback();
  // Starts the engine (once), when a show is about to be read or chosen; false, with the log's
  // line, when it cannot be started.
  bool StartEngine();
  // Presents the playing show's frames and takes the user's keys until the show has ended.
  void PumpUntilShowEnds();
  void PlaceWindow(bool topmost, bool full_screen);

  WalkState walk_;
  bool keep_on_top_ = false;
  // The play was ended because it waited for input that cannot come.
  bool waited_in_vain_ = false;
  // The engine could not be started: no show can be played in this run.
  bool engine_failed_ = false;
  std::unique_ptr<tellarion::ShowPlayback> playback_;
  std::unique_ptr<PlaybackControls> controls_;
};

}  // namespace tellarionplayer

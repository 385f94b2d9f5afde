// ProgramBase: the program object both show programs are built around. It finds the program
// and content folders, owns the settings file and the log, starts COM, owns the show document
// and the main window object, runs the message loop, hides and shows the cursor around play,
// and is the one place where problems are reported. One exists per process, reachable through
// ProgramBase::Instance().
//
// The show-playing thread reports through the same object: the report queue and the log are
// guarded by one lock, and every flag that thread reads or writes is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tellarion/settings_file.h"
#include "tellarion/storyboard_view.h"
#include "win/types.h"
#include "win/user.h"

namespace tellarion {

class TellarionShow;
class WindowBase;

// What a process hands its program object at start.
struct StartValues {
  HINSTANCE instance = nullptr;
  HINSTANCE previous_instance = nullptr;
  const char* command_line = "";
  int show_command = 1;
  // The module path the folders are found from; empty: the running executable's.
  std::string module_path;
};

class ApplicationBase {
 public:
  explicit ApplicationBase(const StartValues& start);
  virtual ~ApplicationBase();
  ApplicationBase(const ApplicationBase&) = delete;
  ApplicationBase& operator=(const ApplicationBase&) = delete;

  virtual bool Setup();
  virtual bool Initialize();
  virtual bool Run();

  HINSTANCE instance() const { return instance_; }
  HINSTANCE previous_instance() const { return previous_instance_; }
  int exit_code() const { return exit_code_; }
  int show_command() const { return show_command_; }
  bool is_set_up() const { return setup_state_ != 0; }
  WindowBase* main_window() const { return main_window_.get(); }
  HWND main_hwnd() const;

 protected:
  std::uint8_t setup_state_ = 0;
  int show_command_;
  HINSTANCE instance_;
  HINSTANCE previous_instance_;
  const char* command_line_;
  int exit_code_ = 0;
  std::unique_ptr<WindowBase> main_window_;
};

// One queued report: what ReportError takes, kept until the show has ended.
struct QueuedReport {
  HRESULT result;
  std::string function;
  std::string file;
  int line;
  std::optional<std::string> detail;
};

// The play modes of the reports: 0 8-bit, 1 15-bit, 2 16-bit.
enum PlayMode : int { kPlayMode8 = 0, kPlayMode15 = 1, kPlayMode16 = 2 };

// The suite's content folder as the registry names it ("Content" of HKEY_LOCAL_MACHINE
// "Software\\Norv\\Wexlo"); empty when the key or the value is missing.
std::string RegistryContentFolder();

class ProgramBase : public ApplicationBase {
 public:
  // `executable_name` is the upper-case file name of the program ("TELLARION.EXE").
  ProgramBase(const StartValues& start, const char* executable_name, int major_version, int minor_version,
              std::int32_t spare);
  ~ProgramBase() override;

  static ProgramBase* Instance() { return instance_pointer_.load(); }

  bool Setup() override;
  bool Initialize() override;
  bool Run() override;
  virtual bool CopyLogToEngineLog();
  virtual bool IsCursorHidden() { return cursor_hidden_; }
  virtual bool FindContentFolders();
  virtual bool SetAudioCheck(bool on);
  virtual bool GetAudioCheck() { return audio_check_; }
  virtual bool IsEngineReady() { return engine_ready_; }
  virtual bool HideCursor(bool hide);
  virtual bool PlayShow(std::int32_t flag) { return PlayShowFrom(0, flag); }
  virtual bool PlayShowFrom(std::int32_t start_index, std::int32_t flag);
  virtual bool SetShowEnded(bool ended);
  virtual bool IsShowEnded() { return show_ended_; }
  virtual bool ShowEnded();
  virtual bool QueueReport(HRESULT result, const char* function, const char* file, int line, const char* detail);
  virtual bool ReportError(HRESULT result, const char* function, const char* file, int line, const char* detail,
                           bool show_user, bool ask, bool is_mail);
  virtual bool ReportDisplayInitFailure();
  virtual bool ReportPlayModeWarnings(std::int32_t play_mode, bool ask);
  virtual bool FlushQueuedReports(bool show_user);
  virtual bool LoadContentFolders();
  virtual bool StartNarration() { return false; }
  virtual bool IsNarrationWanted() { return false; }
  virtual bool FinishNarration() { return false; }
  virtual bool EnableAccelerators(bool on);
  virtual HRESULT ShowHelp(std::uint32_t topic_or_result);
  virtual HRESULT GetLastResult() { return last_result_; }
  // The code a program keeps of an object it made, for the help on the last failure.
  void SetLastResultCode(HRESULT result) { last_result_ = result; }
  // The target of a shortcut file through the shell's link object; on failure the failing code,
  // kept as the last result, and an empty out text.
  virtual HRESULT ResolveShortcut(const char* shortcut_path, std::string* target);
  // The authoring program's storyboard; none in the base and in the player.
  virtual StoryboardView* GetStoryboard() { return nullptr; }

  // The settings file and the log. The log is shared with the show-playing thread: append to it
  // through AppendLogLine, or hold log_lock() while using it.
  SettingsFile& settings() { return settings_; }
  SettingsFile& log() { return log_; }
  std::mutex& log_lock() { return log_lock_; }
  void AppendLogLine(const std::string& line);

  TellarionShow* show() { return show_.get(); }
  const char* executable_name() const { return executable_name_; }
  int major_version() const { return major_version_; }
  int minor_version() const { return minor_version_; }
  std::int32_t logging_level() const { return logging_level_; }
  std::int32_t reporting_level() const { return reporting_level_; }
  std::int32_t debug_level() const { return debug_level_; }
  void set_logging_level(std::int32_t level) { logging_level_ = level; }
  void set_debug_level(std::int32_t level) { debug_level_ = level; }
  void set_reporting_level(std::int32_t level) { reporting_level_ = level; }
  bool accelerators_enabled() const { return accelerators_enabled_; }
  bool close_after_show() const { return close_after_show_; }
  void set_close_after_show(bool on) { close_after_show_ = on; }
  bool show_modified() const { return show_modified_; }
  void set_show_modified(bool on) { show_modified_ = on; }
  bool full_size_icon() const { return full_size_icon_; }
  void set_full_size_icon(bool on) { full_size_icon_ = on; }
  void set_engine_ready(bool on) { engine_ready_ = on; }
  bool icon_saver_wanted() const { return icon_saver_wanted_; }
  HWND full_screen_window() const { return full_screen_window_; }
  void set_full_screen_window(HWND window) { full_screen_window_ = window; }
  std::size_t queued_report_count();

  // Warning switches: 1, 2, 3 and 5; other numbers answer false.
  bool warning_enabled(int number) const;
  // Sets a switch and writes its key ("true" or "false") at once in memory.
  void SetWarningEnabled(int number, bool on);

  // Folders (the program folder upper case with a trailing backslash, the others without).
  const std::string& program_folder() const { return program_folder_; }
  const std::string& help_folder() const { return help_folder_; }
  const std::string& startup_folder() const { return startup_folder_; }
  const std::string& effects_folder() const { return effects_folder_; }
  const std::string& music_folder() const { return music_folder_; }
  const std::string& pictures_folder() const { return pictures_folder_; }
  const std::string& shows_folder() const { return shows_folder_; }
  const std::string& sounds_folder() const { return sounds_folder_; }
  const std::string& recorded_sounds_folder() const { return recorded_sounds_folder_; }
  // The folder the content folders were found in: the registry's content folder when it could
  // be entered, else the start-up folder.
  const std::string& content_root() const { return content_root_; }
  const std::string& local_library_suffix() const { return local_library_suffix_; }
  const std::string& command_line_copy() const { return command_line_copy_; }
  // Paths kept for the derived programs: 0 the media browser folder, 1..6 the spare paths (6
  // holds the show named on the command line).
  std::string& spare_path(int index) { return spare_paths_[index]; }

  // The current drive ("C:"): the current folder's, unless one was set.
  std::string current_drive() const;
  void set_current_drive(const std::string& drive) { current_drive_ = drive; }

  // Sets the folders of a program that does not find them itself (the acceptance driver).
  void SetFolders(const std::string& program_folder, const std::string& startup_folder);
  void set_version(int major, int minor) {
    major_version_ = major;
    minor_version_ = minor;
  }

 protected:
  // The engine-ready flag and the full-screen window as the reports leave them before a box.
  void PrepareForBox();
  // Shows a box over the main window and answers the pressed button.
  int ShowBox(const std::string& body, const std::string& title, UINT flags);
  std::string LoadText(UINT id) const;
  bool ReportErrorNow(const QueuedReport& report, bool show_user, bool ask, bool is_mail);
  bool ShowPlayingFullScreen();

 private:
  void FindProgramFolder(const std::string& module_path);
  void ReadSettings();

  static std::atomic<ProgramBase*> instance_pointer_;

  std::atomic<bool> full_size_icon_{false};
  std::atomic<bool> show_ended_{true};
  SettingsFile settings_;
  SettingsFile log_;
  std::mutex log_lock_;
  bool close_after_show_ = false;
  std::atomic<bool> cursor_hidden_{false};
  std::atomic<bool> show_modified_{false};
  std::atomic<bool> audio_check_{true};
  std::atomic<bool> engine_ready_{false};
  std::atomic<bool> warning3_{true};
  std::atomic<bool> warning2_{true};
  std::atomic<bool> warning1_{true};
  std::atomic<bool> warning5_{true};
  std::atomic<bool> accelerators_enabled_{true};
  std::string command_line_copy_;
  std::string effects_folder_, help_folder_, music_folder_, program_folder_, pictures_folder_, shows_folder_,
      sounds_folder_, recorded_sounds_folder_, startup_folder_, local_library_suffix_, content_root_;
  std::string spare_paths_[7];
  const char* executable_name_;
  int major_version_;
  int minor_version_;
  std::int32_t spare_;
  std::atomic<std::int32_t> debug_level_{0};
  std::atomic<std::int32_t> logging_level_{1};
  std::atomic<std::int32_t> reporting_level_{1};
  std::mutex queue_lock_;
  std::list<QueuedReport> report_queue_;
  HWND full_screen_window_ = nullptr;
  std::atomic<HRESULT> last_result_{0};
  HMODULE engine_library_ = nullptr;
  bool separate_recorded_sounds_ = true;
  bool icon_saver_wanted_ = true;
  bool com_initialized_ = false;
  HCURSOR previous_cursor_ = nullptr;
  std::string current_drive_;
  std::unique_ptr<TellarionShow> show_;
};

}  // namespace tellarion

// The show's side of the engine: creating and configuring it at program start, initialising it
// with the display and audio checks, and entering and leaving play mode at a depth the engine's
// display analysis ranked.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string>

#include "engineclient/engine_loader.h"
#include "play/show_player.h"
#include "vireo/engine.h"
#include "vireo/mode_result.h"

namespace tellarion {

// What the engine client needs of the program object beyond the reports of a play.
class EngineClientHost : public PlayHost {
 public:
  virtual std::string ProgramFolder() = 0;
  // A setting of the program's settings file; false when the key is missing.
  virtual bool Setting(const char* key, std::string* value) = 0;
  // The program's "Show Warning N" switch.
  virtual bool WarningSwitch(int number) = 0;
  // A modal warning dialog; 1 for OK, 0 when closed otherwise.
  virtual int ShowWarningDialog(const char* dialog) = 0;
  virtual void SetEngineReady(bool ready) = 0;
  virtual bool AudioCheck() = 0;
  // The engine's analysis of the 8-, 15- and 16-bit modes as just read, with the index of the
  // one play mode runs in (-1 outside play mode), for the show's reports and depth tables.
  virtual void ModeResultsRead(const std::array<vireo::ModeResult, 3>& results, int index_in_use) = 0;
  virtual void ReportPlayModeWarnings(int depth_choice) = 0;
  virtual void HideFullScreenWindow() = 0;
  virtual HWND MainWindow() = 0;
  virtual void SetShowEnded(bool ended) = 0;
  // WM_COMMAND 1040 to the main window.
  virtual void PostShowEnded() = 0;

 protected:
  ~EngineClientHost() = default;
};

// The depth that play mode uses: the highest of 16, 15 and 8 that the engine ranked, never above
// the depth choice; 0 when none is left.
int ChoosePlayDepth(int depth_choice, const std::array<bool, 3>& depth_failed);

class EngineClient {
 public:
  // Makes the engine object; the default loads the library from the program folder and falls
  // back on the registry.
  using Creator = std::function<HRESULT(const std::string& library_path, IVireoEngine** engine, HMODULE* module)>;
  static constexpr std::array<int, 3> kDepths = {8, 15, 16};
  // The default creator.
  static HRESULT CreateEngine(const std::string& library_path, IVireoEngine** engine, HMODULE* module);

  explicit EngineClient(EngineClientHost* host, Creator creator = {});
  ~EngineClient();
  EngineClient(const EngineClient&) = delete;
  EngineClient& operator=(const EngineClient&) = delete;

  bool EngineStart();
  bool EngineInitializeAll();
  bool EngineGetModeResults();
  bool EngineInitPlayMode();
  // Play mode at the best usable depth up to the depth choice, without a report: S_OK (also when
  // already in play mode), E_FAIL without an engine, else the failure.
  HRESULT EnterPlayMode();
  bool EngineStopPlayMode();
  void EngineRelease();

  IVireoEngine* engine() const { return engine_; }
  HMODULE module() const { return module_; }
  HRESULT last_result() const { return last_result_; }
  bool audio_available() const { return audio_available_; }
  bool in_play_mode() const { return in_play_mode_; }
  bool setting_up_play_mode() const { return setting_up_play_mode_; }
  int depth_choice() const { return depth_choice_; }
  // The user's choice holds for every later play mode (the engine's start sets the first).
  void set_depth_choice(int choice) { depth_choice_ = choice; }
  int play_depth() const { return play_depth_; }
  bool mutex_held() const { return start_lock_.owned(); }
  const vireo::ModeResult& mode_result(int index) const { return mode_results_[std::size_t(index)]; }
  const std::array<vireo::ModeResult, 3>& mode_results() const { return mode_results_; }
  // The index of the depth play mode runs at; -1 outside play mode.
  int mode_index_in_use() const;

  void set_use_engine(bool on) { use_engine_ = on; }
  bool use_engine() const { return use_engine_; }
  bool engine_starting() const { return engine_starting_; }
  void set_engine_starting(bool on) { engine_starting_ = on; }
  // Set by the authoring program when it starts a play; leaving play mode clears it.
  bool play_in_progress() const { return play_in_progress_; }
  void set_play_in_progress(bool on) { play_in_progress_ = on; }
  void set_start_pending(bool on) { start_pending_ = on; }
  void set_cancel_start(bool on) { cancel_start_ = on; }
  bool start_pending() const { return start_pending_; }
  bool play_mode_left() const { return play_mode_left_; }
  void clear_play_mode_left() { play_mode_left_ = false; }
  // Leaving play mode leaves the mouse to be put back where it was when play mode began.
  bool cursor_restore_pending() const { return cursor_restore_pending_; }
  void set_cursor_restore_pending(bool on) { cursor_restore_pending_ = on; }
  POINT saved_cursor() const { return POINT{saved_cursor_x_, saved_cursor_y_}; }

 private:
  bool FailStart(HRESULT result, const std::string& text);
  void ClearSetUp();
  // Hands the mode records to the host, marking the play depth's record in use while in play mode.
  void PublishModeResults();

  EngineClientHost* host_;
  Creator creator_;
  EngineStartLock start_lock_;
  IVireoEngine* engine_ = nullptr;
  HMODULE module_ = nullptr;
  std::atomic<HRESULT> last_result_{0};
  bool use_engine_ = true;
  std::atomic<bool> audio_available_{false};
  std::atomic<bool> engine_starting_{false};
  std::atomic<bool> setting_up_play_mode_{false};
  std::atomic<bool> in_play_mode_{false};
  std::atomic<bool> start_pending_{false};
  std::atomic<bool> cancel_start_{false};
  std::atomic<bool> play_mode_left_{false};
  std::atomic<bool> play_in_progress_{false};
  std::atomic<bool> cursor_restore_pending_{false};
  std::atomic<LONG> saved_cursor_x_{0};
  std::atomic<LONG> saved_cursor_y_{0};
  std::array<vireo::ModeResult, 3> mode_results_{};
  bool depths_computed_ = false;
  std::array<bool, 3> depth_failed_ = {true, true, true};
  std::atomic<int> depth_choice_{2};
  int play_depth_ = 0;
  int mode_value_ = 0;
};

}  // namespace tellarion

/*
 * Drives the engine object from its creation to play mode and back. EngineStart takes the
 * cross-process start lock, creates and configures the engine, and on success leaves the lock held
 * for EngineInitializeAll, which runs the display and audio checks and lets it go. The mode
 * records read there set the depth choice and the failed depths, from which EnterPlayMode picks
 * its depth. Entering and leaving play mode hand the records to the host again, so that it knows
 * which depth is in use.
 */
#include "engineclient/engine_client.h"

#include "win/errors.h"
#include "win/user.h"

namespace tellarion {

namespace {

// The severity bit is set, so FAILED() holds for it; EngineInitPlayMode compares against it to add
// a text that an engine failure does not get.
constexpr HRESULT kNoDepthUsable = HRESULT(0xE8100011u);

}  // namespace

HRESULT EngineClient::CreateEngine(const std::string& library_path, IVireoEngine** engine, HMODULE* module) {
  return CreateObjectFromLibrary(library_path.c_str(), vireo::CLSID_VireoEngine, vireo::IID_IVireoEngine,
                                 reinterpret_cast<void**>(engine), module);
}

// Index 0, 1 and 2 of depth_failed stand for 8, 15 and 16 bits. With choice 2 and only index 2
// failed the answer is 15; with choice 0 only 8 is tried, even when the higher depths work.
int ChoosePlayDepth(int depth_choice, const std::array<bool, 3>& depth_failed) {
  if (depth_choice >= 2 && !depth_failed[2]) return 16;
  if (depth_choice >= 1 && !depth_failed[1]) return 15;
  if (!depth_failed[0]) return 8;
  return 0;
}

EngineClient::EngineClient(EngineClientHost* host, Creator creator)
    : host_(host), creator_(creator ? std::move(creator) : Creator(&EngineClient::CreateEngine)) {}

EngineClient::~EngineClient() { EngineRelease(); }

// Clearing the pointer makes a second call harmless, which the destructor relies on after an
// earlier release. The library in module_ stays loaded.
void EngineClient::EngineRelease() {
  if (engine_ != nullptr) engine_->Release();
  engine_ = nullptr;
}

// Ends a start whose engine was created but refused its options: the engine and the lock are both
// given up before the caller sees false.
bool EngineClient::FailStart(HRESULT result, const std::string& text) {
  host_->SetEngineReady(false);
  host_->QueueReport(result, "TellarionShow::EngineStart", text);
  EngineRelease();
  start_lock_.Release();
  engine_starting_ = false;
  return false;
}

bool EngineClient::EngineStart() {
  static constexpr const char* kOperation = "TellarionShow::EngineStart";
  if (!use_engine_) return engine_ != nullptr;
  if (!start_lock_.Take()) return false;
  engine_starting_ = true;
  std::string suffix;
  host_->Setting("Local DLL Suffix", &suffix);
  std::string library;
  // This value stands when the library path is too long, so that case is reported like a failed
  // creation.
  HRESULT result = E_FAIL;
  if (EngineLibraryPath(host_->ProgramFolder(), suffix, &library)) {
    IVireoEngine* created = nullptr;
    result = creator_(library, &created, &module_);
    engine_ = SUCCEEDED(result) ? created : nullptr;
    // A creator that reports success without an object counts as failed, since engine_ is
    // dereferenced below.
    if (SUCCEEDED(result) && created == nullptr) result = E_FAIL;
  }
  last_result_ = result;
  if (FAILED(result)) {
    host_->ReportError(result, kOperation, "");
    start_lock_.Release();
    engine_starting_ = false;
    return false;
  }
  host_->SetEngineReady(true);
  std::string options = EngineOptions(suffix);
  if (result = engine_->CommandLine(options.c_str()); FAILED(result)) return FailStart(result, "");
  std::string extra;
  if (host_->Setting("Vireo Command Line", &extra)) {
    if (result = engine_->CommandLine(extra.c_str()); FAILED(result)) return FailStart(result, extra);
  }
  last_result_ = result = engine_->_CheckSavedState();
  // A failure code here does not fail the start; it only leads to the warning about the display
  // test.
  if (SUCCEEDED(result)) {
    host_->SetEngineReady(false);
    // The start lock is still held on a true return. A Win32 mutex belongs to the thread that took
    // it, so EngineInitializeAll must follow on the same thread to release it.
    return true;
  }
  // The engine will test the display at initialisation; the user may decline the blank screen.
  if (!host_->WarningSwitch(1) || host_->ShowWarningDialog("Dialog_Warning_EngineStart") == 1) return true;
  EngineRelease();
  engine_starting_ = false;
  start_lock_.Release();
  return false;
}

bool EngineClient::EngineGetModeResults() {
  if (engine_ == nullptr) return false;
  for (std::size_t i = 0; i < kDepths.size(); ++i) {
    mode_results_[i].size = sizeof(vireo::ModeResult);
    engine_->_GetModeResults(kDepths[i], &mode_results_[i]);
  }
  // Rank 0 marks a depth as unusable for ChoosePlayDepth.
  for (std::size_t i = 0; i < kDepths.size(); ++i) depth_failed_[i] = mode_results_[i].rank == 0;
  depths_computed_ = true;
  PublishModeResults();
  return true;
}

bool EngineClient::EngineInitializeAll() {
  static constexpr const char* kOperation = "TellarionShow::EngineInitializeAll";
  if (!use_engine_ || engine_ == nullptr) {
    start_lock_.Release();
    engine_starting_ = false;
    return engine_ != nullptr;
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  HRESULT result = engine_->InitializeAll(host_->MainWindow());
  last_result_ = result;
  SetCursorPos(cursor.x, cursor.y);
  // Read before the result is checked, so the host receives the mode records of a failed
  // initialisation too, while the engine still exists.
  EngineGetModeResults();
  if (FAILED(result)) {
    host_->SetEngineReady(false);
    host_->HideFullScreenWindow();
    host_->ReportError(result, kOperation, "");
    EngineRelease();
    start_lock_.Release();
    engine_starting_ = false;
    return false;
  }
  // 3 stays when no depth has rank 1. ChoosePlayDepth treats it like 2 and tries 16, 15 and 8 in
  // turn.
  depth_choice_ = 3;
  for (std::size_t i = 0; i < kDepths.size(); ++i)
    if (mode_results_[i].rank == 1) {
      depth_choice_ = int(i);
      break;
    }
  host_->ReportPlayModeWarnings(depth_choice_);
  if (host_->AudioCheck()) {
    HRESULT status = engine_->_GetAudioStatus();
    last_result_ = status;
    // Only S_OK counts as working audio; another success code is treated as a failure.
    audio_available_ = status == 0;
    if (!audio_available_ && host_->WarningSwitch(3)) {
      host_->SetEngineReady(false);
      host_->HideFullScreenWindow();
      if (host_->ShowWarningDialog("Dialog_Warning_AudioFailureOnInit") == 0) {
        // Unlike after a failed InitializeAll, the engine object is kept, so engine() still
        // answers it after this false.
        engine_starting_ = false;
        start_lock_.Release();
        return false;
      }
    }
  } else {
    audio_available_ = true;
  }
  start_lock_.Release();
  engine_starting_ = false;
  return true;
}

void EngineClient::ClearSetUp() {
  setting_up_play_mode_ = false;
  start_pending_ = false;
  cancel_start_ = false;
}

HRESULT EngineClient::EnterPlayMode() {
  if (engine_ == nullptr) return E_FAIL;
  if (in_play_mode_) return S_OK;
  play_depth_ = 0;
  // Needed when play mode is entered without EngineInitializeAll: until the records are read, all
  // three depths count as failed.
  if (!depths_computed_) EngineGetModeResults();
  play_depth_ = ChoosePlayDepth(depth_choice_, depth_failed_);
  if (play_depth_ == 0) return kNoDepthUsable;
  // Where the mouse was goes back once the desktop's mode has come back after play mode.
  POINT cursor{};
  GetCursorPos(&cursor);
  saved_cursor_x_ = cursor.x;
  saved_cursor_y_ = cursor.y;
  HRESULT result = engine_->_InitPlayMode(play_depth_, &mode_value_);
  last_result_ = result;
  // Any code but S_OK means play mode was not entered, which is also how EngineInitPlayMode reads
  // the answer.
  if (result != 0) return result;
  in_play_mode_ = true;
  PublishModeResults();
  return S_OK;
}

bool EngineClient::EngineInitPlayMode() {
  static constexpr const char* kOperation = "TellarionShow::EngineInitPlayMode";
  setting_up_play_mode_ = true;
  if (engine_ == nullptr) {
    ClearSetUp();
    return false;
  }
  if (HRESULT result = EnterPlayMode(); result != S_OK) {
    host_->ReportError(result, kOperation, result == kNoDepthUsable ? "All the CheckPlayModes failed" : "");
    ClearSetUp();
    return false;
  }
  setting_up_play_mode_ = false;
  // A cancel counts only while a start is pending, and both flags are read before they are
  // cleared. A false from here leaves play mode entered, unlike the earlier ones.
  bool go_on = !(start_pending_ && cancel_start_);
  start_pending_ = false;
  cancel_start_ = false;
  return go_on;
}

bool EngineClient::EngineStopPlayMode() {
  cancel_start_ = false;
  if (engine_ == nullptr) return false;
  if (in_play_mode_) {
    play_mode_left_ = true;
    // Set before the engine gives the desktop its mode back, which tells the windows of it.
    cursor_restore_pending_ = true;
    engine_->StopPlayMode(1);
    // Cleared before publishing, so mode_index_in_use answers -1 and no record is marked in use.
    in_play_mode_ = false;
    PublishModeResults();
  }
  play_in_progress_ = false;
  // Posted even when play mode was never entered, so the main window hears of the end in either
  // case.
  host_->PostShowEnded();
  return true;
}

int EngineClient::mode_index_in_use() const {
  for (std::size_t i = 0; i < kDepths.size(); ++i)
    if (in_play_mode_ && kDepths[i] == play_depth_) return int(i);
  return -1;
}

void EngineClient::PublishModeResults() { host_->ModeResultsRead(mode_results_, mode_index_in_use()); }

}  // namespace tellarion

#include "program/player_program.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "chooser/player_chooser_model.h"
#include "norv/user_input.h"
#include "chooser/show_chooser.h"
#include "tellarion/settings_keys.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/help.h"
#include "win/resource.h"
#include "win/shlobj.h"
#include "win/storage.h"
#include "win/timing.h"
#include "win/unknown.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "window/player_window.h"

namespace tellarionplayer {

namespace {

constexpr UINT kCaptionString = 1;
constexpr UINT kMissingShowString = 1025;
constexpr HRESULT kMissingContent = static_cast<HRESULT>(0xE8110001u);
constexpr int kReadAccess = 4;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace

TellarionPlayerProgram::TellarionPlayerProgram(const tellarion::StartValues& start)
    : ProgramBase(start, "TELLARIONPLAYER.EXE", 1, 1, 0) {
  walk_.show_path = CommandLineShowPath(start.command_line ? start.command_line : "");
  walk_.play_once = true;
  walk_.repeat = false;
  walk_.selected_count = 0;
  set_close_after_show(false);
}

TellarionPlayerProgram::~TellarionPlayerProgram() {
  BindPlayerShowControls(nullptr);
  controls_.reset();
  playback_.reset();
}

bool TellarionPlayerProgram::Initialize() {
  PlayerWindow window(this);
  if (!window.Prepare()) return false;
  if (previous_instance() == nullptr) window.RegisterClass();
  return true;
}

bool TellarionPlayerProgram::SetShowPath(const char* path) {
  walk_.show_path = path ? path : "";
  show()->SetShowFileName(walk_.show_path.c_str());
  return true;
}

bool TellarionPlayerProgram::PlayShowFrom(std::int32_t start_index, std::int32_t flag) {
  return ProgramBase::PlayShowFrom(start_index, flag);
}

bool TellarionPlayerProgram::ShowEnded() {
  ProgramBase::ShowEnded();
  return true;
}

void TellarionPlayerProgram::PlaceWindow(bool topmost, bool full_screen) {
  HWND window = main_hwnd();
  if (window == nullptr) return;
  if (full_screen) {
    SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, ScreenWidth(), ScreenHeight(),
                 topmost ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  } else {
    SetWindowPos(window, HWND_NOTOPMOST, (ScreenWidth() - 400) / 2 - 100, (ScreenHeight() - 80) / 2 - 100, 400,
                 80, SWP_HIDEWINDOW);
  }
}

bool TellarionPlayerProgram::ChooseShows(ShowPathList* list, int* selected_count) {
  if (!StartEngine()) return false;
  PlaceWindow(false, false);
  show()->SetLastResult(0);
  // The chooser offers the depths the engine graded when the program started.
  playback_->UpdateDepthSummary();
  keep_on_top_ = false;
  const bool chosen = RunShowChooser(*this, list, selected_count);
  keep_on_top_ = true;
  return chosen;
}

std::optional<std::string> TellarionPlayerProgram::Locate(const std::string& entry) {
  FileProbe probe;
  probe.readable = [](const std::string& path) { return _access(path.c_str(), kReadAccess) == 0; };
  probe.resolve_shortcut = [this](const std::string& path) -> std::optional<std::string> {
    std::string target;
    if (FAILED(ResolveShortcut(path.c_str(), &target)) || target.empty()) return std::nullopt;
    return target;
  };
  probe.full_path = [](const std::string& path) {
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
  };
  return LocateShow(entry, startup_folder(), shows_folder(), probe);
}

void TellarionPlayerProgram::ShowMissing(const std::string& entry) {
  const std::string body = MissingShowMessage(LoadText(kMissingShowString), entry);
  const std::string caption = LoadText(kCaptionString);
  // The log keeps what the box said, for a run nobody watched.
  std::string line = body.substr(0, body.find('\n'));
  AppendLogLine("TellarionPlayer: " + line);
  tellarion::MessageBoxWindow box(nullptr, body.c_str(), caption.c_str(), MB_OK);
}

bool TellarionPlayerProgram::PrepareShow(const std::string& path, int selected_count) {
  // Container shows are read through the engine: it starts now that a show is to be played.
  if (!StartEngine()) return false;
  show()->SetShowFileName(path.c_str());
  // A file that is no show (or holds no item) is as unreadable as a missing one.
  if (!show()->ReadShowFile() || show()->GetObjectCount() < 1) {
    ShowMissing(path);
    return false;
  }
  if (selected_count <= 1 && !show()->CheckAllFiles() &&
      !ReportError(kMissingContent, "TellarionPlayerProgram::Run", "tellarionplayer", __LINE__, nullptr, true, true,
                   false)) {
    return false;
  }
  // A show named on the command line plays once from start to end and then the program ends;
  // each show of a selection ends so that the next can follow. Neither starts over, whatever its
  // file asks (the file itself is not changed).
  if (selected_count >= 2 || IsPlayOnce())
    if (tellarion::ShowObject* whole = show()->GetShowObject()) whole->SetBoolProperty(tellarion::property::kLoop, false);
  return true;
}

int TellarionPlayerProgram::PlayPreparedShow() {
  keep_on_top_ = true;
  PlaceWindow(true, true);
  const std::string items = std::to_string(show()->GetObjectCount());
  AppendLogLine("TellarionPlayer: read " + walk_.show_path + " (" + items + " items)");
  if (!PlayShowFrom(0, 0)) {
    AppendLogLine("TellarionPlayer: " + walk_.show_path + " could not be played");
    FlushQueuedReports(true);
    return 1;
  }
  waited_in_vain_ = false;
  PumpUntilShowEnds();
  const HRESULT result = playback_->last_result();
  if (FAILED(result)) show()->SetLastResult(result);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(result));
  AppendLogLine("TellarionPlayer: played " + walk_.show_path + " (" + items + " items), result " + hex);
  return FAILED(result) || waited_in_vain_ ? 1 : 0;
}

void TellarionPlayerProgram::PumpUntilShowEnds() {
  MSG message{};
  auto pump = [&] {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The program is asked to end while a show plays: stop the show, keep the request.
        playback_->Abort();
        PostQuitMessage(static_cast<int>(message.wParam));
        return false;
      }
      if (main_window() != nullptr &&
          TranslateAcceleratorA(main_hwnd(), main_window()->accelerators(), &message) != 0) {
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    return true;
  };
  // Each round is bounded; an abort ends the play within the thread's own bound.
  const bool input_possible = norv::user_input_possible();
  while (!playback_->WaitForEnd(10)) {
    if (!pump()) {
      playback_->WaitForEnd(10000);
      break;
    }
    if (!input_possible && playback_->IsPaused() && !waited_in_vain_) {
      // Nobody can press a key here: waiting would only run the clock (and the recorded sound)
      // on for ever.
      waited_in_vain_ = true;
      AppendLogLine("TellarionPlayer: " + walk_.show_path +
                    " waits for a key or a click, which cannot come on the headless display; the play ends here");
      playback_->Abort();
    }
  }
  // The thread's last messages (the end of the show) are handled before the next show.
  pump();
}

void TellarionPlayerProgram::OpenHelp(HWND window) {
  char subject[64];
  std::snprintf(subject, sizeof subject, "Tellarion Error Report (Error #%lX)   ",
                static_cast<unsigned long>(static_cast<std::uint32_t>(GetLastResult())));
  {
    std::lock_guard lock(log_lock());
    log().SetString(tellarion::keys::kLogErrorSubject, subject);
    log().Save();
  }
  WinHelpA(window, (HelpFolderWithSeparator(help_folder()) + "TellarionPlayer.hlp").c_str(), HELP_FINDER, 0);
}

void TellarionPlayerProgram::ResetAbort() { show()->SetAbortRequested(false); }
bool TellarionPlayerProgram::IsAborted() { return show()->IsAbortRequested(); }
bool TellarionPlayerProgram::LastResultFailed() { return show()->GetLastResult() < 0; }
bool TellarionPlayerProgram::IsInPlayMode() { return show()->IsInPlayMode(); }
void TellarionPlayerProgram::StopPlayMode() { show()->SetShowState(tellarion::kShowStateStopPlayMode); }
void TellarionPlayerProgram::EndShowThread() { show()->SetShowState(tellarion::kShowStateExit); }

void TellarionPlayerProgram::MakePlayback() {
  if (playback_ != nullptr) return;
  playback_ = std::make_unique<tellarion::ShowPlayback>(this, show());
  controls_ = std::make_unique<PlaybackControls>(playback_.get(), show());
  BindPlayerShowControls(controls_.get());
}

// The engine starts before any show is read (container shows are read through it) and before
// the chooser, which offers the depths its analysis graded; not before a show named on the
// command line has been found, so that a missing show is answered at once.
bool TellarionPlayerProgram::StartEngine() {
  MakePlayback();
  if (engine_failed_) return false;
  if (playback_->StartEngine()) {
    playback_->UpdateDepthSummary();
    return true;
  }
  engine_failed_ = true;
  AppendLogLine("TellarionPlayer: the engine could not be started; no show can be played");
  PlaceWindow(false, false);
  FlushQueuedReports(true);
  return false;
}

bool TellarionPlayerProgram::Run() {
  exit_code_ = 0;
  if (!is_set_up() && !Setup()) return false;
  auto window = std::make_unique<PlayerWindow>(this);
  if (!window->Prepare()) return false;
  window->Create();
  main_window_ = std::move(window);
  keep_on_top_ = true;
  PlaceWindow(false, true);
  MakePlayback();
  show()->SetShowState(tellarion::kShowStateIdle);
  show()->SetLastResult(0);
  walk_.selected_count = 0;
  SetTimer(main_hwnd(), 0, 10, nullptr);
  const bool chosen = WalkPlayLists(walk_, *this);
  KillTimer(main_hwnd(), 0);
  main_window_.reset();
  // Nothing could play without the engine: a caller must not take the run for a success.
  if (engine_failed_) {
    exit_code_ = 1;
    return false;
  }
  if (!chosen) return false;
  exit_code_ = walk_.exit_code;
  return true;
}

}  // namespace tellarionplayer

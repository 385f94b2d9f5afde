/*
 * Takes the program from its command line to its message loop and back down again. The constructor
 * settles which show is meant and whether it is to be played or loaded; Initialize registers the
 * window classes, SetupOle prepares drag and drop, and Run makes the main window and the engine.
 * Run then either plays the show at once or builds the editing screen before it enters the message
 * loop. The show path and the autoplay and autoload flags steer that choice. The destructor takes
 * everything down in an order that matters.
 */
#include "program/tellarion_program.h"

#include <cstdio>

#include "ctlkit/control.h"
#include "mainwindow/dragged_window.h"
#include "mainwindow/property_window.h"
#include "mainwindow/save_as_window.h"
#include "mainwindow/tellarion_window.h"
#include "program/bin_window.h"
#include "program/command_line.h"
#include "program/drop_target.h"
#include "program/package_panel.h"
#include "program/panel_sink.h"
#include "rvx/ipicon_cache.h"
#include "tellarion/settings_keys.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/wait.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/sync.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace tellarion::app {

namespace {

constexpr UINT kAutoloadFailedString = 49;
constexpr UINT kAutoplayFailedString = 50;
constexpr const char kShowWarning4[] = "Show Warning 4";

// Asks for the attributes without opening anything, so a folder counts as existing too. A failed
// call leaves the error code that report_missing picks up.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::atomic<TellarionProgram*> TellarionProgram::current_{nullptr};

TellarionProgram* TellarionProgram::Current() { return current_.load(); }

// The order counts: the command line must be read before set_close_after_show, since it sets
// autoplay_. The show controls get a function instead of a pointer because playback_ is still
// empty here and is made only in StartEngine.
TellarionProgram::TellarionProgram(const StartValues& start)
    : ProgramBase(start, "TELLARION.EXE", 1, 1, 0), layout_(DefaultWindowLayout()) {
  current_.store(this);
  show_controls_ = MakeShowControls(show(), [this] { return playback_.get(); });
  InterpretCommandLine(start.command_line);
  ReadWindowLayout();
  // FALSE leaves the mutex unowned. Its name is shared, so another process in the same session
  // that creates it gets the same mutex.
  bin_mutex_.reset(CreateMutexA(nullptr, FALSE, bin_mutex_name_));
  ReadWarnings();
  // The show ends the program after an autoplayed show.
  set_close_after_show(autoplay_);
}

// Only records what to do; no show is read here. With both an autoload show A and an autoplay show
// B present, A's path is set first, then B's replaces it and auto_load_ goes back to false.
void TellarionProgram::InterpretCommandLine(const char* command_line) {
  if (command_line == nullptr) return;
  const CommandLineShows shows = ParseCommandLine(command_line);
  auto report_missing = [this](UINT string_id, const char* fallback, int line, const std::string& name) {
    // The error code is taken before anything else, because LoadText may call the system and
    // overwrite it.
    const DWORD error = GetLastError();
    std::string format = LoadText(string_id);
    if (format.empty()) format = fallback;
    const std::string text = FormatMissingFile(format, name);
    ReportError(static_cast<HRESULT>(error), "TellarionProgram::TellarionProgram", "tellarion", line, text.c_str(),
                true, false, false);
  };
  if (shows.autoload) {
    if (!shows.autoload->empty() && FileExists(*shows.autoload)) {
      auto_load_ = true;
      SetShowPath(*shows.autoload);
    } else {
      report_missing(kAutoloadFailedString, "Autoload error.  File %s not found.", 182, *shows.autoload);
      SetShowPath(NextFreeShowName(shows_folder(), FileExists));
    }
  }
  if (shows.autoplay) {
    if (!shows.autoplay->empty() && FileExists(*shows.autoplay)) {
      // Autoplay wins over a show named to be loaded.
      autoplay_ = true;
      auto_load_ = false;
      SetShowPath(*shows.autoplay);
    } else {
      report_missing(kAutoplayFailedString, "Autoplay error.  File %s not found.", 209, *shows.autoplay);
      // A show accepted for loading stays the one that is loaded.
      if (!auto_load_) SetShowPath(NextFreeShowName(shows_folder(), FileExists));
    }
  }
}

// Starting from the defaults again keeps a repeated call from building on the values of an earlier
// one. The app:: prefix is needed, as the plain name would find this member instead of the free
// function.
bool TellarionProgram::ReadWindowLayout() {
  layout_ = DefaultWindowLayout();
  app::ReadWindowLayout(settings(), &layout_);
  return true;
}

void TellarionProgram::ReadWarnings() {
  show_warning4_ = ReadWarningSwitch(settings(), kShowWarning4);
  std::string kept;
  // The raw text has to be fetched before SetWarningEnabled runs, as it is written back
  // afterwards. When the key was absent, nothing is written back.
  const bool present = settings().GetString(keys::kShowWarning5, &kept);
  SetWarningEnabled(5, ReadWarningSwitch(settings(), keys::kShowWarning5));
  // The user's own wording stays in the file.
  if (present) settings().SetString(keys::kShowWarning5, kept.c_str());
}

// Strips a quote at either end and makes sure of one separating backslash: a folder of "C:\App"
// with its quotes and the name LastShow.tlv give C:\App\LastShow.tlv. The quotes go first, since a
// closing one would hide a backslash already there.
std::string TellarionProgram::ProgramFolderFile(const char* name) const {
  std::string folder = program_folder();
  if (!folder.empty() && folder.back() == '"') folder.pop_back();
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + name;
}

TellarionWindow* TellarionProgram::window() const { return dynamic_cast<TellarionWindow*>(main_window()); }

void TellarionProgram::EnterProgramFolder() {
  std::string folder = program_folder();
  if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  // _chdrive counts drives from 1 for A, so C gives 67 - 65 + 1 = 3. The cast to unsigned char is
  // needed because toupper is undefined for negative values. A path without a drive letter, such
  // as a network share, skips this step.
  if (folder.size() > 1 && folder[1] == ':') _chdrive(std::toupper(static_cast<unsigned char>(folder[0])) - 'A' + 1);
  SetCurrentDirectoryA(folder.c_str());
}

bool TellarionProgram::Initialize() {
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // Each class is registered once through a throw-away object of it.
  {
    // The braces end each object's life right after its registration; the window class itself
    // stays registered for the process, ready for the real windows made later.
    TellarionWindow main(this, main_window_host_);
    main.Prepare();
    main.RegisterClass();
  }
  {
    TellarionBinWindow bin(this);
    bin.Prepare();
    bin.RegisterClass();
  }
  {
    TellarionDraggedWindow dragged(this, window_host_);
    dragged.Prepare();
    dragged.RegisterClass();
  }
  {
    TellarionSaveAsWindow save_as(this, window_host_, window_host_);
    save_as.Prepare();
    save_as.RegisterClass();
  }
  {
    PackageShowPanel package(this);
    package.Prepare();
    package.RegisterClass();
  }
  {
    TellarionPropertyWindow property(this, window_host_);
    property.Prepare();
    property.RegisterClass();
  }
  return true;
}

bool TellarionProgram::SetupOle() {
  if (ole_initialized_) return true;
  // A thread on which OLE was already started answers S_FALSE, which also counts as success here.
  // Each success needs its own OleUninitialize, which is why the destructor goes by this flag.
  ole_initialized_ = SUCCEEDED(OleInitialize(nullptr));
  if (!ole_initialized_) return false;
  panel_sink_ = new TellarionPanelSink(this);
  drop_target_ = new TellarionDropTarget(*this);
  IUnknown* unknown = nullptr;
  if (SUCCEEDED(drop_target_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
    // The external lock holds its own reference, so the one from QueryInterface can be dropped at
    // once. The destructor must undo the lock with a matching FALSE call.
    CoLockObjectExternal(unknown, TRUE, TRUE);
    unknown->Release();
  }
  // Named with its class to reach the base's part; a plain Setup() would be the override that
  // leads back to this method.
  ApplicationBase::Setup();
  return true;
}

bool TellarionProgram::CreateMainWindow() {
  auto window = std::make_unique<TellarionWindow>(this, main_window_host_);
  if (!window->Prepare()) return false;
  // The object is handed over before Create, so it is already the program's main window while the
  // creation messages arrive. If Prepare fails, main_window_ keeps what it held.
  main_window_ = std::move(window);
  // Created hidden; the editing start shows it.
  main_window_->Create();
  return true;
}

bool TellarionProgram::StartEngine() {
  if (playback_ == nullptr) playback_ = std::make_unique<ShowPlayback>(this, show(), Factories().engine);
  return playback_->StartEngine();
}

// The main window comes before the engine, which is started on it. False means that the start
// failed. True is also the answer for an autoplayed show that could not be played, in which case
// exit_code_ is left as it was.
bool TellarionProgram::Run() {
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  EnterProgramFolder();
  if (!ole_initialized_ && !SetupOle()) return false;

  if (!CreateMainWindow()) return false;
  if (show() == nullptr) return false;
  if (!StartEngine()) return false;
  ReadDesktopMode();

  if (autoplay_) {
    show()->SetShowFileName(show_path_.c_str());
    show()->ReadShowFile();
    // An autoplayed show plays once and the program ends with it, whatever its file asks (the
    // file itself is not changed): a looping show would never end the program.
    if (ShowObject* whole = show()->GetShowObject(); whole != nullptr) whole->SetBoolProperty(property::kLoop, false);
    // A show that does not start has nothing to end it: the program ends here.
    if (!PlayShow(0)) {
      AppendLogLine("Tellarion: " + show_path_ + " could not be played");
      FlushQueuedReports(true);
      return true;
    }
    exit_code_ = MessageLoop();
    return true;
  }
  if (!StartEditing()) return false;
  exit_code_ = MessageLoop();
  return true;
}

// The main panel's builder comes before CreateStoryboards because it may have made the strips
// itself; the window is shown only once its panel and backdrops are built. The show is loaded
// last, when the strips and the bin can display it.
bool TellarionProgram::StartEditing() {
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (!CreateMainDisplay()) return false;
  InitDraggedWindow();
  CreatePiconCache();
  if (!Factories().build_main_panel || !Factories().build_main_panel(*this)) return false;
  if (storyboard_ == nullptr) CreateStoryboards();
  BuildBackdrops();
  ShowWindow(main_hwnd(), SW_SHOW);
  // The window is remembered only when the registration succeeded, so the destructor revokes
  // exactly what was registered.
  if (drop_target_ != nullptr && SUCCEEDED(RegisterDragDrop(main_hwnd(), drop_target_))) drop_window_ = main_hwnd();
  if (!Factories().create_bin_browser || !Factories().create_bin_browser(*this)) return false;
  show()->SetShowFileName(show_path_.c_str());
  LoadStartupShow();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return true;
}

void TellarionProgram::LoadStartupShow() {
  char kept[260] = {};
  // The folder box doubles as the status line during the load. Its text is kept here, up to 259
  // characters and the closing zero, and put back at the end.
  if (folder_path_box_ != nullptr) folder_path_box_->GetText(kept, sizeof kept);
  std::string status = LoadText(16);
  if (status.empty()) status = "Loading show....";
  if (auto_load_) {
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (folder_path_box_ != nullptr) {
      folder_path_box_->SetText(status.c_str());
      folder_path_box_->Invalidate(nullptr, TRUE);
    }
    show()->SetShowFileName(show_path_.c_str());
    show()->ReadShowFile();
    // The show tile shows the loaded show, as a show opened from the bin does.
    if (RefreshShowTile()) show_tile_->Redraw();
    if (storyboard_ != nullptr) storyboard_->Rebuild();
    PackagePanelChanged();
    if (!show()->CheckAllFiles()) {
      ReportError(static_cast<HRESULT>(0xE8110001u), "TellarionProgram::Run", "tellarion", 6374, nullptr, true, false,
                  false);
      PointAtFirstMissingFile();
    }
  } else {
    NewShow();
  }
  if (folder_path_box_ != nullptr) {
    folder_path_box_->SetText(kept);
    folder_path_box_->Invalidate(nullptr, TRUE);
  }
  SyncStoryboardSlider();
  UpdateMainPanelButtons();
}

// The show's own sound is looked at first. If it is present or none is named, the fault lies with
// an item; otherwise the show tile's sound cell is selected and its panel opened.
void TellarionProgram::PointAtFirstMissingFile() {
  ShowObject* whole = show()->GetShowObject();
  const int sound_status = whole != nullptr ? whole->sound_file_status : kStatusNoFile;
  if (sound_status == kStatusPresent || sound_status == kStatusNoFile) {
    const int index = show()->FindFirstProblemItem();
    ShowObject* item = show()->GetObject(index);
    // This flag also picks the cell: an item whose picture is present must lack its sound, so true
    // selects the audio cell, while a missing picture gives false and selects the picture.
    const bool main_present = item != nullptr && item->file_status == kStatusPresent;
    if (storyboard_ != nullptr) storyboard_->Select(index, true, main_present, false);
    OpenPropertyPanel(index, main_present, false);
  } else {
    if (show_tile_ != nullptr) show_tile_->Select(0, false, true, false);
    OpenPropertyPanel(0, true, true);
  }
}

// Any earlier cache is released first, so a repeated call does not leak it. A cache whose Init
// fails is released as well: picon_cache_ is either ready for use or null, and editing goes on
// without it.
bool TellarionProgram::CreatePiconCache() {
  ReleasePiconCache();
  if (!Factories().create_picon_cache) return false;
  HRESULT result = Factories().create_picon_cache(&picon_cache_);
  SetLastResultCode(result);
  if (SUCCEEDED(result) && picon_cache_ != nullptr) {
    result = picon_cache_->Init();
    SetLastResultCode(result);
    if (FAILED(result)) ReleasePiconCache();
  } else {
    picon_cache_ = nullptr;
  }
  return picon_cache_ != nullptr;
}

void TellarionProgram::ReleasePiconCache() { ReleaseInto(picon_cache_); }

void TellarionProgram::set_main_panel(INorvPanel* panel) {
  // The new reference is taken before the old one is dropped. Setting the same panel again then
  // moves its count from 1 to 2 and back to 1; the other way round it would reach 0 and destroy
  // the panel. The three setters below follow the same order, and null just lets go of the old
  // object.
  if (panel != nullptr) panel->AddRef();
  ReleaseInto(main_panel_);
  main_panel_ = panel;
}

void TellarionProgram::set_folder_path_box(INorvControl* box) {
  if (box != nullptr) box->AddRef();
  ReleaseInto(folder_path_box_);
  folder_path_box_ = box;
}

void TellarionProgram::set_storyboard_slider(INorvControl* slider) {
  if (slider != nullptr) slider->AddRef();
  ReleaseInto(storyboard_slider_);
  storyboard_slider_ = slider;
}

void TellarionProgram::set_options_button(INorvControl* button) {
  if (button != nullptr) button->AddRef();
  ReleaseInto(options_button_);
  options_button_ = button;
}

void TellarionProgram::set_storyboards(std::unique_ptr<StoryboardStrip> show_tile,
                                       std::unique_ptr<StoryboardStrip> storyboard) {
  show_tile_ = std::move(show_tile);
  storyboard_ = std::move(storyboard);
}

// Everything is released in a fixed order, each step only for what exists.
TellarionProgram::~TellarionProgram() {
  // The sound thread uses the program until it ends, so it has to be finished before any member is
  // released.
  EndSoundThread();
  HWND main = main_hwnd();
  // The window may have been destroyed before the program, and its handle is then no longer valid
  // for KillTimer.
  const bool main_alive = main != nullptr && IsWindow(main);
  if (bin_tick_timer != 0 && main_alive) KillTimer(main, bin_tick_timer);
  if (click_guard_timer != 0 && main_alive) KillTimer(main, click_guard_timer);
  for (ProcessRecord* record : {&help_process, &volume_process}) {
    // Closing these handles only gives up the program's hold on them; a help host or volume
    // control still open keeps running.
    if (record->process != nullptr) CloseHandle(record->process);
    if (record->thread != nullptr) CloseHandle(record->thread);
    *record = ProcessRecord{};
  }
  // The scratch show of the program folder goes, whatever made it.
  const std::string last_show = ProgramFolderFile("LastShow.tlv");
  if (FileExists(last_show)) DeleteFileA(last_show.c_str());
  if (save_as_panel_ != nullptr) save_as_panel_->Release();
  save_as_panel_ = nullptr;
  saved_item_record_.reset();
  save_as_window.reset();
  property_window.reset();
  retired_property_window.reset();
  ReleaseInto(property_panel_);
  show_tile_.reset();
  dragged_window_.reset();
  ReleaseInto(main_panel_);
  storyboard_.reset();
  bin_window.reset();
  package_panel.reset();
  ReleaseInto(storyboard_slider_);
  ReleaseInto(options_button_);
  ReleaseInto(wmx_dragged_item_);
  ReleaseInto(wmx_);
  if (picon_cache_ != nullptr) ReleasePiconCache();
  bin_browser_.reset();
  ReleaseInto(folder_path_box_);
  // The picture buffers belong to the raster object, so they must be freed before it is released.
  // The display was let go above and no longer draws from the backdrops.
  if (zxr_ != nullptr) {
    if (pending_show_picture != nullptr) zxr_->FreeBuffer(pending_show_picture);
    if (show_backdrop_ != nullptr) zxr_->FreeBuffer(show_backdrop_);
    if (storyboard_backdrop_ != nullptr) zxr_->FreeBuffer(storyboard_backdrop_);
  }
  show_backdrop_ = storyboard_backdrop_ = nullptr;
  pending_show_picture = nullptr;
  ReleaseInto(zxr_);
  if (drop_target_ != nullptr) {
    // The registration is revoked even when the window has gone before the program.
    if (drop_window_ != nullptr) RevokeDragDrop(drop_window_);
    drop_window_ = nullptr;
    IUnknown* unknown = nullptr;
    if (SUCCEEDED(drop_target_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)))) {
      CoLockObjectExternal(unknown, FALSE, TRUE);
      unknown->Release();
    }
    drop_target_->Release();
    drop_target_ = nullptr;
  }
  bin_mutex_.close();
  ReleaseInto(panel_sink_);
  // The engine goes with the show, before the window it was started on.
  playback_.reset();
  main_window_.reset();
  // OLE is shut down only after the interface pointers above have been released, since calls on
  // them are not valid afterwards.
  if (ole_initialized_) OleUninitialize();
  TellarionProgram* self = this;
  // The pointer is cleared only while it still names this object, so a program made in the
  // meantime stays current. The local copy is needed because a failed exchange writes the found
  // value into it.
  current_.compare_exchange_strong(self, nullptr);
}

}  // namespace tellarion::app

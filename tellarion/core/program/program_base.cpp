/*
 * Holds the settings, the log, the folders and the show, runs the Windows message loop and tears
 * everything down at the end. The constructor depends on its order: it notes the current folder
 * and the content folders first, then makes the program folder current and builds the log and
 * settings paths from it. Stored settings are then read over the values set so far, and the show
 * is made last, after COM is started. The destructor saves settings and log before it lets go of
 * the show, COM and the window.
 */
#include "tellarion/program_base.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "tellarion/log_layout.h"
#include "tellarion/settings_keys.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/window_base.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/module.h"
#include "win/shlobj.h"
#include "win/storage.h"
#include "win/user_constants.h"

namespace tellarion {

// Set by the constructor and cleared by the destructor, so it is null outside the life of a
// program object.
std::atomic<ProgramBase*> ProgramBase::instance_pointer_{nullptr};

ApplicationBase::ApplicationBase(const StartValues& start)
    : show_command_(start.show_command),
      instance_(start.instance),
      previous_instance_(start.previous_instance),
      command_line_(start.command_line == nullptr ? "" : start.command_line) {}

ApplicationBase::~ApplicationBase() = default;

// The state moves from 0 to 1 on the first call; a later call leaves whatever state has been
// reached.
bool ApplicationBase::Setup() {
  if (setup_state_ == 0) setup_state_ = 1;
  return true;
}

bool ApplicationBase::Initialize() { return true; }

// Without a message loop of its own, this just reports whether there is a main window;
// ProgramBase::Run replaces it with the real loop.
bool ApplicationBase::Run() { return main_window_ != nullptr; }

HWND ApplicationBase::main_hwnd() const { return main_window_ ? main_window_->hwnd() : nullptr; }

namespace {

std::string CurrentFolder() {
  char folder[MAX_PATH] = {};
  DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  // When the buffer is too small the system returns the size it needs, so a length at or above the
  // buffer size means failure, and the result is empty.
  return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

std::string UpperCase(std::string text) {
  // toupper takes an int in the range of unsigned char; without the inner cast, characters above
  // 127 could be passed as negative values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string ModulePath(const StartValues& start) {
  // A path given in the start values wins over asking the system.
  if (!start.module_path.empty()) return start.module_path;
  char path[512] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that does not fit is cut and reported with the full buffer size, so a length of 512 is
  // refused here instead of yielding a truncated path.
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

}  // namespace

ProgramBase::ProgramBase(const StartValues& start, const char* executable_name, int major_version,
                         int minor_version, std::int32_t spare)
    : ApplicationBase(start),
      executable_name_(executable_name == nullptr ? "" : executable_name),
      major_version_(major_version),
      minor_version_(minor_version),
      spare_(spare) {
  instance_pointer_.store(this);
  // At most the first 4095 characters are kept in the copy.
  command_line_copy_ = std::string(command_line_).substr(0, 4095);

  // Must be read before FindProgramFolder, which changes the current folder. LoadContentFolders
  // also starts from the current folder, but puts it back.
  startup_folder_ = CurrentFolder();
  LoadContentFolders();

  FindProgramFolder(ModulePath(start));

  // Help lives beside the program folder.
  help_folder_ = program_folder_;
  // The trailing backslash has to go first, or the search for the last one would find it and not
  // the parent. "C:\APPS\SHOW\" becomes "C:\APPS\SHOW" and then "C:\APPS\Help". Without any
  // backslash, the help folder stays equal to the program folder.
  if (!help_folder_.empty() && help_folder_.back() == '\\') help_folder_.pop_back();
  if (std::size_t slash = help_folder_.rfind('\\'); slash != std::string::npos)
    help_folder_ = help_folder_.substr(0, slash) + "\\Help";

  log_.SetPath((program_folder_ + keys::kLogFileName).c_str());
  log_.SetString(keys::kLogVersion, LogVersionText(major_version_, minor_version_).c_str());
  log_.SetString(keys::kLogBuildTime, LogBuildTimeText().c_str());
  log_.SetString(keys::kLogRunTime, LogRunTimeNow().c_str());

  settings_.SetPath((program_folder_ + keys::kSettingsFileName).c_str());
  // ReadSettings looks values up in the loaded settings, so the load comes first.
  settings_.Load();
  ReadSettings();

  // The desktop icon saver belongs to the packaging work and is not made here yet; the setting
  // that would switch it off is kept.
  com_initialized_ = SUCCEEDED(CoInitialize(nullptr));
  show_ = std::make_unique<TellarionShow>(this);
}

ProgramBase::~ProgramBase() {
  settings_.Save();
  {
    // The log can be written through AppendLogLine, which takes the same lock.
    std::lock_guard lock(log_lock_);
    log_.Save();
  }
  // Goes before CoUninitialize, the reverse of the constructor, so that the show's destructor
  // still runs with COM started.
  show_.reset();
  // Only a successful CoInitialize is balanced. S_FALSE, meaning COM was already started on this
  // thread, counts as success and needs its own CoUninitialize too.
  if (com_initialized_) CoUninitialize();
  {
    std::lock_guard lock(queue_lock_);
    report_queue_.clear();
  }
  main_window_.reset();
  ProgramBase* self = this;
  // Clears the pointer only if it still names this object; one stored since by another instance
  // stays.
  instance_pointer_.compare_exchange_strong(self, nullptr);
}

// Takes the part of the path before the executable's name, or the drive and directory when that
// name is not found. The result ends in a separator, because file names are appended to it
// directly; an empty path gives an empty folder and leaves the current folder alone.
void ProgramBase::FindProgramFolder(const std::string& module_path) {
  std::string path = module_path;
  if (!path.empty() && path.front() == '"') path.erase(0, 1);
  if (!path.empty() && path.back() == '"') path.pop_back();
  // The search below is case-sensitive, so the executable's name must be given in capitals to
  // match. The program folder is therefore kept in capitals as well.
  path = UpperCase(path);
  std::string folder;
  std::size_t at = *executable_name_ != '\0' ? path.find(executable_name_) : std::string::npos;
  if (at != std::string::npos) {
    folder = path.substr(0, at);
  } else {
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, ext[_MAX_EXT] = {};
    _splitpath(path.c_str(), drive, dir, name, ext);
    folder = std::string(drive) + dir;
  }
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  // The program folder stays current for the rest of the run (its drive with it).
  if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
  program_folder_ = folder;
}

void ProgramBase::ReadSettings() {
  std::string text;
  // Content folders were found before the settings were loaded, so switching separation off has to
  // redirect the recorded sounds here.
  if (settings_.GetString(keys::kSeparateRecordedSounds, &text) && EqualsNoCase(text, "false")) {
    separate_recorded_sounds_ = false;
    recorded_sounds_folder_ = sounds_folder_;
  }
  const std::pair<const char*, std::atomic<bool>*> warnings[] = {
      {keys::kShowWarning1, &warning1_}, {keys::kShowWarning2, &warning2_}, {keys::kShowWarning3, &warning3_}};
  for (auto [key, flag] : warnings) {
    if (settings_.GetString(key, &text)) {
      flag->store(!EqualsNoCase(text, "false"));
    } else {
      // A missing warning is written back as "true", so the key appears in the settings when they
      // are saved; the flag itself keeps its value.
      settings_.SetString(key, "true");
    }
  }
  std::int32_t level = 0;
  // Each level is assigned only when its key is read successfully, so a missing key keeps the
  // present level and never picks up the one read before it.
  if (settings_.GetLong(keys::kDebugLevel, &level)) debug_level_ = level;
  if (settings_.GetLong(keys::kLoggingLevel, &level)) logging_level_ = level;
  if (settings_.GetLong(keys::kReportingLevel, &level)) reporting_level_ = level;
  if (settings_.GetString(keys::kUseIconSaver, &text)) icon_saver_wanted_ = !EqualsNoCase(text, "No");
  if (settings_.GetString(keys::kLocalDllSuffix, &text)) local_library_suffix_ = text;
}

bool ProgramBase::warning_enabled(int number) const {
  switch (number) {
    case 1: return warning1_;
    case 2: return warning2_;
    case 3: return warning3_;
    case 5: return warning5_;
    default: return false;
  }
}

void ProgramBase::SetWarningEnabled(int number, bool on) {
  const char* key = nullptr;
  switch (number) {
    case 1: warning1_ = on; key = keys::kShowWarning1; break;
    case 2: warning2_ = on; key = keys::kShowWarning2; break;
    case 3: warning3_ = on; key = keys::kShowWarning3; break;
    case 5: warning5_ = on; key = keys::kShowWarning5; break;
    // Leaves before the settings are touched, since there is no key for an unknown number.
    default: return;
  }
  settings_.SetString(key, on ? "true" : "false");
}

void ProgramBase::SetFolders(const std::string& program_folder, const std::string& startup_folder) {
  program_folder_ = FolderWithBackslash(program_folder);
  startup_folder_ = startup_folder;
  content_root_ = startup_folder;
}

std::string ProgramBase::current_drive() const {
  // A stored drive wins. Otherwise "D:\Shows" gives "D:", and a folder without a drive letter,
  // such as a network path, gives "C:".
  if (!current_drive_.empty()) return current_drive_;
  std::string folder = CurrentFolder();
  return folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 2) : std::string("C:");
}

bool ProgramBase::Setup() { return ApplicationBase::Setup(); }
bool ProgramBase::Initialize() { return ApplicationBase::Initialize(); }

bool ProgramBase::Run() {
  if (main_window_ == nullptr) return false;
  MSG message{};
  // GetMessage returns 0 for WM_QUIT and -1 on an error; comparing with 0 ends the loop for both.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // A keystroke turned into a command has been dealt with and must not be dispatched a second
    // time.
    if (TranslateAcceleratorA(main_window_->hwnd(), main_window_->accelerators(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // For WM_QUIT, wParam carries the code passed to PostQuitMessage.
  exit_code_ = static_cast<int>(message.wParam);
  return true;
}

bool ProgramBase::CopyLogToEngineLog() {
  std::lock_guard lock(log_lock_);
  // The namespace is spelled out to reach the free function; the bare name would find this method.
  return tellarion::CopyLogToEngineLog(log_, program_folder_.c_str());
}

void ProgramBase::AppendLogLine(const std::string& line) {
  std::lock_guard lock(log_lock_);
  log_.AppendLine(line.c_str());
}

bool ProgramBase::SetAudioCheck(bool on) {
  audio_check_ = on;
  return true;
}

bool ProgramBase::SetShowEnded(bool ended) {
  show_ended_ = ended;
  return true;
}

bool ProgramBase::EnableAccelerators(bool on) {
  accelerators_enabled_ = on;
  return true;
}

HRESULT ProgramBase::ShowHelp(std::uint32_t) { return E_NOTIMPL; }

HRESULT ProgramBase::ResolveShortcut(const char* shortcut_path, std::string* target) {
  // Cleared before anything can fail, so the caller never sees an old path after an error.
  if (target != nullptr) target->clear();
  if (shortcut_path == nullptr || target == nullptr) return E_INVALIDARG;
  IShellLinkA* link = nullptr;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&link));
  last_result_ = result;
  if (FAILED(result)) return result;
  IPersistFile* file = nullptr;
  // The link object reads its file through IPersistFile; it must be loaded before it can be
  // resolved or asked for its path. Each step runs only if the one before succeeded, and the first
  // failure is what the caller gets.
  result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(result)) {
    // Shortcut paths are the system's narrow text; each byte widens to one character.
    std::u16string wide;
    for (const char* c = shortcut_path; *c != '\0' && wide.size() < MAX_PATH; ++c)
      wide.push_back(static_cast<unsigned char>(*c));
    result = file->Load(wide.c_str(), 0);
    if (SUCCEEDED(result)) result = link->Resolve(main_hwnd(), SLR_NO_UI);
    char path[MAX_PATH] = {};
    if (SUCCEEDED(result)) result = link->GetPath(path, MAX_PATH, nullptr, 0);
    if (SUCCEEDED(result)) *target = path;
    file->Release();
  }
  last_result_ = result;
  link->Release();
  return result;
}

}  // namespace tellarion

/*
 * Drives the installer from the first wizard page to the finish page. The current stage decides
 * what a button does: wizard pages handle their own, the later stages are handled in Press.
 * StartActions queues the chosen files and starts a copy thread, which reports through window
 * messages that OnMessage turns into screen changes and handshake answers. When the queue is
 * installed, a second thread does the set-up work and reports in the same way. The copy's journal
 * is settled once, either undone by TakeBackCopy or kept by KeepCopy, and only after the copy
 * thread has ended.
 */
#include "setup/installer_app.h"

#include <algorithm>
#include <utility>

#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/installer_steps.h"
#include "setup/system_setup.h"
#include "stager/wizard_pages.h"
#include "win/file.h"
#include "win/ole.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/wait.h"

namespace setup {
namespace {

using wizard_text::DriveText;
using wizard_text::Format;
using wizard_text::Megabytes;

constexpr char kStopping[] = "Stopping Install...";

}  // namespace

// `start` is moved from here, so everything after it reads `start_`. Members are initialised in
// the order of their declaration, which must keep `start_` ahead of `table_` and `decisions_`.
InstallerApp::InstallerApp(InstallerHost& host, SystemInstallerContext& context, InstallerStart start)
    : host_(host),
      context_(context),
      start_(std::move(start)),
      table_(BuildComponentTable(start_.suite_installed)),
      decisions_(context_, table_, start_.suite_installed),
      pages_(MakePages(*this)) {
  if (const auto best = BestFixedDrive(start_.drives)) drive_ = *best;
  // An installed suite overrules the best fixed drive: a root that begins with "D:" selects D.
  if (start_.installed_root.size() >= 2 && start_.installed_root[1] == ':') drive_ = start_.installed_root[0];
}

InstallerApp::~InstallerApp() {
  // The threads use this object: the copy is cancelled and both are waited for.
  if (copy_thread_.valid()) handshake_.Cancel();
  norv::join_thread(copy_thread_);
  norv::join_thread(post_install_thread_);
  // Safe to read the journal only now that the copy thread is joined; does nothing if the copy was
  // already settled.
  KeepCopy();
}

bool InstallerApp::Begin() {
  DiskDescription& disk = context_.disk();
  // This text stands when Open fails; ReadAll gets the chance to put its own in place.
  std::string message = "Failed to open Logfile.ini\n";
  if (FAILED(disk.Open(WithSlash(start_.work_folder) + "Logfile.ini")) || FAILED(disk.ReadAll(&message))) {
    host_.Ask(message, "Message");
    stage_ = InstallerStage::closed;
    host_.Close();
    return false;
  }
  ShowPage(InstallerStage::welcome);
  return true;
}

std::vector<InstallDrive> InstallerApp::Drives() const {
  std::vector<InstallDrive> drives;
  // Entries with an empty root are left out because the drive letter is the root's first
  // character.
  for (const DriveEntry& entry : start_.drives)
    if (!entry.root.empty()) drives.push_back({entry.root[0], entry.free_mb, entry.type});
  return drives;
}

char InstallerApp::SelectedDrive() const { return drive_; }

// What is installed is measured under the root the install would use: the installed one on its
// drive, else the chosen drive's.
void InstallerApp::Measure() {
  // When neither branch applies, the suite root set earlier stays and is measured again.
  if (!start_.installed_root.empty() && start_.installed_root[0] == drive_)
    context_.set_suite_root(start_.installed_root);
  else if (const auto root = ChooseInstallRoot(drive_, Drives()).root)
    context_.set_suite_root(*root);
  decisions_.MeasureAndPropose(start_.installed_build);
}

void InstallerApp::ClearScreen() {
  const auto lines = screen_.status.lines;
  screen_ = InstallerScreen{};
  // The status strip's activity line stays until it is changed.
  screen_.status.lines[5] = lines[5];
}

void InstallerApp::ClearPage() {
  if (page_ != nullptr)
    std::exchange(page_, nullptr)->Hide();
  else
    ClearScreen();
}

// The indexes must match the order in which MakePages builds the pages. Null marks a stage without
// a wizard page, which is how Press knows to handle the button itself.
InstallerApp::WizardPage* InstallerApp::PageFor(InstallerStage stage) {
  switch (stage) {
    case InstallerStage::welcome: return pages_[0].get();
    case InstallerStage::drive: return pages_[1].get();
    case InstallerStage::what_to_do: return pages_[2].get();
    case InstallerStage::portions: return pages_[3].get();
    case InstallerStage::components: return pages_[4].get();
    default: return nullptr;
  }
}

// The stage changes before the old page hides and the new one shows, so both run under the new
// stage. The host gets the screen last, once the page's Show is done.
void InstallerApp::ShowPage(InstallerStage stage) {
  stage_ = stage;
  ClearPage();
  page_ = PageFor(stage);
  if (page_ != nullptr) page_->Show();
  host_.Show(screen_);
}

// Splits what is ticked between the install drive and the system drive. If the software takes 100
// MB and 30 MB of it belong on the system drive, the install drive is charged 70 and the system
// drive 30.
void InstallerApp::AddSpaceLines() {
  const DiskDescription& disk = context_.disk();
  const auto& sections = disk.sections();
  // A section the description lacks counts as 0 bytes.
  const auto size = [&](std::size_t i) -> std::uint64_t { return i < sections.size() ? sections[i].size : 0; };
  std::uint64_t software = size(0);
  // With a suite installed, the sum over the component table replaces the size of the first
  // section, whether or not a component is selected.
  if (start_.suite_installed) {
    software = 0;
    for (const auto& component : table_) software += component->install_drive_bytes();
  }
  const std::uint64_t system_software = disk.system_drive_software();
  const std::uint64_t system_content = disk.system_drive_content();
  std::uint64_t install_bytes = 0, system_bytes = 0;
  if (decisions_.software.checked) {
    // The sizes are unsigned: std::min makes 20 MB of software with a 30 MB system part come out
    // as 0 instead of wrapping round to a huge number.
    install_bytes += software - std::min(software, system_software);
    system_bytes += system_software;
  }
  if (decisions_.basic_content.checked) {
    install_bytes += size(1) - std::min(size(1), system_content);
    system_bytes += system_content;
  }
  if (decisions_.additional_content.checked) install_bytes += size(2);
  // A drive that is not in the table shows 0 MB free.
  const std::uint32_t free_install = [&] {
    for (const DriveEntry& entry : start_.drives)
      if (!entry.root.empty() && entry.root[0] == drive_) return entry.free_mb;
    return 0u;
  }();
  const std::uint32_t free_system = [&] {
    for (const DriveEntry& entry : start_.drives)
      if (entry.holds_system_folder) return entry.free_mb;
    return 0u;
  }();
  if (!HasEnoughSpace(drive_, Drives(), disk)) {
    screen_.texts.push_back(Format("Fotrix requires %d MB to install and %d MB on your", int(Megabytes(install_bytes)),
                                   int(Megabytes(system_bytes))));
    screen_.texts.push_back("system drive. Please free up space before continuing.");
  }
  screen_.texts.push_back(Format("Free Space Available on %s: %d MB/Required: %d MB", DriveText(drive_).c_str(),
                                 int(free_install), int(Megabytes(install_bytes))));
  screen_.texts.push_back(Format("Free Space Available on System Drive: %d MB/Required:  %d MB", int(free_system),
                                 int(Megabytes(system_bytes))));
}

// The pointers are borrowed from `table_`, which keeps ownership; the common components are left
// out because the user cannot choose them.
std::vector<InstallComponent*> InstallerApp::Rows() {
  std::vector<InstallComponent*> rows;
  for (auto& component : table_)
    if (component->display_name() != kCommonComponentsName) rows.push_back(component.get());
  return rows;
}

void InstallerApp::ChooseDrive(char drive) {
  if (stage_ != InstallerStage::drive) return;
  // Letters are compared exactly elsewhere, so a lower-case one is raised first: 'c' - 'a' + 'A'
  // is 'C'.
  drive_ = char(drive >= 'a' && drive <= 'z' ? drive - 'a' + 'A' : drive);
  ShowPage(InstallerStage::drive);
}

void InstallerApp::ToggleBox(std::size_t index) {
  if (index >= screen_.boxes.size()) return;
  if (WizardPage* page = PageFor(stage_)) page->OnButton(PageCode::box, index);
}

void InstallerApp::Press(InstallerButton button) {
  if (WizardPage* page = PageFor(stage_)) {
    // Indexed by the button's own value, so this order must stay that of the InstallerButton
    // enumeration.
    constexpr PageCode kCodes[] = {PageCode::begin, PageCode::cancel, PageCode::previous, PageCode::next};
    page->OnButton(kCodes[static_cast<int>(button)], 0);
    return;
  }
  switch (stage_) {
    case InstallerStage::error:
    case InstallerStage::not_installed:
      // Nothing is undone here. After a cancelled copy, OnMessage has already taken the files
      // back.
      if (button == InstallerButton::begin || button == InstallerButton::cancel) StopInstall(false);
      return;
    case InstallerStage::disk_full:
      if (button == InstallerButton::begin) {
        // No wizard page is up, so ClearPage wipes the whole screen, and the lights and billboard
        // must be put back from `progress_`. One picture shown gives index 0; none gives -1, which
        // is no billboard. The copy thread gets its answer after that.
        stage_ = InstallerStage::copying;
        ClearPage();
        screen_.status.lines[5] = "Now Installing...";
        if (progress_) {
          screen_.status.lights = progress_->lights_on();
          screen_.billboard = progress_->pictures_shown() - 1;
        }
        host_.Show(screen_);
        handshake_.AnswerDisk();
      } else if (button == InstallerButton::cancel) {
        // The cancel has to come first: StopInstall(true) joins the copy thread, which must be
        // told to end before anyone waits for it.
        handshake_.Cancel();
        StopInstall(true);
      }
      return;
    case InstallerStage::finish:
      if (button == InstallerButton::begin && finish_offers_restart_) {
        // The clean-up has to run before Windows goes down. Disarming it keeps InstallerProgram's
        // destructor from running it again; with "Later" it stays armed and is left to that
        // destructor.
        if (clean_up_armed_) {
          SelfCleanUp(clean_up_root_);
          clean_up_armed_ = false;
        }
        restart_requested_ = true;
        RestartWindows();
      }
      stage_ = InstallerStage::closed;
      host_.Close();
      return;
    default:
      return;
  }
}

void InstallerApp::PressClose() {
  if (stage_ == InstallerStage::copying || stage_ == InstallerStage::disk_full) {
    // The thread ends at the next file and says so; what it copied is then taken back.
    handshake_.Cancel();
    // Takes the disk-full text and its buttons away; during a plain copy the lights and billboard
    // stay in view.
    if (stage_ == InstallerStage::disk_full) ClearPage();
    stage_ = InstallerStage::copying;
    screen_.status.lines[5] = kStopping;
    host_.Show(screen_);
    return;
  }
  // Closing is ignored while the set-up work runs; its own kPostInstallDone message leads to the
  // finish page.
  if (stage_ == InstallerStage::post_install) return;
  StopInstall(false);
}

// With `remove_installed` this waits for the copy thread, so the thread must already be cancelled.
// Setting the stage to closed makes OnMessage ignore a kInstallCancelled that arrives afterwards.
void InstallerApp::StopInstall(bool remove_installed) {
  ClearPage();
  screen_.status.lines[1] = kStopping;
  host_.Show(screen_);
  if (remove_installed) TakeBackCopy();
  RegisterMakerSharedDlls();
  stage_ = InstallerStage::closed;
  host_.Close();
}

// Settles the root, queues the selected files and then takes one of four ways: an error page, a
// request to select something, a removal done right here, or a copy. Removals chosen together with
// a copy wait for PostInstallWork.
void InstallerApp::StartActions() {
  const std::vector<InstallDrive> drives = Drives();
  RootChoice root = ChooseInstallRoot(drive_, drives);
  if (!root.root) {
    // A drive that is in the table but was refused keeps the user on the page, with the reason on
    // the status lines.
    if (drive_ != 0 && std::any_of(drives.begin(), drives.end(), [&](const InstallDrive& d) { return d.letter == drive_; })) {
      screen_.status.lines[2] = root.line2;
      screen_.status.lines[3] = root.line3;
      host_.Show(screen_);
      return;
    }
    // A drive that cannot be judged at all: the best fixed drive instead.
    const auto best = BestFixedDrive(start_.drives);
    // The fallback serves only when no drive is set (`drive_` is 0) and a fixed one exists.
    if (drive_ != 0 || !best) {
      screen_.status.lines[2] = root.line2;
      screen_.status.lines[3] = root.line3;
      host_.Show(screen_);
      return;
    }
    root.root = DriveText(*best) + "Program Files\\Norv";
  }
  install_root_ = *root.root;
  context_.set_suite_root(install_root_);
  // WM_QUIT ends the message loop that receives it. It is posted, so a launcher that hangs does
  // not hold up the install.
  for (const char* launcher : {"launch_class", "NorvCDClass"})
    if (HWND window = FindWindowA(launcher, nullptr)) PostMessageA(window, WM_QUIT, 0, 0);
  screen_.status.lines[5] = "Starting Install...";
  host_.Show(screen_);

  removals_chosen_ = false;
  bool installs_chosen = false;
  for (const auto& component : table_) {
    removals_chosen_ = removals_chosen_ || component->remove_selected;
    installs_chosen = installs_chosen || component->install_selected;
  }
  // Below zero is a failure, zero means there is nothing to copy, and a positive count is handed
  // on to the progress display.
  queued_files_ = decisions_.QueueSelected(install_root_);
  if (queued_files_ < 0) {
    ShowErrorPage(11, 0);
    return;
  }
  if (queued_files_ == 0) {
    if (!decisions_.remove_everything && !removals_chosen_) {
      screen_.status.lines[1] = "Please select which sections you wish to install or uninstall and";
      screen_.status.lines[2] = "then press the Begin button to start the selected actions.";
      screen_.status.lines[5].clear();
      host_.Show(screen_);
      return;
    }
    // The clean-up is only armed here; it runs at a restart from the finish page or when the
    // program object is destroyed.
    if (decisions_.RemoveSelected()) {
      clean_up_armed_ = true;
      clean_up_root_ = install_root_;
    }
    RegisterMakerSharedDlls();
    ShowFinish(true, true);
    return;
  }
  // A failed start has already set its own stage and page, so the stage becomes copying only on
  // success.
  if (!StartCopy(install_root_)) return;
  stage_ = InstallerStage::copying;
}

// Repeats until the medium is found, a folder is chosen or the user declines to go on.
std::optional<std::string> InstallerApp::FindMediumFolder() {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof current, current);
  for (;;) {
    if (auto found = FindMedium(current)) return found;
    host_.Tell("Please browse to the root directory on the Fotrix Video Snapshot CD-ROM", "Status");
    if (const auto chosen = host_.BrowseForFolder("Please navigate to the root directory on the Fotrix Video Snapshot CD-ROM.");
        chosen && chosen->size() >= 2 && (*chosen)[1] == ':')
      return chosen->substr(0, 2) + "\\Init";
    if (!host_.Ask("Unable to find the Fotrix CD-ROM.  Please insert this CD-ROM into your CD-ROM drive.", "Error"))
      return std::nullopt;
  }
}

bool InstallerApp::StartCopy(const std::string& root) {
  // The missing folders must be listed before CreatePath makes them, or TakeBackCopy could not
  // tell which ones to remove.
  root_made_ = MissingFolders(root);
  if (!CreatePath(root)) {
    host_.Tell("Couldn't create directory structure", "Error");
    ShowErrorPage(13, 0);
    return false;
  }
  if (start_.medium_folder.empty()) {
    const auto found = FindMediumFolder();
    if (!found) {
      ShowNotInstalled();
      return false;
    }
    // Kept in `start_` because the set-up work after the copy needs the medium again; the build
    // number is read anew from the same place.
    start_.medium_folder = *found;
    start_.media_build = ReadMediaBuild(start_.medium_folder);
  }
  const std::string container = start_.medium_folder.empty() ? std::string("Data.trn")
                                                             : WithSlash(start_.medium_folder) + "Data.trn";
  if (FAILED(reader_.Open(container))) {
    host_.Tell("Failure interpreting the file Logfile.ini", container);
    ShowNotInstalled();
    return false;
  }
  // The request, the result, the reader and the handshake are all members because the thread goes
  // on using them by address after this method has returned.
  request_.build_number = reader_.header().build_number;
  request_.media_build = std::int32_t(start_.media_build);
  request_.install_root = root;
  request_.queue = &context_.disk().queue();
  request_.window = host_.window();
  request_.reader = &reader_;
  request_.install_basic2_present = decisions_.install_basic2_present;
  request_.handshake = &handshake_;
  // Go is given before the thread exists: OnMessage gives the next one only when a file is
  // reported finished.
  handshake_.Go();
  copy_thread_.reset(StartCopyThread(request_, &copy_result_));
  if (!copy_thread_.valid()) {
    ShowErrorPage(2, 0);
    return false;
  }
  ClearPage();
  screen_.status.lines[5] = "Now Installing...";
  host_.Show(screen_);
  return true;
}

void InstallerApp::Progress(std::uint64_t bytes) {
  // Built at the first report, when the selection and the number of queued files are settled. The
  // total covers both drives, as the reported bytes do not tell them apart.
  if (!progress_) {
    std::uint64_t total = 0;
    for (const auto& component : table_)
      if (component->install_selected) total += component->install_drive_bytes() + component->system_drive_bytes();
    progress_.emplace(total, start_.media_build, std::size_t(queued_files_));
  }
  progress_->Add(bytes);
  screen_.status.lights = progress_->lights_on();
  screen_.billboard = progress_->pictures_shown() - 1;
  host_.Show(screen_);
}

bool InstallerApp::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kFileStarting: handshake_.Acknowledge(); return true;
    case kFileFinished: handshake_.Go(); return true;
    case kQueueInstalled: StartPostInstall(); return true;
    case kInstallCancelled:
      // After a cancelled full disk the window is already closing.
      if (stage_ != InstallerStage::closed) ShowNotInstalled(TakeBackCopy());
      return true;
    case kInstallStopped: ShowErrorPage(int(wparam), int(lparam)); return true;
    case kNextDisk: ShowErrorPage(3, 0); handshake_.Cancel(); return true;
    case kDiskFull: ShowDiskFull(); return true;
    case kProgressMessage: Progress(std::uint64_t(lparam)); return true;
    case kPostInstallStatus: {
      std::lock_guard hold(status_lock_);
      screen_.status.lines[5] = pending_status_;
      host_.Show(screen_);
      return true;
    }
    case kPostInstallDone:
      // The message is the thread's last act, so this wait is short. It has no effect when the
      // work ran without a thread.
      norv::join_thread(post_install_thread_);
      ShowFinish(false, wparam != 0);
      return true;
    default: return false;
  }
}

void InstallerApp::ShowErrorPage(int page, int detail) {
  stage_ = InstallerStage::error;
  const PageLines lines = ErrorPageLines(page, detail);
  ClearPage();
  screen_.status.lines[1] = lines.first;
  screen_.status.lines[2] = lines.second;
  screen_.begin = "Ok";
  host_.Show(screen_);
}

// The screen is not cleared here, so going on with the copy has to remove these texts and buttons
// itself.
void InstallerApp::ShowDiskFull() {
  stage_ = InstallerStage::disk_full;
  // The billboard would stand over the explanation; the lights keep the progress.
  screen_.billboard = -1;
  screen_.status.lines[1] = "Error: Not enough disk space.  Please free up some space";
  screen_.status.lines[2] = "and press OK or press Cancel to exit the install process.";
  screen_.begin = "Ok";
  screen_.cancel = "Cancel";
  host_.Show(screen_);
}

std::string InstallerApp::TakeBackCopy() {
  // The thread fills the journal, so it must have ended before the journal is read. The settled
  // flag then makes a second call, or a later KeepCopy, do nothing.
  norv::join_thread(copy_thread_);
  if (copy_settled_) return {};
  copy_settled_ = true;
  const UndoResult undone = UndoCopy(copy_result_.journal);
  // Goes backwards so that a folder is removed after the ones made below it. RemoveDirectoryA
  // refuses a folder that is not empty, so one that holds other files stays.
  for (auto folder = root_made_.rbegin(); folder != root_made_.rend(); ++folder) RemoveDirectoryA(folder->c_str());
  // Files waiting for a restart decide the wording, even when others are already gone.
  if (undone.at_restart > 0) return "The files it had copied will be removed when the computer restarts.";
  if (undone.removed > 0 || undone.restored > 0) return "The files it had copied have been removed.";
  return {};
}

void InstallerApp::KeepCopy() {
  if (copy_settled_) return;
  copy_settled_ = true;
  ForgetReplacedFiles(copy_result_.journal);
}

void InstallerApp::ShowNotInstalled(const std::string& note) {
  stage_ = InstallerStage::not_installed;
  ClearPage();
  screen_.status.lines[2] = "Fotrix was not installed.";
  screen_.status.lines[3] = note;
  // ClearPage keeps this line, so it has to be emptied by hand.
  screen_.status.lines[5].clear();
  screen_.cancel = "Exit";
  host_.Show(screen_);
}

void InstallerApp::ShowFinish(bool removal, bool reboot_needed) {
  stage_ = InstallerStage::finish;
  const FinishTexts texts =
      FinishPage(removal ? FinishKind::removed : reboot_needed ? FinishKind::installed_restart : FinishKind::installed);
  ClearPage();
  screen_.status.lines[0] = texts.title.first;
  screen_.texts = {texts.title.second};
  screen_.status.lines[1] = texts.lines.first;
  screen_.status.lines[2] = texts.lines.second;
  screen_.status.lines[5].clear();
  // Press reads this to decide whether the begin button restarts Windows or just closes.
  finish_offers_restart_ = texts.offers_restart;
  if (texts.offers_restart) {
    screen_.begin = "Now";
    screen_.cancel = "Later";
  } else {
    screen_.begin = "Exit";
  }
  host_.Show(screen_);
}

void InstallerApp::StartPostInstall() {
  // The join comes first because KeepCopy and the set-up work both read what the thread left in
  // `copy_result_`. From here on the copy can no longer be taken back.
  norv::join_thread(copy_thread_);
  KeepCopy();
  stage_ = InstallerStage::post_install;
  screen_.status.lines[5] = "Creating Start Menu Entries...";
  screen_.billboard = -1;
  host_.Show(screen_);
  post_install_thread_.reset(CreateThread(
      nullptr, 0,
      [](LPVOID self) -> DWORD {
        static_cast<InstallerApp*>(self)->PostInstallWork();
        return 0;
      },
      this, 0, nullptr));
  // Without a thread the work runs right here; the messages it posts are handled after this method
  // returns.
  if (!post_install_thread_.valid()) PostInstallWork();
}

// The message carries no text; the window fetches the latest under the lock. Two quick calls may
// therefore show the second text twice and the first not at all.
void InstallerApp::PostStatus(const char* text) {
  {
    std::lock_guard hold(status_lock_);
    pending_status_ = text != nullptr ? text : "";
  }
  PostMessageA(host_.window(), kPostInstallStatus, 0, 0);
}

// On the post-install thread: it touches no screen state and reports its texts and its end with
// messages.
void InstallerApp::PostInstallWork() {
  // OLE is initialised per thread, and each successful call needs its own OleUninitialize,
  // including one that finds it already initialised.
  const bool ole = SUCCEEDED(OleInitialize(nullptr));
  if (removals_chosen_) decisions_.RemoveSelected();
  if (queued_files_ > 0) {
    // The common components were queued with whatever else was: their set-up (the suite's
    // values, the player through its own install program, the registrations) follows their copy
    // although no page selects them.
    const InstallComponent* common = decisions_.Common();
    for (auto& component : table_)
      if (component->install_selected || component.get() == common) component->AfterInstall(context_);
    if (context_.disk().register_list().empty()) {
      PostStatus("Now registering Fotrix system dlls...");
      RegisterMakerSharedDlls();
    }
    CopyUninstallParts(start_.medium_folder, install_root_);
  } else {
    RegisterMakerSharedDlls();
  }
  // Either the set-up or the copy can ask for the restart, so this is worked out after the
  // components have finished.
  const bool reboot = context_.reboot_needed() || copy_result_.reboot_needed;
  if (queued_files_ > 0 && !IsWindowsNT()) PostStatus("Installing DirectPlay, please wait...");
  if (queued_files_ > 0)
    RunDirectXStep(
        start_.medium_folder,
        [this](const std::string& program, const std::string& arguments, DWORD) {
          return context_.RunAndWait(program, arguments);
        },
        [this](const char* text) { PostStatus(text); }, [] {});
  if (ole) OleUninitialize();
  // Comes last because the window answers it by joining this thread.
  PostMessageA(host_.window(), kPostInstallDone, reboot ? 1 : 0, 0);
}

}  // namespace setup

// The installer application: the wizard's pages, the Begin action, the answers to the copy
// thread, progress, the error, disk-full and not-installed pages, the post-install work and the
// finish page with the self clean-up. It keeps what the window shows in an `InstallerScreen`,
// which its window draws with the panel's controls after every change; everything happens on the
// window thread except the post-install work, which reports back with a message.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "norv/owned_handle.h"
#include "setup/copy_thread.h"
#include "setup/install_decisions.h"
#include "setup/install_progress.h"
#include "setup/installer_context.h"
#include "win/types.h"

namespace setup {

// The post-install work's end, posted to the window (wParam: 1 when a restart is needed).
inline constexpr UINT kPostInstallDone = 0x0400 + 20;
// The post-install work has a new text for the activity line.
inline constexpr UINT kPostInstallStatus = 0x0400 + 21;
// Status strip lines.
inline constexpr int kStatusLines = 6;

enum class InstallerButton { begin, cancel, previous, next };

struct WizardBox {
  std::string text;
  bool checked = false;
};

// How a page's check boxes stand: in pairs of two columns (the components page's install and
// remove boxes), or one whole line each (the choices of the what-to-do and portions pages, whose
// texts are long).
enum class BoxLayout { pairs, lines };

// The status strip: line 0 the page title, lines 1 and 2 messages and errors, line 3 directory
// errors, line 5 the current activity; and the row of progress lights.
struct StatusStrip {
  std::array<std::string, kStatusLines> lines;  // an empty line is hidden
  int lights = -1;                              // progress lights on; -1 hides them
};

// What the window shows.
struct InstallerScreen {
  StatusStrip status;
  std::vector<std::string> texts;  // the page's own labels, top to bottom
  std::vector<WizardBox> boxes;    // its check boxes, in order
  BoxLayout box_layout = BoxLayout::pairs;
  // Button texts; an empty text hides the button.
  std::string begin, cancel, previous, next;
  bool previous_enabled = true;
  std::vector<char> drives;  // the drive popup's fixed drives (drive page)
  std::string drive_field;   // the chosen drive, which opens the popup (drive page)
  int billboard = -1;        // the billboard picture shown; -1 none
};

enum class InstallerStage {
  welcome, drive, what_to_do, portions, components,
  copying, post_install, error, disk_full, not_installed, finish, closed
};

// What the application asks of its window and the person before it.
class InstallerHost {
 public:
  virtual ~InstallerHost() = default;
  virtual HWND window() = 0;
  virtual void Show(const InstallerScreen& screen) = 0;
  // A message box: true for OK (or Yes).
  virtual bool Ask(const std::string& text, const std::string& caption) = 0;
  virtual void Tell(const std::string& text, const std::string& caption) = 0;
  // The folder browser: a chosen folder, or nullopt.
  virtual std::optional<std::string> BrowseForFolder(const std::string& title) = 0;
  // Closes the window, which ends the program.
  virtual void Close() = 0;
};

// Where the installer stands before its window opens.
struct InstallerStart {
  std::string medium_folder;            // "" when started as the uninstaller
  std::string work_folder;              // where Logfile.ini and Data.inf are read
  std::uint32_t media_build = 0;
  std::uint32_t installed_build = 0;
  bool suite_installed = false;
  bool capture_installed = false;  // its "Uninstall" value exists
  std::string installed_root;      // the root the capture software is installed under, or ""
  std::vector<DriveEntry> drives;
};

class InstallerApp {
 public:
  InstallerApp(InstallerHost& host, SystemInstallerContext& context, InstallerStart start);
  ~InstallerApp();
  InstallerApp(const InstallerApp&) = delete;
  InstallerApp& operator=(const InstallerApp&) = delete;

  // Reads the disk description in the work folder and shows the first page; false (after its
  // message, with the window closed) when the description cannot be read.
  bool Begin();
  void Press(InstallerButton button);
  void ToggleBox(std::size_t index);
  void ChooseDrive(char drive);
  // The copy thread's messages and the post-install work's end; true when handled.
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // The "X" of the title area: before copying the install stops; while copying it is cancelled.
  void PressClose();

  InstallerStage stage() const { return stage_; }
  const InstallerScreen& screen() const { return screen_; }
  // Whether the self clean-up is to run at the end, with the root to clean up.
  bool self_clean_up_armed() const { return clean_up_armed_; }
  const std::string& clean_up_root() const { return clean_up_root_; }
  // Whether "Now" asked for the restart.
  bool restart_requested() const { return restart_requested_; }
  InstallDecisions& decisions() { return decisions_; }
  // The medium the install copies from ("" until one is known).
  const std::string& medium_folder() const { return start_.medium_folder; }
  List<std::unique_ptr<InstallComponent>>& components() { return table_; }

 private:
  enum class Choice { full_install, parts, full_uninstall };

  // The wizard's pages: each shows itself on the screen and answers its buttons and boxes.
  class WizardPage;
  template <InstallerStage kStage>
  class Page;
  using WelcomePage = Page<InstallerStage::welcome>;
  using DrivePage = Page<InstallerStage::drive>;
  using WhatToDoPage = Page<InstallerStage::what_to_do>;
  using PortionsPage = Page<InstallerStage::portions>;
  using ComponentsPage = Page<InstallerStage::components>;
  // The five pages, in the order of their stages.
  static std::array<std::unique_ptr<WizardPage>, 5> MakePages(InstallerApp& app);
  // The page of a wizard stage; null for the other stages.
  WizardPage* PageFor(InstallerStage stage);
  void ShowPage(InstallerStage stage);
  void AddSpaceLines();
  std::vector<InstallDrive> Drives() const;
  char SelectedDrive() const;
  void Measure();
  void StartActions();
  bool StartCopy(const std::string& root);
  std::optional<std::string> FindMediumFolder();
  void ShowErrorPage(int page, int detail);
  void ShowDiskFull();
  // `note`: what became of the files a cancelled copy had made (line 3).
  void ShowNotInstalled(const std::string& note = {});
  // Waits for the cancelled copy's thread and takes back what it did; the note for the page.
  std::string TakeBackCopy();
  // The copy's files stay: the old files it kept aside for a take-back go.
  void KeepCopy();
  void ShowFinish(bool removal, bool reboot_needed);
  void Progress(std::uint64_t bytes);
  void StartPostInstall();
  void PostInstallWork();
  void StopInstall(bool remove_installed);
  // From the post-install thread: the activity line's next text (null hides it).
  void PostStatus(const char* text);
  // Hides the page shown (or clears the screen of another stage); the activity line stays.
  void ClearPage();
  void ClearScreen();
  std::vector<InstallComponent*> Rows();

  InstallerHost& host_;
  SystemInstallerContext& context_;
  InstallerStart start_;
  List<std::unique_ptr<InstallComponent>> table_;
  InstallDecisions decisions_;
  InstallerScreen screen_;
  std::array<std::unique_ptr<WizardPage>, 5> pages_;
  WizardPage* page_ = nullptr;  // the page shown
  InstallerStage stage_ = InstallerStage::welcome;
  char drive_ = 0;
  Choice choice_ = Choice::full_install;
  std::size_t component_page_ = 0;
  std::string install_root_;
  int queued_files_ = 0;
  bool removals_chosen_ = false;
  bool clean_up_armed_ = false;
  std::string clean_up_root_;
  bool restart_requested_ = false;
  bool finish_offers_restart_ = false;

  // The copy.
  InstallContainerReader reader_;
  CopyHandshake handshake_;
  CopyRequest request_;
  CopyResult copy_result_;
  norv::OwnedHandle copy_thread_;
  std::vector<std::string> root_made_;  // the install root's folders that the copy made
  bool copy_settled_ = false;  // taken back or kept
  std::optional<InstallProgress> progress_;
  norv::OwnedHandle post_install_thread_;
  std::mutex status_lock_;
  std::string pending_status_;
};

}  // namespace setup

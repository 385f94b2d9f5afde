// The installer application over a medium made by the library's own medium builder on a
// temporary drive: the wizard's pages from the welcome page to Begin, the copy with its lights
// and billboards, the post-install work and the finish page, then the full removal with its self
// clean-up; a machine with the suite, a CD-ROM drive refused, the error, disk-2 and disk-full
// pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/registry_values.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "setup/install_container.h"
#include "setup/installer_app.h"
#include "setup/installer_steps.h"
#include "support/installer_medium.h"
#include "support/trn_fixture.h"
#include "support/windows_path.h"
#include "win/com.h"
#include "win/file.h"
#include "win/registry.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using setup::InstallerButton;
using setup::InstallerStage;
using setup::test::WindowsPath;

// The window, the messages and the person: screens are kept, questions answered from a list.
class Host : public setup::InstallerHost {
 public:
  // The window's user data is set only after CreateWindowExA returns, so messages sent during
  // creation find no Host in Procedure and go to the default handling. The result of
  // RegisterClassA is not checked, because a later Host in the same process finds the class
  // registered already.
  Host() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = &Host::Procedure;
    window_class.lpszClassName = "InstallerAppTest";
    RegisterClassA(&window_class);
    window_ = CreateWindowExA(0, "InstallerAppTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Host() override { DestroyWindow(window_); }

  HWND window() override { return window_; }
  // Keeps a copy of each screen, so a test can still find a text that a later screen has replaced.
  // The two maxima are kept apart for the same reason: a later screen may show no lights, which is
  // -1, and would hide that all twelve had been on.
  void Show(const setup::InstallerScreen& screen) override {
    screens.push_back(screen);
    max_lights = std::max(max_lights, screen.status.lights);
    max_billboard = std::max(max_billboard, screen.billboard);
  }
  // Takes the prepared answers in order and says no once they run out, so a test that expects no
  // question needs no list and an unexpected question cannot block it. The text is recorded either
  // way.
  bool Ask(const std::string& text, const std::string&) override {
    asked.push_back(text);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Tell(const std::string& text, const std::string&) override { told.push_back(text); }
  // An empty result stands for a folder dialog that was dismissed without a choice.
  std::optional<std::string> BrowseForFolder(const std::string&) override { return std::nullopt; }
  void Close() override { closed = true; }

  // Dispatches messages until the application leaves the copy and the post-install work.
  void RunUntilSettled(setup::InstallerApp& app) {
    MSG message;
    // The stage is tested before each GetMessageA, which blocks while the queue is empty; the
    // other order would wait for one more message after the application had settled. A result of 0
    // for WM_QUIT or -1 for an error ends the loop too, so callers still check the stage they
    // expect.
    while ((app.stage() == InstallerStage::copying || app.stage() == InstallerStage::post_install) &&
           GetMessageA(&message, nullptr, 0, 0) > 0)
      DispatchMessageA(&message);
  }

  // Null until InstallerRun has built the application. The window exists earlier, so Procedure has
  // to test this pointer before it passes a message on.
  setup::InstallerApp* app = nullptr;
  std::vector<setup::InstallerScreen> screens;
  std::vector<std::string> asked, told;
  std::deque<bool> answers;
  bool closed = false;
  int max_lights = -1, max_billboard = -1;
  // Called with the number of files done after the application took each kFileFinished.
  std::function<void(int)> after_file;
  // Advances only while after_file is set, because the count is raised in the call itself.
  int files_done = 0;

 private:
  // Offers each message to the application first and leaves the ones it declines to the default
  // handling. after_file runs once OnMessage has returned, so a test that presses a button from it
  // acts on an application that has already taken that file into account.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Host*>(GetWindowLongPtrA(window, GWL_USERDATA));
    if (self != nullptr && self->app != nullptr && self->app->OnMessage(message, wparam, lparam)) {
      if (message == setup::kFileFinished && self->after_file) self->after_file(++self->files_done);
      return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
  }
  HWND window_ = nullptr;
};

// One run of the installer: its window, its system side and the application.
struct InstallerRun {
  // Members are built in the order they are declared, so host and context exist before app takes
  // references to them. The host learns of the application last, in the body. These links point
  // into the object itself, so a run must stay where it was created. The 301 has to agree with the
  // media_build in Start.
  explicit InstallerRun(setup::InstallerStart start) : context("", 301), app(host, context, std::move(start)) { host.app = &app; }
  Host host;
  setup::SystemInstallerContext context;
  setup::InstallerApp app;
};

// True for folders as well as files, since it asks only whether the path has attributes.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Reads the shared content's use count from the registry. A missing key and a missing value both
// give nullopt, which keeps "no longer counted" apart from a stored count of 0.
std::optional<DWORD> ContentCount() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\SharedComponents\\Content", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD count = 0, size = sizeof count;
  const bool found = RegQueryValueExA(key, "NorvContent", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size) ==
                     ERROR_SUCCESS;
  RegCloseKey(key);
  return found ? std::optional<DWORD>(count) : std::nullopt;
}

// Finds a box by its text because its position depends on which boxes the page offers. The
// function returns a value, so it cannot use a fatal assertion: it records the failure and returns
// the number of boxes, an index that no box has.
std::size_t BoxWithText(const setup::InstallerScreen& screen, const std::string& text) {
  for (std::size_t i = 0; i < screen.boxes.size(); ++i)
    if (screen.boxes[i].text == text) return i;
  ADD_FAILURE() << "no box " << text;
  return screen.boxes.size();
}

class InstallerApp : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    drive_ = norv::test::fresh_dir("drive-e");
    setenv("NORV_DRIVE_E", drive_.c_str(), 1);
    medium_ = norv::test::fresh_dir("medium");
    std::string error;
    ASSERT_TRUE(setup::test::MakeMedium(medium_, error)) << error;
    // The installer works in its medium's folder.
    GetCurrentDirectoryA(sizeof previous_, previous_);
    // The current folder belongs to the whole process, so the old one is saved first and TearDown
    // puts it back for the tests that follow.
    SetCurrentDirectoryA(WindowsPath(medium_).c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryA(previous_);
    unsetenv("NORV_DRIVE_E");
    CoUninitialize();
  }

  // Describes a machine to the installer without looking at the real one. E: has the most free
  // space of the fixed drives, 5000 MB against 900, so the wizard proposes it, and it is also the
  // drive that SetUp maps to a temporary folder. A test that installs has to stay on E:.
  setup::InstallerStart Start(bool suite_installed = false, bool capture_installed = false) {
    setup::InstallerStart start;
    start.medium_folder = WindowsPath(medium_);
    start.work_folder = start.medium_folder;
    start.media_build = 301;
    start.suite_installed = suite_installed;
    start.capture_installed = capture_installed;
    start.drives = {{"C:\\", 900, DRIVE_FIXED, true}, {"D:\\", 0, DRIVE_CDROM, false}, {"E:\\", 5000, DRIVE_FIXED, false}};
    return start;
  }

  // The installed copy at `root` started as its uninstaller, without a medium.
  setup::InstallerStart UninstallerStart(const std::string& root) {
    // Setting capture_installed is what brings the removal box onto the page. Clearing
    // medium_folder does not touch work_folder, which still names the medium's folder, where the
    // disk description is found.
    setup::InstallerStart start = Start(false, true);
    start.medium_folder.clear();
    start.installed_root = root;
    return start;
  }

  fs::path drive_, medium_;
  char previous_[MAX_PATH] = {};
};

TEST_F(InstallerApp, AFullInstallThenAFullRemovalWithItsSelfCleanUp) {
  const std::string root = "E:\\Program Files\\Norv";
  {
    // Each block has its own run, so the installer is gone before the uninstaller starts. What
    // passes from one to the other is what lies on the drive and in the registry.
    InstallerRun run(Start());
    auto& [host, context, app] = run;
    ASSERT_TRUE(app.Begin());
    EXPECT_EQ(app.stage(), InstallerStage::welcome);
    app.Press(InstallerButton::next);
    ASSERT_EQ(app.stage(), InstallerStage::drive);
    // The CD-ROM drive D: is left out of the list, though ChooseDrive still accepts its letter.
    EXPECT_EQ(app.screen().drives, (std::vector<char>{'C', 'E'}));
    EXPECT_EQ(app.screen().drive_field, "E:\\") << "the fixed drive with the most room";
    EXPECT_FALSE(app.screen().previous_enabled);
    app.Press(InstallerButton::next);
    ASSERT_EQ(app.stage(), InstallerStage::what_to_do);
    // Nothing is installed: no removal is offered, and the full install is the proposal.
    ASSERT_EQ(app.screen().boxes.size(), 2u);
    EXPECT_EQ(app.screen().boxes[0].text, "Full Install of Fotrix on drive E:\\");
    EXPECT_TRUE(app.screen().boxes[0].checked);
    // Press only starts the copy. Its progress arrives as window messages, so nothing moves on
    // until RunUntilSettled dispatches them.
    app.Press(InstallerButton::begin);
    host.RunUntilSettled(app);

    ASSERT_EQ(app.stage(), InstallerStage::finish) << (host.screens.empty() ? "" : host.screens.back().status.lines[1]);
    EXPECT_EQ(app.screen().status.lines[0], "Fotrix has been successfully installed");
    EXPECT_TRUE(app.screen().begin == "Exit" || app.screen().begin == "Now");
    EXPECT_EQ(host.max_lights, 12);
    // The post-install work's activity, shown on line 5 from its own thread through the window.
    const auto activity = [&](const char* text) {
      return std::any_of(host.screens.begin(), host.screens.end(),
                         [&](const setup::InstallerScreen& screen) { return screen.status.lines[5] == text; });
    };
    EXPECT_TRUE(activity("Creating Start Menu Entries..."));
    EXPECT_TRUE(activity("Now registering Fotrix system dlls..."));
    // A medium build above 300 has thirteen billboards; the last file shows the last one.
    EXPECT_EQ(host.max_billboard, 12);
    for (const char* file : {"\\Fotrix\\Fotrix.exe", "\\Fotrix\\Fotrix.hlp", "\\Wexlo\\Tellarion\\Tellarion.exe",
                             "\\Fotrix\\common.so"})
      EXPECT_TRUE(Exists(root + file)) << file;
    EXPECT_TRUE(Exists(root + "\\Fotrix\\Uninstaller\\logfile.ini"));
    EXPECT_EQ(setup::MachineText(setup::kUninstallEntryKey, "DisplayName"), "Fotrix Video Snapshot 4.0");
    EXPECT_EQ(setup::MachineText(setup::kCaptureKey, "Uninstall"), root + "\\Fotrix");
    // The common components, queued with the rest though no page selects them, were set up too.
    EXPECT_EQ(setup::MachineText(setup::kSuiteKey, "Uninstall"), root);
    app.Press(InstallerButton::cancel);
    EXPECT_TRUE(host.closed);
  }
  {
    // The uninstaller: the installed copy without a medium.
    InstallerRun run(UninstallerStart(root));
    auto& [host, context, app] = run;
    ASSERT_TRUE(app.Begin());
    app.Press(InstallerButton::next);
    app.Press(InstallerButton::next);
    ASSERT_EQ(app.stage(), InstallerStage::what_to_do);
    ASSERT_EQ(app.screen().boxes.size(), 3u);
    app.ToggleBox(BoxWithText(app.screen(), "Full Uninstall of Fotrix from drive E:\\"));
    EXPECT_TRUE(app.screen().boxes[2].checked);
    // The removal is done inside this call, so the finish page is checked straight away, without
    // dispatching messages as after a copy.
    app.Press(InstallerButton::begin);
    ASSERT_EQ(app.stage(), InstallerStage::finish);
    EXPECT_EQ(app.screen().status.lines[0], "Fotrix has been successfully uninstalled");
    EXPECT_EQ(app.screen().begin, "Now");
    EXPECT_EQ(app.screen().cancel, "Later");
    // The removal has two steps. The programs are gone by the finish page, while the uninstaller's
    // own clean-up is only armed there and is carried out when "Now" is pressed. That is why
    // logfile.ini and the registry entries are checked after the press.
    EXPECT_TRUE(app.self_clean_up_armed());
    EXPECT_FALSE(Exists(root + "\\Fotrix\\Fotrix.exe"));
    EXPECT_FALSE(Exists(root + "\\Wexlo\\Tellarion\\Tellarion.exe"));
    app.Press(InstallerButton::begin);
    EXPECT_TRUE(app.restart_requested());
    EXPECT_FALSE(Exists(root + "\\Fotrix\\Uninstaller\\logfile.ini"));
    EXPECT_FALSE(setup::MachineText(setup::kUninstallEntryKey, "DisplayName"));
    EXPECT_FALSE(setup::MachineText(setup::kSuiteKey, "Uninstall"));
    // A run-once entry is expected after the clean-up, for work that is left to the next start of
    // the system.
    EXPECT_TRUE(setup::MachineText(setup::kRunOnceKey, "unstager.exe"));
    EXPECT_TRUE(host.closed);
  }
}

TEST_F(InstallerApp, ACancelledCopyTakesBackWhatItCopiedAndSaysSo) {
  const fs::path container = medium_ / "Data.trn";
  // The untouched container is kept in memory, because one of the two passes spoils the file and
  // each pass has to begin with a sound one.
  const std::vector<std::uint8_t> sound = setup::test::ReadHostFile(container);
  // The basic content's entry, which a data error can spoil.
  std::size_t content_entry = 0;
  {
    // The reader lives in its own block, so it is gone before the container is written again
    // below.
    setup::InstallContainerReader reader;
    ASSERT_EQ(reader.Open(WindowsPath(container)), S_OK);
    const auto& directory = reader.directory();
    const auto found = std::find_if(directory.begin(), directory.end(),
                                    [](const setup::TrnEntry& entry) { return std::string(entry.name) == "c.pic"; });
    ASSERT_NE(found, directory.end());
    content_entry = std::size_t(std::distance(directory.begin(), found));
  }
  enum class Way { close_button, data_error_cancel };
  for (Way way : {Way::close_button, Way::data_error_cancel}) {
    SCOPED_TRACE(way == Way::close_button ? "the window's close button" : "Cancel in the data-error question");
    // Removes what an earlier pass could have left. Both folders are then created by the run
    // itself, so finding them absent at the end shows that folders are taken back as well as
    // files.
    fs::remove_all(drive_ / "Program Files");
    fs::remove_all(drive_ / "Norv");
    setup::test::WriteHostFile(container, sound);
    int questions = 0;
    if (way == Way::data_error_cancel) {
      // Flipping one bit of the stored checksum is enough: the data is unchanged but no longer
      // agrees with it.
      setup::test::ChangeEntry(container, content_entry, [](setup::TrnEntry& e) { e.crc ^= 1; });
      // Answers every message box with Cancel but counts only the data-error question, so another
      // box cannot be mistaken for it.
      norv::desktop::set_message_box_answer([&questions](const std::string& text, const std::string&, UINT) {
        if (text == setup::kDataErrorText) ++questions;
        return IDCANCEL;
      });
    }
    InstallerRun run(Start());
    auto& [host, context, app] = run;
    if (way == Way::close_button)
      host.after_file = [&app](int done) {
        // Closing after the second file makes sure that something has been copied and has to be
        // taken back.
        if (done == 2) app.PressClose();
      };
    ASSERT_TRUE(app.Begin());
    app.Press(InstallerButton::next);
    app.Press(InstallerButton::next);
    app.Press(InstallerButton::begin);
    host.RunUntilSettled(app);
    // Takes the prepared answer away again. It refers to this pass's questions variable and would
    // otherwise also answer boxes in later runs.
    norv::desktop::set_message_box_answer({});
    ASSERT_EQ(app.stage(), InstallerStage::not_installed);
    EXPECT_EQ(app.screen().status.lines[2], "Fotrix was not installed.");
    EXPECT_EQ(app.screen().status.lines[3], "The files it had copied have been removed.");
    EXPECT_EQ(app.screen().status.lines[5], "");
    // Cancel must end the copy after a single question, without asking again for the same file.
    // The close button leads to no data-error question.
    EXPECT_EQ(questions, way == Way::data_error_cancel ? 1 : 0);
    EXPECT_FALSE(fs::exists(drive_ / "Program Files")) << "no file, record or folder of the run is left";
    EXPECT_FALSE(fs::exists(drive_ / "Norv"));
    EXPECT_FALSE(setup::MachineText(setup::kUninstallEntryKey, "DisplayName"));
    app.Press(InstallerButton::cancel);
    EXPECT_TRUE(host.closed);
  }
}

TEST_F(InstallerApp, ContentIsCountedOnceHoweverOftenItIsInstalledAndTheFullRemovalFreesIt) {
  const std::string root = "E:\\Program Files\\Norv";
  // The second pass installs over the first with capture_installed set, using the files and
  // registry values that the first one left.
  for (int install = 1; install <= 2; ++install) {
    InstallerRun run(Start(false, install > 1));
    auto& [host, context, app] = run;
    ASSERT_TRUE(app.Begin());
    app.Press(InstallerButton::next);
    app.Press(InstallerButton::next);
    ASSERT_EQ(app.stage(), InstallerStage::what_to_do);
    app.ToggleBox(0);
    app.Press(InstallerButton::begin);
    host.RunUntilSettled(app);
    ASSERT_EQ(app.stage(), InstallerStage::finish) << install;
    // Still 1 after the second install: content that is already counted is not counted again,
    // otherwise the one removal below would leave a count of 1 behind.
    EXPECT_EQ(ContentCount(), 1u) << "after install " << install;
  }
  InstallerRun run(UninstallerStart(root));
  auto& [host, context, app] = run;
  ASSERT_TRUE(app.Begin());
  app.Press(InstallerButton::next);
  app.Press(InstallerButton::next);
  app.ToggleBox(BoxWithText(app.screen(), "Full Uninstall of Fotrix from drive E:\\"));
  app.Press(InstallerButton::begin);
  ASSERT_EQ(app.stage(), InstallerStage::finish);
  // The value has to be gone, not merely 0.
  EXPECT_EQ(ContentCount(), std::nullopt);
}

TEST_F(InstallerApp, WithTheSuiteInstalledTheDrivePageAndTheContentPortionsAreSkipped) {
  InstallerRun run(Start(true));
  auto& [host, context, app] = run;
  ASSERT_TRUE(app.Begin());
  // One press leads from the welcome page straight to the choice of work, since the suite already
  // settles the drive. Going back is disabled there for the same reason.
  app.Press(InstallerButton::next);
  ASSERT_EQ(app.stage(), InstallerStage::what_to_do);
  EXPECT_FALSE(app.screen().previous_enabled);
  app.Press(InstallerButton::next);
  ASSERT_EQ(app.stage(), InstallerStage::portions);
  // Only the software is offered; without the suite this page has three boxes.
  ASSERT_EQ(app.screen().boxes.size(), 1u);
  EXPECT_EQ(app.screen().texts.at(0), "               Existing Wexlo detected: Install");
  app.Press(InstallerButton::next);
  ASSERT_EQ(app.stage(), InstallerStage::components);
  for (const setup::WizardBox& box : app.screen().boxes) EXPECT_EQ(box.text.find("Content"), std::string::npos);
}

TEST_F(InstallerApp, ACdRomDriveIsRefusedAndTheWizardStays) {
  InstallerRun run(Start());
  auto& [host, context, app] = run;
  ASSERT_TRUE(app.Begin());
  app.Press(InstallerButton::next);
  app.ChooseDrive('d');
  EXPECT_EQ(app.screen().drive_field, "D:\\");
  app.Press(InstallerButton::next);
  // The drive page lets D: through. The refusal comes only when Begin is pressed, so the wizard
  // can first show the space warning that follows from its 0 MB free.
  ASSERT_EQ(app.stage(), InstallerStage::what_to_do);
  EXPECT_EQ(app.screen().boxes[0].text, "Full Install on D:\\ (may have insufficient space)");
  EXPECT_TRUE(app.screen().boxes[1].checked) << "the parts are proposed instead";
  app.ToggleBox(0);
  app.Press(InstallerButton::begin);
  // The stage has not moved on to copying, so another choice can be made on the same page. The
  // reason appears in the status lines.
  EXPECT_EQ(app.stage(), InstallerStage::what_to_do);
  EXPECT_EQ(app.screen().status.lines[2], "The selected directory is write protected or a CD-ROM drive.");
  EXPECT_EQ(app.screen().status.lines[3], "Please type in a new full path name including drive letter.");
}

TEST_F(InstallerApp, PortionsAndComponentsSelectWhatIsQueued) {
  InstallerRun run(Start());
  auto& [host, context, app] = run;
  ASSERT_TRUE(app.Begin());
  app.Press(InstallerButton::next);
  app.Press(InstallerButton::next);
  app.ToggleBox(1);
  app.Press(InstallerButton::next);
  ASSERT_EQ(app.stage(), InstallerStage::portions);
  ASSERT_EQ(app.screen().boxes.size(), 3u);
  // Searching from position 0 makes this a test of the beginning only. The size that follows
  // depends on the medium and is not fixed here.
  EXPECT_EQ(app.screen().boxes[0].text.rfind("Fotrix software (Not installed but mandatory, requires ", 0), 0u);
  // Only the basic content: the common components come along, the software does not.
  app.ToggleBox(0);
  app.ToggleBox(2);
  EXPECT_FALSE(app.screen().boxes[0].checked);
  EXPECT_TRUE(app.screen().boxes[1].checked);
  app.Press(InstallerButton::next);
  ASSERT_EQ(app.stage(), InstallerStage::components);
  EXPECT_EQ(app.screen().texts.at(0), "Page 1 of 1");
  // The boxes of a row stand next to each other, so the index after an install box is the other
  // choice for the same component.
  const std::size_t install_basic = BoxWithText(app.screen(), "Install Basic Content");
  EXPECT_TRUE(app.screen().boxes[install_basic].checked);
  // Checking one box of a row clears the other.
  app.ToggleBox(install_basic + 1);
  EXPECT_FALSE(app.screen().boxes[install_basic].checked);
  EXPECT_TRUE(app.screen().boxes[install_basic + 1].checked);
  // Checks the install box again, which clears its neighbour. Without this the basic content would
  // not be selected when Begin is pressed.
  app.ToggleBox(install_basic);
  app.Press(InstallerButton::begin);
  host.RunUntilSettled(app);
  ASSERT_EQ(app.stage(), InstallerStage::finish);
  EXPECT_FALSE(Exists("E:\\Program Files\\Norv\\Fotrix\\Fotrix.exe"));
  EXPECT_TRUE(Exists("E:\\Program Files\\Norv\\Fotrix\\common.so"));
}

TEST_F(InstallerApp, ErrorDiskTwoAndDiskFullPages) {
  struct Case {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    const char* line1;
    const char* line2;
  };
  const Case cases[] = {
      {setup::kInstallStopped, 7, 5, "Error: Unable to write the file to disk.", "E5:  Error disk full."},
      {setup::kNextDisk, 2, 0, "Error: Could not read the file to copy.", ""},
      {setup::kInstallCancelled, 0, 0, "", "Fotrix was not installed."},
  };
  // The messages are handed to the application directly, so each page is reached without a copy
  // that really fails. The 5 in "E5" is the message's last argument. A value of -1 means that no
  // lights are shown, which differs from 0 lights on. The cancelled page is left with Cancel, the
  // other two with Begin.
  for (const Case& c : cases) {
    InstallerRun run(Start());
    auto& [host, context, app] = run;
    ASSERT_TRUE(app.Begin());
    ASSERT_TRUE(app.OnMessage(c.message, c.wparam, c.lparam));
    EXPECT_EQ(app.screen().status.lines[1], c.line1);
    EXPECT_EQ(app.screen().status.lines[2], c.line2);
    EXPECT_EQ(app.screen().status.lights, -1);
    app.Press(c.message == setup::kInstallCancelled ? InstallerButton::cancel : InstallerButton::begin);
    EXPECT_TRUE(host.closed);
  }
  InstallerRun run(Start());
  auto& [host, context, app] = run;
  ASSERT_TRUE(app.Begin());
  app.OnMessage(setup::kDiskFull, 0, 0);
  EXPECT_EQ(app.stage(), InstallerStage::disk_full);
  EXPECT_EQ(app.screen().begin, "Ok");
  EXPECT_EQ(app.screen().cancel, "Cancel");
  // Ok on the disk-full page goes back to copying and keeps the window open. No copy was started
  // here, so the test must not wait for messages afterwards: none would end the stage.
  app.Press(InstallerButton::begin);
  EXPECT_EQ(app.stage(), InstallerStage::copying);
  EXPECT_FALSE(host.closed);
}

TEST_F(InstallerApp, AMissingDiskDescriptionClosesTheWindow) {
  setup::InstallerStart start = Start();
  // Only the work folder is replaced. The medium is still sound, so the failure comes from the
  // description missing in the work folder.
  start.work_folder = WindowsPath(norv::test::fresh_dir("empty"));
  InstallerRun run(start);
  auto& [host, context, app] = run;
  EXPECT_FALSE(app.Begin());
  EXPECT_TRUE(host.closed);
  // One question is put before giving up. The host has no prepared answers and says no, which
  // makes Begin fail and close the window.
  EXPECT_EQ(host.asked.size(), 1u);
}

}  // namespace

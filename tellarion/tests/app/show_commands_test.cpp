// The show commands: the show path's rules, the property setters' targets, and the actions that
// wait for the save-as panel (load a show, new show, package, end the program) under every
// answer: no question, the question switched off, No, Yes then Save, Yes then Cancel, Yes then a
// save that fails, and the "do not ask again" box. The question is answered through the modal
// dialog hook, the save-as panel is the controls library's own.
#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "norv/desktop_test.h"
#include "norv/file_fault_test.h"
#include "program/save_failure_text.h"
#include "sink_fixture.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/errors.h"

namespace tellarion::app::test {
namespace {

namespace desktop = norv::desktop;

class CommandsProgram final : public TellarionProgram {
 public:
  CommandsProgram(const StartValues& start, CallLog* log) : TellarionProgram(start), log_(log) {}
  bool ShowPackagePanel() override {
    log_->Add("ShowPackagePanel");
    return true;
  }

 private:
  CallLog* log_;
};

class ShowCommandsTest : public ProgramFixture<CommandsProgram> {
 protected:
  std::unique_ptr<CommandsProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<CommandsProgram>(start, &log_);
  }
  void SetUp() override {
    static const bool registered =
        norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                              (norv::test::bin_dir() / "ctlkit2.so").string()}) == 0;
    ASSERT_TRUE(registered);
    ProgramFixture::SetUp();
  }
  void TearDown() override {
    desktop::set_modal_dialog_hook({});
    desktop::set_message_box_answer({});
    ProgramFixture::TearDown();
  }
  std::string Win(const fs::path& path) { return tellarion::test::WinPath(path); }
  // A modified show of two pictures named Trip.tlv in the Shows folder.
  void EditShow() {
    for (const char* name : {"C:\\Pictures\\a.bmp", "C:\\Pictures\\b.bmp"}) {
      ShowObject item(name);
      program_->show()->AppendObject(&item);
    }
    program_->SetShowPath(Win(folder_ / "Shows" / "Trip.tlv"));
    program_->show()->SetShowFileName(program_->show_path().c_str());
    program_->set_show_modified(true);
  }
  INorvControl* SaveAsControl(long id) {
    INorvPanel* panel = program_->save_as_panel();
    if (panel == nullptr) return nullptr;
    INorvControl* control = panel->FindControlById(id);
    if (control != nullptr) control->Release();  // the panel keeps it
    return control;
  }
  int SaveAsChildren() {
    if (program_->save_as_window == nullptr) return 0;
    int count = 0;
    for (HWND child = GetWindow(program_->save_as_window->hwnd(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
      ++count;
    return count;
  }
  void Click(INorvControl* control) { sink()->OnClick(control); }
};

TEST_F(ShowCommandsTest, TheShowPathTakesItsFolderAndTypeFromWhatIsTyped) {
  const std::string shows = program_->shows_folder() + "\\";
  program_->set_current_drive("E:");
  struct Case {
    const char* typed;
    std::string folder, name, path;
  };
  const Case cases[] = {
      {"Bare", shows, "Bare.tlv", shows + "Bare.tlv"},
      {"Trip.wxs", shows, "Trip.wxs.tlv", shows + "Trip.wxs.tlv"},
      {"Notes.txt", shows, "Notes.txt.tlv", shows + "Notes.txt.tlv"},
      {"Old.SHW", shows, "Old.SHW", shows + "Old.SHW"},
      {"\\\\server\\share\\x", "\\\\server\\share\\", "x.tlv", "\\\\server\\share\\x.tlv"},
      {"D:x", shows, "x.tlv", shows + "x.tlv"},
      {"\\Work\\Plan.tlv", "E:\\Work\\", "Plan.tlv", "E:\\Work\\Plan.tlv"},
      {"C:/Work/Mixed", "C:/Work/", "Mixed.tlv", "C:/Work/Mixed.tlv"},
      // No file part: the name typed before stays.
      {"D:\\Elsewhere\\", "D:\\Elsewhere\\", "Mixed.tlv", "D:\\Elsewhere\\Mixed.tlv"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(program_->SetShowPath(c.typed));
    EXPECT_EQ(program_->show_folder(), c.folder) << c.typed;
    EXPECT_EQ(program_->show_file_name(), c.name) << c.typed;
    EXPECT_EQ(program_->show_path(), c.path) << c.typed;
  }
}

TEST_F(ShowCommandsTest, PropertiesGoToTheSelectedItemExceptTheShowWideLoops) {
  EditShow();
  ShowObject* whole = program_->show()->GetShowObject();
  ShowObject* second = program_->show()->GetObject(1);
  FakeControl loop(&log_, "loop", property::kLoop);
  FakeControl wait(&log_, "wait", property::kWaitForInput);

  program_->set_show_modified(false);
  board_->items = 2;
  board_->selected = 1;
  sink()->OnDown(&loop);
  EXPECT_TRUE(whole->Loop);
  EXPECT_FALSE(second->Loop);
  sink()->OnDown(&wait);
  EXPECT_TRUE(second->WaitForInput);
  EXPECT_FALSE(whole->WaitForInput);
  EXPECT_TRUE(program_->show_modified());

  board_->selected = -1;
  sink()->OnDown(&wait);
  EXPECT_TRUE(whole->WaitForInput);

  // A selection past the show's end stores nothing and changes nothing.
  program_->set_show_modified(false);
  board_->items = 5;
  board_->selected = 4;
  EXPECT_FALSE(program_->SetCurrentBoolProperty(property::kWaitForInput, false));
  EXPECT_FALSE(program_->SetCurrentDoubleProperty(property::kSpeed, 0.5));
  EXPECT_FALSE(program_->show_modified());
  EXPECT_TRUE(second->WaitForInput);
}

// What the user does with the question and then with the save-as panel.
enum class Answer { kNone, kNo, kYes, kTickNo, kTickYes };
enum class PanelStep { kNone, kSave, kCancel, kFailedSave };

struct Row {
  const char* name;
  PendingAction action;
  bool modified;
  bool warning;
  Answer answer;
  PanelStep step;
  // Expected afterwards.
  bool asked;
  int panel_children;  // 0: the save-as panel never opened
  int items;
  bool still_modified;
  const char* show_name;
  bool saved;
  bool package_shown;
  bool window_alive;
};

TEST_F(ShowCommandsTest, EveryActionWaitsForTheAnswersAndThePanel) {
  using A = Answer;
  using P = PanelStep;
  // Rows marked "kept" leave the show as it was where the first design dropped the changes (a
  // cancelled panel) or carried on after a save that did not happen.
  const Row rows[] = {
      {"load, unmodified", kPendingLoadShow, false, true, A::kNone, P::kNone, false, 0, 2, false, "Trip.tlv", false, false, true},
      {"load, warning off", kPendingLoadShow, true, false, A::kNone, P::kNone, false, 0, 2, true, "Trip.tlv", false, false, true},
      {"load, No", kPendingLoadShow, true, true, A::kNo, P::kNone, true, 0, 2, true, "Trip.tlv", false, false, true},
      {"load, Yes, Save", kPendingLoadShow, true, true, A::kYes, P::kSave, true, 4, 1, false, "Other.tlv", true, false, true},
      {"load, Yes, Cancel (kept)", kPendingLoadShow, true, true, A::kYes, P::kCancel, true, 4, 2, true, "Trip.tlv", false, false, true},
      {"load, Yes, failed save (kept)", kPendingLoadShow, true, true, A::kYes, P::kFailedSave, true, 4, 2, true, "Trip.tlv", false, false, true},
      {"load, ticked, No", kPendingLoadShow, true, true, A::kTickNo, P::kNone, true, 0, 2, true, "Trip.tlv", false, false, true},
      {"new, unmodified", kPendingNewShow, false, true, A::kNone, P::kNone, false, 0, 0, false, "Show_1.tlv", false, false, true},
      {"new, warning off", kPendingNewShow, true, false, A::kNone, P::kNone, false, 0, 0, false, "Show_1.tlv", false, false, true},
      {"new, No", kPendingNewShow, true, true, A::kNo, P::kNone, true, 0, 0, false, "Show_1.tlv", false, false, true},
      {"new, Yes, Save", kPendingNewShow, true, true, A::kYes, P::kSave, true, 4, 0, false, "Show_1.tlv", true, false, true},
      {"new, Yes, Cancel (kept)", kPendingNewShow, true, true, A::kYes, P::kCancel, true, 4, 2, true, "Trip.tlv", false, false, true},
      {"new, Yes, failed save (kept)", kPendingNewShow, true, true, A::kYes, P::kFailedSave, true, 4, 2, true, "Trip.tlv", false, false, true},
      {"new, ticked, No", kPendingNewShow, true, true, A::kTickNo, P::kNone, true, 0, 0, false, "Show_1.tlv", false, false, true},
      {"new, ticked, Yes, Save", kPendingNewShow, true, true, A::kTickYes, P::kSave, true, 4, 0, false, "Show_1.tlv", true, false, true},
      {"package, unmodified", kPendingPackagePanel, false, true, A::kNone, P::kNone, false, 0, 2, false, "Trip.tlv", false, true, true},
      {"package, warning off", kPendingPackagePanel, true, false, A::kNone, P::kSave, false, 5, 2, false, "Saved.tlv", true, true, true},
      {"package, Save", kPendingPackagePanel, true, true, A::kNone, P::kSave, false, 5, 2, false, "Saved.tlv", true, true, true},
      {"package, Cancel", kPendingPackagePanel, true, true, A::kNone, P::kCancel, false, 5, 2, true, "Trip.tlv", false, false, true},
      {"package, failed save", kPendingPackagePanel, true, true, A::kNone, P::kFailedSave, false, 5, 2, true, "Trip.tlv", false, false, true},
      {"exit, unmodified", kPendingExit, false, true, A::kNone, P::kNone, false, 0, 2, false, "Trip.tlv", false, false, false},
      {"exit, warning off", kPendingExit, true, false, A::kNone, P::kNone, false, 0, 2, true, "Trip.tlv", false, false, false},
      {"exit, No", kPendingExit, true, true, A::kNo, P::kNone, true, 0, 2, true, "Trip.tlv", false, false, false},
      {"exit, Yes, Save", kPendingExit, true, true, A::kYes, P::kSave, true, 4, 2, false, "Saved.tlv", true, false, false},
      {"exit, Yes, Cancel (kept)", kPendingExit, true, true, A::kYes, P::kCancel, true, 4, 2, true, "Trip.tlv", false, false, true},
      {"exit, Yes, failed save (kept)", kPendingExit, true, true, A::kYes, P::kFailedSave, true, 4, 2, true, "Trip.tlv", false, false, true},
      {"exit, ticked, No", kPendingExit, true, true, A::kTickNo, P::kNone, true, 0, 2, true, "Trip.tlv", false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    const fs::path shows = folder_ / "Shows";
    tellarion::test::WriteBytes(shows / "Other.tlv",
                                "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\n\n[Object 0]\nFile=C:\\Pictures\\c.bmp\n");
    const fs::path locked = folder_ / "Locked";
    fs::create_directories(locked);
    const std::string previous = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\n";
    tellarion::test::WriteBytes(locked / "Trip.tlv", previous);
    // The show file a save would replace is read-only: the layer refuses to replace it, for
    // every user the tests may run as.
    chmod((locked / "Trip.tlv").c_str(), 0444);
    log_.Clear();
    EditShow();
    program_->set_show_modified(row.modified);
    program_->set_show_warning4(row.warning);
    program_->SetWarningEnabled(5, false);

    // Reports (the missing pictures of a loaded show, a failed save) are taken as read.
    desktop::set_message_box_answer([](const std::string&, const std::string&, UINT) { return IDOK; });
    int asked = 0;
    desktop::set_modal_dialog_hook([&](HWND dialog) {
      ++asked;
      auto click = [&](int id) {
        RECT rect{};
        GetWindowRect(GetDlgItem(dialog, id), &rect);
        desktop::click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
      };
      if (row.answer == Answer::kTickNo || row.answer == Answer::kTickYes) click(1984);
      click(row.answer == Answer::kYes || row.answer == Answer::kTickYes ? IDYES : IDNO);
    });

    switch (row.action) {
      case kPendingLoadShow: {
        program_->pending_action = kPendingLoadShow;
        program_->pending_show_path = Win(shows / "Other.tlv");
        const bool go_on = program_->QuerySaveChanges();
        EXPECT_EQ(go_on, row.panel_children == 0);
        break;
      }
      case kPendingNewShow: EXPECT_EQ(program_->NewShow(), row.panel_children == 0); break;
      case kPendingPackagePanel: EXPECT_EQ(program_->PackageCommand(), row.panel_children == 0); break;
      default: SendMessageA(program_->main_hwnd(), WM_CLOSE, 0, 0); break;
    }
    desktop::run_until_idle();
    EXPECT_EQ(asked, row.asked ? 1 : 0);
    EXPECT_EQ(SaveAsChildren(), row.panel_children);
    if (row.panel_children != 0) {
      EXPECT_FALSE(program_->accelerators_enabled()) << "keys go to the panel's box";
      ASSERT_NE(SaveAsControl(control_id::kSaveAsPath), nullptr);
      char shown[260] = {};
      SaveAsControl(control_id::kSaveAsPath)->GetText(shown, sizeof shown);
      EXPECT_STREQ(shown, "Trip") << "the box shows the name without the show type";
    }
    switch (row.step) {
      case PanelStep::kSave:
        SaveAsControl(control_id::kSaveAsPath)->SetText("Saved");
        Click(SaveAsControl(control_id::kSaveAsSave));
        break;
      case PanelStep::kFailedSave:
        SaveAsControl(control_id::kSaveAsPath)->SetText(Win(locked / "Trip").c_str());
        Click(SaveAsControl(control_id::kSaveAsSave));
        break;
      case PanelStep::kCancel: Click(SaveAsControl(control_id::kSaveAsCancel)); break;
      case PanelStep::kNone: break;
    }
    desktop::run_until_idle();

    EXPECT_EQ(program_->save_as_window, nullptr);
    EXPECT_TRUE(program_->accelerators_enabled());
    EXPECT_EQ(program_->pending_action, kPendingNone);
    EXPECT_TRUE(program_->pending_show_path.empty());
    EXPECT_EQ(program_->show()->GetObjectCount(), row.items);
    EXPECT_EQ(program_->show_modified(), row.still_modified);
    EXPECT_EQ(program_->show_file_name(), row.show_name);
    EXPECT_EQ(fs::exists(shows / "Saved.tlv"), row.saved);
    const Lines lines = log_.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ShowPackagePanel"), row.package_shown ? 1 : 0);
    EXPECT_EQ(IsWindow(program_->main_hwnd()) != FALSE, row.window_alive);
    const bool ticked = row.answer == Answer::kTickNo || row.answer == Answer::kTickYes;
    EXPECT_EQ(program_->show_warning4(), row.warning && !ticked);
    if (ticked) {
      std::string stored;
      EXPECT_TRUE(program_->settings().GetString("Show Warning 4", &stored));
      EXPECT_EQ(stored, "false") << "stored at once";
    }
    // A failed save leaves the file it was to replace as it was, and says so in the log.
    EXPECT_EQ(tellarion::test::ReadBytes(locked / "Trip.tlv"), previous);
    if (row.step == PanelStep::kFailedSave) {
      std::lock_guard lock(program_->log_lock());
      const auto& entries = program_->log().entries();
      EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const SettingsFile::Entry& entry) {
        return entry.value.find("TellarionProgram::SaveShow") != std::string::npos;
      }));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator{}), 1) << "no temporary file is left";
    chmod((locked / "Trip.tlv").c_str(), 0644);
  }
}

// A save that does not happen says why, or nothing when the user chose it: "No" to replacing the
// show on the disk shows no message at all; a show file that is read-only is named in the
// message, which says so. The file stays as it was and the show stays changed either way.
TEST_F(ShowCommandsTest, ASaveTheUserDeclinesSaysNothingAndOneOverAReadOnlyShowNamesIt) {
  struct Row {
    const char* what;
    bool read_only;
    std::vector<std::string> message_has;  // empty: no message
  } rows[] = {
      {"replacing declined", false, {}},
      {"read-only show", true, {"Trip.tlv", "read-only"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path file = folder_ / "Shows" / "Trip.tlv";
    const std::string previous = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\n";
    fs::remove(file);
    tellarion::test::WriteBytes(file, previous);
    if (row.read_only) chmod(file.c_str(), 0444);
    EditShow();
    // The question whether to replace the file comes only for the declined save, and gets No.
    program_->SetWarningEnabled(5, !row.read_only);
    desktop::set_modal_dialog_hook([](HWND dialog) {
      RECT rect{};
      GetWindowRect(GetDlgItem(dialog, IDNO), &rect);
      desktop::click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
    std::vector<std::string> messages;
    desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
      messages.push_back(text);
      return IDOK;
    });
    EXPECT_FALSE(program_->SaveShow());
    desktop::run_until_idle();
    if (row.message_has.empty()) {
      EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
      ASSERT_EQ(messages.size(), 1u);
      for (const std::string& part : row.message_has) EXPECT_NE(messages[0].find(part), std::string::npos) << messages[0];
      EXPECT_EQ(messages[0].find("Non-specific"), std::string::npos) << messages[0];
    }
    EXPECT_EQ(tellarion::test::ReadBytes(file), previous);
    EXPECT_TRUE(program_->show_modified());
    chmod(file.c_str(), 0644);
  }
}

// What is typed into the save-as panel and Save pressed, as the user does: a name that makes
// no usable path is refused with a message saying so, and never falls back on the show's old
// file (which the replace question, answered Yes, would otherwise have written over). A name
// that cannot be a file's, or a disk that fills up, is named with its reason.
TEST_F(ShowCommandsTest, ASaveAsNameThatCannotBeAPathIsRefusedAndEachFailureNamesFileAndReason) {
  const fs::path shows = folder_ / "Shows";
  const std::string shows_win = program_->shows_folder() + "\\";
  // The longest name that still makes a path: folder, name and ".tlv" in 259 characters.
  const std::string fits(259 - shows_win.size() - 4, 'f');
  struct Row {
    const char* what;
    std::string typed;
    bool fill_disk;
    std::string saved_as;                   // empty: nothing saved
    std::vector<std::string> message_has;  // empty: no message
  } rows[] = {
      {"248 letters", std::string(248, 'n'), false, "", {"too long", std::string(40, 'n') + "...", "248 characters", shows_win}},
      {"more letters than the box's old buffer", std::string(300, 'n'), false, "", {"too long"}},
      {"a name that just fits", fits, false, fits + ".tlv", {}},
      {"a drive and a question mark", "a:b?c", false, "", {shows_win + "b?c.tlv", "the character ?", "cannot hold"}},
      {"a full disk", "Full", true, "", {shows_win + "Full.tlv", "disk is full", shows_win}},
  };
  const std::string previous = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    fs::remove_all(shows);
    fs::create_directories(shows);
    tellarion::test::WriteBytes(shows / "Trip.tlv", previous);
    EditShow();
    program_->SetWarningEnabled(5, true);
    int replace_asked = 0;
    desktop::set_modal_dialog_hook([&](HWND dialog) {
      ++replace_asked;
      RECT rect{};
      GetWindowRect(GetDlgItem(dialog, IDYES), &rect);
      desktop::click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
    std::vector<std::string> messages;
    desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
      messages.push_back(text);
      return IDOK;
    });
    ASSERT_TRUE(program_->OpenSaveAsPanel(false));
    ASSERT_NE(SaveAsControl(control_id::kSaveAsPath), nullptr);
    SaveAsControl(control_id::kSaveAsPath)->SetText(row.typed.c_str());
    if (row.fill_disk) norv::files::fail_nth_write(1, program_->shows_folder());
    Click(SaveAsControl(control_id::kSaveAsSave));
    desktop::run_until_idle();
    norv::files::clear_file_faults();

    EXPECT_EQ(replace_asked, 0) << "no file of that name exists";
    EXPECT_EQ(tellarion::test::ReadBytes(shows / "Trip.tlv"), previous) << "the opened show stays as it was";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(shows)) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected{"Trip.tlv"};
    if (!row.saved_as.empty()) expected.push_back(row.saved_as);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    if (row.saved_as.empty()) {
      EXPECT_TRUE(program_->show_modified());
      ASSERT_EQ(messages.size(), 1u);
      for (const std::string& part : row.message_has) EXPECT_NE(messages[0].find(part), std::string::npos) << messages[0];
      EXPECT_EQ(messages[0].find("General Win32"), std::string::npos) << messages[0];
    } else {
      EXPECT_FALSE(program_->show_modified());
      EXPECT_TRUE(messages.empty()) << messages.front();
      EXPECT_EQ(program_->show_file_name(), row.saved_as);
    }
  }
}

// The reason given for each way a save can fail, the file and its folder named.
TEST(ShowNotSavedText, NamesTheFileAndTheReason) {
  const std::string path = "C:\\Content\\Shows\\Trip.tlv";
  struct Row {
    const char* what;
    std::string path;
    DWORD error;
    bool read_only_file;
    std::vector<std::string> has;
  } rows[] = {
      {"a colon", "C:\\Content\\Shows\\a:b.tlv", ERROR_INVALID_NAME, false, {"a:b.tlv", "the character :", "cannot hold"}},
      {"a question mark, before any write", "C:\\Content\\Shows\\b?c.tlv", ERROR_SUCCESS, false, {"b?c.tlv", "the character ?"}},
      {"a control character", "C:\\Content\\Shows\\b\tc.tlv", ERROR_INVALID_NAME, false, {"a control character"}},
      {"a name the system refuses", path, ERROR_INVALID_NAME, false, {path, "a character that a file name cannot hold"}},
      {"a read-only file", path, ERROR_ACCESS_DENIED, true, {path, "The file is read-only"}},
      {"a read-only folder", path, ERROR_ACCESS_DENIED, false, {path, "The folder C:\\Content\\Shows\\ is read-only"}},
      {"a read-only drive", path, ERROR_WRITE_PROTECT, false, {path, "The folder C:\\Content\\Shows\\ is read-only"}},
      {"a full disk", path, ERROR_DISK_FULL, false, {path, "The disk is full", "C:\\Content\\Shows\\"}},
      {"a full disk, the other number", path, ERROR_HANDLE_DISK_FULL, false, {"The disk is full"}},
      {"a missing folder", path, ERROR_PATH_NOT_FOUND, false, {"The folder C:\\Content\\Shows\\ does not exist"}},
      {"a path too long", path, ERROR_FILENAME_EXCED_RANGE, false, {path, "too long", "259"}},
      // The limit counts bytes: for a path with letters beyond ASCII it is told in bytes.
      {"a path of letters beyond ASCII too long", "C:\\Content\\Shows\\\xC3\x9C" "ber.tlv", ERROR_FILENAME_EXCED_RANGE,
       false, {"at most 259 bytes"}},
      {"the show refused to write itself", path, ERROR_SUCCESS, false, {path, "cannot be written"}},
      {"anything else", path, 1117, false, {path, "error 1117"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string text = ShowNotSavedText(row.path, row.error, row.read_only_file);
    EXPECT_EQ(text.rfind("The show was not saved.", 0), 0u) << text;
    for (const std::string& part : row.has) EXPECT_NE(text.find(part), std::string::npos) << text;
  }
}

// A long name is shown by its start, cut between characters: "é" across the cut is left out
// whole, never shown by its first byte.
TEST(NameTooLongText, ShowsTheNamesStartInWholeCharacters) {
  struct Row {
    std::string typed, shown;
  } rows[] = {
      {std::string(39, 'a') + "\xC3\xA9" + std::string(210, 'b'), std::string(39, 'a') + "..."},
      {std::string(38, 'a') + "\xC3\xA9" + std::string(210, 'b'), std::string(38, 'a') + "\xC3\xA9..."},
      {std::string(40, 'a') + std::string(210, 'b'), std::string(40, 'a') + "..."},
  };
  for (const Row& row : rows) {
    const std::string text = NameTooLongText(row.typed, "C:\\Content\\Shows\\", 300);
    EXPECT_NE(text.find("\"" + row.shown + "\""), std::string::npos) << text;
  }
}

// The name's length is told in characters, and the path's length and limit in the unit they are
// counted in: characters while every character is one byte, bytes once one is not.
TEST(NameTooLongText, CountsTheNameInCharactersAndThePathTruthfully) {
  std::string accented;
  for (int i = 0; i < 130; ++i) accented += "\xC3\xA9";  // é, two bytes each
  struct Row {
    const char* what;
    std::string typed, folder;
    std::size_t path_length;
    std::vector<std::string> has, lacks;
  } rows[] = {
      {"ASCII", std::string(248, 'n'), "C:\\Content\\Shows\\", 269,
       {"(248 characters)", "a path of 269 characters", "holds at most 259.\n"}, {"bytes"}},
      {"a name of letters beyond ASCII", accented, "C:\\Content\\Shows\\", 281,
       {"(130 characters)", "a path of 281 bytes", "holds at most 259 bytes"}, {"260 characters", "281 characters"}},
      {"a folder beyond ASCII", std::string(250, 'n'), "C:\\\xC3\x9C" "ber\\", 263,
       {"(250 characters)", "a path of 263 bytes", "holds at most 259 bytes"}, {"263 characters"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string text = NameTooLongText(row.typed, row.folder, row.path_length);
    for (const std::string& part : row.has) EXPECT_NE(text.find(part), std::string::npos) << text;
    for (const std::string& part : row.lacks) EXPECT_EQ(text.find(part), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tellarion::app::test

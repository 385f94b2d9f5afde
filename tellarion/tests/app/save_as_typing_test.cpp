// A name typed into the save-as panel's box with letters beyond ASCII: the user clicks into the
// box, erases the name it shows and types a new one, one character message a character as the
// layer delivers them; Save writes the show under exactly the typed name.
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "sink_fixture.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"

namespace tellarion::app::test {
namespace {

namespace desktop = norv::desktop;

// The window of the given class among the descendants of `parent`.
HWND FindDescendant(HWND parent, const std::string& class_name) {
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof name);
    if (class_name == name) return child;
    if (HWND found = FindDescendant(child, class_name)) return found;
  }
  return nullptr;
}

class SaveAsTypingTest : public ProgramFixture<TellarionProgram> {
 protected:
  std::unique_ptr<TellarionProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<TellarionProgram>(start);
  }
  void SetUp() override {
    static const bool registered =
        norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                              (norv::test::bin_dir() / "ctlkit2.so").string()}) == 0;
    ASSERT_TRUE(registered);
    ProgramFixture::SetUp();
  }
  void TearDown() override {
    desktop::set_message_box_answer({});
    ProgramFixture::TearDown();
  }
  // A changed show of one picture named Trip.tlv in the Shows folder.
  void EditShow() {
    ShowObject item("C:\\Pictures\\a.bmp");
    program_->show()->AppendObject(&item);
    program_->SetShowPath(tellarion::test::WinPath(folder_ / "Shows" / "Trip.tlv"));
    program_->show()->SetShowFileName(program_->show_path().c_str());
    program_->set_show_modified(true);
  }
  // Every message shown from here on is answered OK and kept in messages_.
  void KeepMessages() {
    messages_.clear();
    desktop::set_message_box_answer([this](const std::string& text, const std::string&, UINT) {
      messages_.push_back(text);
      return IDOK;
    });
  }
  // The name box of the save-as panel, which this opens; null when the panel or its box is missing.
  HWND OpenSaveAsNameBox() {
    if (!program_->OpenSaveAsPanel(false)) return nullptr;
    desktop::run_until_idle();
    if (program_->save_as_window == nullptr) return nullptr;
    return FindDescendant(program_->save_as_window->hwnd(), "NorvEditTextClass");
  }
  std::vector<std::string> messages_;
  INorvControl* SaveAsControl(long id) {
    INorvPanel* panel = program_->save_as_panel();
    if (panel == nullptr) return nullptr;
    INorvControl* control = panel->FindControlById(id);
    if (control != nullptr) control->Release();  // the panel keeps it
    return control;
  }
};

TEST_F(SaveAsTypingTest, ANameTypedWithLettersBeyondAsciiIsSavedAsTyped) {
  struct Case {
    std::vector<unsigned> typed;  // code points, as WM_CHAR carries them
    const char* file;
  };
  const Case cases[] = {
      {{0xDC, 'r', 'l', 'a', 'u', 'b', ' ', 'T', 'o', 'u', 'r'}, "Ürlaub Tour.tlv"},
      {{'S', 't', 'r', 'a', 0xDF, 'e', ' ', 'c', 'a', 'f', 0xE9, ' ', 0xF1, ' ', 0xF4}, "Straße café ñ ô.tlv"},
      {{'T', 'o', 'u', 'r', ' ', 0x20AC}, "Tour €.tlv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    KeepMessages();
    EditShow();
    const HWND edit = OpenSaveAsNameBox();
    ASSERT_NE(edit, nullptr);
    RECT box{};
    GetWindowRect(edit, &box);
    desktop::click((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    desktop::run_until_idle();
    ASSERT_EQ(GetFocus(), edit) << "the click starts an edit in the name box";

    // The name it shows goes, and the new one is typed.
    PostMessageA(edit, WM_KEYDOWN, VK_END, 1);
    for (int i = 0; i < 4; ++i) PostMessageA(edit, WM_KEYDOWN, VK_BACK, 1);
    desktop::run_until_idle();
    for (const unsigned code_point : c.typed) {
      PostMessageA(GetFocus(), WM_CHAR, WPARAM(code_point), 1);
      desktop::run_until_idle();
    }
    sink()->OnClick(SaveAsControl(control_id::kSaveAsSave));
    desktop::run_until_idle();

    EXPECT_EQ(program_->show_file_name(), c.file);
    EXPECT_TRUE(fs::exists(folder_ / "Shows" / c.file));
    EXPECT_FALSE(program_->show_modified());
    EXPECT_TRUE(messages_.empty()) << messages_.front();
  }
}

// The panel opens with the name box taking the typing, the name it offers selected: what is typed
// at once, without a click, replaces it. Return then does what Save does, with its refusal and its
// question before a file is replaced; Escape does what Cancel does and writes nothing.
TEST_F(SaveAsTypingTest, TheNameBoxTypesAtOnceReturnSavesAndEscapeCancels) {
  const std::string kept = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\n";
  struct Case {
    const char* what;
    std::string typed;
    int key;
    const char* file;        // the file the show is then saved as; null: none
    bool existing;           // the file is there before, holding `kept`
    int replace_answer;      // the button the replace question gets (0: none comes)
    bool message;            // a message says why nothing was saved
    const char* name_after;  // the show's file name afterwards
  };
  const Case cases[] = {
      {"Return saves", "\xC3\x9Crlaub caf\xC3\xA9", VK_RETURN, "Ürlaub café.tlv", false, 0, false, "Ürlaub café.tlv"},
      {"Escape cancels", "\xC3\x9Crlaub caf\xC3\xA9", VK_ESCAPE, nullptr, false, 0, false, "Trip.tlv"},
      {"Return refuses a name too long", std::string(248, 'a'), VK_RETURN, nullptr, false, 0, true, "Trip.tlv"},
      {"Return refuses a name a file cannot have", "b?c", VK_RETURN, nullptr, false, 0, true, "b?c.tlv"},
      {"Return asks before replacing: No", "Old", VK_RETURN, nullptr, true, IDNO, false, "Old.tlv"},
      {"Return asks before replacing: Yes", "Old", VK_RETURN, "Old.tlv", true, IDYES, false, "Old.tlv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    KeepMessages();
    int questions = 0;
    desktop::set_modal_dialog_hook([&](HWND dialog) {
      ++questions;
      RECT rect{};
      GetWindowRect(GetDlgItem(dialog, c.replace_answer), &rect);
      desktop::click((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    });
    if (c.existing) tellarion::test::WriteBytes(folder_ / "Shows" / "Old.tlv", kept);
    program_->SetWarningEnabled(5, true);
    EditShow();
    const HWND edit = OpenSaveAsNameBox();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetFocus(), edit) << "the name box has the focus as the panel opens";

    desktop::type_text(c.typed);
    desktop::run_until_idle();
    desktop::key_press(c.key);
    desktop::run_until_idle();

    EXPECT_EQ(program_->save_as_window, nullptr) << "the panel stays open";
    EXPECT_EQ(questions, c.replace_answer != 0 ? 1 : 0);
    EXPECT_EQ(messages_.size(), c.message ? 1u : 0u);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder_ / "Shows")) files.push_back(entry.path().filename().string());
    std::vector<std::string> wanted;
    if (c.existing) wanted.push_back("Old.tlv");
    if (c.file != nullptr && !c.existing) wanted.push_back(c.file);
    EXPECT_EQ(files, wanted);
    EXPECT_EQ(program_->show_file_name(), c.name_after);
    if (c.file != nullptr) {
      EXPECT_NE(tellarion::test::ReadBytes(folder_ / "Shows" / c.file), kept);
      EXPECT_FALSE(program_->show_modified());
    } else {
      if (c.existing) {
        EXPECT_EQ(tellarion::test::ReadBytes(folder_ / "Shows" / "Old.tlv"), kept);
      }
      EXPECT_TRUE(program_->show_modified());
    }
    desktop::set_modal_dialog_hook({});
  }
}

// Return that answers Yes to the question whether to save the changes is done with there: its
// release, which comes once the panel is open, neither saves nor takes the typing from the box.
TEST_F(SaveAsTypingTest, TheReleaseOfTheReturnThatAnsweredYesLeavesTheBoxTyping) {
  EditShow();
  desktop::set_modal_dialog_hook([](HWND) { desktop::key_down(VK_RETURN); });
  EXPECT_FALSE(program_->NewShow()) << "Yes opens the panel first";
  desktop::set_modal_dialog_hook({});
  desktop::run_until_idle();
  ASSERT_NE(program_->save_as_window, nullptr);
  const HWND edit = FindDescendant(program_->save_as_window->hwnd(), "NorvEditTextClass");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetFocus(), edit);
  desktop::key_up(VK_RETURN);
  desktop::run_until_idle();
  ASSERT_NE(program_->save_as_window, nullptr) << "the release saved";
  EXPECT_EQ(GetFocus(), edit);
  desktop::type_text("Neu");
  desktop::key_press(VK_RETURN);
  desktop::run_until_idle();
  EXPECT_EQ(program_->save_as_window, nullptr);
  EXPECT_TRUE(fs::exists(folder_ / "Shows" / "Neu.tlv"));
  EXPECT_FALSE(fs::exists(folder_ / "Shows" / "Trip.tlv"));
}

}  // namespace
}  // namespace tellarion::app::test

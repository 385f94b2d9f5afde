// The chooser bound to the player program: the repeat flag is the program's, the
// support address and the help folder come from its settings and folders, the web-page button
// takes the error subject out of the saved log, and without an engine no depth is graded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chooser/player_chooser_model.h"
#include "chooser/show_chooser.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "program/player_program.h"
#include "tellarion/settings_keys.h"
#include "win/module.h"
#include "win/registry.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;

std::string WinPath(const fs::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

TEST(PlayerChooserModelTest, HelpFolderIsReadyForAFileName) {
  struct Case {
    const char* folder;
    const char* expected;
  };
  for (const Case& c : {Case{"C:\\Player\\Help", "C:\\Player\\Help\\"}, Case{"\"C:\\Player\\Help\"", "C:\\Player\\Help\\"},
                        Case{"C:\\Player\\Help\\", "C:\\Player\\Help\\"}, Case{"", "\\"}}) {
    EXPECT_EQ(HelpFolderWithSeparator(c.folder), c.expected) << c.folder;
  }
}

TEST(PlayerChooserModelTest, ControlsWorkOnTheProgram) {
  const fs::path folder = norv::test::fresh_dir("chooser-model");
  fs::create_directories(folder / "Player");
  tellarion::StartValues start;
  start.module_path = WinPath(folder / "Player" / "TELLARIONPLAYER.EXE");
  TellarionPlayerProgram program(start);
  PlayerChooserModel model(program, nullptr);

  EXPECT_FALSE(model.Repeat());
  model.SetRepeat(true);
  EXPECT_TRUE(program.repeat());

  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(model.Grade(mode), 0) << mode;
  EXPECT_TRUE(model.HelpFolder().ends_with("\\Help\\")) << model.HelpFolder();

  EXPECT_EQ(model.SupportAddress(), kDefaultSupportAddress);
  program.settings().SetString(kSupportAddressKey, "help@tellarion.example");
  EXPECT_EQ(model.SupportAddress(), "help@tellarion.example");

  program.log().SetString(tellarion::keys::kLogErrorSubject, "Tellarion Error Report (Error #E8110001)   ");
  model.SaveLog();
  auto saved = [&] {
    std::ifstream in(folder / "Player" / tellarion::keys::kLogFileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_NE(saved().find("Error Subject"), std::string::npos) << saved();
  model.SaveLogWithoutErrorSubject();
  EXPECT_EQ(saved().find("Error Subject"), std::string::npos) << saved();
  EXPECT_NE(saved().find(tellarion::keys::kLogVersion), std::string::npos) << saved();
}

// Help from the player's window names the last reported problem in the saved log for the help
// file's error page, and opens the help file at its contents.
TEST(PlayerHelpTest, HelpSavesTheErrorSubjectAndOpensTheHelpFile) {
  const fs::path folder = norv::test::fresh_dir("player-help");
  fs::create_directories(folder / "Player");
  fs::create_directories(folder / "Help");
  std::ofstream(folder / "Help" / "TellarionPlayer.hlp") << "help";
  tellarion::StartValues start;
  start.module_path = WinPath(folder / "Player" / "TELLARIONPLAYER.EXE");
  TellarionPlayerProgram program(start);
  const fs::path starts = folder / "starts.txt";
  setenv("NORV_PROCESS_LOG", starts.c_str(), 1);
  program.OpenHelp(nullptr);
  unsetenv("NORV_PROCESS_LOG");
  std::ifstream in(starts);
  std::stringstream started;
  started << in.rdbuf();
  EXPECT_NE(started.str().find("winhlp32\t"), std::string::npos) << started.str();
  EXPECT_NE(started.str().find("TellarionPlayer.hlp\t11\t0"), std::string::npos) << started.str();
  std::ifstream log_in(folder / "Player" / tellarion::keys::kLogFileName);
  std::stringstream log;
  log << log_in.rdbuf();
  EXPECT_NE(log.str().find("Error Subject=Tellarion Error Report (Error #0)   "), std::string::npos) << log.str();
}

// More shows than the dialog's first buffer holds: the user is told, chooses again, and the
// whole choice is taken.
TEST(ShowChooserTest, AChoiceTooLongForTheBufferIsToldAndTakenTheSecondTime) {
  const fs::path folder = norv::test::fresh_dir("chooser-many");
  fs::create_directories(folder / "Player");
  fs::create_directories(folder / "Content" / "Shows");
  std::string typed;
  constexpr int kShows = 200;
  for (int i = 0; i < kShows; ++i) {
    const std::string name = "a show of many " + std::to_string(1000 + i) + ".tlv";
    std::ofstream(folder / "Content" / "Shows" / name) << "[File ID]\n";
    typed += (typed.empty() ? "\"" : " \"") + name + "\"";
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::string content = WinPath(folder / "Content");
  RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(content.c_str()), DWORD(content.size() + 1));
  RegCloseKey(key);

  tellarion::StartValues start;
  start.instance = GetModuleHandleA(nullptr);
  start.module_path = WinPath(folder / "Player" / "TELLARIONPLAYER.EXE");
  TellarionPlayerProgram program(start);
  int dialogs = 0;
  std::vector<std::string> messages;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    ++dialogs;
    norv::desktop::answer_file_dialog(dialog, typed, IDOK);
  });
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    messages.push_back(text);
    return IDOK;
  });
  ShowPathList list;
  int count = 0;
  const bool chosen = RunShowChooser(program, &list, &count);
  norv::desktop::set_modal_dialog_hook({});
  norv::desktop::set_message_box_answer({});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(dialogs, 2);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Please choose them again."), std::string::npos) << messages[0];
  EXPECT_EQ(count, kShows);
  ASSERT_EQ(list.size(), std::size_t(kShows));
  // The dialog made the shows' folder current, where each name is found as it is.
  EXPECT_EQ(list.back(), "a show of many 1199.tlv");
}

}  // namespace
}  // namespace tellarionplayer

// The chooser's controls bound to the player program: the repeat flag is the program's, the
// support address and the help folder come from its settings and folders, the web-page button
// takes the error subject out of the saved log, and without an engine no depth is graded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "chooser/player_chooser_model.h"
#include "norv/test_support.h"
#include "program/player_program.h"
#include "tellarion/settings_keys.h"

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

}  // namespace
}  // namespace tellarionplayer

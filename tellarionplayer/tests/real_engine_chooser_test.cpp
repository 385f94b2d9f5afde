// The player in chooser mode with the real engine, headless on the virtual clock, in this
// process: the chooser is answered with a show of two flat pictures, the show plays, the chooser
// comes back and is cancelled. Every item's picture is held on the screen in turn, the first
// included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "program/player_program.h"
#include "support/played_show.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/user.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;

const bool g_headless = [] {
  return setenv("NORV_DISPLAY", "headless", 1) == 0 && setenv("NORV_CLOCK", "virtual", 1) == 0 &&
         setenv("NORV_AUDIO", "null", 1) == 0;
}();

std::string WinPath(const fs::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

TEST(RealEngineChooserTest, AShowChosenInTheChooserShowsEveryPictureFromTheFirst) {
  ASSERT_TRUE(g_headless);
  const fs::path folder = norv::test::fresh_dir("real-engine-chooser");
  const fs::path player = folder / "Player";
  fs::create_directories(player);
  ASSERT_TRUE(test::InstallPlayer(player));
  const fs::path content = folder / "Content";
  const std::vector<test::FlatPicture> items{{0xc03020, 1.0, nullptr}, {0x20a040, 1.0, nullptr}};
  const fs::path show = test::WriteFlatShow(content / "Shows", items, nullptr);

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::string content_value = WinPath(content);
  RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(content_value.c_str()),
                 DWORD(content_value.size() + 1));
  RegCloseKey(key);

  const fs::path frames = folder / "frames";
  ASSERT_EQ(setenv("NORV_CAPTURE", frames.string().c_str(), 1), 0);
  int choosers = 0;
  std::vector<std::string> others;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    char title[128] = {};
    GetWindowTextA(dialog, title, int(sizeof title));
    if (std::string(title).starts_with("Choose Tellarion Show file")) {
      // The show first; the chooser that comes back after it is cancelled.
      if (++choosers == 1) norv::desktop::answer_file_dialog(dialog, show.filename().string(), IDOK);
      else norv::desktop::answer_file_dialog(dialog, "", IDCANCEL);
      return;
    }
    others.push_back(title);
    EndDialog(dialog, IDOK);
  });
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    others.push_back(text);
    return IDOK;
  });
  {
    tellarion::StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = WinPath(player / "TellarionPlayer");
    TellarionPlayerProgram program(start);
    ASSERT_TRUE(program.Initialize());
    ASSERT_TRUE(program.Setup());
    EXPECT_FALSE(program.Run()) << "the chooser was cancelled";
  }
  norv::desktop::set_modal_dialog_hook({});
  norv::desktop::set_message_box_answer({});
  unsetenv("NORV_CAPTURE");
  EXPECT_EQ(choosers, 2);
  for (const std::string& other : others) ADD_FAILURE() << "unexpected dialog or message: " << other;

  const std::vector<test::Hold> holds = test::Holds(test::CapturedFrames(frames));
  // One hold per picture, then the black of the end of play.
  ASSERT_GE(holds.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_TRUE(test::FrameIsFlatColour(holds[i].file, items[i].rgb, 12)) << "item " << i;
    EXPECT_GE(holds[i].seconds(), items[i].duration - 0.02) << "item " << i;
  }
}

}  // namespace
}  // namespace tellarionplayer

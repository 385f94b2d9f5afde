// Help topics: the page of each result code, and the help host started from the registry's help
// folder with the program and the topic as two arguments (starts recorded, not run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "norv/test_support.h"
#include "program/help_topics.h"
#include "program/tellarion_program.h"
#include "test_paths.h"
#include "win/errors.h"
#include "win/module.h"
#include "win/registry.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

// The expected pages are written out in full because page numbers do not follow the order of the
// codes. Some codes share a page: 0x68100041 and 0x68110004 both give page 39, and three 0xE820
// codes give page 41. The last rows pin the fallbacks by group: 0xE8100016 gives page 12,
// 0xE8200001 page 34, and both 0xE8260019 and plain 1 page 13.
TEST(HelpTopics, EveryCodeHasItsPage) {
  struct Row {
    std::uint32_t code;
    const char* topic;
  };
  const Row rows[] = {
      {0, "Wexlo,Tellarion,tellar.htm"},           {0x8007000E, "Wexlo,Tellarion,tlrnerr01.htm"},
      {0x80070057, "Wexlo,Tellarion,tlrnerr02.htm"}, {0x80004002, "Wexlo,Tellarion,tlrnerr03.htm"},
      {0x80004001, "Wexlo,Tellarion,tlrnerr04.htm"}, {0x80040154, "Wexlo,Tellarion,tlrnerr05.htm"},
      {0xE8100011, "Wexlo,Tellarion,tlrnerr06.htm"}, {0x68100012, "Wexlo,Tellarion,tlrnerr07.htm"},
      {0xE8100022, "Wexlo,Tellarion,tlrnerr08.htm"}, {0xE8100025, "Wexlo,Tellarion,tlrnerr09.htm"},
      {0xE810002E, "Wexlo,Tellarion,tlrnerr10.htm"}, {0xE8100034, "Wexlo,Tellarion,tlrnerr11.htm"},
      {0xE8100030, "Wexlo,Tellarion,tlrnerr14.htm"}, {0xE8100033, "Wexlo,Tellarion,tlrnerr15.htm"},
      {0xE8100036, "Wexlo,Tellarion,tlrnerr16.htm"}, {0xE8100013, "Wexlo,Tellarion,tlrnerr17.htm"},
      {0xE8100014, "Wexlo,Tellarion,tlrnerr18.htm"}, {0xE810000F, "Wexlo,Tellarion,tlrnerr19.htm"},
      {0xE8110000, "Wexlo,Tellarion,tlrnerr20.htm"}, {0xE8110003, "Wexlo,Tellarion,tlrnerr21.htm"},
      {0x6810003B, "Wexlo,Tellarion,tlrnerr22.htm"}, {0x6810003C, "Wexlo,Tellarion,tlrnerr23.htm"},
      {0x6810003D, "Wexlo,Tellarion,tlrnerr24.htm"}, {0xE8100040, "Wexlo,Tellarion,tlrnerr25.htm"},
      {0xE8110007, "Wexlo,Tellarion,tlrnerr26.htm"}, {0xE8110008, "Wexlo,Tellarion,tlrnerr27.htm"},
      {0xE8110009, "Wexlo,Tellarion,tlrnerr28.htm"}, {0xE811000A, "Wexlo,Tellarion,tlrnerr29.htm"},
      {0xE811000B, "Wexlo,Tellarion,tlrnerr30.htm"}, {0xE811000C, "Wexlo,Tellarion,tlrnerr31.htm"},
      {0xE811000D, "Wexlo,Tellarion,tlrnerr32.htm"}, {0x68110002, "Wexlo,Tellarion,tlrnerr33.htm"},
      {0x68110001, "Wexlo,Tellarion,tlrnerr35.htm"}, {0xE8110006, "Wexlo,Tellarion,tlrnerr36.htm"},
      {0xE8110001, "Wexlo,Tellarion,tlrnerr37.htm"}, {0x68110003, "Wexlo,Tellarion,tlrnerr38.htm"},
      {0x68100041, "Wexlo,Tellarion,tlrnerr39.htm"}, {0x68110004, "Wexlo,Tellarion,tlrnerr39.htm"},
      {0xE8110014, "Wexlo,Tellarion,tlrnerr40.htm"}, {0xE8200002, "Wexlo,Tellarion,tlrnerr41.htm"},
      {0xE820000E, "Wexlo,Tellarion,tlrnerr41.htm"}, {0xE8200010, "Wexlo,Tellarion,tlrnerr41.htm"},
      // Unlisted: the engine's, its audio part's, anything else.
      {0xE8100016, "Wexlo,Tellarion,tlrnerr12.htm"}, {0x68100001, "Wexlo,Tellarion,tlrnerr12.htm"},
      {0xE8200001, "Wexlo,Tellarion,tlrnerr34.htm"}, {0x80004005, "Wexlo,Tellarion,tlrnerr13.htm"},
      {0xE8260019, "Wexlo,Tellarion,tlrnerr13.htm"}, {1, "Wexlo,Tellarion,tlrnerr13.htm"},
  };
  // std::hex prints a failing code in the notation of the table, and EXPECT lets the remaining
  // rows run.
  for (const Row& row : rows) EXPECT_EQ(HelpTopic(row.code), row.topic) << std::hex << row.code;
}

class ShowHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = norv::test::fresh_dir("show-help");
    // Only the path is set here. The file appears once a start is recorded, so its absence means
    // that nothing was started.
    log_ = root_ / "starts.log";
    setenv("NORV_PROCESS_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("NORV_PROCESS_LOG");
    // The registry key outlives the fixture object, so it is removed here; the next test counts on
    // finding no Help value.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo");
  }

  // A null pointer leaves the key without a Help value, while a pointer to an empty string stores
  // a value that is empty. ShowHelp is tested with both.
  static void SetHelpValue(const std::string* value) {
    // Creating a key that exists merely opens it with its values, so the old key goes first and an
    // earlier Help value cannot linger.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the closing zero byte, as REG_SZ data needs; an empty string is stored as
    // one byte.
    if (value != nullptr)
      RegSetValueExA(key, "Help", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()), DWORD(value->size() + 1));
    RegCloseKey(key);
  }

  // A program object whose program folder lies in the test's folder.
  std::unique_ptr<TellarionProgram> MakeProgram() {
    StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = tellarion::test::WinPath(root_ / "TELLARION.EXE");
    start.command_line = "";
    return std::make_unique<TellarionProgram>(start);
  }

  // Gives an empty string when there is no log, so a test that must tell a missing log from an
  // empty one checks the file itself.
  std::string Starts() {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_, log_;
};

TEST_F(ShowHelp, TheHostStartsFromTheHelpFolderWithTheTopicAsItsOwnArgument) {
  // The spaces in the folder name would show in the log if the host's path were split at them.
  const fs::path help = root_ / "My Help Files";
  fs::create_directories(help);
  {
    std::ofstream(help / "Fhelp.Exe") << "#!/bin/sh\n";
  }
  fs::permissions(help / "Fhelp.Exe", fs::perms::owner_all);
  // The value names Fhelp.hlp, which the test does not create; the start is expected to use
  // Fhelp.Exe from the same folder.
  const std::string value = tellarion::test::WinPath(help / "Fhelp.hlp");
  SetHelpValue(&value);
  auto program = MakeProgram();
  EXPECT_EQ(program->ShowHelp(0), S_OK);
  EXPECT_EQ(program->ShowHelp(0xE8110001), S_OK);
  EXPECT_NE(program->help_process.process, nullptr);
  const std::string host = (help / "Fhelp.Exe").string();
  // Each start is one line of host, tab and topic, in call order: code 0 gives tellar.htm and
  // 0xE8110001 gives tlrnerr37.htm.
  EXPECT_EQ(Starts(), host + "\tWexlo,Tellarion,tellar.htm\n" + host + "\tWexlo,Tellarion,tlrnerr37.htm\n");
}

TEST_F(ShowHelp, WithoutTheRegistryValueNothingStarts) {
  // The first round has no key at all, the second a key without the Help value.
  for (bool with_key : {false, true}) {
    if (with_key) SetHelpValue(nullptr);
    auto program = MakeProgram();
    EXPECT_EQ(program->ShowHelp(0), E_FAIL);
    EXPECT_EQ(program->help_process.process, nullptr);
  }
  const std::string empty;
  SetHelpValue(&empty);
  EXPECT_EQ(MakeProgram()->ShowHelp(0), E_FAIL);
  // Covers all the cases above at once: a recorded start in any of them would have created the
  // log.
  EXPECT_FALSE(fs::exists(log_));
}

}  // namespace
}  // namespace tellarion::app

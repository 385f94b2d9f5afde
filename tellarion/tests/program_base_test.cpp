/*
 * Runs the program base through its life: folders worked out from the module path, start folder
 * and registry, settings read by the constructor, the message loop, cursor hiding, the end of a
 * show, and the files written by the destructor. Tests put Tellarion.ini into a fresh folder
 * before they construct the program, and destroy the program before they read what it wrote. The
 * current directory, registry, cursor counter and single program instance belong to the process,
 * so programs must not overlap, and a test has to set or restore what it relies on.
 */
#include "tellarion/program_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "tellarion/settings_keys.h"
#include "tellarion/tellarion_show.h"
#include "test_host.h"
#include "test_paths.h"
#include "win/file.h"
#include "win/com.h"
#include "win/registry.h"
#include "win/shlobj.h"
#include "win/storage.h"
#include "win/user_constants.h"

namespace tellarion {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TestHostProgram;
using test::WinPath;
using test::WriteBytes;

// The cast to unsigned char matters: toupper is undefined for the negative values that a plain
// char can hold.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Callers append the closing backslash themselves to compare the result with program_folder(),
// which carries one.
std::string CurrentFolder() {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  return folder;
}

// The value stays in the registry afterwards, for later cases and later programs alike. The stored
// length includes the terminating zero.
void SetContentKey(const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "Content", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
}

TEST(ProgramBaseTest, ProgramFolderFromTheModulePath) {
  auto folder = norv::test::fresh_dir("folder_rules");
  // The folder must exist because the constructor makes it the current directory, which is checked
  // below.
  fs::create_directories(folder / "Prog");
  struct Case {
    const char* name;
    std::string module_path;
    std::string program_folder;
  };
  const std::string prog = WinPath(folder / "Prog");
  // In each case the folder comes back in upper case with a closing backslash, and quotes around
  // the module path are dropped.
  const Case cases[] = {
      {"plain path", prog + "\\TELLARION.EXE", Upper(prog) + "\\"},
      {"quoted path", "\"" + prog + "\\tellarion.exe\"", Upper(prog) + "\\"},
      {"other file name: drive plus directory", prog + "\\Other.exe", Upper(prog) + "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartValues start;
    start.module_path = c.module_path;
    ProgramBase program(start, "TELLARION.EXE", 1, 1, 0);
    EXPECT_EQ(program.program_folder(), c.program_folder);
    EXPECT_EQ(Upper(CurrentFolder()) + "\\", c.program_folder);
    EXPECT_EQ(Upper(program.help_folder()), Upper(WinPath(folder / "Help")));
    EXPECT_EQ(ProgramBase::Instance(), &program);
  }
  // Each program in the loop was destroyed at the end of its round, and the destructor clears the
  // instance pointer.
  EXPECT_EQ(ProgramBase::Instance(), nullptr);
}

TEST(ProgramBaseTest, ContentFoldersFromTheStartFolderOrTheRegistry) {
  auto start = norv::test::fresh_dir("content_start");
  fs::create_directories(start / "Pictures");
  fs::create_directories(start / "Sounds");
  auto other = norv::test::fresh_dir("content_drive_d");
  fs::create_directories(other / "Lib" / "Shows");
  fs::create_directories(other / "Lib" / "Effects");
  // Drive D: is mapped to a second temporary folder. Its Lib has only Shows and Effects, while the
  // start folder has only Pictures and Sounds, so that found and missing subfolders are covered on
  // both sides.
  setenv("NORV_DRIVE_D", other.c_str(), 1);

  struct Case {
    const char* name;
    std::string registry;  // empty: no value
    std::string base;      // expected content folder
  };
  // The case without a value has to stay first, because SetContentKey leaves its value behind and
  // an empty entry does not remove it.
  const Case cases[] = {
      {"no registry value", "", WinPath(start)},
      {"another drive, upper case", "D:\\Lib", "D:\\Lib"},
      {"another drive, lower case", "d:\\Lib", "D:\\Lib"},
      {"an unusable value", "D:\\Missing", WinPath(start)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.registry.empty()) SetContentKey(c.registry);
    // Needed in every round: constructing the previous program moved the current directory to its
    // own folder.
    ASSERT_TRUE(SetCurrentDirectoryA(WinPath(start).c_str()));
    auto prog = norv::test::fresh_dir(std::string("content_prog_") + c.name);
    TestHostProgram program(prog);
    EXPECT_EQ(program.startup_folder(), WinPath(start));
    bool on_d = c.base != WinPath(start);
    // A subfolder that does not exist falls back to the content folder itself. On D: the shows are
    // in D:\Lib\Shows, but the pictures are in plain D:\Lib.
    EXPECT_EQ(program.shows_folder(), on_d ? c.base + "\\Shows" : c.base);
    EXPECT_EQ(program.effects_folder(), on_d ? c.base + "\\Effects" : c.base);
    EXPECT_EQ(program.pictures_folder(), on_d ? c.base : c.base + "\\Pictures");
    // "Sounds\Recorded" cannot be made without "Sounds" on D:, so it falls back to the sounds folder.
    EXPECT_EQ(program.recorded_sounds_folder(), on_d ? c.base : c.base + "\\Sounds\\Recorded");
    // The test made only Sounds, so Recorded was created by a program's constructor, in the first
    // round.
    EXPECT_EQ(fs::is_directory(start / "Sounds" / "Recorded"), true);
    // The program folder stays current, not the content folder.
    EXPECT_EQ(Upper(CurrentFolder()) + "\\", Upper(WinPath(prog)) + "\\");
  }
  unsetenv("NORV_DRIVE_D");
}

TEST(ProgramBaseTest, SettingsAreReadAtStartAndBothFilesWrittenAtShutDown) {
  auto prog = norv::test::fresh_dir("settings_prog");
  // "2abc" checks that a number is read up to the first character that is not a digit. Warnings 1
  // and 3 are left out to get their defaults.
  WriteBytes(prog / "Tellarion.ini",
             "Show Warning 2=FALSE\r\nLogging Level=2abc\r\nReporting Level=0\r\nUse IconSaver=no\r\n"
             "Local DLL Suffix=_dbg\r\nSeparate Recorded Sounds Directory=False\r\n");
  {
    TestHostProgram program(prog);
    EXPECT_TRUE(program.warning_enabled(1));
    EXPECT_FALSE(program.warning_enabled(2));
    EXPECT_TRUE(program.warning_enabled(3));
    EXPECT_EQ(program.logging_level(), 2);
    EXPECT_EQ(program.reporting_level(), 0);
    EXPECT_FALSE(program.icon_saver_wanted());
    EXPECT_EQ(program.local_library_suffix(), "_dbg");
    // With the separate folder switched off, recordings go straight into the sounds folder.
    EXPECT_EQ(program.recorded_sounds_folder(), program.sounds_folder());
    program.AppendLogLine("a line of this run");
  }
  // Existing lines come back byte for byte, "2abc" included, and the warnings that were missing
  // are appended with their default. Warning 2 is not written twice.
  EXPECT_EQ(ReadBytes(prog / "Tellarion.ini"),
            "Show Warning 2=FALSE\r\nLogging Level=2abc\r\nReporting Level=0\r\nUse IconSaver=no\r\n"
            "Local DLL Suffix=_dbg\r\nSeparate Recorded Sounds Directory=False\r\n"
            "Show Warning 1=true\r\nShow Warning 3=true\r\n");
  std::string log = ReadBytes(prog / "TellarionLog.txt");
  EXPECT_EQ(log.rfind("Version=1.1\r\nBuild time=", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nRun time="), std::string::npos);
  EXPECT_NE(log.find("\r\na line of this run\r\n"), std::string::npos);
  // The log holds this run's lines only.
  { TestHostProgram again(prog); }
  EXPECT_EQ(ReadBytes(prog / "TellarionLog.txt").find("a line of this run"), std::string::npos);
}

TEST(ProgramBaseTest, IconSaverAndCursorSettingsCompareWholeValues) {
  // Case is ignored, but a trailing space is not: "No " is not "no", so the icon saver stays
  // wanted.
  const std::pair<const char*, bool> cases[] = {{"no", false}, {"NO", false}, {"No ", true}, {"Yes", true}};
  for (auto [value, wanted] : cases) {
    SCOPED_TRACE(value);
    auto prog = norv::test::fresh_dir("icon_saver");
    WriteBytes(prog / "Tellarion.ini", std::string("Use IconSaver=") + value + "\r\n");
    TestHostProgram program(prog);
    EXPECT_EQ(program.icon_saver_wanted(), wanted);
  }
}

TEST(ProgramBaseTest, ConstructsRunsTheLoopAndShutsDownInOrder) {
  auto prog = norv::test::fresh_dir("run_prog");
  auto program = std::make_unique<TestHostProgram>(prog);
  EXPECT_FALSE(program->Run());  // no main window yet
  // Initialize comes before Setup, and only after both does the test expect a main window that Run
  // can serve.
  ASSERT_TRUE(program->Initialize());
  ASSERT_TRUE(program->Setup());
  EXPECT_TRUE(program->is_set_up());
  HWND main = program->main_hwnd();
  ASSERT_TRUE(IsWindow(main));
  EXPECT_EQ(WindowBase::FromHandle(main), program->main_window());
  // One step of the loop: a posted close ends it with the window's exit code.
  PostMessageA(main, WM_CLOSE, 0, 0);
  // The close message is already queued, so the loop finds it at once and does not wait for input.
  EXPECT_TRUE(program->Run());
  EXPECT_EQ(program->exit_code(), 7);
  // Destroying the program is what writes both files and clears the instance, so the checks have
  // to come after it.
  program.reset();
  EXPECT_TRUE(fs::exists(prog / "Tellarion.ini"));
  EXPECT_TRUE(fs::exists(prog / "TellarionLog.txt"));
  EXPECT_EQ(ProgramBase::Instance(), nullptr);
}

struct CursorCase {
  const char* name;
  const char* setting;  // "Hide Cursor" value, or null
  bool hidden_flag;     // after hiding
  bool counter_negative;
};

TEST(ProgramBaseTest, CursorHidingInBothModes) {
  // Only the setting "No" keeps a visible cursor and swaps its shape. With the trailing space the
  // value no longer matches, and the cursor is hidden as by default.
  const CursorCase cases[] = {
      {"hidden", nullptr, true, true},
      {"arrow in place of the cursor", "No", false, false},
      {"any other value hides", "no ", true, true},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto prog = norv::test::fresh_dir(std::string("cursor_") + c.name);
    if (c.setting != nullptr) WriteBytes(prog / "Tellarion.ini", std::string("Hide Cursor=") + c.setting + "\r\n");
    TestHostProgram program(prog);
    ASSERT_TRUE(program.Initialize());
    HCURSOR before = GetCursor();
    ASSERT_TRUE(program.HideCursor(true));
    EXPECT_EQ(program.IsCursorHidden(), c.hidden_flag);
    // ShowCursor returns the counter after its change, so TRUE followed by FALSE reads it without
    // altering it, and count - 1 is the value before. Hidden once, the counter is -1: the call
    // returns 0, and 0 - 1 is below zero.
    int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    EXPECT_EQ(count - 1 < 0, c.counter_negative);
    // In this mode a different cursor must be in place, not merely the old one left showing.
    if (c.setting != nullptr && std::string(c.setting) == "No") {
      EXPECT_NE(GetCursor(), nullptr);
      EXPECT_NE(GetCursor(), before);
    }
    // The display counter outlives the program object, so each case has to undo its hiding before
    // the next one starts.
    ASSERT_TRUE(program.HideCursor(false));
    EXPECT_FALSE(program.IsCursorHidden());
    count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    EXPECT_GE(count - 1, 0);
    EXPECT_NE(GetCursor(), nullptr);
  }
}

TEST(ProgramBaseTest, AShortcutIsResolvedToItsTarget) {
  auto prog = norv::test::fresh_dir("shortcut_prog");
  TestHostProgram program(prog);
  WriteBytes(prog / "show.tlv", "x");
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  const std::string link_path = WinPath(prog / "show.lnk");
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  // IShellLinkA only describes the link; writing it to disk goes through the same object's
  // IPersistFile.
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  ASSERT_EQ(link->SetPath(WinPath(prog / "show.tlv").c_str()), S_OK);
  // Save takes UTF-16. Copying the path character by character is correct for ASCII paths only.
  ASSERT_EQ(file->Save(std::u16string(link_path.begin(), link_path.end()).c_str(), TRUE), S_OK);
  // Both interfaces hold a reference to the one link object, so each has to be released.
  file->Release();
  link->Release();
  std::string target;
  EXPECT_EQ(program.ResolveShortcut(link_path.c_str(), &target), S_OK);
  EXPECT_EQ(target, WinPath(prog / "show.tlv"));
  EXPECT_EQ(program.GetLastResult(), S_OK);
}

TEST(ProgramBaseTest, PlayOfAnEmptyShowDoesNothingAndShowEndedRunsOnce) {
  auto prog = norv::test::fresh_dir("play_prog");
  TestHostProgram program(prog);
  ASSERT_TRUE(program.Initialize());
  // A refused play must leave nothing behind: the cursor stays visible, the mouse is not captured
  // and the show still counts as ended.
  EXPECT_FALSE(program.PlayShow(0));
  EXPECT_FALSE(program.IsCursorHidden());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(program.IsShowEnded());

  // A show that ended: the cursor comes back through the main window's command 1031, queued
  // reports are shown, and a second end does nothing.
  program.SetShowEnded(false);
  program.HideCursor(true);
  // Set so that the check after ShowEnded can see it being cleared.
  program.set_engine_ready(true);
  program.QueueReport(HRESULT(0xE8110001), "A::B", "file", 3, nullptr);
  int boxes = 0;
  // The handler captures a local variable by reference, so it has to be removed before the test
  // returns, as the last line does.
  norv::desktop::set_message_box_answer([&](const std::string&, const std::string&, UINT) {
    ++boxes;
    return IDOK;
  });
  EXPECT_TRUE(program.ShowEnded());
  EXPECT_FALSE(program.IsCursorHidden());
  EXPECT_FALSE(program.IsEngineReady());
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(program.queued_report_count(), 0u);
  // Hidden again on purpose: if the second ShowEnded did its work once more, the cursor would come
  // back.
  program.HideCursor(true);
  EXPECT_TRUE(program.ShowEnded());
  EXPECT_TRUE(program.IsCursorHidden());  // nothing ran the second time
  program.HideCursor(false);
  norv::desktop::set_message_box_answer(nullptr);
}

TEST(ProgramBaseTest, SmallOperationsAnswerAsTheBaseDoes) {
  auto prog = norv::test::fresh_dir("small_prog");
  TestHostProgram program(prog);
  EXPECT_EQ(program.ShowHelp(0xE8110003), E_NOTIMPL);
  EXPECT_FALSE(program.StartNarration());
  EXPECT_FALSE(program.IsNarrationWanted());
  EXPECT_FALSE(program.FinishNarration());
  EXPECT_EQ(program.GetStoryboard(), nullptr);
  // The return value reports that the call succeeded, not the new setting, which is read back on
  // the next line.
  EXPECT_TRUE(program.SetAudioCheck(false));
  EXPECT_FALSE(program.GetAudioCheck());
  EXPECT_TRUE(program.EnableAccelerators(false));
  EXPECT_FALSE(program.accelerators_enabled());
  // A shortcut that does not exist: the failure, no target.
  std::string target = "stale";
  // The target starts with old text to show that a failure clears it rather than leaving it
  // unchanged.
  EXPECT_FALSE(SUCCEEDED(program.ResolveShortcut("C:\\x.lnk", &target)));
  EXPECT_TRUE(target.empty());
  EXPECT_LT(program.GetLastResult(), 0);
  // The engine's log starts out empty, so the heading found afterwards can only come from the
  // copy.
  WriteBytes(prog / "vireoLog.txt", "");
  EXPECT_TRUE(program.CopyLogToEngineLog());
  EXPECT_NE(ReadBytes(prog / "vireoLog.txt").find("[TellarionLog.txt:]"), std::string::npos);
}

}  // namespace
}  // namespace tellarion

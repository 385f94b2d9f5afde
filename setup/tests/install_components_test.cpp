// The install components over a fake installer application on a temporary drive E:: the table,
// measuring with the sections a processor may lack, the products' steps after install and at
// removal, protected files, and content removal asking the player's uninstall program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "setup/destination.h"
#include "setup/install_components.h"
#include "setup/player_program.h"
#include "setup/system_setup.h"
#include "setup/use_counts.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/filemap.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

// The file list that a FakeApplication parses. [SectionInformation] holds a byte total for each
// section, equal here to the sum of the last fields of its rows: Tellarion is 20 + 10 = 30,
// MinContent is 1 + 2 = 3. The tests below expect these totals and rely on the NorvShared,
// WinShared and Register marks, so a changed size needs its total and the expected numbers changed
// as well.
const std::string kLogfile =
    "[SectionInformation]\n"
    "Tellarion=30\n"
    "MinContent=3\n"
    "BasicContent=4\n"
    "SharedDll2NoMMX=5\n"
    "SharedDll=6\n"
    "\n"
    "[Tellarion]\n"
    "Tellarion,1,Tellarion,Wexlo\\Tellarion,NotShared,CopyForce,Register,20\n"
    "Player.ini,1,Tellarion,Wexlo\\Tellarion,NorvShared,CopyForce,,10\n"
    "[MinContent]\n"
    "a.pic,1,MinimalContent,NORVCONTENTDIR,NotShared,CopyForce,,1\n"
    "b.pic,1,MinimalContent,NORVCONTENTDIR,NotShared,CopyForce,,2\n"
    "[BasicContent]\n"
    "c.pic,1,BasicContent\\Demos\\Sea,NORVCONTENTDIR,NotShared,CopyForce,,4\n"
    "[SharedDll2NoMMX]\n"
    "plain.so,1,Shared,Shared,NotShared,CopyForce,,5\n"
    "[SharedDll]\n"
    "mfc40.dll,1,Shared,Shared,WinShared,CopyForce,,6\n";

// Stands in for the installer: questions get fixed or settable answers, and requests to run
// programs or unregister servers are only recorded for the tests to compare. The flags the
// components leave on it, such as content_free and common_removed, come from the base class and
// last as long as this object, which is one test.
class FakeApplication : public setup::InstallerContext {
 public:
  // The expectation is EXPECT and not ASSERT because a fatal assertion returns from its function
  // with a value, which a constructor cannot do.
  explicit FakeApplication(std::string root, std::string programs) : root_(std::move(root)), programs_(std::move(programs)) {
    disk_.OpenText(kLogfile);
    EXPECT_EQ(disk_.ReadSectionInformation(), S_OK);
  }
  setup::DiskDescription& disk() override { return disk_; }
  // An empty root stands for a suite whose folder is not known; the capture software's install and
  // removal steps both answer false to it.
  std::string SuiteRoot() override { return root_; }
  std::uint32_t MediaBuild() override { return 312; }
  std::string ProgramsFolder() override { return programs_; }
  // Reads the public member at each call, so a test can switch the processor between two
  // measurements of the same component.
  bool HasMmx() override { return mmx; }
  bool IsWindowsNt() override { return true; }
  // Runs nothing. The program and its arguments are joined by one space into a single entry of
  // `runs`, and the hook is called before returning, so its effects are in place when the caller
  // goes on, as after a real wait.
  bool RunAndWait(const std::string& program, const std::string& arguments) override {
    runs.push_back(program + " " + arguments);
    // Calling an empty std::function throws, and most tests set no hook.
    if (on_run) on_run(arguments);
    return true;
  }
  // Notes the folder but writes no driver entries; a test that wants them removed has to make them
  // itself with RegisterNtDriver.
  bool DriverAndSystemSetUp(const std::string& folder) override {
    set_up_folders.push_back(folder);
    return true;
  }
  bool RegisterServers() override { return true; }
  void UnregisterServer(const std::string& path) override { unregistered.push_back(path); }

  bool mmx = true;
  std::vector<std::string> runs;
  std::vector<std::string> set_up_folders;
  std::vector<std::string> unregistered;
  std::function<void(const std::string&)> on_run;

 private:
  setup::DiskDescription disk_;
  std::string root_, programs_;
};

// Turns an absolute host path into a path on drive C:, for example /tmp/programs into
// C:\tmp\programs. The host path must begin with a slash, or the result would be relative to the
// current folder of C:.
std::string WindowsPath(const fs::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// Reads a string value below HKEY_LOCAL_MACHINE. A missing key or value gives nullopt, while a
// value that is present but empty gives "", and the tests depend on that difference. A value too
// long for the buffer also reads as nullopt.
std::optional<std::string> Text(const char* key, const char* name) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return std::nullopt;
  char text[512] = {};
  // One byte is held back from the query, so the zeroed buffer still ends in NUL when the stored
  // value has none.
  DWORD size = sizeof text - 1;
  const bool found = RegQueryValueExA(open, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
  RegCloseKey(open);
  return found ? std::optional<std::string>(text) : std::nullopt;
}

// Walks to a row by its place in the table: 0 is the capture software, 1 the show program, 3 and 4
// the basic and additional content, 5 the common components. There is no range check, and the
// reference is good only while the table lives.
setup::InstallComponent& Row(setup::List<std::unique_ptr<setup::InstallComponent>>& table, std::size_t row) {
  auto at = table.begin();
  std::advance(at, row);
  return **at;
}

// Gives each test an empty drive E:, an empty programs folder and a new fake application. The
// registry and the system folder are not replaced, so tests that write there have to clean up or
// start from a known state.
class Components : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    drive_ = norv::test::fresh_dir("drive-e");
    // Places E: in the fresh folder, so Put("Norv/Shared/mfc40.dll") makes the file the components
    // see as E:\Norv\Shared\mfc40.dll. It has to come before anything uses an E: path.
    setenv("NORV_DRIVE_E", drive_.c_str(), 1);
    programs_ = norv::test::fresh_dir("programs");
    app_ = std::make_unique<FakeApplication>("E:\\Norv", WindowsPath(programs_));
    // A player registered by an earlier test would be asked about content here too. Clearing the
    // key at the start works even if that test stopped halfway, and the result is ignored because
    // the key is usually absent.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tellarion Player");
  }
  void TearDown() override {
    unsetenv("NORV_DRIVE_E");
    CoUninitialize();
  }
  // The file holds a single byte whatever size the list gives it; the measured totals come from
  // the list and not from the disk.
  void Put(const std::string& relative) { norv::test::write_file(drive_ / relative, "x"); }

  fs::path drive_, programs_;
  std::unique_ptr<FakeApplication> app_;
};

// The other tests pick components by row number, so a row added or moved here changes what they
// test.
TEST_F(Components, TheTableHasItsRowsInOrder) {
  auto table = setup::BuildComponentTable(false);
  std::vector<std::string> names;
  for (const auto& component : table) names.push_back(component->display_name());
  EXPECT_EQ(names, (std::vector<std::string>{"Fotrix 4.0 ", "Tellarion ", "Image Roamer", "Basic Content",
                                             "Additional Content", "Common Components"}));
  EXPECT_EQ(Row(table, 0).sections().size(), 16u);
  EXPECT_EQ(Row(table, 5).sections().size(), 11u);
  EXPECT_TRUE(Row(table, 5).sections()[0].system_drive) << "WexTemp goes to the system drive";

  // With true the table shrinks to two rows, and the common components move from row 5 to row 1.
  auto installed = setup::BuildComponentTable(true);
  ASSERT_EQ(installed.size(), 2u);
  EXPECT_EQ(Row(installed, 1).sections().front().name, "NorvSystem");
}

TEST_F(Components, MeasureCountsBytesAndMissingFiles) {
  auto table = setup::BuildComponentTable(false);
  setup::InstallComponent& show = Row(table, 1);
  // No file is on the drive yet, so the answer is false, but the bytes are summed all the same: 20
  // + 10 = 30.
  EXPECT_FALSE(show.Measure(*app_));
  EXPECT_EQ(show.install_drive_bytes(), 30u);
  Put("Norv/Wexlo/Tellarion/Tellarion");
  Put("Norv/Wexlo/Tellarion/Player.ini");
  EXPECT_TRUE(show.Measure(*app_));

  // The common components: a processor with MMX needs no SharedDll2NoMMX files (nor counts their
  // bytes); one without does.
  setup::InstallComponent& common = Row(table, 5);
  Put("Norv/Shared/mfc40.dll");
  Put("Norv/MinContent/x");
  Put("Norv/Content/a.pic");
  Put("Norv/Content/b.pic");
  app_->mmx = true;
  EXPECT_TRUE(common.Measure(*app_));
  // Only SharedDll counts for the system drive here, 6 bytes; the 3 on the install drive are
  // MinContent's 1 + 2.
  EXPECT_EQ(common.system_drive_bytes(), 6u);
  EXPECT_EQ(common.install_drive_bytes(), 3u);
  app_->mmx = false;
  // plain.so was never put on the drive, so it is missing as soon as its section applies. The
  // total is 5 + 6 = 11 and not 17, because each measurement starts again from zero.
  EXPECT_FALSE(common.Measure(*app_));
  EXPECT_EQ(common.system_drive_bytes(), 11u);
}

TEST_F(Components, TheCaptureSoftwareSetsItselfUpAfterItsCopy) {
  auto table = setup::BuildComponentTable(false);
  // This panel file is there before the install step, which is expected to delete it.
  Put("Norv/Fotrix/Panels/fotrix3.pnl");
  ASSERT_TRUE(Row(table, 0).AfterInstall(*app_));
  const char* key = "Software\\Norv\\FotrixVideoSnapshot";
  EXPECT_EQ(Text(key, "Build"), "312");
  EXPECT_EQ(Text(key, "Path"), "E:\\Norv\\Fotrix");
  EXPECT_EQ(Text(key, "Fotrix"), "E:\\Norv\\Fotrix\\Fotrix.exe");
  EXPECT_TRUE(fs::is_directory(drive_ / "Norv/Fotrix/Pictures"));
  EXPECT_FALSE(fs::exists(drive_ / "Norv/Fotrix/Panels/fotrix3.pnl"));
  EXPECT_EQ(app_->set_up_folders, std::vector<std::string>{"E:\\Norv\\Fotrix"});
  EXPECT_TRUE(fs::exists(programs_ / "Fotrix" / "Fotrix.lnk"));

  // The driver entries the set-up made go with the product.
  ASSERT_TRUE(setup::RegisterNtDriver());
  ASSERT_TRUE(Row(table, 0).Remove(*app_));
  EXPECT_EQ(Text(key, "Path"), std::nullopt);
  EXPECT_FALSE(fs::exists(programs_ / "Fotrix"));
  // Both the driver entry and its description have to go, or Windows would still list a driver
  // whose files were removed.
  EXPECT_EQ(Text(setup::kNtDrivers32, "MSVIDEO"), std::nullopt);
  EXPECT_EQ(Text(setup::kNtDriverDescriptions, "FtxVNT.drv"), std::nullopt);

  // With no suite root there is no folder to set up or clear, so both steps must report failure.
  FakeApplication unknown("", WindowsPath(programs_));
  EXPECT_FALSE(Row(table, 0).AfterInstall(unknown));
  EXPECT_FALSE(Row(table, 0).Remove(unknown));
}

TEST_F(Components, TheShowProgramIsRemovedWithItsLeftoversButNotWhatOthersCount) {
  auto table = setup::BuildComponentTable(false);
  setup::InstallComponent& show = Row(table, 1);
  Put("Norv/Wexlo/Tellarion/Tellarion");
  Put("Norv/Wexlo/Tellarion/Player.ini");
  Put("Norv/Wexlo/Tellarion/Last_Show.tlv");
  Put("Norv/Wexlo/Tellarion/SelfOpener");
  ASSERT_TRUE(show.AfterInstall(*app_));
  EXPECT_EQ(Text("Software\\Norv\\Wexlo", "TellarionEXE"), "E:\\Norv\\Wexlo\\Tellarion\\Tellarion.exe");
  EXPECT_TRUE(fs::exists(programs_ / "Wexlo" / "Tellarion.lnk"));
  // Two installs count Player.ini. The removal gives back one, 2 - 1 = 1, so the file has to stay.
  ASSERT_TRUE(setup::RaiseMakerCount("E:\\Norv\\Wexlo\\Tellarion\\Player.ini"));
  ASSERT_TRUE(setup::RaiseMakerCount("E:\\Norv\\Wexlo\\Tellarion\\Player.ini"));

  ASSERT_TRUE(show.Remove(*app_));
  // Only Tellarion is counted: Player.ini is kept, and the two leftovers deleted below are not in
  // the file list and do not add to the number.
  EXPECT_EQ(show.files_deleted(), 1u);
  // Tellarion is the row marked Register in the list; Player.ini has no such mark and is not
  // unregistered.
  EXPECT_EQ(app_->unregistered, std::vector<std::string>{"E:\\Norv\\Wexlo\\Tellarion\\Tellarion"});
  EXPECT_FALSE(fs::exists(drive_ / "Norv/Wexlo/Tellarion/Tellarion"));
  EXPECT_TRUE(fs::exists(drive_ / "Norv/Wexlo/Tellarion/Player.ini")) << "another install still counts it";
  EXPECT_FALSE(fs::exists(drive_ / "Norv/Wexlo/Tellarion/Last_Show.tlv"));
  EXPECT_FALSE(fs::exists(drive_ / "Norv/Wexlo/Tellarion/SelfOpener"));
  EXPECT_EQ(Text("Software\\Norv\\Wexlo", "TellarionEXE"), std::nullopt);
  EXPECT_FALSE(fs::exists(programs_ / "Wexlo" / "Tellarion.lnk"));
}

// Checks the protection rule by path first and then through a real removal, where a listed file
// stays on the drive although the removal succeeds.
TEST_F(Components, OnlyTheCommonComponentsProtectTheSystemsFiles) {
  auto table = setup::BuildComponentTable(false);
  const struct {
    const char* path;
    bool common;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\mfc40.dll", true}, {"C:\\WINDOWS\\SYSTEM\\MSVCRT.DLL", true},
      {"E:\\Norv\\BinRoamer\\BRLook.rjv", true}, {"C:\\WINDOWS\\SYSTEM\\regsvr32.exe", true},
      {"E:\\Norv\\Wexlo\\Tellarion\\Tellarion", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Row(table, 5).IsProtected(c.path), c.common) << c.path;
    EXPECT_FALSE(Row(table, 1).IsProtected(c.path)) << c.path;
  }
  Put("Norv/Shared/mfc40.dll");
  ASSERT_TRUE(Row(table, 5).Remove(*app_));
  EXPECT_TRUE(fs::exists(drive_ / "Norv/Shared/mfc40.dll"));
  // The removal leaves this flag on the application. The content test below sets it by hand
  // because it calls RemoveContent without removing the components first.
  EXPECT_TRUE(app_->common_removed);
}

// Two content rows share one use count, and the application remembers that it was raised or
// released already. If both installs raised it and only one removal released it, 2 - 1 = 1 would
// remain and content_free would stay false.
TEST_F(Components, ContentCountIsRaisedAndReleasedOncePerRun) {
  auto table = setup::BuildComponentTable(false);
  EXPECT_TRUE(Row(table, 3).AfterInstall(*app_));
  EXPECT_TRUE(Row(table, 4).AfterInstall(*app_));
  ASSERT_TRUE(Row(table, 3).Remove(*app_));
  ASSERT_TRUE(Row(table, 4).Remove(*app_));
  EXPECT_TRUE(app_->content_free) << "raised once, released once";
  EXPECT_TRUE(app_->removing_basic_content);
  EXPECT_TRUE(app_->removing_additional_content);
}

TEST_F(Components, ContentThatAShowStillUsesIsKept) {
  // The list is NUL-terminated paths back to back with one more NUL at the end: (4 + 1) + (5 + 1)
  // + 1 = 12 bytes. The expected string needs its explicit length, since it would otherwise stop
  // at the first NUL.
  const auto bytes = setup::ContentListBytes({"E:\\a", "E:\\bc"});
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("E:\\a\0E:\\bc\0\0", 12)) << "1 + sum of (length + 1)";

  // The round without a player must come first, because the key made in the second round is not
  // deleted again within the test.
  for (bool player : {false, true}) {
    Put("Norv/Content/a.pic");
    Put("Norv/Content/b.pic");
    Put("Norv/Content/Demos/Sea/c.pic");
    app_->common_removed = true;
    app_->removing_basic_content = true;
    // Leaves only this round's programs in the record, so that front() and back() below speak of
    // this round.
    app_->runs.clear();
    if (player) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tellarion Player",
                                0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      // The registered path ends in .exe, but the command expected below has none: the extension
      // is dropped before the program is run.
      const std::string program = "E:\\Player\\T98Unstager.exe";
      RegSetValueExA(key, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()), DWORD(program.size() + 1));
      RegCloseKey(key);
      // The player's uninstall program: a show still uses b.pic.
      app_->on_run = [](const std::string& arguments) {
        // The hook is also called for the /U run, which has no list to mark.
        if (arguments != "/C T98UnstagerContentList") return;
        // The argument after /C is the name of the shared memory. It can be opened by name only
        // while RemoveContent still holds its own handle, so that handle must stay open until the
        // run returns.
        HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "T98UnstagerContentList");
        ASSERT_NE(mapping, nullptr);
        auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
        // Steps from path to path and stops at the empty string that ends the list. A path in use
        // is marked by overwriting its second character, so E:\Norv becomes E*\Norv; the length
        // stays the same and the walk can go on.
        for (char* at = view; *at != '\0'; at += std::strlen(at) + 1)
          if (std::strstr(at, "b.pic") != nullptr) at[1] = '*';
        UnmapViewOfFile(view);
        CloseHandle(mapping);
      };
    }
    setup::RemoveContent(*app_);
    EXPECT_FALSE(fs::exists(drive_ / "Norv/Content/a.pic")) << player;
    EXPECT_EQ(fs::exists(drive_ / "Norv/Content/b.pic"), player) << player;
    EXPECT_FALSE(fs::exists(drive_ / "Norv/Content/Demos")) << player << ": the emptied show folders go";
    // A fatal check, since front() and back() on an empty vector are undefined.
    ASSERT_FALSE(app_->runs.empty());
    // In both rounds the last run is the suite's own player program with /U, so any question about
    // content has to be asked before it.
    EXPECT_EQ(app_->runs.back(), "E:\\Norv\\Wexlo\\Tellarion\\T98Unstager /U");
    if (player) {
      EXPECT_EQ(app_->runs.front(), "E:\\Player\\T98Unstager /C T98UnstagerContentList");
      // The programs folder starts empty and the test puts no shortcut there, so this one was made
      // by RemoveContent for the player that stays.
      EXPECT_TRUE(fs::exists(programs_ / "Wexlo" / "Tellarion Player.lnk"));
    }
  }
}

TEST_F(Components, TheCommonComponentsSetUpThePlayerAndTheRegistry) {
  auto table = setup::BuildComponentTable(false);
  setup::InstallComponent& common = Row(table, 5);
  // Plays the installation medium: the component looks for Data.inf in the current folder, which
  // is therefore moved here.
  const fs::path medium = norv::test::fresh_dir("medium");
  char previous[MAX_PATH] = {};
  // The current folder belongs to the whole process and has to be put back for the tests that
  // follow.
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(WindowsPath(medium).c_str()));
  Put("Norv/Wexlo/WexTemp/T98Unstager");
  Put("Norv/Wexlo/WexTemp/readme.txt");
  EXPECT_FALSE(common.AfterInstall(*app_)) << "without Data.inf";
  // The suite's registry value is already written when the missing Data.inf stops the step, and
  // nothing is undone. The player's install comes later and has not been run.
  EXPECT_EQ(Text("Software\\Norv\\Wexlo", "Uninstall"), "E:\\Norv");
  EXPECT_TRUE(app_->runs.empty());

  // The section for Windows NT is supplied because the fake application answers true to
  // IsWindowsNt. Its AddReg line names the section with the value, and the empty field before
  // "yes" makes it a plain string.
  norv::test::write_file(medium / "Data.inf",
                         "[Version]\r\nSignature=\"$Chicago$\"\r\n\r\n[WexloInstallNT]\r\nAddReg=Wexlo.Reg\r\n\r\n"
                         "[Wexlo.Reg]\r\nHKLM,\"Software\\Norv\\Wexlo\",\"FromInf\",,\"yes\"\r\n");
  // The same component is run again over what the failed attempt left, so the step has to be
  // repeatable.
  EXPECT_TRUE(common.AfterInstall(*app_));
  SetCurrentDirectoryA(previous);
  EXPECT_EQ(Text("Software\\Norv\\Wexlo", "FromInf"), "yes");
  EXPECT_EQ(Text("Software\\Norv\\Wexlo", "Help"), "E:\\Norv\\Wexlo\\Help\\Fhelp.exe");
  EXPECT_EQ(Text("Software\\Norv\\BinRoamer", "DefaultLook"), "E:\\Norv\\BinRoamer\\BRLook.rjv");
  // The value must exist and be empty; a missing one would compare as nullopt and fail.
  EXPECT_EQ(Text("Software\\Norv\\Wexlo", "InstallBasic2"), "");
  EXPECT_EQ(app_->runs, std::vector<std::string>{"E:\\Norv\\Wexlo\\WexTemp\\T98Unstager /I E:\\Norv\\Wexlo\\Tellarion"});
  EXPECT_FALSE(fs::exists(drive_ / "Norv/Wexlo/WexTemp"));
  EXPECT_TRUE(fs::is_directory(programs_ / "Wexlo"));

  // The removal takes the value naming the look file with it.
  ASSERT_TRUE(common.Remove(*app_));
  EXPECT_EQ(Text("Software\\Norv\\BinRoamer", "DefaultLook"), std::nullopt);
}

// The first suite release: the player's install, run by the common components, counts the engine
// files of <system folder>\Norv for the suite and copies the engine there, and the installer
// registers every counted file. Removing the suite gives it all back, unless another install
// counts the engine too; the registration the installer repeats after a removal finds nothing.
TEST_F(Components, TheEngineThePlayersInstallPutIntoTheSystemFolderGoesWithTheSuite) {
  const std::string shared = setup::SystemFolder() + "\\Norv";
  const std::string engine = shared + "\\vireo.so";
  // Answers the library path registered for the engine's class, or an empty string when the class
  // is not registered, so one comparison covers both a missing and a different server.
  const auto engine_server = [] {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{C5006890-AB3B-11CE-8468-0000B468276B}\\InprocServer32", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
      return std::string();
    char path[MAX_PATH] = {};
    DWORD size = sizeof path - 1;
    RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return std::string(path);
  };
  const auto exists = [](const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
  for (bool counted_elsewhere : {false, true}) {
    SCOPED_TRACE(counted_elsewhere ? "another install counts the engine" : "the suite alone");
    HKEY suite = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &suite,
                              nullptr),
              ERROR_SUCCESS);
    // The length includes the NUL: 7 characters + 1 = 8, and 3 + 1 = 4 for the build below.
    RegSetValueExA(suite, "Uninstall", 0, REG_SZ, reinterpret_cast<const BYTE*>("E:\\Norv"), 8);
    RegSetValueExA(suite, "Build", 0, REG_SZ, reinterpret_cast<const BYTE*>("312"), 4);
    const fs::path carried = drive_ / "Norv/Wexlo/WexTemp";
    // Written first because it also makes the folder; fs::copy_file does not create the folder it
    // copies into.
    norv::test::write_file(carried / "TellarionPlayer", "player");
    // The real library is needed here, since a dummy file could not register itself. Overwriting
    // lets the second round start with a file left by the first.
    fs::copy_file(norv::test::bin_dir() / "vireo.so", carried / "vireo.so", fs::copy_options::overwrite_existing);
    // The fake application would only record this run, so the player's install is called directly
    // and really copies and counts the engine.
    setup::RunPlayerProgram("/I E:\\Norv\\Wexlo\\Tellarion", "E:\\Norv\\Wexlo\\WexTemp\\T98Unstager.exe");
    if (counted_elsewhere) {
      // The engine now has two counts, so the suite's removal leaves one and the engine stays
      // registered. In the other round 1 - 1 = 0 and everything goes.
      ASSERT_TRUE(setup::RaiseMakerCount(engine));
    }
    setup::RegisterMakerSharedDlls();
    ASSERT_TRUE(exists(engine));
    ASSERT_EQ(engine_server(), engine);

    auto table = setup::BuildComponentTable(false);
    ASSERT_TRUE(Row(table, 5).Remove(*app_));
    setup::RegisterMakerSharedDlls();
    EXPECT_EQ(exists(engine), counted_elsewhere);
    EXPECT_EQ(engine_server() == engine, counted_elsewhere);
    EXPECT_EQ(Text(setup::kMakerCountsKey, engine.c_str()).has_value(), counted_elsewhere);
    // Only vireo.so got the extra count, so the other two libraries lose theirs in both rounds.
    for (const char* other : {"\\vsq.so", "\\rjv.so"}) EXPECT_EQ(Text(setup::kMakerCountsKey, (shared + other).c_str()), std::nullopt);
    EXPECT_EQ(exists(shared), counted_elsewhere);

    // The other install's share, and the player, go their own ways.
    if (counted_elsewhere) Row(table, 5).Remove(*app_);
    setup::RunPlayerProgram("/R", "E:\\Norv\\Wexlo\\Tellarion\\T98Unstager.exe");
    // These values and the system folder outlive the test's fresh drive, so they are cleared for
    // the next round and the next test.
    RegDeleteValueA(suite, "Uninstall");
    RegDeleteValueA(suite, "Build");
    RegCloseKey(suite);
    EXPECT_FALSE(exists(shared));
  }
}

// A file in <system folder>\Norv that no count names was not put there for the suite: the suite's
// removal leaves it.
TEST_F(Components, AnEngineFileThatNothingCountsOutlivesTheSuite) {
  const std::string shared = setup::SystemFolder() + "\\Norv";
  // The folder may be there already, and that is as good as having made it.
  ASSERT_TRUE(CreateDirectoryA(shared.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::string engine = shared + "\\vireo.so";
  // An empty file is enough: the test asks only whether it survives, and no count is raised for
  // it.
  HANDLE file = CreateFileA(engine.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  auto table = setup::BuildComponentTable(false);
  ASSERT_TRUE(Row(table, 5).Remove(*app_));
  EXPECT_NE(GetFileAttributesA(engine.c_str()), INVALID_FILE_ATTRIBUTES);
  // The system folder is not renewed between tests, so the file is deleted by hand.
  // RemoveDirectoryA then takes the folder only if nothing else is in it.
  DeleteFileA(engine.c_str());
  RemoveDirectoryA(shared.c_str());
}

}  // namespace

// The installer's system steps: the system and service-pack tests through the version hook, the
// Administrators test, the driver's registry entries (MSVIDEO slots, the driver service's
// dependencies, the 16-bit driver) and their removal, the driver set-up from an information
// file on either system, the register list's report and MMX choice, and the DirectX step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "norv/version_test.h"
#include "setup/system_setup.h"
#include "support/windows_path.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
using norv::sysinfo::TestSystem;
using setup::test::WindowsPath;

// Gives the raw bytes of a value under HKEY_LOCAL_MACHINE, with their closing zeros, so that tests
// can compare the stored length too. A missing key, a missing value and data over 512 bytes all
// give nullopt.
std::optional<std::string> Value(const char* key, const char* name, DWORD* type = nullptr) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return std::nullopt;
  char data[512] = {};
  DWORD size = sizeof data;
  const bool found = RegQueryValueExA(open, name, nullptr, type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
  RegCloseKey(open);
  if (!found) return std::nullopt;
  return std::string(data, size);
}

void SetText(const char* key, const char* name, const std::string& text) {
  HKEY open = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr),
            ERROR_SUCCESS);
  // The extra byte stores the closing zero, so Value gives back exactly Sz(text).
  RegSetValueExA(open, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(open);
}

// Sz("") is one zero byte, not an empty string; this tells an empty registry text from a value
// with no data.
std::string Sz(const std::string& text) { return text + '\0'; }

// RemoveDriverEntries takes back the set-up's own values, among them those of the service and the
// 16-bit driver. The three keys are then deleted whole, because tests also put foreign drivers
// there which that call leaves alone.
void ClearDriverKeys() {
  setup::RemoveDriverEntries();
  for (const char* key : {setup::kNtDriverDescriptions, setup::kNtDrivers32, setup::kNtUserDrivers})
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

// The version hook answers as the test says and goes back afterwards.
struct AnswerVersion {
  AnswerVersion(TestSystem system, int pack) { norv::sysinfo::answer_version_as(system, pack); }
  // A copy would put the system's own version back when it was destroyed, while the first object
  // was still meant to answer.
  AnswerVersion(const AnswerVersion&) = delete;
  AnswerVersion& operator=(const AnswerVersion&) = delete;
  ~AnswerVersion() { norv::sysinfo::answer_own_version(); }
};

TEST(SystemChecks, SystemsAndServicePacks) {
  struct Case {
    std::optional<TestSystem> system;
    int pack;
    bool nt, win95, pack_ok;
  };
  // The NT 4 rows stand on both sides of the accepted packs: 2 and 7 fail, 3 and 6 pass. Outside
  // NT the pack test fails whatever the number.
  const Case cases[] = {
      {std::nullopt, 0, true, false, true},  // Windows 2000
      {TestSystem::windows_nt4, 2, true, false, false},
      {TestSystem::windows_nt4, 0, true, false, false},
      {TestSystem::windows_nt4, 3, true, false, true},
      {TestSystem::windows_nt4, 6, true, false, true},
      {TestSystem::windows_nt4, 7, true, false, false},
      {TestSystem::windows_95, 0, false, true, false},
      {TestSystem::windows_98, 1, false, false, false},
  };
  for (const Case& c : cases) {
    // The answer lives for one round, so the own version is back before the next row. A row
    // without a system never sets the hook and tests that own version.
    std::optional<AnswerVersion> answer;
    if (c.system) answer.emplace(*c.system, c.pack);
    SCOPED_TRACE(c.system ? int(*c.system) : -1);
    SCOPED_TRACE(c.pack);
    EXPECT_EQ(setup::IsWindowsNT(), c.nt);
    EXPECT_EQ(setup::IsWindows95(), c.win95);
    EXPECT_EQ(setup::NtServicePackOk(), c.pack_ok);
  }
}

// Without the setting the user counts as an administrator; only the "no" case needs it, and it is
// unset again for later tests.
TEST(SystemChecks, AdministratorsFromTheSetting) {
  unsetenv("NORV_ADMIN");
  EXPECT_EQ(setup::IsAdministrator(), S_OK);
  setenv("NORV_ADMIN", "no", 1);
  EXPECT_EQ(setup::IsAdministrator(), E_FAIL);
  unsetenv("NORV_ADMIN");
}

// Both answers are forced through the setting, so the result does not depend on the machine that
// runs the test.
TEST(SystemChecks, MmxAsTheProcessorSays) {
  setenv("NORV_CPU_MMX", "1", 1);
  EXPECT_TRUE(setup::HasMmx());
  setenv("NORV_CPU_MMX", "0", 1);
  EXPECT_FALSE(setup::HasMmx());
  unsetenv("NORV_CPU_MMX");
}

// The keys are cleared on both sides of a test: before, because a taken slot would shift the
// expected one, and after, so that nothing reaches later tests.
class DriverEntries : public ::testing::Test {
 protected:
  void SetUp() override { ClearDriverKeys(); }
  void TearDown() override { ClearDriverKeys(); }
};

TEST_F(DriverEntries, ServiceDependenciesAreExactMultiStrings) {
  ASSERT_TRUE(setup::RegisterNtDriver());
  DWORD type = 0;
  // The length is given because a plain literal would end at its first zero. "Parallel arbitrator"
  // has 19 characters and the list ends with two zeros, which makes 21; "Parport" makes 7 + 2 = 9.
  EXPECT_EQ(Value(setup::kNtDriverService, "DependOnGroup", &type), std::string("Parallel arbitrator\0\0", 21));
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  EXPECT_EQ(Value(setup::kNtDriverService, "DependOnService", &type), std::string("Parport\0\0", 9));
  EXPECT_EQ(type, DWORD(REG_MULTI_SZ));
  EXPECT_EQ(Value(setup::kNtDriverDescriptions, "FtxVNT.drv"), Sz("Fotrix Video Snapshot"));
}

TEST_F(DriverEntries, FirstFreeMsvideoSlot) {
  struct Case {
    std::vector<std::string> taken;
    std::string slot;
  };
  // The first slot has no number and the numbered ones begin at 1. In the last row MSVIDEO2 is a
  // gap below the taken MSVIDEO3, and the gap must be filled.
  const Case cases[] = {
      {{}, "MSVIDEO"},
      {{"MSVIDEO"}, "MSVIDEO1"},
      {{"MSVIDEO", "MSVIDEO1", "MSVIDEO3"}, "MSVIDEO2"},
  };
  for (const Case& c : cases) {
    // Each row needs empty keys, or the driver entered by the row before would still hold its
    // slot.
    ClearDriverKeys();
    for (const std::string& name : c.taken) SetText(setup::kNtDrivers32, name.c_str(), "other.drv");
    ASSERT_TRUE(setup::RegisterNtDriver());
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(Value(setup::kNtDrivers32, c.slot.c_str()), Sz("FtxVNT.drv"));
    // The user's driver list gets the same slot name as Drivers32, although only Drivers32 was
    // filled beforehand.
    EXPECT_EQ(Value(setup::kNtUserDrivers, c.slot.c_str()), Sz("FtxVNT.drv"));
    for (const std::string& name : c.taken) EXPECT_EQ(Value(setup::kNtDrivers32, name.c_str()), Sz("other.drv"));
  }
}

TEST_F(DriverEntries, DescribedDriverTakesNoFurtherSlot) {
  SetText(setup::kNtDrivers32, "MSVIDEO", "other.drv");
  ASSERT_TRUE(setup::RegisterNtDriver());
  // The first call takes MSVIDEO1, as MSVIDEO is in use. Repeating it must succeed and leave
  // MSVIDEO2 absent, so running the set-up again does not use up slots.
  ASSERT_TRUE(setup::RegisterNtDriver());
  EXPECT_EQ(Value(setup::kNtDrivers32, "MSVIDEO1"), Sz("FtxVNT.drv"));
  EXPECT_FALSE(Value(setup::kNtDrivers32, "MSVIDEO2"));
}

TEST_F(DriverEntries, EverySlotTakenFails) {
  SetText(setup::kNtDrivers32, "MSVIDEO", "other.drv");
  // With the unnumbered slot this fills 100 names, MSVIDEO and MSVIDEO1 to MSVIDEO99. Registration
  // must then report failure.
  for (int slot = 1; slot <= 99; ++slot)
    SetText(setup::kNtDrivers32, ("MSVIDEO" + std::to_string(slot)).c_str(), "other.drv");
  EXPECT_FALSE(setup::RegisterNtDriver());
}

TEST_F(DriverEntries, SixteenBitDriverKey) {
  ASSERT_TRUE(setup::Register16BitDriver());
  EXPECT_EQ(Value(setup::kVideoDriver16Key, "Driver"), Sz("ftxv16.drv"));
  EXPECT_EQ(Value(setup::kVideoDriver16Key, "Description"), Sz("Fotrix Video Snapshot"));
  // The parameters are entered as an empty text, not left out, so the value holds its single
  // closing zero.
  EXPECT_EQ(Value(setup::kVideoDriver16Key, "Parameters"), Sz(""));
}

TEST_F(DriverEntries, RemovalTakesOnlyWhatTheSetUpEntered) {
  // The foreign driver is entered first, which pushes the set-up's own entry to MSVIDEO1. Removal
  // then has to tell the two apart within the same keys.
  SetText(setup::kNtDrivers32, "MSVIDEO", "other.drv");
  SetText(setup::kNtDriverDescriptions, "other.drv", "Another camera");
  ASSERT_TRUE(setup::RegisterNtDriver());
  ASSERT_TRUE(setup::Register16BitDriver());
  setup::RemoveDriverEntries();
  EXPECT_FALSE(Value(setup::kNtDrivers32, "MSVIDEO1"));
  EXPECT_FALSE(Value(setup::kNtUserDrivers, "MSVIDEO1"));
  EXPECT_FALSE(Value(setup::kNtDriverDescriptions, "FtxVNT.drv"));
  EXPECT_FALSE(Value(setup::kNtDriverService, "DependOnGroup"));
  EXPECT_FALSE(Value(setup::kVideoDriver16Key, "Driver"));
  EXPECT_EQ(Value(setup::kNtDrivers32, "MSVIDEO"), Sz("other.drv"));
  EXPECT_EQ(Value(setup::kNtDriverDescriptions, "other.drv"), Sz("Another camera"));
}

// Each install section writes a value of its own name under one test key, so the values found
// there show which sections ran. The numbers between percent signs are folder ids; the tests
// expect the install folder for the first and its Sounds folder for the second.
constexpr char kDataInf[] =
    "[Version]\r\n"
    "Signature = \"$Chicago$\"\r\n"
    "\r\n"
    "[FotrixNTInstall]\r\nAddReg = NT.AddReg\r\n"
    "[FotrixNTPALInstall]\r\nAddReg = NTPAL.AddReg\r\n"
    "[Fotrix95Install]\r\nAddReg = W95.AddReg\r\n"
    "[FotrixPAL]\r\nAddReg = PAL.AddReg\r\n"
    "[NT.AddReg]\r\nHKLM, Software\\Norv\\DriverTest, NT, , \"%65600%\"\r\n"
    "[NTPAL.AddReg]\r\nHKLM, Software\\Norv\\DriverTest, NTPAL, , \"%65601%\"\r\n"
    "[W95.AddReg]\r\nHKLM, Software\\Norv\\DriverTest, W95, , \"%65600%\"\r\n"
    "[PAL.AddReg]\r\nHKLM, Software\\Norv\\DriverTest, VideoFormat, , \"PAL\"\r\n";

// Makes a fresh medium the current folder, since SetUpDriver is given only the install folder and
// has to find Data.inf by itself. The test key is deleted on both sides so that no section's value
// is left from an earlier run.
class DriverSetUp : public DriverEntries {
 protected:
  void SetUp() override {
    DriverEntries::SetUp();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norv\\DriverTest");
    medium_ = norv::test::fresh_dir("medium");
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    previous_ = previous;
    ASSERT_TRUE(SetCurrentDirectoryA(WindowsPath(medium_).c_str()));
  }
  void TearDown() override {
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    SetCurrentDirectoryA(previous_.c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norv\\DriverTest");
    DriverEntries::TearDown();
  }
  fs::path medium_;
  std::string previous_;
};

TEST_F(DriverSetUp, WithoutTheInformationFileNothingIsEntered) {
  // False alone proves little here, because a complete set-up on NT returns it too. The registry
  // checks show that nothing was entered.
  EXPECT_FALSE(setup::SetUpDriver("C:\\Program Files\\Norv\\Fotrix"));
  EXPECT_FALSE(Value(setup::kNtDriverService, "DependOnGroup"));
  EXPECT_FALSE(Value("Software\\Norv\\DriverTest", "VideoFormat"));
}

TEST_F(DriverSetUp, WindowsNtSectionsAndDriverService) {
  norv::test::write_file(medium_ / "Data.inf", kDataInf);
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, sizeof system);
  const std::string drivers = std::string(system) + "\\Drivers";
  // The result is not checked, as the folder may already exist; the file creation below fails if
  // it is missing.
  CreateDirectoryA(drivers.c_str(), nullptr);
  // An empty file is enough to stand for the earlier driver, since only its name is looked for in
  // the list of pending renames.
  HANDLE old_driver = CreateFileA((drivers + "\\FotrixP.sys").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(old_driver, INVALID_HANDLE_VALUE);
  CloseHandle(old_driver);

  // The result tells whether a restart is needed, not whether the set-up worked: it is false here
  // although all the entries below are made.
  EXPECT_FALSE(setup::SetUpDriver("C:\\Program Files\\Norv\\Fotrix"));
  // The install folder was passed without a closing backslash and the set-up adds it before the
  // value is written.
  EXPECT_EQ(Value("Software\\Norv\\DriverTest", "NT"), Sz("C:\\Program Files\\Norv\\Fotrix\\"));
  EXPECT_EQ(Value("Software\\Norv\\DriverTest", "NTPAL"), Sz("C:\\Program Files\\Norv\\Fotrix\\Sounds"));
  // The PAL section runs as well as both NT sections, so one set-up leaves all three values.
  EXPECT_EQ(Value("Software\\Norv\\DriverTest", "VideoFormat"), Sz("PAL"));
  EXPECT_FALSE(Value("Software\\Norv\\DriverTest", "W95"));
  EXPECT_EQ(Value(setup::kNtDrivers32, "MSVIDEO"), Sz("FtxVNT.drv"));
  EXPECT_FALSE(Value(setup::kVideoDriver16Key, "Driver"));
  // The earlier kernel driver goes at the next restart.
  EXPECT_NE(norv::test::file_text(norv::test::root() / "PendingFileRenameOperations").find("FotrixP.sys"),
            std::string::npos);
}

TEST_F(DriverSetUp, Windows98SectionAndSixteenBitDriverNeedARestart) {
  norv::test::write_file(medium_ / "Data.inf", kDataInf);
  // This object ends with the test body, before TearDown, so the clearing runs under the system's
  // own version again.
  AnswerVersion windows98(TestSystem::windows_98, 0);
  // The folder already ends in a backslash here and must not get a second one. True means that a
  // restart is needed.
  EXPECT_TRUE(setup::SetUpDriver("C:\\Norv\\Fotrix\\"));
  EXPECT_EQ(Value("Software\\Norv\\DriverTest", "W95"), Sz("C:\\Norv\\Fotrix\\"));
  EXPECT_EQ(Value("Software\\Norv\\DriverTest", "VideoFormat"), Sz("PAL"));
  EXPECT_FALSE(Value("Software\\Norv\\DriverTest", "NT"));
  EXPECT_EQ(Value(setup::kVideoDriver16Key, "Driver"), Sz("ftxv16.drv"));
  // The NT service gets no entries on this system, just as the 16-bit key stays empty on NT.
  EXPECT_FALSE(Value(setup::kNtDriverService, "DependOnGroup"));
}

TEST_F(DriverSetUp, RegisterListKeepsTheBuildThatFitsAndReports) {
  // The list names the builds as Windows does or as this system does.
  for (const bool host_names : {false, true}) {
    for (const bool mmx : {true, false}) {
      setenv("NORV_CPU_MMX", mmx ? "1" : "0", 1);
      const std::string plain = host_names ? "zxr.so" : "ZXR.DLL";
      const std::string with_mmx = host_names ? "zxr_mmx.so" : "ZXR_MMX.DLL";
      // All three files are written anew in each round because RegisterList deletes one of the
      // pair. Their text is no library, so every attempt to load one fails and has to show up in
      // the report.
      for (const std::string& name : {plain, with_mmx, std::string("other.dll")})
        norv::test::write_file(medium_ / name, "not a library");
      const std::string folder = WindowsPath(medium_) + "\\";
      std::vector<std::string> shown;
      setup::RegisterList({folder + plain, folder + with_mmx, folder + "other.dll"},
                          [&](const char* text) { shown.push_back(text ? text : "(hidden)"); });
      SCOPED_TRACE(mmx);
      SCOPED_TRACE(host_names);
      // One message covers the whole list, and it is hidden at the end even though the libraries
      // failed.
      EXPECT_EQ(shown, (std::vector<std::string>{"Now registering Fotrix system dlls...", "(hidden)"}));
      // With MMX zxr_mmx stays and plain zxr is deleted; without it the other way round.
      const std::string kept = mmx ? with_mmx : plain;
      const std::string gone = mmx ? plain : with_mmx;
      EXPECT_TRUE(fs::exists(medium_ / kept));
      EXPECT_FALSE(fs::exists(medium_ / gone));
      const std::string report = norv::test::file_text(medium_ / "regerror.txt");
      // Only the first digits of the result are compared: 8007 marks a Windows error code, and the
      // rest depends on why the loader refused the file.
      EXPECT_NE(report.find("dll " + folder + kept + ": hr == 80070"), std::string::npos) << report;
      EXPECT_NE(report.find("dll " + folder + "other.dll: hr == 80070"), std::string::npos) << report;
      // The deleted build must not have been tried. The build gone in the second round was
      // reported in the first, so the report has to start afresh with each call.
      EXPECT_EQ(report.find(folder + gone + ":"), std::string::npos) << report;
    }
  }
  unsetenv("NORV_CPU_MMX");
}

TEST(Registration, MissingLibraryGivesTheLoadersError) {
  const HRESULT result = setup::RegisterServer("C:\\no\\such\\server.dll");
  EXPECT_TRUE(FAILED(result));
  // The upper half shows a Windows error code wrapped as an HRESULT; the lower half, the loader's
  // own error, is left open.
  EXPECT_EQ(result & 0xFFFF0000u, 0x80070000u);
}

TEST(DirectXStep, PackagesRunOnlyOutsideWindowsNt) {
  struct Case {
    std::optional<TestSystem> system;
    std::vector<std::string> runs;
  };
  // The layer offers DirectX 6, so only the DirectPlay package runs, and only outside NT.
  const Case cases[] = {
      {std::nullopt, {}},
      {TestSystem::windows_nt4, {}},
      {TestSystem::windows_95, {"D:\\Setup\\..\\Extra\\Dplay50a.exe /Q"}},
      {TestSystem::windows_98, {"D:\\Setup\\..\\Extra\\Dplay50a.exe /Q"}},
  };
  EXPECT_EQ(setup::DirectXVersion(), 0x600u);
  for (const Case& c : cases) {
    std::optional<AnswerVersion> answer;
    if (c.system) answer.emplace(*c.system, 0);
    std::vector<std::string> runs, shown;
    bool finished = false;
    // The step starts programs, shows text and reports its end only through these three callbacks.
    // The first records the command line and answers true, so no package is really run.
    setup::RunDirectXStep(
        "D:\\Setup",
        [&](const std::string& program, const std::string& arguments, DWORD) {
          runs.push_back(program + " " + arguments);
          return true;
        },
        [&](const char* text) { shown.push_back(text ? text : "(hidden)"); }, [&] { finished = true; });
    EXPECT_EQ(runs, c.runs);
    // The message is hidden and the end reported in every row, also where no package runs, so the
    // caller can go on in either case.
    EXPECT_EQ(shown, std::vector<std::string>{"(hidden)"});
    EXPECT_TRUE(finished);
  }
}

}  // namespace

namespace {

// The framework's test server registers CLSID_CuA1.
constexpr char kTestServerClass[] = "CLSID\\{6E6F7276-C0A1-4000-8000-00000000C0A1}\\InprocServer32";

// Only the key's presence is tested, which is enough to see whether the test server's registration
// has run.
bool TestServerRegistered() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kTestServerClass, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(Registration, ServersRegisterAndUnregister) {
  const fs::path server = norv::test::bin_dir().parent_path() / "tests" / "comutils_server_a.so";
  ASSERT_TRUE(fs::exists(server));
  // Registering comes first, so the check after UnregisterServer proves that the key was taken
  // away and not merely absent from the start.
  EXPECT_EQ(setup::RegisterServer(WindowsPath(server)), S_OK);
  EXPECT_TRUE(TestServerRegistered());
  EXPECT_EQ(setup::UnregisterServer(WindowsPath(server)), S_OK);
  EXPECT_FALSE(TestServerRegistered());
}

TEST(Registration, MakerSharedDllsButTheMakersHelpers) {
  const fs::path folder = norv::test::fresh_dir("shared");
  const fs::path server = norv::test::bin_dir().parent_path() / "tests" / "comutils_server_a.so";
  // Both files are copies of the same server, so the one class key shows whether either of them
  // was registered.
  fs::copy_file(server, folder / "Kestx98.so");
  fs::copy_file(server, folder / "shared.so");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\SharedDlls", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  // The list holds each library's full path as the value's name. Only the helper is entered at
  // first: once shared.so has registered the class, a skipped helper could no longer be told from
  // a registered one.
  RegSetValueExA(key, WindowsPath(folder / "Kestx98.so").c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  setup::RegisterMakerSharedDlls();
  EXPECT_FALSE(TestServerRegistered());
  RegSetValueExA(key, WindowsPath(folder / "shared.so").c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  // The helper is still listed, so the class key can now come only from shared.so.
  setup::RegisterMakerSharedDlls();
  EXPECT_TRUE(TestServerRegistered());
  RegCloseKey(key);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norv\\SharedDlls");
  // The class is taken out again because the other registration test expects to find it gone after
  // its own unregistering.
  setup::UnregisterServer(WindowsPath(folder / "shared.so"));
}

}  // namespace

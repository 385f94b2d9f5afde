// The player's install and uninstall program: its command line, the suite's drive and release,
// the removal of the player (/R), /U with and without shows left, and the self-deletion that a
// copy of the program finishes from the temporary folder (/D).
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <thread>

#include "norv/test_support.h"
#include "setup/install_paths.h"
#include "setup/player_program.h"
#include "setup/system_setup.h"
#include "support/windows_path.h"
#include "win/file.h"
#include "win/registry.h"
#include "win/shlobj.h"

namespace {

namespace fs = std::filesystem;

// Runs the player's install program in process against a drive G: that is a fresh folder on the
// host, and against the registry of the Windows layer. Two table tests cover the command line and
// the signs of an installed suite. The fixtures then build on each other: PlayerDrive lays out an
// installed player for the removal tests, PlayerInstall clears that and puts new files in a
// carried folder for /I, and PlayerListInstall adds a longer file list. No TearDown here clears
// the registry, so a test must set or delete the values it depends on.
TEST(PlayerCommandLine, Table) {
  struct Case {
    const char* line;
    std::optional<setup::PlayerCommand> command;
  };
  // A missing command means the line must be refused. The letter comes back in upper case, and the
  // argument loses its leading blanks and has its first letter raised: "/Cname" gives 'C' and
  // "Name". /c, /d, /I and /M are refused without an argument, a line without the slash is refused
  // too, while an empty line gives the default command.
  const Case cases[] = {
      {"", setup::PlayerCommand{}},
      {"/r", setup::PlayerCommand{'R', ""}},
      {"/U", setup::PlayerCommand{'U', ""}},
      {"/i   c:\\Program Files\\Norv", setup::PlayerCommand{'I', "C:\\Program Files\\Norv"}},
      {"/Cname", setup::PlayerCommand{'C', "Name"}},
      {"/c", std::nullopt},
      {"/d ", std::nullopt},
      {"/I", std::nullopt},
      {"/M", std::nullopt},
      {"-r", std::nullopt},
      {"r", std::nullopt},
      {"/x anything", setup::PlayerCommand{'X', "Anything"}},
  };
  for (const Case& c : cases) {
    const auto parsed = setup::ParsePlayerCommand(c.line);
    // Both sides must agree before the fields are read: a line that parsed against an empty
    // expectation would otherwise read through an empty optional below.
    ASSERT_EQ(parsed.has_value(), c.command.has_value()) << c.line;
    if (!parsed) continue;
    EXPECT_EQ(parsed->letter, c.command->letter) << c.line;
    EXPECT_EQ(parsed->argument, c.command->argument) << c.line;
  }
}

// A failed ASSERT here returns from this helper only; the test that called it runs on, with the
// failure recorded.
void SetText(HKEY root, const char* key, const char* name, const std::string& text) {
  HKEY open = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr), ERROR_SUCCESS);
  // The size of a REG_SZ value counts its terminating zero, hence the + 1.
  RegSetValueExA(open, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(open);
}
// A key that cannot be opened for any reason counts as absent.
bool HasKey(HKEY root, const char* key) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return false;
  RegCloseKey(open);
  return true;
}
bool HasValue(const char* key, const char* name) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return false;
  // With no buffers given, the call only tells whether the value exists.
  const bool found = RegQueryValueExA(open, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(open);
  return found;
}

// Suite and player share this key: the suite's "Uninstall" and "Build" stand beside the player's
// "TellarionPlayer" and "Content". A removal therefore has to delete single values and leave the
// key.
constexpr char kSuiteKey[] = "Software\\Norv\\Wexlo";

// The drive is the letter of the "Uninstall" folder, raised to upper case, so "e:\..." gives 'E'.
// The builds put the border of the first release between 359, which still counts, and 360, which
// does not.
TEST(PlayerSuite, DriveAndFirstRelease) {
  // Values left under the key by an earlier test would make the two checks below fail.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSuiteKey);
  EXPECT_FALSE(setup::SuiteDrive());
  EXPECT_FALSE(setup::IsFirstSuiteRelease());
  struct Case {
    const char* build;
    bool first;
  };
  SetText(HKEY_LOCAL_MACHINE, kSuiteKey, "Uninstall", "e:\\Program Files\\Norv");
  for (const Case& c : {Case{"312", true}, Case{"359", true}, Case{"360", false}, Case{"400", false}}) {
    SetText(HKEY_LOCAL_MACHINE, kSuiteKey, "Build", c.build);
    EXPECT_EQ(setup::SuiteDrive(), 'E');
    EXPECT_EQ(setup::IsFirstSuiteRelease(), c.first) << c.build;
  }
  RegDeleteValueA(HKEY_LOCAL_MACHINE, kSuiteKey);
  HKEY key = nullptr;
  // The values are deleted one by one so that the fixtures below, which use the same key, do not
  // find a suite.
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_ALL_ACCESS, &key);
  RegDeleteValueA(key, "Uninstall");
  RegDeleteValueA(key, "Build");
  RegCloseKey(key);
}

// A player as it stands after an install: program files, help folder, suite values, show file
// class, uninstall entry and start menu link. Windows paths name the programs with .exe, while the
// host files have no ending.
class PlayerDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("drive-g");
    setenv("NORV_DRIVE_G", drive_.c_str(), 1);
    player_ = drive_ / "Program Files/Norv/Wexlo/Tellarion";
    help_ = drive_ / "Program Files/Norv/Wexlo/Help";
    for (const char* name : {"TellarionPlayer", "vireoLog.txt", "Tellarion.ini", "Player.dat", "vireo.so",
                             "T98Unstager.ini", "vireoState.dat", "Last_Show.tlv"})
      norv::test::write_file(player_ / name, "x");
    for (const char* name : {"ContactNorv", "VisitNorv.html", "TellarionPlayer.hlp", "TellarionPlayer.GID"})
      norv::test::write_file(help_ / name, "x");
    // A file that is not the player's. Removal must leave it, and so must leave the folder around
    // it.
    norv::test::write_file(player_ / "mine.txt", "the user's");
    SetText(HKEY_LOCAL_MACHINE, kSuiteKey, "TellarionPlayer", "G:\\Program Files\\Norv\\Wexlo\\Tellarion\\TellarionPlayer.exe");
    SetText(HKEY_LOCAL_MACHINE, kSuiteKey, "Content", "G:\\Norv\\Content");
    // Shows afterwards that removal took the player's own values and did not clear the shared key.
    SetText(HKEY_LOCAL_MACHINE, kSuiteKey, "Other", "kept");
    SetText(HKEY_CLASSES_ROOT, ".tlv", "", "ShowFile");
    SetText(HKEY_CLASSES_ROOT, "ShowFile\\shell\\open\\command", "", "G:\\...\\TellarionPlayer.exe %1");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tellarion Player",
            "DisplayName", "Tellarion Player");
    char programs[MAX_PATH] = {};
    // TRUE has the folder created when it is missing, so that the menu folder and link below have
    // a place.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, programs, CSIDL_COMMON_PROGRAMS, TRUE));
    programs_ = programs;
    CreateDirectoryA((programs_ + "\\Wexlo").c_str(), nullptr);
    // An empty file does for the link, since the check after removal is on the menu folder around
    // it.
    HANDLE link = CreateFileA((programs_ + "\\Wexlo\\Tellarion Player.lnk").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(link, INVALID_HANDLE_VALUE);
    CloseHandle(link);
  }
  void TearDown() override { unsetenv("NORV_DRIVE_G"); }

  // The help folder must be gone as a whole, but the player's folder is checked file by file,
  // because the user's file or the running program may keep it there.
  void ExpectPlayerRemoved() {
    for (const char* name : {"TellarionPlayer", "vireoLog.txt", "Tellarion.ini", "Player.dat", "vireo.so",
                             "T98Unstager.ini", "vireoState.dat", "Last_Show.tlv"})
      EXPECT_FALSE(fs::exists(player_ / name)) << name;
    EXPECT_FALSE(fs::exists(help_));
    EXPECT_FALSE(HasValue(kSuiteKey, "TellarionPlayer"));
    EXPECT_FALSE(HasValue(kSuiteKey, "Content"));
    EXPECT_TRUE(HasValue(kSuiteKey, "Other"));
    EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, ".tlv"));
    EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, "ShowFile"));
    EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tellarion Player"));
    // The call gives this value for a path that does not exist, so the menu folder itself must be
    // gone, not just the link in it.
    EXPECT_EQ(GetFileAttributesA((programs_ + "\\Wexlo").c_str()), INVALID_FILE_ATTRIBUTES);
  }

  // Places the running program in the player's folder, as it is after an install.
  std::string OwnPath() { return "G:\\Program Files\\Norv\\Wexlo\\Tellarion\\T98Unstager.exe"; }

  fs::path drive_, player_, help_;
  std::string programs_;
};

TEST_F(PlayerDrive, RemoveTakesThePlayerAndItsRegistrationsOnly) {
  EXPECT_EQ(setup::RunPlayerProgram("/r", OwnPath()), 0);
  ExpectPlayerRemoved();
  EXPECT_TRUE(fs::exists(player_ / "mine.txt"));
}

// One .tlv file in the content folder is enough for ShowsLeft. The uninstall must then answer
// false before it has touched a file, a value or a class.
TEST_F(PlayerDrive, UninstallWithAShowLeftChangesNothing) {
  norv::test::write_file(drive_ / "NORV/CONTENT/SHOWS/UNPACKAGED/Trip/trip.tlv", "[Show]\n");
  EXPECT_TRUE(setup::ShowsLeft());
  EXPECT_FALSE(setup::UninstallWhenNoShowsLeft(OwnPath()));
  EXPECT_TRUE(fs::exists(player_ / "TellarionPlayer"));
  EXPECT_TRUE(HasValue(kSuiteKey, "TellarionPlayer"));
  EXPECT_TRUE(HasKey(HKEY_CLASSES_ROOT, "ShowFile"));
}

TEST_F(PlayerDrive, SelfDeletionRemovesTheProgramAndEmptyFolders) {
  // Takes away what SetUp laid out, the user's file included; one file left over would keep its
  // folder and every parent of it.
  fs::remove_all(drive_ / "Program Files");
  norv::test::write_file(player_ / "T98Unstager", "program");
  // With the program deleted, each folder up to Program Files is empty in turn and goes, and the
  // drive's root stays. No file exists at the second path in this test, so the call must manage
  // without it.
  setup::FinishSelfDeletion("G:\\Program Files\\Norv\\Wexlo\\Tellarion", "G:\\Temp\\T98tmp.exe");
  EXPECT_FALSE(fs::exists(drive_ / "Program Files"));
  EXPECT_TRUE(fs::exists(drive_));
}

TEST_F(PlayerDrive, UninstallWithoutShowsEndsInTheCopyDeletingTheProgram) {
  norv::test::write_file(drive_ / "NORV/CONTENT/SHOWS/notes.txt", "no show");
  // The real program is needed here, because the uninstall starts a copy of it; a text file in its
  // place could not run.
  fs::copy_file(norv::test::bin_dir() / "T98Unstager", player_ / "T98Unstager");
  fs::permissions(player_ / "T98Unstager", fs::perms::owner_exec, fs::perm_options::add);
  ASSERT_FALSE(setup::ShowsLeft());
  ASSERT_TRUE(setup::UninstallWhenNoShowsLeft(OwnPath()));
  ExpectPlayerRemoved();
  // The copy in the temporary folder finishes on its own; wait for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  // Ends as soon as the file is gone; the deadline turns a copy that hangs into a failed check
  // instead of an endless run.
  while (fs::exists(player_ / "T98Unstager") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(player_ / "T98Unstager"));
  // The self-deletion takes the program but has to stop at a folder that still holds something.
  EXPECT_TRUE(fs::exists(player_ / "mine.txt"));
}

// Turns the installed state into the one before an install: no player on G:, and its files waiting
// in G:\Temp\Player. Each carried file holds "new " and its own name, so a placed file can be told
// from an older one.
class PlayerInstall : public PlayerDrive {
 protected:
  void SetUp() override {
    PlayerDrive::SetUp();
    carried_ = drive_ / "Temp/Player";
    fs::remove_all(drive_ / "Program Files");
    // The files are gone already; this call clears the registrations that the base SetUp wrote,
    // which deleting folders does not touch.
    setup::RemovePlayer("G:\\Program Files\\Norv\\Wexlo\\Tellarion");
    for (const char* name : {"TellarionPlayer", "T98Unstager", "vireo.so", "vireo.vxd", "T98Unstager.ini",
                             "ContactNorv", "ContactNorv.dat", "VisitNorv.html", "TellarionPlayer.hlp",
                             "TellarionPlayer.cnt", "msvcrt.so"})
      norv::test::write_file(carried_ / name, std::string("new ") + name);
    norv::test::write_file(carried_ / "Tellarion.ini", "[Player]\nnew settings\n");
  }
  static constexpr char kTarget[] = "G:\\Program Files\\Norv\\Wexlo\\Tellarion";
  // The only hint to /I where the new files lie, as the command line names just the target.
  std::string Own() { return "G:\\Temp\\Player\\T98Unstager.exe"; }
  // The folder itself must still exist, since directory_iterator throws for a missing one.
  bool CarriedGone() {
    for (const auto& entry : fs::directory_iterator(carried_)) {
      (void)entry;
      return false;
    }
    return true;
  }
  // Gives nothing when the key or value is missing or the text does not fit the buffer, which
  // keeps those cases apart from an empty text. A null name reads the key's default value.
  std::optional<std::string> Text(HKEY root, const char* key, const char* name) {
    HKEY open = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return std::nullopt;
    char text[512] = {};
    // Holds back one byte, so the text ends in a zero even when the stored value has none.
    DWORD size = sizeof text - 1;
    const bool found = RegQueryValueExA(open, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
    RegCloseKey(open);
    return found ? std::optional<std::string>(text) : std::nullopt;
  }
  fs::path carried_;
};

TEST_F(PlayerInstall, FreshInstallPlacesTheFilesAndRegistersTheShowFiles) {
  // The target starts with a small g:, yet the registered paths below must start with G:, because
  // the parser raises the argument's first letter.
  EXPECT_EQ(setup::RunPlayerProgram("/I g:\\Program Files\\Norv\\Wexlo\\Tellarion", Own()), 0);
  // The first four characters tell the source: "new " for most carried files, "[Pla" for
  // Tellarion.ini, whose carried text opens with [Player].
  for (const char* name : {"TellarionPlayer", "T98Unstager", "vireo.so", "vireo.vxd", "T98Unstager.ini", "Tellarion.ini"})
    EXPECT_EQ(norv::test::file_text(player_ / name).substr(0, 4), name == std::string("Tellarion.ini") ? "[Pla" : "new ") << name;
  for (const char* name : {"ContactNorv", "ContactNorv.dat", "VisitNorv.html", "TellarionPlayer.hlp", "TellarionPlayer.cnt"})
    EXPECT_TRUE(fs::exists(help_ / name)) << name;
  EXPECT_TRUE(CarriedGone());
  const std::string player = std::string(kTarget) + "\\TellarionPlayer.exe";
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kSuiteKey, "TellarionPlayer"), player);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kSuiteKey, "Tellarion"), player);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kSuiteKey, "Content"), "G:\\Norv\\Content");
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kSuiteKey, "ContactNorv"), "G:\\Program Files\\Norv\\Wexlo\\Help\\ContactNorv.exe");
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, ".tlv", nullptr), "ShowFile");
  // The shell puts the path of the opened show in place of %1; in the icon entry ",0" picks the
  // program's first icon.
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "ShowFile\\shell\\open\\command", nullptr), player + " %1");
  EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "ShowFile\\DefaultIcon", nullptr), player + ",0");
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tellarion Player",
                 "UninstallString"),
            std::string(kTarget) + "\\T98Unstager.exe");
  EXPECT_NE(GetFileAttributesA((programs_ + "\\Wexlo\\Tellarion Player.lnk").c_str()), INVALID_FILE_ATTRIBUTES);
  // Then /R takes it all away again.
  EXPECT_EQ(setup::RunPlayerProgram("/R", std::string(kTarget) + "\\T98Unstager.exe"), 0);
  // The same checks as for the player laid out by hand, so install and removal must agree on what
  // belongs to the player.
  ExpectPlayerRemoved();
}

TEST_F(PlayerInstall, OlderPlayerKeepsItsSettings) {
  norv::test::write_file(player_ / "Tellarion.ini", "[Player]\nthe user's settings\n");
  // Plain text carries no version, and a player without one has to count as older and be replaced.
  norv::test::write_file(player_ / "TellarionPlayer", "old player without a version");
  // Found by the show files' command alone.
  SetText(HKEY_CLASSES_ROOT, "ShowFile\\shell\\open\\command", "", std::string(kTarget) + "\\TellarionPlayer.exe %1");
  setup::RunPlayerProgram(std::string("/I ") + kTarget, Own());
  EXPECT_EQ(norv::test::file_text(player_ / "Tellarion.ini"), "[Player]\nthe user's settings\n");
  EXPECT_EQ(norv::test::file_text(player_ / "TellarionPlayer"), "new TellarionPlayer");
  // The carried Tellarion.ini was not placed, but it has to be deleted with the rest.
  EXPECT_TRUE(CarriedGone());
}

TEST_F(PlayerInstall, NewerPlayerInTheSameFolderOnlyRewritesTheContentValue) {
  fs::create_directories(player_);
  // The test program itself stands in the player's place, because it is a real program file,
  // unlike the carried text.
  fs::copy_file(fs::read_symlink("/proc/self/exe"), player_ / "TellarionPlayer");
  norv::test::write_file(player_ / "Tellarion.ini", "kept");
  // Here the installed player is found through its suite value, which leads to the same folder as
  // the target.
  SetText(HKEY_LOCAL_MACHINE, kSuiteKey, "TellarionPlayer", std::string(kTarget) + "\\TellarionPlayer.exe");
  setup::RunPlayerProgram(std::string("/I ") + kTarget, Own());
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kSuiteKey, "Content"), "G:\\Norv\\Content");
  EXPECT_EQ(norv::test::file_text(player_ / "Tellarion.ini"), "kept");
  // No vireo.so and no ShowFile class show that neither the copying nor the registration ran.
  EXPECT_FALSE(fs::exists(player_ / "vireo.so"));
  EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, "ShowFile"));
  EXPECT_TRUE(CarriedGone());
}

// A player whose list names more than the fixed files: the engine's picture server, a library of
// the layer, a data file, and a name that leads out of the folder. Every listed file is installed;
// the server is registered from the player's folder unless the suite is installed, whose own
// registration stays.
class PlayerListInstall : public PlayerInstall {
 protected:
  // Whether a class is registered from the installed player's picture server.
  bool InstallWithList() {
    setup::UnregisterServer((norv::test::bin_dir() / "pixvert2.so").string());
    // Registering a server means loading it, so this has to be the built library; the other listed
    // files can be plain text.
    fs::copy_file(norv::test::bin_dir() / "pixvert2.so", carried_ / "pixvert2.so");
    norv::test::write_file(carried_ / "libnorv_extra.so", "a library of the layer");
    norv::test::write_file(carried_ / "Player.data", "data");
    // Lies where "..\outside.so" leads from the carried folder. It must not be copied to the same
    // place above the target, nor deleted here as a carried file.
    norv::test::write_file(drive_ / "Temp/outside.so", "not the player's");
    // Replaces the list that SetUp wrote. It names itself, so it is installed like the other
    // files.
    norv::test::write_file(carried_ / "T98Unstager.ini",
                           "[File ID]\r\nType=Tellarion\r\n\r\n[Tellarion files]\r\nFilename=TellarionPlayer\r\nFilename=T98Unstager\r\n"
                           "Filename=T98Unstager.ini\r\nFilename=pixvert2.so\r\nFilename=libnorv_extra.so\r\n"
                           "Filename=Player.data\r\nFilename=..\\outside.so\r\n");
    setup::RunPlayerProgram(std::string("/I ") + kTarget, Own());
    for (const char* name : {"TellarionPlayer", "T98Unstager.ini", "pixvert2.so", "libnorv_extra.so", "Player.data"})
      EXPECT_TRUE(fs::exists(player_ / name)) << name;
    // The programs came as data; installed, anyone may start them.
    for (const char* program : {"TellarionPlayer", "T98Unstager"})
      EXPECT_NE(fs::status(player_ / program).permissions() & fs::perms::others_exec, fs::perms::none) << program;
    EXPECT_FALSE(fs::exists(drive_ / "Program Files/Norv/Wexlo/outside.so"));
    EXPECT_TRUE(fs::exists(drive_ / "Temp/outside.so"));
    EXPECT_TRUE(CarriedGone());
    // Both paths are lowered before they are compared, since Windows file names do not differ by
    // case.
    const std::string installed = Lower(std::string(kTarget) + "\\pixvert2.so");
    for (const std::string& server : RegisteredServers())
      if (Lower(server) == installed) return true;
    return false;
  }
  static std::string Lower(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  // The server file of every registered class.
  static std::vector<std::string> RegisteredServers() {
    std::vector<std::string> servers;
    HKEY classes = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return servers;
    // Subkeys are numbered from 0 without gaps, so the first failing call ends the list.
    for (DWORD index = 0;; ++index) {
      char name[MAX_PATH] = {};
      if (RegEnumKeyA(classes, index, name, sizeof name) != ERROR_SUCCESS) break;
      HKEY server = nullptr;
      // A class without this key has no in-process server and is passed over.
      if (RegOpenKeyExA(classes, (std::string(name) + "\\InprocServer32").c_str(), 0, KEY_READ, &server) != ERROR_SUCCESS)
        continue;
      char path[MAX_PATH] = {};
      DWORD size = sizeof path - 1;
      if (RegQueryValueExA(server, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS)
        servers.emplace_back(path);
      RegCloseKey(server);
    }
    RegCloseKey(classes);
    return servers;
  }
};

TEST_F(PlayerListInstall, WithoutTheSuiteTheListedServersAreRegisteredFromThePlayer) {
  EXPECT_TRUE(InstallWithList());
  // Removed again, the player takes every listed file and its servers' classes with it.
  norv::test::write_file(player_ / "T98Unstager", "the running program");
  EXPECT_EQ(setup::RunPlayerProgram("/R", std::string(kTarget) + "\\T98Unstager.exe"), 0);
  for (const char* name : {"TellarionPlayer", "T98Unstager.ini", "pixvert2.so", "libnorv_extra.so", "Player.data"})
    EXPECT_FALSE(fs::exists(player_ / name)) << name;
  // /R leaves the program it runs from, although the list names it; that file is for the
  // self-deletion of /U.
  EXPECT_TRUE(fs::exists(player_ / "T98Unstager"));
  const std::string installed = Lower(std::string(kTarget) + "\\pixvert2.so");
  for (const std::string& server : RegisteredServers()) EXPECT_NE(Lower(server), installed);
}

TEST_F(PlayerListInstall, WithTheSuiteItsRegistrationStays) {
  // This value alone marks the suite as installed; drive H: has no folder behind it. The files
  // must still be placed, and only the server's registration is left out.
  SetText(HKEY_LOCAL_MACHINE, kSuiteKey, "Uninstall", "H:\\Program Files\\Norv");
  EXPECT_FALSE(InstallWithList());
  HKEY key = nullptr;
  RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_ALL_ACCESS, &key);
  RegDeleteValueA(key, "Uninstall");
  RegCloseKey(key);
}

}  // namespace

// The installer application's steps outside its window: where it starts from, the texts of its
// error and finish pages, the medium search, the uninstall parts and the self clean-up after a
// complete removal.
#include <gtest/gtest.h>

#include <string>

#include "components/registry_values.h"
#include "norv/test_support.h"
#include "norv/whole_file.h"
#include "setup/install_paths.h"
#include "setup/installer_steps.h"
#include "support/windows_path.h"
#include "win/file.h"
#include "win/registry.h"

namespace {

using setup::test::WindowsPath;

// Folders count as well as files, because any attributes at all make this true; the checks on
// copied and removed parts rest on it.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The zeroed buffer means a failed call gives an empty string instead of stray characters. Callers
// add their own backslash before "temp".
std::string WindowsFolder() {
  char folder[MAX_PATH] = {};
  GetWindowsDirectoryA(folder, sizeof folder);
  return folder;
}

TEST(InstallerSteps, WorkFolder) {
  // The value sits in the machine's registry and outlives a test, so it is cleared before the
  // cases that expect no installed copy, and again at the end.
  setup::DeleteMachineValue(setup::kCaptureKey, "Uninstall");
  // Blanks on both sides are trimmed, so "  D:\\Init " becomes "D:\\Init".
  EXPECT_EQ(setup::InstallerWorkFolder("  D:\\Init "), "D:\\Init");
  // Without a command line the installed copy is the uninstaller, and without one there is none.
  EXPECT_FALSE(setup::InstallerWorkFolder(""));
  // Blanks alone trim down to nothing and take the same path as an empty command line.
  EXPECT_FALSE(setup::InstallerWorkFolder("   "));
  ASSERT_TRUE(setup::SetMachineText(setup::kCaptureKey, "Uninstall", "C:\\Program Files\\Norv\\Fotrix"));
  // The registry holds the folder of the installed program, and "\\Uninstaller" is appended to it.
  EXPECT_EQ(setup::InstallerWorkFolder(""), "C:\\Program Files\\Norv\\Fotrix\\Uninstaller");
  setup::DeleteMachineValue(setup::kCaptureKey, "Uninstall");
}

TEST(InstallerSteps, ErrorPages) {
  struct Case {
    // The detail is varied for page 7 alone, where it picks the second line; the other pages are
    // tried with 0.
    int page, detail;
    const char* first;
    const char* second;
  };
  // On page 7 the details 0, 11 and 20 have texts of their own, while 12 and -1 both fall back to
  // the E99 text. Page 14 has no text, so both of its lines are empty.
  const Case cases[] = {
      {1, 0, "Error: Problem with compressed file.  Unable to set", "file pointer for next file to copy."},
      {3, 0, "Error: Could not read the file to copy.", ""},
      {7, 0, "Error: Unable to write the file to disk.", "E0:  Error writing uncompressed file."},
      {7, 11, "Error: Unable to write the file to disk.", "E11:  Error decompressing from file data.trn."},
      {7, 20, "Error: Unable to write the file to disk.", "E20:  Too many errors reading CD-ROM.  Exiting."},
      {7, 12, "Error: Unable to write the file to disk.", "E99: Corrupt data read from CD-ROM."},
      {7, -1, "Error: Unable to write the file to disk.", "E99: Corrupt data read from CD-ROM."},
      {11, 0, "Error: Unable to create a file queue to copy files", "to system.  Logfile.ini maybe corrupt."},
      {13, 0, "Error: Couldn't create the specified directory.  Make sure",
       "you have write access to the directory and run Setup again."},
      {14, 0, "", ""},
  };
  // The cases share the same two checks, so page and detail are added to a failure to tell which
  // one broke.
  for (const Case& c : cases) {
    const setup::PageLines lines = setup::ErrorPageLines(c.page, c.detail);
    EXPECT_EQ(lines.first, c.first) << c.page << " " << c.detail;
    EXPECT_EQ(lines.second, c.second) << c.page << " " << c.detail;
  }
}

TEST(InstallerSteps, FinishPages) {
  const auto installed = setup::FinishPage(setup::FinishKind::installed);
  EXPECT_EQ(installed.title.first, "Fotrix has been successfully installed");
  EXPECT_FALSE(installed.offers_restart);
  EXPECT_TRUE(installed.lines.first.empty());
  const auto restart = setup::FinishPage(setup::FinishKind::installed_restart);
  EXPECT_EQ(restart.lines.first, "You must restart your computer before using Fotrix.");
  EXPECT_TRUE(restart.offers_restart);
  const auto removed = setup::FinishPage(setup::FinishKind::removed);
  EXPECT_EQ(removed.title.second, "from your computer system.");
  EXPECT_EQ(removed.lines.second, "files will be deleted.");
  EXPECT_TRUE(removed.offers_restart);
}

TEST(InstallerSteps, FindsTheMediumOnACdRomFirstThenInTheCurrentFolder) {
  const auto current = norv::test::fresh_dir("current");
  const std::string folder = WindowsPath(current);
  // A second line that names another disk, or no container beside it, is no medium.
  norv::test::write_file(current / "logfile.ini", "[Disk]\r\nFotrix NTSC Disk 2\r\n");
  // The container is already there for the first search, which leaves the disk number in the
  // second line as the reason for the refusal.
  norv::test::write_file(current / "data.trn", "x");
  EXPECT_FALSE(setup::FindMedium(folder));
  norv::test::write_file(current / "logfile.ini", "[Disk]\r\nFotrix NTSC Disk 1\r\n");
  EXPECT_EQ(setup::FindMedium(folder), folder);
  // logfile.ini now names disk 1, so the missing container alone must make the search fail.
  DeleteFileA((folder + "\\data.trn").c_str());
  EXPECT_FALSE(setup::FindMedium(folder));

  const auto cdrom = norv::test::fresh_dir("drive-r");
  std::filesystem::create_directories(cdrom / "Init");
  norv::test::write_file(cdrom / "Init" / "logfile.ini", "[Disk]\nFotrix NTSC Disk 1\n");
  // These variables make a host folder answer as drive R: and set the type reported for it.
  setenv("NORV_DRIVE_R", cdrom.c_str(), 1);
  setenv("NORV_DRIVE_TYPE_R", "cdrom", 1);
  // The current folder lost its container above, so this result can come from the drive alone. No
  // data.trn was written there, and the bare newlines in its logfile.ini are accepted too.
  EXPECT_EQ(setup::FindMedium(folder), "R:\\Init");
  // The same folder on a fixed drive is not searched.
  setenv("NORV_DRIVE_TYPE_R", "fixed", 1);
  EXPECT_FALSE(setup::FindMedium(folder));
  // The variables belong to the whole process; left set, they would give later tests a drive R:.
  unsetenv("NORV_DRIVE_R");
  unsetenv("NORV_DRIVE_TYPE_R");
}

TEST(InstallerSteps, UninstallPartsAndTheSelfCleanUp) {
  const auto medium = norv::test::fresh_dir("medium");
  for (const char* name : setup::kUninstallParts) {
    // The servers are left out: their unregistering is the registration tests' concern.
    if (std::string(name).ends_with(".dll") && std::string(name) != "cfgmgr32.dll" && std::string(name) != "setupapi.dll")
      continue;
    // Each part holds its own name as content, under the file name used on the host.
    norv::test::write_file(medium / setup::HostFileName(name), name);
  }
  norv::test::write_file(medium / setup::kLayerLibrary, "layer");
  // A read-only file on the medium must arrive writable, as checked after the copy, since Windows
  // refuses to delete read-only files.
  SetFileAttributesA((WindowsPath(medium) + "\\time").c_str(), FILE_ATTRIBUTE_READONLY);
  // The space in "Program Files" matters for the quoting checked at the end.
  const std::string root = WindowsPath(norv::test::fresh_dir("install")) + "\\Program Files\\Norv";
  // The clean-up program is expected in this folder later. The result is ignored because the
  // folder may already exist.
  CreateDirectoryA((WindowsFolder() + "\\temp").c_str(), nullptr);

  ASSERT_TRUE(setup::CopyUninstallParts(WindowsPath(medium), root));
  const std::string folder = root + "\\Fotrix\\Uninstaller";
  EXPECT_EQ(setup::UninstallerFolder(root), folder);
  for (const char* name : {"time", "logfile.ini", "_stager.exe", "unstager.exe", "setupapi.dll"})
    EXPECT_TRUE(Exists(folder + "\\" + setup::HostFileName(name))) << name;
  EXPECT_TRUE(Exists(folder + "\\" + setup::kLayerLibrary));
  EXPECT_EQ(GetFileAttributesA((folder + "\\time").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(setup::MachineText(setup::kUninstallEntryKey, "DisplayName"), "Fotrix Video Snapshot 4.0");
  EXPECT_EQ(setup::MachineText(setup::kUninstallEntryKey, "UninstallString"),
            folder + "\\" + setup::HostFileName("_stager.exe"));

  // This works on what CopyUninstallParts left behind, the folder and the uninstall entry, so the
  // order of the two calls matters.
  setup::SelfCleanUp(root);
  // The clean-up program runs from outside the folder it has to clear.
  const std::string cleaner = WindowsFolder() + "\\temp\\" + setup::HostFileName("unstager.exe");
  EXPECT_TRUE(Exists(cleaner));
  EXPECT_TRUE(Exists(WindowsFolder() + "\\temp\\" + setup::kLayerLibrary));
  for (const char* name : {"time", "logfile.ini", "unstager.exe", "setupapi.dll"})
    EXPECT_FALSE(Exists(folder + "\\" + setup::HostFileName(name))) << name;
  // The running installer goes at the restart, through the journal.
  EXPECT_TRUE(Exists(folder + "\\" + setup::HostFileName("_stager.exe")));
  const auto pending = norv::read_whole_text(WindowsPath(norv::test::root()) + "\\PendingFileRenameOperations", 1 << 20);
  // Stops the test here when the journal can't be read, before the next line dereferences it.
  ASSERT_TRUE(pending);
  EXPECT_NE(pending->find(setup::HostFileName("_stager.exe")), std::string::npos);
  EXPECT_FALSE(setup::MachineText(setup::kUninstallEntryKey, "DisplayName"));
  // The root, space and all, is the clean-up program's one argument.
  EXPECT_EQ(setup::MachineText(setup::kRunOnceKey, "unstager.exe"), "\"" + cleaner + "\" \"" + root + "\"");
}

}  // namespace

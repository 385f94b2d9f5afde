// The installer's progress figures: billboards by the media build, lights by twelfths of the
// total and all on with the last file; the drive table, the media build from "Time" and the
// installed build.
#include <gtest/gtest.h>

#include <cstdlib>

#include "norv/test_support.h"
#include "setup/install_progress.h"
#include "support/windows_path.h"
#include "win/file.h"
#include "win/registry.h"

namespace {

TEST(InstallProgress, BillboardsAndLights) {
  struct Case {
    std::uint32_t build;
    int billboards;
  };
  for (const Case& c : {Case{300, 12}, Case{301, 13}}) {
    setup::InstallProgress progress(1200, c.build, 100);
    EXPECT_EQ(progress.billboards(), c.billboards);
    progress.Add(0);
    EXPECT_EQ(progress.pictures_shown(), 1);
    EXPECT_EQ(progress.lights_on(), 1);
    progress.Add(100);  // one twelfth
    EXPECT_EQ(progress.lights_on(), 2);
    progress.Add(2000);  // far past the end: no more than there are
    EXPECT_EQ(progress.pictures_shown(), c.billboards);
    EXPECT_EQ(progress.lights_on(), setup::kProgressLights);
  }
  // The last file's message switches every light on.
  setup::InstallProgress small(1'000'000, 312, 3);
  small.Add(1);
  small.Add(1);
  EXPECT_EQ(small.lights_on(), 1);
  small.Add(1);
  EXPECT_EQ(small.lights_on(), setup::kProgressLights);
  // An empty install shows its first picture and light only.
  setup::InstallProgress empty(0, 312, 0);
  empty.Add(0);
  EXPECT_EQ(empty.pictures_shown(), 1);
  EXPECT_EQ(empty.lights_on(), 1);
}

TEST(InstallProgress, DriveTable) {
  const auto drive = norv::test::fresh_dir("drive-m");
  setenv("NORV_DRIVE_M", drive.c_str(), 1);
  setenv("NORV_DRIVE_TYPE_N", "cdrom", 1);
  const auto cdrom = norv::test::fresh_dir("drive-n");
  setenv("NORV_DRIVE_N", cdrom.c_str(), 1);
  const auto drives = setup::BuildDriveTable();
  unsetenv("NORV_DRIVE_M");
  unsetenv("NORV_DRIVE_N");
  unsetenv("NORV_DRIVE_TYPE_N");
  bool saw_m = false, saw_n = false, system_marked = false;
  for (const setup::DriveEntry& entry : drives) {
    if (entry.root == "M:\\") saw_m = entry.type == DRIVE_FIXED && entry.free_mb != 0xFFFFFFFF;
    if (entry.root == "N:\\") saw_n = entry.type == DRIVE_CDROM;
    system_marked = system_marked || entry.holds_system_folder;
  }
  EXPECT_TRUE(saw_m);
  EXPECT_TRUE(saw_n);
  EXPECT_TRUE(system_marked);
  const std::vector<setup::DriveEntry> table = {
      {"C:\\", 10, DRIVE_FIXED, true}, {"D:\\", 900, DRIVE_CDROM, false}, {"E:\\", 50, DRIVE_FIXED, false}};
  EXPECT_EQ(setup::BestFixedDrive(table), 'E');
  EXPECT_FALSE(setup::BestFixedDrive({}));
}

TEST(InstallProgress, BuildNumbers) {
  const auto medium = norv::test::fresh_dir("medium");
  EXPECT_EQ(setup::ReadMediaBuild(setup::test::WindowsPath(medium)), 0u);
  norv::test::write_file(medium / "Time", "312\r\n");
  EXPECT_EQ(setup::ReadMediaBuild(setup::test::WindowsPath(medium)), 312u);

  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norv\\FotrixVideoSnapshot");
  EXPECT_EQ(setup::ReadInstalledBuild(), 0u);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\FotrixVideoSnapshot", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "Build", 0, REG_SZ, reinterpret_cast<const BYTE*>("311"), 4);
  RegCloseKey(key);
  EXPECT_EQ(setup::ReadInstalledBuild(), 311u);
}

}  // namespace

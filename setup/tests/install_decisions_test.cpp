// The wizard's decisions over a fake installer application on a temporary drive E:: proposals
// from what is installed and the build numbers, groups selecting components, the queue with the
// common components, the removal rule for the common components, and the install root's drive.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "setup/install_decisions.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"

namespace {

namespace fs = std::filesystem;

// Disk description text shared by the tests below. Each section lists exactly one file, so the
// number that QueueSelected returns equals the number of sections queued. SharedDll belongs to no
// copy group, so choosing groups cannot select it, and its common.so reaches the queue only when
// the decisions add it. The byte counts lead to the sizes expected in the row texts: 2097152 gives
// 2 MB, 3145728 gives 3 MB, and the 30 bytes of Tellarion give 0 K.
const std::string kLogfile =
    "[SectionInformation]\n"
    "Software=2097152\n"
    "BasicContent=3145728\n"
    "AdditionalContent=1048576\n"
    "FotrixApp=2097152\n"
    "Tellarion=30\n"
    "SharedDll=6\n"
    "\n"
    "[CopyGroups]\n"
    "Software=FotrixApp,Tellarion\n"
    "BasicContent=BasicContent\n"
    "AdditionalContent=AdditionalContent\n"
    "\n"
    "[FotrixApp]\n"
    "Fotrix,1,FotrixApp,Fotrix,NotShared,CopyForce,,2097152\n"
    "[Tellarion]\n"
    "Tellarion,1,Tellarion,Wexlo\\Tellarion,NotShared,CopyForce,,30\n"
    "[BasicContent]\n"
    "c.pic,1,BasicContent,NORVCONTENTDIR,NotShared,CopyForce,,3145728\n"
    "[AdditionalContent]\n"
    "d.pic,1,AdditionalContent,NORVCONTENTDIR,NotShared,CopyForce,,1048576\n"
    "[SharedDll]\n"
    "common.so,1,Shared,Fotrix,NotShared,CopyForce,,6\n";

class FakeApplication : public setup::InstallerContext {
 public:
  // The checks are EXPECT because an ASSERT returns from its function and cannot be used in a
  // constructor. The text has to be opened before the two reads, which work on it.
  FakeApplication() {
    disk_.OpenText(kLogfile);
    EXPECT_EQ(disk_.ReadSectionInformation(), S_OK);
    EXPECT_EQ(disk_.ReadCopyGroups(), S_OK);
  }
  setup::DiskDescription& disk() override { return disk_; }
  std::string SuiteRoot() override { return "E:\\Program Files\\Norv"; }
  // The medium's side of the build comparison. A test passes the installed side to
  // MeasureAndPropose: 312 counts as up to date, 311 as older.
  std::uint32_t MediaBuild() override { return 312; }
  std::string ProgramsFolder() override { return "E:\\Programs"; }
  bool HasMmx() override { return true; }
  bool IsWindowsNt() override { return true; }
  bool RunAndWait(const std::string&, const std::string&) override { return true; }
  bool DriverAndSystemSetUp(const std::string&) override { return true; }
  bool RegisterServers() override { return true; }
  void UnregisterServer(const std::string&) override {}

 private:
  setup::DiskDescription disk_;
};

// Keeps the table's order, so a test can compare the whole list at once. The trailing space in
// "Fotrix 4.0 " is part of the display name and has to stay in the expected text.
std::vector<std::string> Selected(setup::List<std::unique_ptr<setup::InstallComponent>>& table) {
  std::vector<std::string> names;
  for (auto& component : table)
    if (component->install_selected) names.push_back(component->display_name());
  return names;
}

class Decisions : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    drive_ = norv::test::fresh_dir("drive-e");
    setenv("NORV_DRIVE_E", drive_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("NORV_DRIVE_E");
    CoUninitialize();
  }
  // Puts a file where each of the four selectable sections would install one, below the folder
  // that acts as E:. Presence is what counts: one byte passes as installed although the logfile
  // gives 2097152 for Fotrix. common.so is not written.
  void InstallEverything() {
    for (const char* path : {"Program Files/Norv/Fotrix/Fotrix", "Program Files/Norv/Wexlo/Tellarion/Tellarion",
                             "Norv/Content/c.pic", "Norv/Content/d.pic"})
      norv::test::write_file(drive_ / path, "x");
  }
  fs::path drive_;
  FakeApplication app_;
};

TEST_F(Decisions, NothingInstalledProposesEverything) {
  auto table = setup::BuildComponentTable(false);
  setup::InstallDecisions decisions(app_, table, false);
  decisions.MeasureAndPropose(0);
  EXPECT_TRUE(decisions.software.checked);
  EXPECT_TRUE(decisions.basic_content.checked);
  EXPECT_TRUE(decisions.additional_content.checked);
  EXPECT_EQ(Selected(table), (std::vector<std::string>{"Fotrix 4.0 ", "Tellarion ", "Basic Content", "Additional Content"}));
  // Four selected components with one file each, plus common.so, which is queued without being
  // selected.
  EXPECT_EQ(decisions.QueueSelected("E:\\Program Files\\Norv"), 5);
}

TEST_F(Decisions, InstalledPortionsAreMarkedUnlessTheMediumIsNewer) {
  InstallEverything();
  struct Case {
    std::uint32_t installed_build;
    bool software_proposed;
  };
  // With equal builds the software stays marked as installed; with 312 on the medium against 311
  // it is proposed again. The basic content ignores the build numbers and stays marked in both
  // passes.
  for (const Case& c : {Case{312, false}, Case{311, true}}) {
    auto table = setup::BuildComponentTable(false);
    setup::InstallDecisions decisions(app_, table, false);
    decisions.MeasureAndPropose(c.installed_build);
    EXPECT_EQ(decisions.software.checked, c.software_proposed) << c.installed_build;
    EXPECT_EQ(decisions.software.already_installed, !c.software_proposed);
    EXPECT_TRUE(decisions.basic_content.already_installed);
    EXPECT_FALSE(decisions.basic_content.checked);
    // The row text follows what is on the drive, so it reads the same in both passes, even when
    // the software is proposed again. Each ++row steps before it is read, so the checks cover the
    // first four rows in order.
    auto row = table.begin();
    EXPECT_EQ(setup::ComponentRowText(**row), "Fotrix 4.0  2 MB (Already Installed)");
    EXPECT_EQ(setup::ComponentRowText(**++row), "Tellarion  0 K (Already Installed)");
    EXPECT_EQ(setup::ComponentRowText(**++row), "Image Roamer 0 K (Already Installed)");  // no sections here
    EXPECT_EQ(setup::ComponentRowText(**++row), "Basic Content 3 MB (Already Installed)");
  }
}

TEST_F(Decisions, BasicContentAloneStillQueuesTheCommonComponents) {
  auto table = setup::BuildComponentTable(false);
  setup::InstallDecisions decisions(app_, table, false);
  decisions.MeasureAndPropose(0);
  // Groups count from 1: software, basic content, additional content. Switching off 1 and 3 leaves
  // c.pic as the one selected file.
  decisions.SelectGroup(1, false);
  decisions.SelectGroup(3, false);
  EXPECT_EQ(Selected(table), std::vector<std::string>{"Basic Content"});
  EXPECT_EQ(decisions.QueueSelected("E:\\Program Files\\Norv"), 2);
  std::vector<std::string> names;
  for (const setup::FileQueueNode& node : app_.disk().queue()) names.push_back(node.file_name);
  EXPECT_EQ(names, (std::vector<std::string>{"c.pic", "common.so"}));
  // With the last group off the queue count is 0 and not 1, because common.so only accompanies
  // other components.
  decisions.SelectGroup(2, false);
  EXPECT_EQ(decisions.QueueSelected("E:\\Program Files\\Norv"), 0);
}

TEST_F(Decisions, SuiteInstalledLeavesTheContentPortionsAlone) {
  auto table = setup::BuildComponentTable(true);
  setup::InstallDecisions decisions(app_, table, true);
  // The drive is empty here too, yet the basic content is neither proposed nor reported as
  // installed, and Tellarion drops out of the selection.
  decisions.MeasureAndPropose(0);
  EXPECT_TRUE(decisions.software.checked);
  EXPECT_FALSE(decisions.basic_content.checked);
  EXPECT_FALSE(decisions.basic_content.already_installed);
  EXPECT_EQ(Selected(table), std::vector<std::string>{"Fotrix 4.0 "});
}

TEST_F(Decisions, CommonComponentsGoOnlyWithEverythingElse) {
  InstallEverything();
  auto table = setup::BuildComponentTable(false);
  setup::InstallDecisions decisions(app_, table, false);
  decisions.MeasureAndPropose(312);
  table.front()->remove_selected = true;  // the capture software alone
  // The result tells whether the common components went as well. Tellarion and the content are
  // still on the drive, so the last row of the table, which holds the common components, stays
  // unmarked.
  EXPECT_FALSE(decisions.RemoveSelected());
  EXPECT_FALSE(table.back()->remove_selected);
  EXPECT_FALSE(table.front()->installed());
  // The first removal changed the drive, so installed() is asked again to pick what is left.
  for (auto& component : table) component->remove_selected = component->installed();
  EXPECT_TRUE(decisions.RemoveSelected());
  EXPECT_TRUE(table.back()->remove_selected);
  EXPECT_FALSE(fs::exists(drive_ / "Program Files/Norv/Wexlo/Tellarion/Tellarion"));
}

TEST(InstallRoot, DriveChoices) {
  const std::vector<setup::InstallDrive> drives = {{'C', 900, DRIVE_FIXED}, {'D', 0, DRIVE_CDROM}, {'E', 2, DRIVE_FIXED}};
  // A lower-case letter is accepted and the root is written with the capital. A refused drive
  // leaves root empty and explains itself in the message lines.
  const setup::RootChoice fixed = setup::ChooseInstallRoot('c', drives);
  EXPECT_EQ(fixed.root, "C:\\Program Files\\Norv");
  const setup::RootChoice cdrom = setup::ChooseInstallRoot('D', drives);
  EXPECT_FALSE(cdrom.root);
  EXPECT_EQ(cdrom.line2, "The selected directory is write protected or a CD-ROM drive.");
  EXPECT_EQ(cdrom.line3, "Please type in a new full path name including drive letter.");
  const setup::RootChoice absent = setup::ChooseInstallRoot('Q', drives);
  EXPECT_FALSE(absent.root);
  EXPECT_EQ(absent.line2, "The selected drive is not present on your machine.  Please");

  setup::DiskDescription disk;
  disk.OpenText(kLogfile);
  ASSERT_EQ(disk.ReadSectionInformation(), S_OK);
  // The three portions need about 6 MB. C: has 900 MB, E: has 2 and D: has none; Q: is not in the
  // table and counts as having no room.
  EXPECT_TRUE(setup::HasEnoughSpace('C', drives, disk));  // 2 + 3 + 1 MB
  EXPECT_FALSE(setup::HasEnoughSpace('E', drives, disk));
  EXPECT_FALSE(setup::HasEnoughSpace('D', drives, disk));
  EXPECT_FALSE(setup::HasEnoughSpace('Q', drives, disk));
}

TEST(InstallRoot, TypedRoots) {
  struct Case {
    std::string root;
    bool valid;
  };
  // The length limit is 260 characters with the drive part included: 3 + 257 passes, 3 + 258 does
  // not. A colon is accepted after the drive letter but not later in the path.
  const Case cases[] = {
      {"C:\\Program Files\\Norv", true},  {"C:\\Pro\\\\gram", false}, {"C:\\a:b", false},
      {"C:\\a*b", false},                 {"C:\\a\"b", false},        {"C:\\a/b", false},
      {"Program Files", false},           {"C:\\" + std::string(257, 'x'), true},
      {"C:\\" + std::string(258, 'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::IsValidRootText(c.root), c.valid) << c.root;
}

}  // namespace

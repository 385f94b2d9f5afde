// The disk description: its sections read by name without case, the start-up sequence and its
// messages, file lines turned into queue nodes and register paths, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "norv/version_test.h"
#include "setup/disk_description.h"
#include "win/errors.h"
#include "win/file.h"

namespace {

using setup::CopyMode;
using setup::DiskDescription;
using setup::ShareMode;

// A complete description that the tests read as it is or alter in one place. Header case varies,
// and the last section ends its lines with LF alone, so both spellings and line endings are read.
// The sizes in FOTRIXAPP add up to 200 + 100 + 0 + 0 = 300.
const std::string kLogfile =
    "[DiskIdentification]\r\n"
    "DiskID=Fotrix NTSC Disk 1\r\n"
    "\r\n"
    "[diskinformation]\r\n"
    "1=\"Fotrix \"CD\" 1\" ignored\r\n"
    "\r\n"
    "[SectionInformation]\r\n"
    "Software=300\r\n"
    "BasicContent=20\r\n"
    "AdditionalContent=0\r\n"
    "FotrixApp=300\r\n"
    "Dll=0\r\n"
    "\r\n"
    "[SystemDriveSize]\r\n"
    "Software=1000\r\n"
    "Content=5\r\n"
    "\r\n"
    "[SectionDependencies]\r\n"
    "FotrixApp=Dll,,Software\r\n"
    "[CopyGroups]\r\n"
    "Software=FotrixApp,Dll\r\n"
    "BasicContent=BasicContent\r\n"
    "AdditionalContent=AdditionalContent\r\n"
    "\r\n"
    "[VersionInfo]\r\n"
    "FotrixApp=4,0\r\n"
    "\r\n"
    "[FOTRIXAPP]\r\n"
    "Fotrix,1,Fotrix,NA,NotShared,copyforce,Register,200\r\n"
    "Fotrix.pnl,1,Panels,Fotrix\\Panels,norvsharedcomponent,CopyDate,no,100\r\n"
    "binsrv2.so,1,SYSTEMNORVDIR,SYSTEMNORVDIR,NorvShared,CopyVersion,register,0\r\n"
    "vardo98.so,1,SYSTEMNORVDIR,SYSTEMNORVDIR,NorvShared,CopyReboot,Register,0\r\n"
    "[Dll]\n"
    "Tt.ttf,1,FONTDIR,FONTDIR,WinShared,CopyForce,,5\n";

// Runs the whole start-up sequence and reports its message if it fails. QueueSection and
// ListSection can then be called on the returned description.
DiskDescription Read(const std::string& text) {
  DiskDescription disk;
  disk.OpenText(text);
  std::string message;
  EXPECT_EQ(disk.ReadAll(&message), S_OK) << message;
  return disk;
}

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, MAX_PATH);
  return folder;
}

std::string Lower(std::string text) {
  // The cast is needed because tolower is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(DiskDescription, ReadsEverySectionOfTheStartUpInOrder) {
  DiskDescription disk = Read(kLogfile);
  EXPECT_EQ(disk.disk_id(), "Fotrix NTSC Disk 1");
  // The label runs from the first quote to the last one on the line, so the inner quotes stay and
  // the word after the closing quote is dropped.
  EXPECT_EQ(disk.disk_labels(), std::vector<std::string>{"Fotrix \"CD\" 1"});
  ASSERT_EQ(disk.sections().size(), 5u);
  EXPECT_EQ(disk.sections()[0].name, "Software");
  EXPECT_EQ(disk.SectionBytes("basiccontent"), 20u);
  EXPECT_TRUE(disk.IsKnownSection("FOTRIXAPP"));
  EXPECT_FALSE(disk.IsKnownSection("Fonts"));
  EXPECT_EQ(disk.system_drive_software(), 1000u);
  EXPECT_EQ(disk.system_drive_content(), 5u);
  ASSERT_EQ(disk.section_dependencies().size(), 1u);
  // The line reads Dll,,Software. The empty part between the commas is left out, not kept as an
  // empty name.
  EXPECT_EQ(disk.section_dependencies()[0].values, (std::vector<std::string>{"Dll", "Software"}));
  ASSERT_EQ(disk.copy_groups().size(), 3u);
  EXPECT_EQ(disk.copy_groups()[0].values, (std::vector<std::string>{"FotrixApp", "Dll"}));
  // The text has no such section. This one is optional, so ReadAll still succeeds and the list
  // stays empty.
  EXPECT_TRUE(disk.transparent_uninstall_info().empty());
}

// Fifteen megabytes are 15 * 1,048,576 = 15,728,640 bytes. On Windows 95 the software figure of
// 1,000 becomes 15,729,640 and the content figure of 5 becomes 15,728,645, as the same amount is
// added to both.
TEST(DiskDescription, SystemDriveNeedsFifteenMegabytesMoreOutsideWindowsNt) {
  struct Case {
    const char* name;
    bool nt;
    norv::sysinfo::TestSystem system;
    std::uint64_t software;
  };
  const Case cases[] = {
      {"Windows 2000", true, {}, 1000},
      {"Windows NT 4.0", true, norv::sysinfo::TestSystem::windows_nt4, 1000},
      {"Windows 95", false, norv::sysinfo::TestSystem::windows_95, 1000 + 15'728'640},
      {"Windows 98", false, norv::sysinfo::TestSystem::windows_98, 1000 + 15'728'640},
  };
  for (const Case& c : cases) {
    // An NT system other than NT 4.0 is tested with the version that the test environment reports
    // by itself; the others are set explicitly.
    if (c.nt && c.system != norv::sysinfo::TestSystem::windows_nt4) norv::sysinfo::answer_own_version();
    else norv::sysinfo::answer_version_as(c.system);
    DiskDescription disk;
    disk.OpenText(kLogfile);
    std::uint64_t software = 0, content = 0;
    EXPECT_EQ(disk.ReadSystemDriveSize(software, content), S_OK) << c.name;
    EXPECT_EQ(software, c.software) << c.name;
    EXPECT_EQ(content, c.software - 1000 + 5) << c.name;
  }
  // The version answer outlasts this test, so it is put back for those that follow.
  norv::sysinfo::answer_own_version();
}

TEST(DiskDescription, StartUpFailuresStopTheSequenceWithTheirMessage) {
  // Changes the first match only. If the text to change is not found, string::replace throws, so a
  // case cannot pass by leaving the description as it was.
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    HRESULT result;
    const char* message;
  };
  // A missing section gives DISP_E_PARAMNOTFOUND, and a bad line in a section that exists gives
  // E_FAIL. Each message ends with the result in hexadecimal. The DiskID key is matched with its
  // case, unlike the section names, so DiskId counts as missing.
  const Case cases[] = {
      {"no identification", replace(kLogfile, "[DiskIdentification]", "[Other]"), DISP_E_PARAMNOTFOUND,
       "Failed to get disk identification from the disk 80020004\n"},
      {"the key in another case", replace(kLogfile, "DiskID=", "DiskId="), setup::kDiskIdMissing,
       "Failed to get disk identification from the disk B\n"},
      {"an empty identification", replace(kLogfile, "DiskID=Fotrix NTSC Disk 1\r\n", ""), setup::kDiskIdMissing,
       "Failed to get disk identification from the disk B\n"},
      {"a label without quotes", replace(kLogfile, "\"Fotrix \"CD\" 1\"", "Fotrix"), E_FAIL,
       "Failed to get disk information from the disk 80004005\n"},
      {"a size that is no number", replace(kLogfile, "Dll=0", "Dll=zero"), E_FAIL,
       "Failed to get section information from the disk 80004005\n"},
      {"one system drive line", replace(kLogfile, "Content=5\r\n", ""), E_FAIL,
       "Failed to get section information from the disk 80004005\n"},
      {"a dependency of an unknown section", replace(kLogfile, "FotrixApp=Dll,,Software", "Fonts=Dll"), E_FAIL,
       "Failed to get section dependencies from the disk 80004005\n"},
      {"a dependency line without =", replace(kLogfile, "FotrixApp=Dll,,Software", "FotrixApp"), E_FAIL,
       "Failed to get section dependencies from the disk 80004005\n"},
      {"no copy groups", replace(kLogfile, "[CopyGroups]", "[Groups]"), DISP_E_PARAMNOTFOUND,
       "Failed to get section components from the disk 80020004\n"},
      {"a version key that is no section", replace(kLogfile, "FotrixApp=4,0", "Build=4"), E_FAIL,
       "Failed to get version information from the disk 80004005\n"},
  };
  for (const Case& c : cases) {
    DiskDescription disk;
    disk.OpenText(c.text);
    std::string message;
    EXPECT_EQ(disk.ReadAll(&message), c.result) << c.name;
    // The whole text is compared, so a sequence that went on after the failure and added another
    // message would fail here.
    EXPECT_EQ(message, c.message) << c.name;
  }
}

TEST(DiskDescription, LinesAreReadWholeAndOverlongOnesAreMalformed) {
  // A line of exactly 259 characters is read; one more makes the section malformed rather than
  // being read as two lines.
  const std::string key = "FotrixApp=";
  // The key takes 10 characters, which leaves 249 for the value and makes a line of 259 in all.
  const std::string fits = key + std::string(259 - key.size(), '1');
  const std::string overlong = fits + "1";
  DiskDescription disk;
  disk.OpenText(kLogfile + "[TransparentSectionUninstallInfo]\n" + fits + "\n");
  ASSERT_EQ(disk.ReadAll(nullptr), S_OK);
  ASSERT_EQ(disk.transparent_uninstall_info().size(), 1u);
  EXPECT_EQ(disk.transparent_uninstall_info()[0].values[0].size(), 249u);
  // OpenText replaces the text read before. The overlong line has 260 characters and a header
  // after it, so the failure comes from its length and not from the end of the text.
  disk.OpenText(kLogfile + "[TransparentSectionUninstallInfo]\n" + overlong + "\n[Fonts]\n");
  EXPECT_EQ(disk.ReadTransparentUninstallInfo(), E_FAIL);

  // Copy groups and version lines may run to 2,799 characters.
  std::string groups = "Software=FotrixApp";
  while (groups.size() + 4 <= 2799) groups += ",Dll";
  // The description is cut off before its own copy groups so that the long line is the one read.
  // That line starts with 18 characters and grows by 4 at a time to 2,798. One more name makes
  // 2,802, which is over the limit.
  disk.OpenText(kLogfile.substr(0, kLogfile.find("[CopyGroups]")) + "[CopyGroups]\n" + groups + "\n");
  ASSERT_EQ(disk.ReadSectionInformation(), S_OK);
  EXPECT_EQ(disk.ReadCopyGroups(), S_OK);
  disk.OpenText(kLogfile.substr(0, kLogfile.find("[CopyGroups]")) + "[CopyGroups]\n" + groups + ",Dll\n");
  EXPECT_EQ(disk.ReadCopyGroups(), E_FAIL);

  // An overlong file line fails the queueing instead of being cut into a shorter name.
  const std::string name(250, 'n');
  // The name's 250 characters and the 32 behind it make a line of 282, over the 259 allowed.
  disk.OpenText("[S]\n" + name + ",1,Tag,NA,NotShared,CopyForce,,1\n");
  std::uint64_t bytes = 0;
  EXPECT_FALSE(disk.QueueSection("foobar", "S", "C:\\Root", 1, bytes).has_value());
  EXPECT_TRUE(disk.queue().empty());
}

TEST(DiskDescription, FileLinesBecomeQueueNodes) {
  DiskDescription disk = Read(kLogfile);
  // Starts at 7 to show that QueueSection adds to the caller's total, 7 + 300 = 307, and does not
  // overwrite it.
  std::uint64_t bytes = 7;
  const auto count = disk.QueueSection("foobar", "FotrixApp", "C:\\Program Files\\Norv", 1, bytes);
  // The count returned is the length of the whole queue. A later section with one line therefore
  // gives 5 and not 1.
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(bytes, 7u + 300);
  const setup::FileQueueNode& first = disk.queue().front();
  EXPECT_EQ(first.file_name, "Fotrix");
  EXPECT_EQ(first.tag, "foobar");
  EXPECT_EQ(first.section, "FotrixApp");
  EXPECT_EQ(first.component_root, "C:\\Program Files\\Norv");
  EXPECT_EQ(first.disk, 1u);
  EXPECT_EQ(first.source_tag, "Fotrix");
  EXPECT_EQ(first.destination_macro, "Fotrix") << "NA takes the source folder tag";
  EXPECT_EQ(first.show_section, 1u);
  EXPECT_EQ(first.share, ShareMode::NotShared);
  EXPECT_EQ(first.copy, CopyMode::CopyForce);
  EXPECT_EQ(first.size, 200u);
  // The register field is read without case, and the word no in the second line leaves the flag
  // off.
  EXPECT_TRUE(first.register_server);
  EXPECT_FALSE(std::next(disk.queue().begin())->register_server);
  auto second = std::next(disk.queue().begin());
  EXPECT_EQ(second->destination_macro, "Fotrix\\Panels");
  EXPECT_EQ(second->share, ShareMode::NorvSharedComponent);
  EXPECT_EQ(second->copy, CopyMode::CopyDate);
  EXPECT_EQ(std::next(second)->copy, CopyMode::CopyVersion);
  EXPECT_EQ(disk.queue().back().copy, CopyMode::CopyReboot);

  // The section ends at the next header; a second section appends behind the first.
  EXPECT_EQ(disk.QueueSection("foobar", "dll", "C:\\Root", 0, bytes), 5u);
  EXPECT_EQ(disk.queue().back().share, ShareMode::WinShared);
  EXPECT_EQ(disk.queue().back().component_root, "C:\\Root");

  // A missing section queues nothing and is no error.
  EXPECT_EQ(disk.QueueSection("foobar", "Fonts", "C:\\Root", 1, bytes), 5u);
  // The register list belongs to the queue and is emptied along with it.
  disk.ClearQueue();
  EXPECT_TRUE(disk.queue().empty());
  EXPECT_TRUE(disk.register_list().empty());
}

TEST(DiskDescription, RegisterListHoldsLowerCasePathsWithoutTheDriverSetUpsServers) {
  DiskDescription disk = Read(kLogfile);
  std::uint64_t bytes = 0;
  ASSERT_TRUE(disk.QueueSection("foobar", "FotrixApp", "C:\\Program Files\\Norv", 1, bytes));
  // Three of the four lines ask to be registered, but vardo98.so is left out of the list. The
  // first path is the root, the folder Fotrix taken from the tag through NA, and the file name,
  // all in lower case.
  EXPECT_EQ(disk.register_list(), (std::vector<std::string>{"c:\\program files\\norv\\fotrix\\fotrix",
                                                              Lower(SystemFolder() + "\\Norv\\binsrv2.so")}));
}

// A folder written with empty or "." parts names the same folder as its plain spelling, and the
// register list names the server by the path the copy puts it at.
TEST(DiskDescription, RegisterPathsNameFoldersInOneSpelling) {
  // NA takes the folder from the tag, so an odd spelling in either field is put right. Forward
  // slashes separate folders as well, and a folder of just "." is the root itself, which gives
  // c:\root\e.
  const struct {
    const char* line;
    const char* path;
  } cases[] = {
      {"a,1,Tag\\\\,NA,NotShared,CopyForce,Register,1", "c:\\root\\tag\\a"},
      {"b,1,T,x\\.\\y,NotShared,CopyForce,Register,1", "c:\\root\\x\\y\\b"},
      {"c,1,.\\Program,NA,NotShared,CopyForce,Register,1", "c:\\root\\program\\c"},
      {"d,1,T,Sub//Deeper/,NotShared,CopyForce,Register,1", "c:\\root\\sub\\deeper\\d"},
      {"e,1,T,.,NotShared,CopyForce,Register,1", "c:\\root\\e"},
      {"f,1,T,Plain,NotShared,CopyForce,Register,1", "c:\\root\\plain\\f"},
  };
  for (const auto& c : cases) {
    DiskDescription disk;
    disk.OpenText(std::string("[S]\n") + c.line + "\n");
    std::uint64_t bytes = 0;
    ASSERT_TRUE(disk.QueueSection("foobar", "S", "C:\\Root", 1, bytes).has_value()) << c.line;
    EXPECT_EQ(disk.register_list(), std::vector<std::string>{c.path}) << c.line;
  }
}

TEST(DiskDescription, MalformedAndEscapingLinesFailTheWholeSection) {
  struct Case {
    const char* name;
    const char* line;
  };
  // The rows cover the number of fields, the two modes, the numbers, the file name and the folder.
  // A folder that comes from the tag through NA is checked like one written in the line.
  const Case cases[] = {
      {"seven fields", "a,1,T,NA,NotShared,CopyForce,1"},
      {"an unknown share mode", "a,1,T,NA,Shared,CopyForce,,1"},
      {"an unknown copy mode", "a,1,T,NA,NotShared,CopyAlways,,1"},
      {"a disk that is no number", "a,one,T,NA,NotShared,CopyForce,,1"},
      {"a size with a sign", "a,1,T,NA,NotShared,CopyForce,,-1"},
      {"a placeholder size", "a,1,T,NA,NotShared,CopyForce,,*"},
      {"a name with a folder", "..\\a,1,T,NA,NotShared,CopyForce,,1"},
      {"a name with a drive", "C:a,1,T,NA,NotShared,CopyForce,,1"},
      {"the parent as a name", "..,1,T,NA,NotShared,CopyForce,,1"},
      {"a macro climbing out", "a,1,T,Fotrix\\..\\..\\Windows,NotShared,CopyForce,,1"},
      {"a macro with a drive", "a,1,T,D:\\Windows,NotShared,CopyForce,,1"},
      {"a rooted macro", "a,1,T,\\Windows,NotShared,CopyForce,,1"},
      {"a tag climbing out taken by NA", "a,1,..\\x,NA,NotShared,CopyForce,,1"},
      {"a server registered from outside", "a,1,T,..\\..\\Windows,NotShared,CopyForce,Register,1"},
  };
  for (const Case& c : cases) {
    DiskDescription disk;
    // A good line comes before the bad one. The checks below show that its node and its byte are
    // not kept either, so a section is queued whole or not at all.
    disk.OpenText(std::string("[S]\ngood,1,T,NA,NotShared,CopyForce,,1\n") + c.line + "\n");
    std::uint64_t bytes = 0;
    EXPECT_FALSE(disk.QueueSection("foobar", "S", "C:\\Root", 1, bytes).has_value()) << c.name;
    EXPECT_TRUE(disk.queue().empty()) << c.name;
    EXPECT_EQ(bytes, 0u) << c.name;
    EXPECT_FALSE(disk.ListSection("foobar", "S", "C:\\Root", 1).has_value()) << c.name;
  }
}

TEST(DiskDescription, ListSectionBuildsASeparateList) {
  DiskDescription disk = Read(kLogfile);
  // Gives the same nodes as QueueSection would but returns them, leaving the queue and the
  // register list untouched.
  const auto listed = disk.ListSection("foobar", "FotrixApp", "C:\\Root", 1);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 4u);
  EXPECT_TRUE(disk.queue().empty());
  EXPECT_TRUE(disk.register_list().empty());
  const auto missing = disk.ListSection("foobar", "Missing", "C:\\Root", 1);
  // A missing section gives an empty list, while a malformed one gives nullopt, so a caller can
  // tell the two apart.
  ASSERT_TRUE(missing.has_value());
  EXPECT_TRUE(missing->empty());
}

TEST(DiskDescription, OpensLogfileIniOfTheCurrentFolder) {
  const auto folder = norv::test::fresh_dir("medium");
  char previous[MAX_PATH] = {};
  // The current folder belongs to the whole process, so it is saved here and set back at the end
  // for the tests that follow.
  GetCurrentDirectoryA(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryA(("C:" + folder.string()).c_str()));
  DiskDescription disk;
  // The folder is still empty, so opening fails. The same object opens the file once it has been
  // written, so the first failure leaves nothing behind that blocks a retry.
  EXPECT_EQ(disk.Open(), E_FAIL);
  norv::test::write_file(folder / "LOGFILE.INI", kLogfile);
  EXPECT_EQ(disk.Open(), S_OK);
  EXPECT_EQ(disk.ReadDiskIdentification(), S_OK);
  SetCurrentDirectoryA(previous);
}

}  // namespace

// The records of an install: Unins.stg as python3-olefile reads it, finding it among other
// compound files, UninstallFromLog with tampered logs, and the folder helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "norv/utf16.h"
#include "setup/folders.h"
#include "setup/uninstall_records.h"
#include "setup/use_counts.h"
#include "support/windows_path.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/storage.h"

namespace {

namespace fs = std::filesystem;

using setup::test::WindowsPath;

// Reads Unins.stg with olefile: the header's signature and build, then each stream's records.
const char* kOlefileRead = R"(
import olefile, struct, sys
ole = olefile.OleFileIO(sys.argv[1])
header = ole.openstream('Norv Uninstall Header').read()
print(header[:260].split(b'\0')[0].decode(), struct.unpack_from('<i', header, 260)[0], len(header))
for entry in sorted(ole.listdir()):
    name = '/'.join(entry)
    if name == 'Norv Uninstall Header': continue
    data = ole.openstream(entry).read()
    print(name, [data[i:i + 260].split(b'\0')[0].decode() for i in range(0, len(data), 260)])
)";

TEST(UninstallStorage, ReadsInOlefileWithItsHeaderAndRecords) {
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", "import olefile"}), 0)
      << "olefile is not importable by /usr/bin/python3: install the Debian package python3-olefile";
  // The sections are written through UninstallStorage and read back by an outside reader, so a
  // mistake shared by this project's writer and its own reader would still show.
  const fs::path folder = norv::test::fresh_dir("records");
  setup::UninstallStorage storage;
  ASSERT_TRUE(storage.Create(WindowsPath(folder / "Unins.stg"), 312));
  ASSERT_TRUE(storage.BeginSection("foobar"));
  EXPECT_TRUE(storage.AddRecord("C:\\Norv\\Fotrix\\Fotrix"));
  EXPECT_TRUE(storage.AddRecord("C:\\Norv\\Fotrix\\Fotrix.ini"));
  // The Python script steps through a stream 260 bytes at a time. Text of 260 characters fills
  // such a slot and leaves no byte for the terminator, so it must be refused, and the listing
  // below shows that it left nothing in "foobar".
  EXPECT_FALSE(storage.AddRecord(std::string(260, 'x'))) << "a record holds its NUL";
  storage.EndSection();
  EXPECT_FALSE(storage.AddRecord("C:\\no\\section")) << "no section is open";
  ASSERT_TRUE(storage.BeginSection("Other"));
  EXPECT_TRUE(storage.AddRecord("C:\\Norv\\x"));
  // "Other" is still open here, unlike "foobar", so this also covers a Release without EndSection.
  // The storage must be let go before the Python process opens the file.
  storage.Release();

  std::string output;
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c", kOlefileRead, (folder / "Unins.stg").string()}, &output), 0);
  // The header is 264 bytes: 260 of text and a 4-byte build, here the 312 given to Create. Python
  // sorts capitals first, so "Other" precedes "foobar" although it was written later. Its list
  // output doubles each backslash and the C++ literal doubles it again, so four stand for one.
  EXPECT_EQ(output,
            "Norv Uninstall Log 312 264\n"
            "Other ['C:\\\\Norv\\\\x']\n"
            "foobar ['C:\\\\Norv\\\\Fotrix\\\\Fotrix', 'C:\\\\Norv\\\\Fotrix\\\\Fotrix.ini']\n");
  const auto records = setup::ReadUninstallRecords(WindowsPath(folder / "Unins.stg"));
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(records->size(), 3u);
}

TEST(UninstallStorage, FindSkipsCompoundFilesOfAnotherKind) {
  const fs::path folder = norv::test::fresh_dir("find");
  {
    // A compound file without the header stream, and a plain file named like one.
    IStorage* other = nullptr;
    const std::u16string name = norv::platform::utf16_from_utf8(WindowsPath(folder / "a.stg"));
    ASSERT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &other), S_OK);
    // The storage was made with exclusive sharing. It is released before the search so that Find
    // rejects the file for its content and not because it is still held open.
    other->Release();
    norv::test::write_file(folder / "b.stg", "not a compound file");
  }
  setup::UninstallStorage storage;
  std::string path;
  EXPECT_FALSE(storage.Find(WindowsPath(folder), &path));
  ASSERT_TRUE(storage.Create(WindowsPath(folder / "z.stg"), 1));
  storage.Release();
  ASSERT_TRUE(storage.Find(WindowsPath(folder), &path));
  EXPECT_EQ(path, WindowsPath(folder / "z.stg"));
  EXPECT_TRUE(storage.is_open());
  // z.stg was created without sections, so this one is added through the storage that Find left
  // open.
  EXPECT_TRUE(storage.BeginSection("foobar"));
}

// Gives each test an install root "Norv" inside a fresh base folder, so that a test can also place
// files beside the root and watch whether they survive.
class UninstallFromLog : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = norv::test::fresh_dir("uninstall");
    root_ = base_ / "Norv";
    fs::create_directories(root_ / "Fotrix" / "Panels");
  }
  // Installs `files` (host paths) as the copy thread records them, then writes `log` as the text
  // log (the copy thread's lines when empty).
  void Install(const std::vector<fs::path>& files, const std::vector<std::string>& log = {}) {
    setup::UninstallStorage storage;
    // A test may call Install twice, so Create must also succeed where an Unins.stg already
    // exists.
    ASSERT_TRUE(storage.Create(WindowsPath(root_ / "Unins.stg"), 1));
    ASSERT_TRUE(storage.BeginSection("foobar"));
    std::string text;
    for (const fs::path& file : files) {
      norv::test::write_file(file, "installed");
      ASSERT_TRUE(storage.AddRecord(WindowsPath(file)));
      text += WindowsPath(file) + "\n";
    }
    storage.Release();
    // A given log replaces only the text. The compound records still name `files`, which is how a
    // test makes the two disagree.
    if (!log.empty()) {
      text.clear();
      for (const std::string& line : log) text += line + "\n";
    }
    norv::test::write_file(root_ / "Uninstall.log", text);
  }
  fs::path base_, root_;
};

TEST_F(UninstallFromLog, RemovesTheInstallAndItsEmptyFolders) {
  Install({root_ / "Fotrix" / "Fotrix", root_ / "Fotrix" / "Panels" / "a.pnl"});
  EXPECT_EQ(setup::UninstallFromLog(WindowsPath(root_)), 0);
  EXPECT_FALSE(fs::exists(root_ / "Fotrix"));
  EXPECT_FALSE(fs::exists(root_ / "Uninstall.log"));
  EXPECT_TRUE(fs::exists(root_ / "Unins.stg")) << "the compound record is the player's uninstall's to delete";
  // The first run deleted Uninstall.log, so the second has no list to work from. E_FAIL is
  // negative and so distinct from a count such as the 4 expected in the next test.
  EXPECT_EQ(setup::UninstallFromLog(WindowsPath(root_)), E_FAIL) << "without a log";
}

TEST_F(UninstallFromLog, ATamperedLogDeletesNothingOutsideTheInstall) {
  const fs::path outside = base_ / "Documents" / "letter.doc";
  const fs::path recorded_outside = base_ / "Documents" / "recorded.doc";
  norv::test::write_file(outside, "mine");
  const fs::path installed = root_ / "Fotrix" / "Fotrix";
  const fs::path shared = root_ / "Fotrix" / "shared.so";
  Install({installed, shared, recorded_outside});
  // Releasing a system count leaves it at 1 and the path in use, so `shared` must survive although
  // it is recorded, logged and inside the root.
  ASSERT_TRUE(setup::RaiseSystemCount(WindowsPath(shared)));
  const std::vector<std::string> log = {
      WindowsPath(installed),
      WindowsPath(outside),                                            // not recorded
      WindowsPath(recorded_outside),                                   // recorded, but outside every install folder
      WindowsPath(root_) + "\\Fotrix\\..\\..\\Documents\\letter.doc",  // climbs out of the root
      WindowsPath(root_),                                              // the root itself
      "C:\\WINDOWS\\SYSTEM\\mfc40.dll",                                // a system runtime: left, not counted
      WindowsPath(shared),                                             // counted by the system: stays
  };
  Install({installed, shared, recorded_outside}, log);
  // The 4 matches the unrecorded file, the recorded file outside, the climbing path and the root.
  // The system runtime and the shared file also stay but are not part of it.
  EXPECT_EQ(setup::UninstallFromLog(WindowsPath(root_)), 4);
  EXPECT_FALSE(fs::exists(installed));
  EXPECT_EQ(norv::test::file_text(outside), "mine");
  EXPECT_TRUE(fs::exists(recorded_outside));
  EXPECT_TRUE(fs::exists(shared));
}

TEST(Folders, PathTextHelpers) {
  bool found = false;
  EXPECT_EQ(setup::ParentWithSlash("C:\\Norv\\Fotrix\\a.pnl"), "C:\\Norv\\Fotrix\\");
  EXPECT_EQ(setup::ParentWithSlash("a.pnl"), "");
  EXPECT_EQ(setup::LastComponent("C:\\Norv\\a.pnl", &found), "a.pnl");
  EXPECT_TRUE(found);
  // A bare name has no backslash, so the result is empty and `found` is cleared; it was true from
  // the call before.
  EXPECT_EQ(setup::LastComponent("a.pnl", &found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(setup::StripTrailingSlash("C:\\Norv\\"), "C:\\Norv");
  EXPECT_EQ(setup::StripTrailingSlash("C:\\Norv"), "C:\\Norv");
}

TEST(Folders, CreatePathMakesParentsAndDeleteTreeKeepsReadOnlyFiles) {
  const fs::path base = norv::test::fresh_dir("folders");
  EXPECT_TRUE(setup::CreatePath(WindowsPath(base / "a" / "b" / "c") + "\\"));
  EXPECT_TRUE(fs::is_directory(base / "a" / "b" / "c"));
  EXPECT_TRUE(setup::CreatePath(WindowsPath(base / "a" / "b")));
  norv::test::write_file(base / "a" / "b" / "kept.txt", "read-only");
  ASSERT_TRUE(SetFileAttributesA(WindowsPath(base / "a" / "b" / "kept.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  norv::test::write_file(base / "a" / "gone.txt", "plain");
  fs::create_directories(base / "empty" / "deeper");

  // "empty" can go only after "deeper" has been removed from it. "c" goes too, but "b" holds
  // kept.txt and "a" holds gone.txt, so both stay.
  setup::RemoveEmptyTree(WindowsPath(base) + "\\*");
  EXPECT_FALSE(fs::exists(base / "empty"));
  EXPECT_FALSE(fs::exists(base / "a" / "b" / "c"));
  EXPECT_TRUE(fs::exists(base / "a" / "gone.txt")) << "only folders go";

  // The read-only file is left, and with it the folders "a" and "b" that lead to it.
  setup::DeleteTree(WindowsPath(base) + "\\*");
  EXPECT_FALSE(fs::exists(base / "a" / "gone.txt"));
  EXPECT_TRUE(fs::exists(base / "a" / "b" / "kept.txt"));
}

}  // namespace

// Hidden, system, archive and read-only attributes kept with files and folders, in extended
// attributes and in the side records: set and read back through every call that reports them,
// carried along by copies, renames and the shell's file operations, and forgotten with the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/file.h"
#include "win/shellapi.h"
#include "win/shlobj.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kReadOnly = FILE_ATTRIBUTE_READONLY, kHidden = FILE_ATTRIBUTE_HIDDEN, kSystem = FILE_ATTRIBUTE_SYSTEM,
                kArchive = FILE_ATTRIBUTE_ARCHIVE, kFolder = FILE_ATTRIBUTE_DIRECTORY, kNormal = FILE_ATTRIBUTE_NORMAL;

// Where the attributes are kept: with the file, or in the side records.
struct Storage {
  const char* name;
  // Selects the environment setting in SetUp, the folder name, the expected place in
  // EachStorageKeepsToItsOwnPlace and the suffix of the test names.
  bool side;
};
constexpr Storage kStorages[] = {{"extended attributes", false}, {"side records", true}};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Storage. Without it, failure messages would show the parameter as raw bytes.
void PrintTo(const Storage& storage, std::ostream* out) { *out << storage.name; }

// Each TEST_P below runs once for each row of kStorages with the same expectations, so a
// difference between the two storages shows up as a failure of one instance.
class FileAttributes : public ::testing::TestWithParam<Storage> {
 protected:
  // Only the side run sets the variable; the other leaves the choice to the default. The folder
  // name differs as well, so the two runs never work on the same paths.
  void SetUp() override {
    if (GetParam().side) setenv("NORV_FILE_ATTRIBUTES", "side", 1);
    folder_ = norv::test::fresh_dir(std::string("attributes-") + (GetParam().side ? "side" : "xattr"));
  }
  // The environment belongs to the whole process, so a value left behind would move later tests to
  // the side records. Unsetting a variable that was never set does no harm.
  void TearDown() override { unsetenv("NORV_FILE_ATTRIBUTES"); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  // The temporary stream closes at the end of its statement, so the data is written before the
  // path is returned. A name with a slash needs its folder made first, because a stream creates no
  // folders.
  std::string make_file(const std::string& name) const {
    std::ofstream(folder_ / name) << "data";
    return path(name);
  }
  std::string make_folder(const std::string& name) const {
    fs::create_directories(folder_ / name);
    return path(name);
  }

  fs::path folder_;
};

// The attributes as GetFileAttributesA, GetFileAttributesExA and FindFirstFileA report them; all
// three must agree.
DWORD attributes(const std::string& path) {
  DWORD plain = GetFileAttributesA(path.c_str());
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // If this call fails, data stays zeroed, and the comparison after it normally fails as well.
  EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, plain) << path;
  WIN32_FIND_DATAA found{};
  // The path has no wildcard, so the search finds just this one entry, whose attributes are then
  // compared with the direct query.
  HANDLE find = FindFirstFileA(path.c_str(), &found);
  EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
  if (find != INVALID_HANDLE_VALUE) {
    EXPECT_EQ(found.dwFileAttributes, plain) << path;
    FindClose(find);
  }
  return plain;
}

TEST_P(FileAttributes, SetAttributesReadBackEverywhere) {
  struct Case {
    const char* what;
    bool folder;
    // 0xFFFFFFFF marks a row on which nothing is set, so the first reading shows the default.
    DWORD set;
    DWORD read;
  };
  // An untouched file reads as archive, but a set value replaces that default: hidden reads back
  // without archive. A file set to 0 reads as normal, since an empty value is not reported. A
  // folder always keeps its folder bit and never shows normal.
  const Case cases[] = {
      {"never set", false, 0xFFFFFFFF, kArchive},
      {"hidden", false, kHidden, kHidden},
      {"hidden and system", false, kHidden | kSystem, kHidden | kSystem},
      {"read-only and hidden", false, kReadOnly | kHidden, kReadOnly | kHidden},
      {"read-only alone", false, kReadOnly, kReadOnly},
      {"archive", false, kArchive | kSystem, kArchive | kSystem},
      {"normal", false, kNormal, kNormal},
      {"nothing", false, 0, kNormal},
      {"folder never set", true, 0xFFFFFFFF, kFolder},
      {"hidden folder", true, kHidden | kSystem, kFolder | kHidden | kSystem},
      {"read-only folder", true, kReadOnly, kFolder | kReadOnly},
      {"normal folder", true, kNormal, kFolder},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new name for each row keeps attributes stored by one row from reaching the next.
    std::string name = "item" + std::to_string(n++);
    std::string target = c.folder ? make_folder(name) : make_file(name);
    if (c.set != 0xFFFFFFFF) {
      ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.set));
    }
    EXPECT_EQ(attributes(target), c.read);
    // Changed again: the new bits replace the old.
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), c.folder ? 0 : kArchive));
    // This holds for the read-only rows too: the bit must not block a later change of attributes,
    // and it must be gone afterwards.
    EXPECT_EQ(attributes(target), c.folder ? kFolder : kArchive);
  }
  // A name starting with a dot reads as hidden whatever is set.
  std::string dotted = make_file(".profile");
  ASSERT_TRUE(SetFileAttributesA(dotted.c_str(), kNormal));
  // Normal is reported only when no other bit is, so the implied hidden bit replaces it instead of
  // joining it.
  EXPECT_EQ(attributes(dotted), kHidden);
  EXPECT_FALSE(SetFileAttributesA(path("missing").c_str(), kHidden));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_P(FileAttributes, LinksReadAsReparsePointsBesideTheirTargetsKind) {
  const std::string folder = make_folder("target_folder");
  const std::string file = make_file("target_file");
  fs::create_directory_symlink(folder, folder_ / "to_folder");
  fs::create_symlink(file, folder_ / "to_file");
  // There is no target to take a kind from, so the expected reading is that of a plain file with
  // the reparse bit.
  fs::create_symlink(folder_ / "missing", folder_ / "dangling");
  EXPECT_EQ(attributes(path("to_folder")), kFolder | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(attributes(path("to_file")), kArchive | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(attributes(path("dangling")), kArchive | FILE_ATTRIBUTE_REPARSE_POINT);
  // The reparse bit belongs to the link; the folder it leads to reads as before.
  EXPECT_EQ(attributes(folder), kFolder);
  // A link is removed as a file, never as the folder it points at.
  EXPECT_FALSE(RemoveDirectoryA(path("to_folder").c_str()));
  EXPECT_TRUE(DeleteFileA(path("to_folder").c_str()));
  EXPECT_TRUE(DeleteFileA(path("dangling").c_str()));
  // Deleting the link must leave its target in place.
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_P(FileAttributes, CopiesAndRenamesKeepThem) {
  std::string file = make_file("kept.txt");
  // Read-only is part of the mix so that the copy and the rename below also have to cope with a
  // file that refuses writing.
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), kHidden | kSystem | kReadOnly));
  ASSERT_TRUE(CopyFileA(file.c_str(), path("copy.txt").c_str(), TRUE));
  EXPECT_EQ(attributes(path("copy.txt")), kHidden | kSystem | kReadOnly);
  ASSERT_TRUE(MoveFileA(path("copy.txt").c_str(), path("moved.txt").c_str()));
  EXPECT_EQ(attributes(path("moved.txt")), kHidden | kSystem | kReadOnly);
  // Asked directly, because the helper attributes() expects the path to exist and would record
  // failures of its own.
  EXPECT_EQ(GetFileAttributesA(path("copy.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  // A copy over a file that had attributes of its own leaves it with the source's.
  std::string plain = make_file("plain.txt");
  std::string marked = make_file("marked.txt");
  ASSERT_TRUE(SetFileAttributesA(marked.c_str(), kHidden));
  ASSERT_TRUE(CopyFileA(plain.c_str(), marked.c_str(), FALSE));
  // The source never had attributes set, so copying only what is stored would not be enough: the
  // target's old hidden bit has to be cleared for the default to show.
  EXPECT_EQ(attributes(marked), kArchive);
  // A renamed folder keeps its own attributes and those of what it holds.
  std::string tree = make_folder("tree");
  std::string leaf = make_file("tree/leaf.txt");
  ASSERT_TRUE(SetFileAttributesA(tree.c_str(), kHidden));
  ASSERT_TRUE(SetFileAttributesA(leaf.c_str(), kSystem));
  // Only the folder is named in the call, yet the path of the leaf changes with it, so the leaf's
  // attributes must be found under the new path.
  ASSERT_TRUE(MoveFileA(tree.c_str(), path("renamed").c_str()));
  EXPECT_EQ(attributes(path("renamed")), kFolder | kHidden);
  EXPECT_EQ(attributes(path("renamed/leaf.txt")), kSystem);
  // So does a folder the shell copies.
  std::string from = path("renamed") + std::string(1, '\0');
  // SHFileOperationA takes lists of paths closed by a second null. The null added here and the one
  // that c_str() supplies end a list of one path. Both strings must live until the call returns,
  // since the structure only points into them.
  std::string to = path("again") + std::string(1, '\0');
  SHFILEOPSTRUCTA operation{};
  operation.wFunc = FO_COPY;
  operation.pFrom = from.c_str();
  operation.pTo = to.c_str();
  operation.fFlags = FOF_NOCONFIRMATION | FOF_SILENT;
  // Unlike the file calls above, this one returns 0 for success.
  ASSERT_EQ(SHFileOperationA(&operation), 0);
  EXPECT_EQ(attributes(path("again")), kFolder | kHidden);
  EXPECT_EQ(attributes(path("again/leaf.txt")), kSystem);
}

// The attributes of a folder's entries as one FindFirstFileA listing of it reports them.
std::map<std::string, DWORD> listed(const std::string& folder) {
  // A map orders the entries by name, so comparisons don't depend on the order in which the file
  // system lists them.
  std::map<std::string, DWORD> entries;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA((folder + "/*").c_str(), &found);
  EXPECT_NE(find, INVALID_HANDLE_VALUE) << folder;
  if (find == INVALID_HANDLE_VALUE) return entries;
  // FindFirstFileA has already filled in the first entry, so it is handled before FindNextFileA is
  // asked for another.
  do {
    if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
      entries[found.cFileName] = found.dwFileAttributes;
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return entries;
}

// A listing asks where the attributes are kept once for its folder: whatever was stored since
// the last listing (by this process or another, in the folder or below it) is in the next one.
TEST_P(FileAttributes, EachListingSeesWhatWasStoredSinceTheLastOne) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) make_file(name);
  make_folder("deeper");
  const std::string deep = make_file("deeper/d.txt");
  const std::map<std::string, DWORD> plain{{"a.txt", kArchive}, {"b.txt", kArchive}, {"c.txt", kArchive},
                                           {"deeper", kFolder}};
  // This first listing gives anything remembered about the folder a chance to go stale, which the
  // later listings would reveal.
  EXPECT_EQ(listed(folder_.string()), plain);
  // Another process, before this one has asked the side records anything.
  const pid_t child = fork();
  // The child reports through its exit status, as a failed expectation there would not reach this
  // process. _exit also skips the exit handlers and buffered output copied from the parent by
  // fork.
  if (child == 0) _exit(SetFileAttributesA(path("c.txt").c_str(), kHidden) ? 0 : 1);
  int status = 1;
  // Waiting for the child ensures that its change is finished before the next listing.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::map<std::string, DWORD> expected = plain;
  expected["c.txt"] = kHidden;
  EXPECT_EQ(listed(folder_.string()), expected);
  ASSERT_TRUE(SetFileAttributesA(path("b.txt").c_str(), kSystem));
  expected["b.txt"] = kSystem;
  EXPECT_EQ(listed(folder_.string()), expected);
  ASSERT_TRUE(SetFileAttributesA(deep.c_str(), kHidden | kSystem));
  // The change was made one level down, so this listing stays the same; the next check finds it in
  // the listing of the subfolder.
  EXPECT_EQ(listed(folder_.string()), expected);
  EXPECT_EQ(listed(path("deeper")), (std::map<std::string, DWORD>{{"d.txt", kHidden | kSystem}}));
  ASSERT_TRUE(SetFileAttributesA(path("b.txt").c_str(), kArchive));
  ASSERT_TRUE(MoveFileA(path("c.txt").c_str(), path("e.txt").c_str()));
  expected["b.txt"] = kArchive;
  expected.erase("c.txt");
  // The hidden bit was stored by the child process, and the rename in this one must still carry it
  // to the new name.
  expected["e.txt"] = kHidden;
  EXPECT_EQ(listed(folder_.string()), expected);
}

TEST_P(FileAttributes, ANewFileInADeletedOnesPlaceStartsWithoutThem) {
  std::string file = make_file("again.txt");
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), kHidden));
  ASSERT_TRUE(DeleteFileA(file.c_str()));
  make_file("again.txt");
  // The path is the same as before, so a record that outlived the deleted file would make the new
  // one read as hidden.
  EXPECT_EQ(attributes(file), kArchive);
  std::string folder = make_folder("gone");
  ASSERT_TRUE(SetFileAttributesA(folder.c_str(), kSystem));
  ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));
  make_folder("gone");
  EXPECT_EQ(attributes(folder), kFolder);
}

TEST_P(FileAttributes, HiddenFilesAreLeftOutOfListings) {
  make_file("shown.txt");
  std::string secret = make_file("secret.txt");
  ASSERT_TRUE(SetFileAttributesA(secret.c_str(), kHidden));
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  std::u16string name;
  // Widening byte by byte gives correct UTF-16 only while the path is plain ASCII.
  for (char c : norv::platform::to_windows_path(folder_)) name += char16_t(c);
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &list, nullptr), S_OK);
  IShellFolder* folder = nullptr;
  ASSERT_EQ(desktop->BindToObject(list, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder)), S_OK);
  // The caller owns the item list. It is needed only for the binding, and the bound folder is used
  // after both the list and the desktop are released.
  CoTaskMemFree(list);
  desktop->Release();
  // The first pass must leave the hidden file out and the second must show it, so the file is
  // known to be filtered and not lost.
  for (DWORD flags : {DWORD(SHCONTF_NONFOLDERS), DWORD(SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN)}) {
    IEnumIDList* items = nullptr;
    ASSERT_EQ(folder->EnumObjects(nullptr, flags, &items), S_OK);
    std::vector<std::string> names;
    LPITEMIDLIST item = nullptr;
    // Next returns S_FALSE once no item is left, which ends the loop; each item it hands out is
    // freed here.
    while (items->Next(1, &item, nullptr) == S_OK) {
      STRRET text{};
      folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &text);
      names.push_back(text.cStr);
      CoTaskMemFree(item);
    }
    items->Release();
    std::vector<std::string> expected{"shown.txt"};
    // The vectors are compared in order, and "secret.txt" sorts before "shown.txt", so it goes to
    // the front.
    if (flags & SHCONTF_INCLUDEHIDDEN) expected.insert(expected.begin(), "secret.txt");
    EXPECT_EQ(names, expected);
  }
  folder->Release();
}

TEST_P(FileAttributes, EachStorageKeepsToItsOwnPlace) {
  std::string file = make_file("where.txt");
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), kHidden | kSystem));
  char value[16] = {};
  // The result is the length of the value, or -1 if the file has no such attribute. No terminator
  // is promised, so the length decides how much of the buffer is read.
  ssize_t length = getxattr(file.c_str(), "user.norv.attributes", value, sizeof value - 1);
  fs::path records = norv::test::root() / "attributes.db";
  if (GetParam().side) {
    EXPECT_LT(length, 0);
    EXPECT_TRUE(fs::exists(records));
  } else {
    // Hidden is 2 and system is 4, so their sum is stored as the text "6". A failed read gives -1,
    // which is raised to 0 so that the string is empty and the comparison fails, instead of -1
    // turning into a huge size.
    EXPECT_EQ(std::string(value, std::size_t(std::max<ssize_t>(length, 0))), "6");
  }
}

INSTANTIATE_TEST_SUITE_P(Storages, FileAttributes, ::testing::ValuesIn(kStorages),
                         [](const ::testing::TestParamInfo<Storage>& storage) {
                           // Test names may hold only letters, digits and underscores, so the
                           // storage's own name, which has a space, can't serve here.
                           return std::string(storage.param.side ? "Side" : "Extended");
                         });

// Nothing is written to the side records on a file system that keeps extended attributes.
TEST(FileAttributeRecords, AreNotMadeWhereFilesKeepTheirOwn) {
  fs::path folder = norv::test::fresh_dir("no-records");
  std::ofstream(folder / "a.txt") << "a";
  std::string file = (folder / "a.txt").string();
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), kHidden));
  ASSERT_TRUE(MoveFileA(file.c_str(), (folder / "b.txt").c_str()));
  ASSERT_TRUE(DeleteFileA((folder / "b.txt").c_str()));
  EXPECT_FALSE(fs::exists(norv::test::root() / "attributes.db"));
}

}  // namespace

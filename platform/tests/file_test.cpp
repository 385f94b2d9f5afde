// Files and paths: mapping, dispositions, share modes, reads and writes, names, folders.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/file.h"
#include "win/filemap.h"
#include "win/wait.h"

// Checks the Win32 file calls and the path mapping against a real host folder. The tests lay out
// files with the host's own calls, act on them through Windows names, then compare the result, the
// last error and what the host finds afterwards. Many rules stand as rows of a table run by one
// loop, and loops over tables of error codes first set the last error to a known value so that a
// stale one cannot pass. Relative names depend on the fixture having made its folder current. The
// environment declared here is handed to the child process that one test starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using norv::platform::full_windows_path;
using norv::platform::to_host_path;
using norv::platform::to_windows_path;

// Makes the missing parent folders and replaces any earlier content. The stream is a temporary
// that closes at the end of the statement, so the bytes are in the file before the Windows calls
// look at it. Binary mode keeps the text as given.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that is missing or cannot be opened reads as an empty string, so a caller that must tell
// "empty" from "absent" has to check for existence as well.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test works in its own folder, which is also the current folder.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("files");
    // The current folder belongs to the process. A failure here is fatal because a test body using
    // relative names would otherwise work in whatever folder was current before.
    ASSERT_TRUE(SetCurrentDirectoryA(to_windows_path(folder_).c_str()));
  }
  // Joins plain text and checks nothing, so the relative part needs backslashes and may name
  // something that does not exist or is spelled in another case.
  std::string win(const std::string& relative) const { return to_windows_path(folder_) + "\\" + relative; }
  fs::path folder_;
};

TEST_F(Files, WindowsPathsFindHostNamesIgnoringCase) {
  write_text(folder_ / "Config" / "XEng.cfg", "engine");
  HANDLE file = CreateFileA("CONFIG\\XENG.CFG", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char text[16] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(file, text, sizeof text, &got, nullptr));
  EXPECT_EQ(std::string(text, got), "engine");
  CloseHandle(file);

  struct Case {
    std::string windows;
    fs::path host;
  };
  // Parts that exist come back in the host's own spelling, and from the first missing part on the
  // text stays as given. Thus "Config\..\config\new.txt" folds to config\new.txt, finds the folder
  // as Config and keeps new.txt. The root of C: is the root of the host's file system.
  const Case cases[] = {
      {"config\\xeng.cfg", folder_ / "Config/XEng.cfg"},
      {"./CONFIG/./xEnG.CfG", folder_ / "Config/XEng.cfg"},
      {"Config\\..\\config\\new.txt", folder_ / "Config/new.txt"},  // the missing tail stays as given
      {"NewFolder\\Sub\\x.txt", folder_ / "NewFolder/Sub/x.txt"},
      {win("CONFIG"), folder_ / "Config"},
      {"C:\\", "/"},
      {"c:/", "/"},
  };
  for (const auto& c : cases) {
    DWORD error = 0;
    auto host = to_host_path(c.windows, &error);
    ASSERT_TRUE(host.has_value()) << c.windows << " error " << error;
    EXPECT_EQ(*host, c.host) << c.windows;
  }
}

TEST_F(Files, PathsThatCannotMapAreRefusedWithTheirCode) {
  struct Case {
    std::string windows;
    DWORD error;
  };
  // The codes differ by cause: too long, characters that a name may not hold, a network share, and
  // a drive without a folder. An empty path and an unknown drive both count as a missing path.
  const Case cases[] = {
      {std::string(300, 'a'), ERROR_FILENAME_EXCED_RANGE},
      {"C:\\" + std::string(257, 'b'), ERROR_FILENAME_EXCED_RANGE},  // 260 and a terminator
      {"", ERROR_PATH_NOT_FOUND},
      {"a<b.txt", ERROR_INVALID_NAME},
      {"what?.txt", ERROR_INVALID_NAME},
      {"\\\\server\\share\\x", ERROR_BAD_NETPATH},
      {"Q:\\x", ERROR_PATH_NOT_FOUND},  // a drive nobody configured
  };
  // Each row is checked twice, once as the code stored by the mapping and once as the last error
  // of CreateFileA, so the two must agree. The messages show 20 characters at most because some of
  // these names are hundreds long.
  for (const auto& c : cases) {
    DWORD error = 0;
    EXPECT_FALSE(to_host_path(c.windows, &error).has_value()) << c.windows.substr(0, 20);
    EXPECT_EQ(error, c.error) << c.windows.substr(0, 20);
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.windows.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << c.windows.substr(0, 20);
  }
  DWORD error = 0;
  // The three characters of "C:\" and 256 more make 259, which with the terminator fill MAX_PATH
  // exactly. No such file exists, so mapping a path does not depend on its being there.
  EXPECT_TRUE(to_host_path("C:\\" + std::string(256, 'b'), &error).has_value());  // 259 fit
  // A long name is never cut to something that happens to exist.
  write_text(folder_ / std::string(200, 'c'), "x");
  EXPECT_EQ(GetFileAttributesA((std::string(200, 'c') + std::string(100, 'c')).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST_F(Files, FurtherDrivesComeFromSettings) {
  auto d_root = norv::test::fresh_dir("drive-d");
  // The setting is made after the process has already mapped paths in SetUp, so drives have to be
  // looked up anew and not fixed at the first use.
  setenv("NORV_DRIVE_D", d_root.c_str(), 1);
  write_text(d_root / "Shows" / "a.shw", "show");
  DWORD error = 0;
  auto host = to_host_path("d:\\SHOWS\\A.SHW", &error);
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(*host, d_root / "Shows/a.shw");
  // C: covers the whole host tree, so this folder has a name there too. The drive whose own folder
  // holds the path must win over it.
  EXPECT_EQ(to_windows_path(d_root / "Shows"), "D:\\Shows");
  // Bit 0 stands for A:, so C: is bit 2 and D: is bit 3, together 4 + 8 = 12. A further drive
  // configured in the caller's environment would change this mask.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3));
  EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR);
  unsetenv("NORV_DRIVE_D");
}

TEST_F(Files, FullPathNamesAreTextOnly) {
  std::string here = to_windows_path(folder_);
  struct Case {
    std::string input;
    std::string expected;
  };
  // None of the folders named in these rows has been made, since the answer is worked out from the
  // text. A ".." at the root stays at the root, doubled and forward slashes become one backslash,
  // a trailing backslash is kept, and a path that starts with a backslash takes the current drive.
  const Case cases[] = {
      {"a\\b\\..\\c.txt", here + "\\a\\c.txt"},
      {".", here},
      {"C:\\x\\.\\y\\", "C:\\x\\y\\"},
      {"C:/x//y", "C:\\x\\y"},
      {"\\top.txt", "C:\\top.txt"},
      {"C:\\..\\..\\z", "C:\\z"},
  };
  for (const auto& c : cases) {
    char buffer[MAX_PATH];
    char* file_part = nullptr;
    DWORD length = GetFullPathNameA(c.input.c_str(), MAX_PATH, buffer, &file_part);
    EXPECT_EQ(std::string(buffer), c.expected) << c.input;
    EXPECT_EQ(length, c.expected.size()) << c.input;
  }
  char small[4];
  // "C:\abc\def.txt" has 14 characters, and the size needed counts the terminator too. A
  // successful call returns the length without it, as the loop above expects.
  EXPECT_EQ(GetFullPathNameA("C:\\abc\\def.txt", sizeof small, small, nullptr), 15u);  // size needed
  char buffer[MAX_PATH];
  char* file_part = nullptr;
  GetFullPathNameA("C:\\abc\\def.txt", MAX_PATH, buffer, &file_part);
  ASSERT_NE(file_part, nullptr);
  // The pointer leads into the caller's buffer at the last part of the path, so it is good for
  // only as long as that buffer is.
  EXPECT_STREQ(file_part, "def.txt");
  char current[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, current), here.size());
  EXPECT_EQ(current, here);
  EXPECT_FALSE(SetCurrentDirectoryA("no-such-folder"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, CreationDispositions) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;  // last error after the call
    std::string content_after;
  };
  // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still set ERROR_ALREADY_EXISTS,
  // which is how a caller learns that the file was there. CREATE_NEW fails in that case, with the
  // different code ERROR_FILE_EXISTS. The contents show which dispositions empty the file:
  // CREATE_ALWAYS and TRUNCATE_EXISTING do, the opening ones keep "old", and a refused call
  // changes nothing.
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {0, true, false, ERROR_INVALID_PARAMETER, "old"},
  };
  for (const auto& c : cases) {
    // Each row starts from its own state, because the row before may have made, emptied or kept
    // the file.
    fs::remove(folder_ / "d.txt");
    if (c.exists) write_text(folder_ / "d.txt", "old");
    // A value that no row expects, so a successful open has to set ERROR_SUCCESS itself and not
    // merely leave the last error alone.
    SetLastError(0xDEAD);
    HANDLE file = CreateFileA("d.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " " << c.exists;
    EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.exists;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Where the file did not exist and the open failed, there is nothing to read back.
    if (c.opens || c.exists) {
      EXPECT_EQ(read_text(folder_ / "d.txt"), c.content_after) << c.disposition << " " << c.exists;
    }
  }
  // Missing folder on the way: the path, not the file, is missing.
  EXPECT_EQ(CreateFileA("nowhere\\d.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(CreateFileA("nowhere\\d.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // TRUNCATE_EXISTING needs write access.
  EXPECT_EQ(CreateFileA("d.txt", GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  // The last row of the table left d.txt in place, so the refusal is about the missing write
  // access and not about a missing file.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A folder opens only for its information.
  fs::create_directory(folder_ / "sub");
  EXPECT_EQ(CreateFileA("sub", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Asking for no data access, together with FILE_FLAG_BACKUP_SEMANTICS, is the form in which a
  // folder can be opened.
  HANDLE folder = CreateFileA("sub", 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(folder, INVALID_HANDLE_VALUE);
  CloseHandle(folder);
}

TEST_F(Files, ShareModesBetweenOpens) {
  write_text(folder_ / "s.bin", "data");
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
                  SD = FILE_SHARE_DELETE;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool second_opens;
  };
  // The check runs both ways: the second open's access must be shared by the first, and the first
  // open's access must be shared by the second. For example, a first open for writing that shares
  // reading and writing still blocks a reader that shares only reading, because the reader would
  // deny the writing already under way. DELETE is an access like the others and needs
  // FILE_SHARE_DELETE from the first open.
  const Case cases[] = {
      {R, SR, R, SR, true},
      {R, 0, R, SR | SW, false},       // the first denies reading
      {R | W, 0, R, SR | SW | SD, false},  // the first shares nothing
      {R | W, 0, DELETE, SR | SW | SD, false},
      {W, 0, W, SW, false},
      {R, SR | SW | SD, R | W, 0, false},  // the second would share nothing
      {R, SR, W, SR | SW, false},      // the first denies writing
      {W, SR | SW, R, SR, false},      // the second would deny the first's writing
      {W, SR | SW, R, SR | SW, true},
      {R | W, 0, 0, 0, true},          // an open without data access never conflicts
      {0, 0, R | W, 0, true},
      {R, SR | SW | SD, DELETE, SR | SW | SD, true},
      {R, SR | SW, DELETE, SR | SW | SD, false},
  };
  for (const auto& c : cases) {
    HANDLE first = CreateFileA("s.bin", c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    SetLastError(0);
    // The other spelling shows that sharing goes by the file itself and not by the text of its
    // name.
    HANDLE second = CreateFileA("S.BIN", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens)
        << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (second == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    else CloseHandle(second);
    // The first handle has to go before the next row, or its share mode would take part in that
    // row's result.
    CloseHandle(first);
  }
  // An open file that does not share deleting cannot be deleted, moved over or copied from
  // when it denies reading.
  HANDLE held = CreateFileA("s.bin", R, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(DeleteFileA("s.bin"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileA("s.bin", "t.bin"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // The copy fails because the held handle shares no reading, while the delete and the move above
  // fail because it does not share deleting.
  EXPECT_FALSE(CopyFileA("s.bin", "t.bin", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(held);
  // The same call that failed above now succeeds, so the refusal lasted only as long as the
  // handle.
  EXPECT_TRUE(DeleteFileA("s.bin"));
}

// A write-only handle, on a file it makes or on one that was there, writes and nothing more: it
// neither reads nor maps the file for reading, and its share mode holds against later opens.
TEST_F(Files, WriteOnlyHandlesNeitherReadNorShareWhatTheyDeny) {
  write_text(folder_ / "there.bin", "old");
  // The first name does not exist yet and the second does, so making a file and replacing one are
  // both held to the same rules.
  for (const auto& [name, disposition] : {std::pair{"made.bin", CREATE_NEW}, std::pair{"there.bin", CREATE_ALWAYS}}) {
    SCOPED_TRACE(name);
    HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(file, "new", 3, &count, nullptr));
    char buffer[4] = {};
    // Back to the start, where three bytes could be read. At the end of the file a read may
    // succeed with a count of 0, which would not show whether reading is refused.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // Failure here is a null handle, unlike CreateFileA, which answers INVALID_HANDLE_VALUE.
    EXPECT_EQ(mapping, nullptr);
    if (mapping) CloseHandle(mapping);
    // Reading is not shared; writing is.
    EXPECT_EQ(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // This handle agrees with the first in both directions, as each writes and each shares
    // writing.
    HANDLE writer = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    CloseHandle(file);
    // Shares nothing, so it opens only if both writing handles have let go of the file.
    HANDLE reader = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ReadFile(reader, buffer, 3, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "new");
    CloseHandle(reader);
  }
}

TEST_F(Files, ExclusiveOpenInAnotherProcessIsASharingViolation) {
  write_text(folder_ / "shared.dat", "x");
  // Both events are manual-reset and start unset. They are named because the child gets the names
  // as arguments and has no handle of this process to use.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "norv-file-ready");
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "norv-file-go");
  std::string program = (norv::test::bin_dir() / "kernel_test_child").string();
  std::string path = win("shared.dat");
  // posix_spawn takes pointers to non-const characters, so the program and the path are local
  // strings that must live until the call has been made. The list ends with a null pointer.
  std::vector<char*> argv = {program.data(), const_cast<char*>("hold-file"), path.data(),
                             const_cast<char*>("norv-file-ready"), const_cast<char*>("norv-file-go"), nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // The open below has meaning only once the child holds the file. The limit of 20 seconds turns a
  // child that never reports into a failure and not an endless wait.
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  // This open shares both reading and writing and asks only to read, so the conflict comes from
  // what the child's handle denies.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  SetEvent(go);
  int status = 0;
  // Waiting for the exit comes before the next open, since that one shares nothing and would still
  // meet the child's handle.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);  // released with the child's descriptor
  CloseHandle(file);
  CloseHandle(ready);
  CloseHandle(go);
}

TEST_F(Files, ReadsWritesAndThePointer) {
  HANDLE file = CreateFileA("rw.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD count = 0;
  EXPECT_TRUE(WriteFile(file, "0123456789", 10, &count, nullptr));
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(GetFileSize(file, nullptr), 10u);

  struct Seek {
    LONG distance;
    DWORD method;
    DWORD position;  // INVALID_SET_FILE_POINTER for a failure
    DWORD error;
  };
  // The rows build on one another, each moving from where the one before left the pointer in a
  // file of 10 bytes: 4, then 4 + 2 = 6, then 10 - 3 = 7. From there -20 would land at -13 and is
  // refused. Position 100 lies past the end and is allowed, as a seek does not change the size.
  const Seek seeks[] = {
      {4, FILE_BEGIN, 4, ERROR_SUCCESS},   {2, FILE_CURRENT, 6, ERROR_SUCCESS},
      {-3, FILE_END, 7, ERROR_SUCCESS},    {-20, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
      {100, FILE_BEGIN, 100, ERROR_SUCCESS}, {0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
  };
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  for (const auto& s : seeks) {
    // INVALID_SET_FILE_POINTER can also be the low half of a real position, so callers rely on the
    // last error to tell them apart. A successful seek must therefore set it to ERROR_SUCCESS.
    SetLastError(0xDEAD);
    EXPECT_EQ(SetFilePointer(file, s.distance, nullptr, s.method), s.position) << s.distance << "/" << s.method;
    EXPECT_EQ(GetLastError(), s.error) << s.distance << "/" << s.method;
  }
  // Reading past the end succeeds with a short count.
  SetFilePointer(file, 7, nullptr, FILE_BEGIN);
  char buffer[16] = {};
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  // At the end of the file a read still succeeds and a count of 0 is the sign of the end, so a
  // copying loop must test the count and not the result alone.
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(count, 0u);
  // High part of the pointer.
  LONG high = 1;
  // The high part counts units of 4 GiB, so the position is 4294967296 + 5. The low half is
  // returned and the high half is written back through the pointer.
  EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
  EXPECT_EQ(high, 1);
  // Has to come before SetEndOfFile, which cuts or extends the file at the pointer. Left at the
  // position above, it would make a file of more than 4 GiB.
  SetFilePointer(file, 5, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(file));
  DWORD size_high = 7;
  EXPECT_EQ(GetFileSize(file, &size_high), 5u);
  // The 7 set beforehand shows that the high half is stored even when it is 0.
  EXPECT_EQ(size_high, 0u);
  CloseHandle(file);

  HANDLE reader = CreateFileA("rw.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(reader);
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x1230), buffer, 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, UnbufferedReadsInWholeClusters) {
  // 10000 is not a multiple of 512, and so not of any cluster made of such sectors. The last read
  // is therefore short, which is what ends the loop below. With clusters of 4096 bytes the reads
  // give 4096, 4096 and 1808.
  std::string content(10000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 26);
  write_text(folder_ / "big.bin", content);
  DWORD sectors = 0, bytes = 0, free_clusters = 0, total = 0;
  ASSERT_TRUE(GetDiskFreeSpaceA(nullptr, &sectors, &bytes, &free_clusters, &total));
  EXPECT_EQ(bytes, 512u);
  ASSERT_GT(sectors, 0u);
  EXPECT_GT(total, 0u);
  DWORD cluster = sectors * bytes;
  HANDLE file = CreateFileA("big.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  void* raw = nullptr;
  // Unbuffered reads on the host may demand an aligned buffer. Memory from posix_memalign is given
  // back with free, not delete.
  ASSERT_EQ(posix_memalign(&raw, 4096, cluster * 4), 0);
  std::string got;
  DWORD count = 0;
  do {
    ASSERT_TRUE(ReadFile(file, raw, cluster, &count, nullptr));
    got.append(static_cast<char*>(raw), count);
  } while (count == cluster);
  EXPECT_EQ(got, content);
  // A read the device cannot do unbuffered still succeeds.
  SetFilePointer(file, 3, nullptr, FILE_BEGIN);
  // The position 3, the address one past an aligned one and the length 5 all break the alignment
  // an unbuffered read may ask for, yet the bytes must be the right ones: "defgh".
  ASSERT_TRUE(ReadFile(file, static_cast<char*>(raw) + 1, 5, &count, nullptr));
  EXPECT_EQ(std::string(static_cast<char*>(raw) + 1, count), content.substr(3, 5));
  std::free(raw);
  CloseHandle(file);
  ULARGE_INTEGER caller{}, whole{}, free_bytes{};
  // The path may name a file, and the answer is for the disk that holds it.
  EXPECT_TRUE(GetDiskFreeSpaceExA(win("big.bin").c_str(), &caller, &whole, &free_bytes));
  EXPECT_GT(whole.QuadPart, 0u);
}

TEST_F(Files, DeleteMoveCopyConformance) {
  write_text(folder_ / "a.txt", "A");
  write_text(folder_ / "b.txt", "B");
  fs::create_directory(folder_ / "dir");
  struct Case {
    const char* what;
    std::function<BOOL()> call;
    DWORD error;
  };
  // Each call is meant to fail and change nothing, so the rows can share the same two files and
  // folder in whatever order they stand. The codes are not interchangeable: moving onto an
  // existing file gives ERROR_ALREADY_EXISTS, while copying onto one gives ERROR_FILE_EXISTS.
  const Case cases[] = {
      {"delete missing", [] { return DeleteFileA("missing.txt"); }, ERROR_FILE_NOT_FOUND},
      {"delete in missing folder", [] { return DeleteFileA("none\\x.txt"); }, ERROR_PATH_NOT_FOUND},
      {"delete folder", [] { return DeleteFileA("dir"); }, ERROR_ACCESS_DENIED},
      {"move onto existing", [] { return MoveFileA("a.txt", "b.txt"); }, ERROR_ALREADY_EXISTS},
      {"move missing", [] { return MoveFileA("missing.txt", "c.txt"); }, ERROR_FILE_NOT_FOUND},
      {"copy onto existing", [] { return CopyFileA("a.txt", "b.txt", TRUE); }, ERROR_FILE_EXISTS},
      {"copy missing", [] { return CopyFileA("missing.txt", "c.txt", FALSE); }, ERROR_FILE_NOT_FOUND},
      {"create existing folder", [] { return CreateDirectoryA("dir", nullptr); }, ERROR_ALREADY_EXISTS},
      {"create folder in missing", [] { return CreateDirectoryA("none\\sub", nullptr); }, ERROR_PATH_NOT_FOUND},
      {"remove file as folder", [] { return RemoveDirectoryA("a.txt"); }, ERROR_DIRECTORY},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }

  // From here on the steps depend on their order. The copy turns b.txt into "A", the move puts it
  // in place of a.txt, and that file then goes into the folder under a new name.
  EXPECT_TRUE(CopyFileA("a.txt", "b.txt", FALSE));
  EXPECT_EQ(read_text(folder_ / "b.txt"), "A");
  EXPECT_TRUE(MoveFileExA("b.txt", "a.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(fs::exists(folder_ / "b.txt"));
  EXPECT_TRUE(MoveFileA("A.TXT", "dir\\Moved.txt"));
  EXPECT_EQ(read_text(folder_ / "dir/Moved.txt"), "A");
  EXPECT_FALSE(RemoveDirectoryA("dir"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // The folder was refused a moment ago because it still held this file, so the file has to go
  // first.
  EXPECT_TRUE(DeleteFileA("DIR\\moved.TXT"));
  EXPECT_TRUE(RemoveDirectoryA("dir"));
  // No temporary files are left behind by the copies.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

TEST_F(Files, AttributesAndReadOnlyFiles) {
  write_text(folder_ / "r.txt", "r");
  fs::create_directory(folder_ / "d");
  write_text(folder_ / ".hidden", "h");
  EXPECT_EQ(GetFileAttributesA("r.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("d"), FILE_ATTRIBUTE_DIRECTORY);
  // The file was made by the host without any attribute calls, so the leading dot of its name
  // alone makes it hidden.
  EXPECT_EQ(GetFileAttributesA(".hidden"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA("gone.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_TRUE(SetFileAttributesA("r.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA("r.txt"), FILE_ATTRIBUTE_READONLY);  // the archive bit was cleared
  EXPECT_EQ(CreateFileA("r.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A read-only file refuses deletion as well as writing, though the host would let the owner of
  // the folder remove it.
  EXPECT_FALSE(DeleteFileA("r.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE reader = CreateFileA("r.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  // FILE_ATTRIBUTE_NORMAL stands for no other attribute, so setting it takes read-only away and
  // the delete below succeeds.
  EXPECT_TRUE(SetFileAttributesA("r.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("r.txt"));
}

TEST_F(Files, FindFirstAndNextByPattern) {
  for (const char* name : {"b.TXT", "a.txt", "c.doc", "noext", "d.txt.bak"}) write_text(folder_ / name, "x");
  fs::create_directory(folder_ / "Sub");
  // Returns the names in the order found, or an empty list when the first search fails, whose last
  // error is then still there to read.
  auto list = [](const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first entry, so it is stored before asking for the
    // next.
    do names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    // Checked before FindClose, which could change the last error.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(find);
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(list("*.txt"), (Names{"a.txt", "b.TXT"}));
  // The order ignores case: "noext" comes before "Sub", while by byte value the capital S would
  // come first.
  EXPECT_EQ(list("*"), (Names{".", "..", "a.txt", "b.TXT", "c.doc", "d.txt.bak", "noext", "Sub"}));
  // The dot in "*.*" does not require one in the name, so "noext" and "Sub" are listed too.
  EXPECT_EQ(list("*.*"), list("*"));
  EXPECT_EQ(list("?.doc"), (Names{"c.doc"}));
  // A pattern that ends in a dot matches names without an extension, folders included, but leaves
  // out "." and "..".
  EXPECT_EQ(list("*."), (Names{"noext", "Sub"}));
  EXPECT_EQ(list("noext.*"), (Names{"noext"}));
  // Without a wildcard the search finds the folder itself, not its contents, and reports the name
  // as it is stored.
  EXPECT_EQ(list(win("SUB")), (Names{"Sub"}));
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA("*.xyz", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA("missing\\*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  HANDLE find = FindFirstFileA("a.txt", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 1u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  FindClose(find);
}

TEST_F(Files, TemporaryAndWindowsFolders) {
  char temp[MAX_PATH];
  DWORD length = GetTempPathA(MAX_PATH, temp);
  ASSERT_GT(length, 3u);
  // Callers append names directly to this path, as the check of the named file below does.
  EXPECT_EQ(temp[length - 1], '\\');
  EXPECT_EQ(GetFileAttributesA(temp), FILE_ATTRIBUTE_DIRECTORY);
  char first[MAX_PATH], second[MAX_PATH];
  // With 0 as the number the call picks one itself and makes the file, so that the second call
  // cannot get the same name.
  UINT a = GetTempFileNameA(temp, "norv", 0, first);
  UINT b = GetTempFileNameA(temp, "norv", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_STRNE(first, second);
  EXPECT_NE(GetFileAttributesA(first), INVALID_FILE_ATTRIBUTES);  // created
  // Three characters of the prefix are used, so "norv" becomes "nor".
  EXPECT_NE(std::string(first).find("\\nor"), std::string::npos);
  EXPECT_EQ(std::string(first).substr(std::strlen(first) - 4), ".TMP");
  char named[MAX_PATH];
  // A number given by the caller is used as it is, in capital hexadecimal digits without padding,
  // and no file is made or looked for.
  EXPECT_EQ(GetTempFileNameA(temp, "x", 0x1AB, named), 0x1ABu);
  EXPECT_EQ(std::string(named), std::string(temp) + "x1AB.TMP");
  EXPECT_EQ(GetFileAttributesA(named), INVALID_FILE_ATTRIBUTES);  // only named
  EXPECT_EQ(GetTempFileNameA("missing-folder", "x", 0, named), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  EXPECT_EQ(GetFileAttributesA(windows), FILE_ATTRIBUTE_DIRECTORY);
  char tiny[2];
  // One character and a terminator cannot hold the path, so the answer is the size needed,
  // terminator included.
  EXPECT_EQ(GetWindowsDirectoryA(tiny, sizeof tiny), std::strlen(windows) + 1);
}

}  // namespace

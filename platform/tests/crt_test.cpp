// The runtime library's calls: path text, descriptors in text and binary mode, numbers,
// wsprintfA, and the settings-file calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/crt.h"
#include "win/file.h"
#include "win/profile.h"

namespace {

namespace fs = std::filesystem;

// Runs the C runtime and profile calls mostly against real files and compares exact text, return
// values and error codes. One fixture makes its folder the current directory, so that relative
// names land there; the other builds the full path of a settings file. What the calls write is
// also read back raw through a binary stream, which shows the line endings and quotes that the
// calls themselves translate or strip.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Crt : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("crt");
    // The current directory belongs to the whole process, so it is set again for each test; names
    // such as t.txt then resolve inside folder_.
    ASSERT_TRUE(SetCurrentDirectoryA(norv::platform::to_windows_path(folder_).c_str()));
  }
  fs::path folder_;
};

TEST(CrtPaths, SplitPathParts) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  };
  // Only the last dot starts the extension, so Trip.One.shw splits into Trip.One and .shw, and a
  // lone trailing dot is an extension too. Either slash ends the folder part, and a path that ends
  // in one has no name. Absent parts come back as empty strings.
  const Case cases[] = {
      {"C:\\Shows\\Trip.One.shw", "C:", "\\Shows\\", "Trip.One", ".shw"},
      {"Shows/a", "", "Shows/", "a", ""},
      {"d:name.", "d:", "", "name", "."},
      {"\\folder\\", "", "\\folder\\", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  char path[_MAX_PATH];
  // The colon, the slash after the folder and the dot are added where they are missing. The second
  // call already has its slash and dot, and neither is doubled; its null drive adds nothing.
  _makepath(path, "C", "\\Shows", "Trip", "shw");
  EXPECT_STREQ(path, "C:\\Shows\\Trip.shw");
  _makepath(path, nullptr, "Shows\\", "Trip", ".shw");
  EXPECT_STREQ(path, "Shows\\Trip.shw");
}

TEST_F(Crt, FullPathAndFind) {
  char buffer[_MAX_PATH];
  std::string here = norv::platform::to_windows_path(folder_);
  // No folder x is created here: the ".." cancels it in the text, which leaves y.seq directly
  // under the current directory.
  ASSERT_NE(_fullpath(buffer, "x\\..\\y.seq", sizeof buffer), nullptr);
  EXPECT_EQ(std::string(buffer), here + "\\y.seq");
  // Four bytes cannot hold the full path, and that is a failure with ERANGE, not a shortened
  // result.
  EXPECT_EQ(_fullpath(buffer, "y.seq", 4), nullptr);
  EXPECT_EQ(errno, ERANGE);
  // Given a null buffer the call allocates the result, and the caller owns it and must free it.
  char* allocated = _fullpath(nullptr, "C:\\a", 0);
  ASSERT_NE(allocated, nullptr);
  EXPECT_STREQ(allocated, "C:\\a");
  std::free(allocated);

  std::ofstream(folder_ / "one.BMP") << "12345";
  std::ofstream(folder_ / "two.bmp") << "1";
  _finddata_t data;
  // The pattern ignores case, so *.bmp finds one.BMP, yet the name is reported with the case it
  // has on disk.
  std::intptr_t find = _findfirst("*.bmp", &data);
  ASSERT_NE(find, -1);
  EXPECT_STREQ(data.name, "one.BMP");
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.attrib, _A_ARCH);
  EXPECT_EQ(_findnext(find, &data), 0);
  EXPECT_STREQ(data.name, "two.bmp");
  EXPECT_EQ(_findnext(find, &data), -1);
  // Running out of matches gives the same -1 and ENOENT as a first search that finds nothing, but
  // here the search still has to be closed.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_findclose(find), 0);
  EXPECT_EQ(_findfirst("*.none", &data), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Crt, ChangingDriveGoesToItsRoot) {
  const std::filesystem::path d = norv::test::fresh_dir("drive-d");
  setenv("NORV_DRIVE_D", d.c_str(), 1);
  struct Case {
    int drive;
    int result;
    const char* current;  // nullptr: unchanged
  };
  // Drives count from 1 for A, so 4 is D and 3 is C. 5 is a valid letter with no folder set for it
  // here, while 0 and 27 fall outside A to Z; those three must fail and leave the current
  // directory alone.
  const Case cases[] = {{4, 0, "D:\\"}, {3, 0, "C:\\"}, {5, -1, nullptr}, {0, -1, nullptr}, {27, -1, nullptr}};
  for (const Case& c : cases) {
    char before[_MAX_PATH], after[_MAX_PATH];
    ASSERT_NE(_getcwd(before, sizeof before), nullptr);
    // Cleared so that an error left by an earlier case cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(_chdrive(c.drive), c.result) << c.drive;
    ASSERT_NE(_getcwd(after, sizeof after), nullptr);
    if (c.current) {
      EXPECT_STREQ(after, c.current) << c.drive;
    } else {
      EXPECT_EQ(errno, EACCES) << c.drive;
      EXPECT_STREQ(after, before) << c.drive;
    }
  }
  unsetenv("NORV_DRIVE_D");
}

TEST_F(Crt, TextModeWritesCrLfAndReadsItBack) {
  int fd = _open("t.txt", _O_CREAT | _O_WRONLY | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  // The result counts the caller's 8 bytes, although each LF is stored as CR LF and the file grows
  // to 10.
  EXPECT_EQ(_write(fd, "one\ntwo\n", 8), 8);
  _close(fd);
  EXPECT_EQ(read_bytes(folder_ / "t.txt"), "one\r\ntwo\r\n");

  // The name differs in case from the one created, so this open also depends on lookup that
  // ignores case.
  fd = _open("T.TXT", _O_RDONLY);  // text is the default
  ASSERT_GE(fd, 0);
  char buffer[32] = {};
  EXPECT_EQ(_read(fd, buffer, 4), 4);  // "one\r" then the CR pairs with the next LF
  EXPECT_EQ(std::string(buffer, 4), "one\n");
  // The four characters delivered so far used up five bytes of the file, so this read has to start
  // exactly at the "t" of "two".
  int rest = _read(fd, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, std::size_t(rest)), "two\n");
  EXPECT_EQ(_eof(fd), 1);
  _close(fd);

  fd = _open("t.txt", _O_RDONLY | _O_BINARY);
  // Binary mode sees the stored bytes: two lines of three letters plus CR LF make 2 * 5 = 10.
  EXPECT_EQ(_filelength(fd), 10);
  EXPECT_EQ(_read(fd, buffer, sizeof buffer), 10);
  EXPECT_EQ(_lseek(fd, 3, SEEK_SET), 3);
  EXPECT_EQ(_tell(fd), 3);
  _close(fd);

  EXPECT_EQ(_open("missing.txt", _O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_open("t.txt", _O_CREAT | _O_EXCL | _O_WRONLY, _S_IWRITE), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(_access("t.txt", 0), 0);
  EXPECT_EQ(_access("nope.txt", 0), -1);
  EXPECT_EQ(_mkdir("sub"), 0);
  EXPECT_EQ(_mkdir("sub"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(_rmdir("sub"), 0);
  EXPECT_EQ(_unlink("t.txt"), 0);
}

TEST_F(Crt, SixteenBitFileCalls) {
  HFILE file = _lcreat("l.bin", 0);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lwrite(file, "abcdef", 6), 6u);
  EXPECT_EQ(_llseek(file, 2, FILE_BEGIN), 2);
  char buffer[8] = {};
  // Six bytes less the two skipped leave four; asking for eight gives a short count, not an error.
  EXPECT_EQ(_lread(file, buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  EXPECT_EQ(_lclose(file), 0);
  HFILE exclusive = _lopen("l.bin", OF_READ | OF_SHARE_EXCLUSIVE);
  ASSERT_NE(exclusive, HFILE_ERROR);
  // The exclusive open blocks a second one even from the same process and only for reading, until
  // it is closed.
  EXPECT_EQ(_lopen("l.bin", OF_READ), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  _lclose(exclusive);
  EXPECT_EQ(_lopen("none.bin", OF_READ), HFILE_ERROR);
}

TEST(CrtText, CompareAndConvert) {
  EXPECT_EQ(_stricmp("Show.SHW", "show.shw"), 0);
  EXPECT_LT(_stricmp("abc", "ABD"), 0);
  EXPECT_GT(_stricmp("b", "A"), 0);
  EXPECT_LT(_stricmp("ab", "abc"), 0);
  // The limit of 3 ends the comparison before the x and y that differ.
  EXPECT_EQ(_strnicmp("ABCx", "abcy", 3), 0);
  char text[] = "MiXeD";
  EXPECT_STREQ(_strlwr(text), "mixed");
  EXPECT_STREQ(_strupr(text), "MIXED");

  struct Number {
    long value;
    int radix;
    const char* text;
  };
  // The sign is written only in radix 10; other radixes show the bit pattern. For -1 that is
  // sixteen hex digits from a 64-bit long, against eight from the int given to _itoa below.
  for (auto n : {Number{0, 10, "0"}, Number{-1234, 10, "-1234"}, Number{255, 16, "ff"}, Number{5, 2, "101"},
                 Number{-1, 16, "ffffffffffffffff"}}) {
    char buffer[72];
    EXPECT_STREQ(_ltoa(n.value, buffer, n.radix), n.text) << n.value;
  }
  char buffer[40];
  EXPECT_STREQ(_itoa(-7, buffer, 10), "-7");
  EXPECT_STREQ(_itoa(-1, buffer, 16), "ffffffff");

  struct Double {
    double value;
    int digits;
    const char* text;
  };
  // The decimal point stays even with no digits after it, trailing zeros go, and the exponent has
  // at least three digits. With 7 significant digits 12345.6789 rounds to 12345.68.
  for (auto d : {Double{1.0, 20, "1."}, Double{12345.6789, 7, "12345.68"}, Double{-0.5, 20, "-0.5"},
                 Double{1e20, 20, "1.e+020"}, Double{1.5e-7, 3, "1.5e-007"}, Double{0.0, 5, "0."}}) {
    EXPECT_STREQ(_gcvt(d.value, d.digits, buffer), d.text) << d.value;
    // A double needs at most 17 significant digits to survive the trip through text, so 20 must
    // give back the same value.
    if (d.digits == 20) {
      EXPECT_EQ(std::strtod(buffer, nullptr), d.value) << d.text;  // reads back exactly
    }
  }
}

TEST(CrtText, WsprintfFollowsWindows) {
  char out[1100];
  // 4000000000 lies above the signed 32-bit range, so it would come out negative if %lu treated it
  // as signed.
  int length = wsprintfA(out, "%d|%5d|%-3d|%03u|%x|%X|%lu|%ld", -5, 42, 7, 9u, 255u, 255u,
                         DWORD(4000000000u), LONG(-2));
  EXPECT_EQ(length, int(std::strlen(out)));
  EXPECT_STREQ(out, "-5|   42|7  |009|ff|FF|4000000000|-2");
  // %ls takes 16-bit characters and writes them as UTF-8, so U+00E9 becomes the two bytes C3 A9.
  // The precision in %.3s cuts abcdef to abc.
  wsprintfA(out, "%s and %c, %%, %.3s, %ls, %I64d", "text", 'z', "abcdef", u"wide\u00e9", 1234567890123ll);
  EXPECT_STREQ(out, "text and z, %, abc, wide\xc3\xa9, 1234567890123");
  std::string long_text(2000, 'q');
  // Output stops at 1024 characters however long the argument is, so the 1100 bytes of out also
  // have room for the terminator.
  EXPECT_EQ(wsprintfA(out, "%s", long_text.c_str()), 1024);
  EXPECT_EQ(std::strlen(out), 1024u);
}

class Profiles : public ::testing::Test {
 protected:
  void SetUp() override { path_ = norv::platform::to_windows_path(norv::test::fresh_dir("ini") / "test.ini"); }
  std::string path_;
};

TEST_F(Profiles, ReadWriteAndDelete) {
  const char* file = path_.c_str();
  EXPECT_TRUE(WritePrivateProfileStringA("Main", "Name", "Trip", file));
  EXPECT_TRUE(WritePrivateProfileStringA("Main", "Count", "12", file));
  EXPECT_TRUE(WritePrivateProfileStringA("Other", "Quoted", "\"  spaced  \"", file));
  EXPECT_TRUE(WritePrivateProfileStringA("main", "NAME", "Journey", file));  // replaces, ignoring case
  auto host = *norv::platform::to_host_path(path_, nullptr);
  EXPECT_EQ(read_bytes(host), "[Main]\r\nName=Journey\r\nCount=12\r\n[Other]\r\nQuoted=\"  spaced  \"\r\n");

  char buffer[64];
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    DWORD size;
    std::string expected;
    DWORD length;
  };
  // In a list each name ends in a null and one more null closes it; the length leaves out that
  // last one, so Name and Count give 5 + 6 = 11. In the 8-byte case "Main", its null and "O" make
  // 6, and two nulls fill the rest.
  const Case cases[] = {
      {"MAIN", "name", "x", 64, "Journey", 7},
      {"Main", "missing", "fallback  ", 64, "fallback", 8},  // the fallback loses trailing blanks
      {"Main", "missing", nullptr, 64, "", 0},
      {"Main", "Name", "", 4, "Jou", 3},                    // cut to the buffer
      {"Other", "Quoted", "", 64, "  spaced  ", 10},        // quotes stripped, blanks kept
      {"Main", nullptr, "", 64, std::string("Name\0Count\0", 11), 11},
      {nullptr, nullptr, "", 64, std::string("Main\0Other\0", 11), 11},
      {nullptr, nullptr, "", 8, std::string("Main\0O\0\0", 8), 6},  // a list cut short: size - 2
  };
  for (const auto& c : cases) {
    // Text left by the case before is wiped out, so a call that writes nothing cannot match.
    std::memset(buffer, 0x55, sizeof buffer);
    DWORD length = GetPrivateProfileStringA(c.section, c.key, c.fallback, buffer, c.size, file);
    EXPECT_EQ(length, c.length) << (c.section ? c.section : "-") << "/" << (c.key ? c.key : "-");
    std::size_t compare = c.expected.size();
    // Built from an explicit length, because the lists hold nulls at which a C string comparison
    // would stop.
    EXPECT_EQ(std::string(buffer, compare), c.expected) << (c.section ? c.section : "-") << "/" << (c.key ? c.key : "-");
  }
  EXPECT_EQ(GetPrivateProfileIntA("Main", "Count", 5, file), 12u);
  EXPECT_EQ(GetPrivateProfileIntA("Main", "Nothing", 5, file), 5u);
  // A key that exists but holds no number reads as 0; the fallback serves only missing keys.
  EXPECT_EQ(GetPrivateProfileIntA("Main", "Name", 5, file), 0u);

  // A null value deletes the key, and a null key, as used for Other below, deletes the whole
  // section with its heading.
  EXPECT_TRUE(WritePrivateProfileStringA("Main", "Count", nullptr, file));
  EXPECT_EQ(GetPrivateProfileIntA("Main", "Count", -1, file), UINT(-1));
  EXPECT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, file));
  EXPECT_EQ(read_bytes(host), "[Main]\r\nName=Journey\r\n");
  // "Name=Journey" is 12 characters and its null makes 13; the null that closes the list is
  // written but not counted.
  EXPECT_EQ(GetPrivateProfileSectionA("Main", buffer, sizeof buffer, file), 13u);
  EXPECT_EQ(std::string(buffer, 14), std::string("Name=Journey\0\0", 14));
}

TEST_F(Profiles, BareNamesLiveInTheWindowsFolder) {
  EXPECT_TRUE(WriteProfileStringA("Mail", "MAPI", "1"));
  EXPECT_EQ(GetProfileIntA("Mail", "MAPI", 0), 1u);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_NE(GetFileAttributesA((std::string(windows) + "\\WIN.INI").c_str()), INVALID_FILE_ATTRIBUTES);
  // A file name without a folder does not go to the current directory, and the read below finds
  // the same file, section and key in another case.
  EXPECT_TRUE(WritePrivateProfileStringA("S", "k", "v", "suite.ini"));
  char buffer[8];
  GetPrivateProfileStringA("s", "K", "", buffer, sizeof buffer, "SUITE.INI");
  EXPECT_STREQ(buffer, "v");
}

}  // namespace

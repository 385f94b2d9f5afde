// The Setup API subset: INF files read line by line and field by field, and install sections
// applied to the registry, .ini files and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/file.h"
#include "win/profile.h"
#include "win/setupapi.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;

// Writes INF texts into a fresh folder, opens them through the Setup API and checks either the
// fields read back or what an install leaves in the registry, system.ini and the target folders.
// Three tests share the sample below, whose lines each bring in a rule, such as a value flag, a
// continued line or a directory id. The fixture keeps one open handle, which field() reads and
// TearDown closes. Ids 65600 and 65601 are the caller's own, and tests set the ones they need
// after opening the file and before using it.
constexpr const char* kDriverInf = R"inf(; A driver's set-up information.
[Version]
Signature = "$Windows NT$"
Provider = %Maker%

[DestinationDirs]
DefaultDestDir = 11
Sounds.Copy = 65601, Cues

[Install]
AddReg = Values.AddReg, More.AddReg
DelReg = Old.DelReg
UpdateInis = Drivers.Ini
CopyFiles = Sounds.Copy, @readme.txt

[Values.AddReg]
HKLM, Software\Norv\Test, Text, , "%Maker% Video"
HKLM, Software\Norv\Test, Path, 0x00020000, "%65600%driver.sys"
HKLM, Software\Norv\Test, Groups, 0x00010000, "Parallel arbitrator", \
      "Extended Base"
HKLM, Software\Norv\Test, Start, 0x00010001, 0x10
HKLM, Software\Norv\Test, Blob, 1, 0a, 1B, ff
HKLM, Software\Norv\Test\Empty,,0x10
HKLM, Software\Norv\Test, Kept, 2, "new"
HKR, Sub, Relative, , "r"

[More.AddReg]
HKLM, Software\Norv\Test, Groups, 0x00010008, "Extended Base", "Third"
HKLM, Software\Norv\Test, Gone, 4

[Old.DelReg]
HKLM, Software\Norv\Old
HKLM, Software\Norv\Test, Stale

[Drivers.Ini]
system.ini, drivers32, "msvideo=old.drv", "msvideo=FtxVNT.drv"
system.ini, boot, , "shell=Explorer.exe"

[Sounds.Copy]
Snap.wav
Shutter.wav, Shutter1.wav,, 0x10

[Strings]
Maker = "Norv"
)inf";

// Holds the test's folder and its open INF handle. INVALID_HANDLE_VALUE marks "nothing open", both
// before open() and after a failed one, so TearDown closes only a real handle.
class SetupApi : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = norv::test::fresh_dir("setup"); }
  void TearDown() override {
    if (inf_ != INVALID_HANDLE_VALUE) SetupCloseInfFile(inf_);
  }
  // Stores the text and opens it by its Windows path. Call it once per test: a second call would
  // replace the handle that TearDown closes.
  HINF open(const std::string& text, const char* name = "test.inf") {
    norv::test::write_file(folder_ / name, text);
    inf_ = SetupOpenInfFileA(win(name).c_str(), nullptr, INF_STYLE_WIN4, &error_line_);
    return inf_;
  }
  std::string win(const std::string& relative) const { return to_windows_path(folder_ / relative); }
  // Field `index` of the first line of `section` with `key`.
  std::string field(const char* section, const char* key, DWORD index) {
    INFCONTEXT context{};
    // Failures come back as text with the error number, so a table of cases can list values and
    // expected errors in one column.
    if (!SetupFindFirstLineA(inf_, section, key, &context)) return "<no line " + std::to_string(GetLastError()) + ">";
    char text[512];
    DWORD required = 0;
    if (!SetupGetStringFieldA(&context, index, text, sizeof text, &required))
      return "<no field " + std::to_string(GetLastError()) + ">";
    return text;
  }
  fs::path folder_;
  HINF inf_ = INVALID_HANDLE_VALUE;
  UINT error_line_ = 0;
};

TEST_F(SetupApi, FilesThatAreNoInfFilesAreRefusedWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    DWORD style;
    DWORD error;
    UINT line;
  };
  const Case cases[] = {
      {"text before a section", "; c\nkey=1\n[Version]\n", INF_STYLE_WIN4, ERROR_EXPECTED_SECTION_NAME, 2},
      {"section without its bracket", "[Version]\nSignature=$Chicago$\n[Open\n", INF_STYLE_WIN4,
       ERROR_BAD_SECTION_NAME_LINE, 3},
      {"section name too long", "[" + std::string(256, 'x') + "]\n", INF_STYLE_WIN4, ERROR_SECTION_NAME_TOO_LONG, 1},
      {"no signature", "[Version]\nProvider=x\n", INF_STYLE_WIN4, ERROR_WRONG_INF_STYLE, 0},
      {"another signature", "[Version]\nSignature=$Windows 3.1$\n", INF_STYLE_WIN4, ERROR_WRONG_INF_STYLE, 0},
      {"old style asked for", "[Version]\nSignature=$Chicago$\n", INF_STYLE_OLDNT, ERROR_WRONG_INF_STYLE, 0},
  };
  for (const Case& c : cases) {
    norv::test::write_file(folder_ / "bad.inf", c.text);
    // The preset 99 is no expected result, so a reported 0 proves that the call wrote the line.
    UINT line = 99;
    EXPECT_EQ(SetupOpenInfFileA(win("bad.inf").c_str(), nullptr, c.style, &line), INVALID_HANDLE_VALUE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_EQ(line, c.line) << c.name;
  }
  EXPECT_EQ(SetupOpenInfFileA(win("missing.inf").c_str(), nullptr, INF_STYLE_WIN4, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SetupApi, FieldsAreReadAndSubstituted) {
  // Adds a section for the quoting and substitution rules. In the line "quoted" the comma inside
  // the quotes does not split the field, a doubled quote stands for one, and the text from the
  // semicolon on is dropped.
  ASSERT_NE(open(std::string(kDriverInf) + "[Odd]\nquoted = \"a, \"\"b\"\"\" , c ;comment\nplain, \"  spaced  \"\n"
                                          "sub = %maker%, %%, %10%\\win.ini, %unknown%, %24%\n[odd]\nlater=1\n"),
            INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetupSetDirectoryIdA(inf_, 65600, "C:\\Drivers\\"));
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  struct Case {
    const char* section;
    const char* key;
    DWORD index;
    std::string expected;
  };
  // Field 0 is the key and values count from 1. Sections, keys and string names match without
  // regard to case, and a null key takes the section's first line. "%%" becomes one percent sign,
  // an unknown name stays as written, %10% gives the Windows folder and %24% its drive, such as
  // "C:". The line "sub" has five values, so asking for a sixth gives error 87.
  const Case cases[] = {
      {"version", "SIGNATURE", 1, "$Windows NT$"},
      {"Version", "Provider", 1, "Norv"},
      {"Values.AddReg", nullptr, 5, "Norv Video"},
      {"Values.AddReg", nullptr, 0, ""},  // a line without a key
      {"Odd", "quoted", 0, "quoted"},
      {"Odd", "quoted", 1, "a, \"b\""},
      {"Odd", "quoted", 2, "c"},
      {"Odd", nullptr, 1, "a, \"b\""},
      {"Odd", "sub", 1, "Norv"},
      {"Odd", "sub", 2, "%"},
      {"Odd", "sub", 3, std::string(windows) + "\\win.ini"},
      {"Odd", "sub", 4, "%unknown%"},
      {"Odd", "sub", 5, std::string(windows).substr(0, 2)},
      {"Odd", "later", 1, "1"},  // the second [odd] joins the first
      {"Odd", "sub", 6, "<no field 87>"},
      {"Odd", "missing", 1, "<no line " + std::to_string(ERROR_LINE_NOT_FOUND) + ">"},
      {"Nowhere", nullptr, 1, "<no line " + std::to_string(ERROR_SECTION_NOT_FOUND) + ">"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(field(c.section, c.key, c.index), c.expected) << c.section << " " << (c.key ? c.key : "") << " " << c.index;

  INFCONTEXT context{};
  ASSERT_TRUE(SetupFindFirstLineA(inf_, "Odd", nullptr, &context));
  // The context is moved by hand from the section's first line to the second, which has no key to
  // search for.
  ++context.Line;  // "plain, "  spaced  ""
  char text[8];
  DWORD required = 0;
  // Without a buffer the call succeeds and only reports the size: 10 characters, as the quotes
  // keep the outer spaces, plus the terminator make 11. With a buffer of 8 bytes the same field is
  // an error.
  EXPECT_TRUE(SetupGetStringFieldA(&context, 2, nullptr, 0, &required));
  EXPECT_EQ(required, 11u);
  EXPECT_FALSE(SetupGetStringFieldA(&context, 2, text, sizeof text, &required));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char wide[16];
  ASSERT_TRUE(SetupGetStringFieldA(&context, 2, wide, sizeof wide, nullptr));
  EXPECT_STREQ(wide, "  spaced  ");
}

TEST_F(SetupApi, AnInstallSectionChangesTheRegistryIniFilesAndFiles) {
  ASSERT_NE(open(kDriverInf), INVALID_HANDLE_VALUE);
  const std::string sounds = win("sounds");
  // The INF writes "%65600%driver.sys" with no separator, so the backslash at the end of this path
  // is what gives C:\Drivers\driver.sys.
  ASSERT_TRUE(SetupSetDirectoryIdA(inf_, 65600, "C:\\Drivers\\"));
  // [DestinationDirs] sends Sounds.Copy to id 65601 with the subfolder Cues, so its files land in
  // sounds\Cues.
  ASSERT_TRUE(SetupSetDirectoryIdA(inf_, 65601, sounds.c_str()));
  norv::test::write_file(folder_ / "media" / "Snap.wav", "snap");
  // A copy line names the target first and the source second: Shutter.wav is to come from
  // Shutter1.wav. The target already exists with other content, which the line's flag 0x10 must
  // leave in place.
  norv::test::write_file(folder_ / "media" / "Shutter1.wav", "shutter");
  norv::test::write_file(folder_ / "media" / "readme.txt", "read me");
  norv::test::write_file(folder_ / "sounds" / "Cues" / "Shutter.wav", "kept");
  HKEY key = nullptr;
  // The subkey Deep makes the key Old non-empty, so deleting Old has to take its subkeys along.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Old\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // Three old values meet three rules: Stale is named in the DelReg section, Kept has flag 2 (keep
  // an existing value) and Gone has flag 4 (delete). The 4 bytes are "old" with its terminator.
  for (const char* name : {"Stale", "Kept", "Gone"}) RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 4);
  RegCloseKey(key);
  HKEY relative = nullptr;
  // HKR in the INF stands for whatever key the caller passes to the install call, here this one.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norv\\Relative", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &relative, nullptr),
            ERROR_SUCCESS);
  // The old driver line must be there first, so that the install is seen to replace it and not
  // just to add one.
  WritePrivateProfileStringA("drivers32", "msvideo", "old.drv", "system.ini");

  ASSERT_TRUE(SetupInstallFromInfSectionA(nullptr, inf_, "Install", SPINST_REGISTRY | SPINST_INIFILES | SPINST_FILES,
                                          relative, win("media").c_str(), 0, nullptr, nullptr, nullptr, nullptr))
      << std::hex << GetLastError();

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
  struct Value {
    const char* name;
    DWORD type;
    std::string data;  // empty type 0: the value is gone
  };
  // The lengths are given because the data contains zero bytes, at which a plain C string would
  // end. Groups is 20 + 14 + 6 bytes for three terminated strings plus a final zero, 41 in all.
  // Its second INF line appends, and "Extended Base", already in the list, is not added twice.
  const Value values[] = {
      {"Text", REG_SZ, std::string("Norv Video\0", 11)},
      {"Path", REG_EXPAND_SZ, std::string("C:\\Drivers\\driver.sys\0", 22)},
      {"Groups", REG_MULTI_SZ, std::string("Parallel arbitrator\0Extended Base\0Third\0\0", 41)},
      {"Start", REG_DWORD, std::string("\x10\0\0\0", 4)},
      {"Blob", REG_BINARY, std::string("\x0a\x1b\xff", 3)},
      {"Kept", REG_SZ, std::string("old\0", 4)},  // not overwritten
      {"Gone", 0, ""},
      {"Stale", 0, ""},
  };
  for (const Value& v : values) {
    DWORD type = 0;
    char data[128];
    DWORD size = sizeof data;
    const LSTATUS status = RegQueryValueExA(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    // Type 0 marks a value that must no longer exist, so the comparison of type and data is
    // skipped.
    if (v.type == 0) {
      EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << v.name;
      continue;
    }
    ASSERT_EQ(status, ERROR_SUCCESS) << v.name;
    EXPECT_EQ(type, v.type) << v.name;
    EXPECT_EQ(std::string(data, size), v.data) << v.name;
  }
  RegCloseKey(key);
  // The INF line for Empty has flag 0x10 and no value name: it creates the key alone.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Test\\Empty", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Old", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  char text[64] = {};
  DWORD size = sizeof text;
  ASSERT_EQ(RegOpenKeyExA(relative, "Sub", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "Relative", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "r");
  RegCloseKey(key);
  RegCloseKey(relative);

  GetPrivateProfileStringA("drivers32", "msvideo", "", text, sizeof text, "system.ini");
  EXPECT_STREQ(text, "FtxVNT.drv");
  GetPrivateProfileStringA("boot", "shell", "", text, sizeof text, "system.ini");
  EXPECT_STREQ(text, "Explorer.exe");

  EXPECT_EQ(norv::test::file_text(folder_ / "sounds" / "Cues" / "Snap.wav"), "snap");
  EXPECT_EQ(norv::test::file_text(folder_ / "sounds" / "Cues" / "Shutter.wav"), "kept");  // copied only where missing
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  // "@readme.txt" names a single file instead of a section, so it goes to DefaultDestDir, id 11,
  // the system folder.
  EXPECT_EQ(GetFileAttributesA((std::string(system) + "\\readme.txt").c_str()) != INVALID_FILE_ATTRIBUTES, true);
}

TEST_F(SetupApi, OnlyTheKindsOfChangeAskedForAreMade) {
  ASSERT_NE(open(kDriverInf), INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetupSetDirectoryIdA(inf_, 65601, win("sounds").c_str()));
  norv::test::write_file(folder_ / "Snap.wav", "snap");
  // Without HKR's key the relative line fails after the others; the files are left alone.
  EXPECT_FALSE(SetupInstallFromInfSectionA(nullptr, inf_, "Install", SPINST_REGISTRY, nullptr, nullptr, 0, nullptr,
                                           nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(fs::exists(folder_ / "sounds"));
  // The files come from the INF file's own folder when no source is given; one is missing.
  EXPECT_FALSE(SetupInstallFromInfSectionA(nullptr, inf_, "Install", SPINST_FILES, nullptr, nullptr, 0, nullptr,
                                           nullptr, nullptr, nullptr));
  // Snap.wav lies beside the INF file but Shutter1.wav does not, so the copying fails there. The
  // next line shows that the file copied before the failure stays and is not taken back.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(norv::test::file_text(folder_ / "sounds" / "Cues" / "Snap.wav"), "snap");
  EXPECT_FALSE(SetupInstallFromInfSectionA(nullptr, inf_, "NoSuchSection", SPINST_ALL, nullptr, nullptr, 0, nullptr,
                                           nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SECTION_NOT_FOUND);
  // Id 100 is refused, while 65600 and 65601 are accepted above.
  EXPECT_FALSE(SetupSetDirectoryIdA(inf_, 100, "C:\\"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SetupApi, Utf16FilesRead) {
  // The file starts with the byte order mark FF FE, so each unit must follow with its low byte
  // first: U+00E9 is written as E9 00.
  std::string utf16 = "\xFF\xFE";
  for (char16_t unit : std::u16string(u"[Version]\r\nSignature=\"$Chicago$\"\r\n[Strings]\r\nName=\"Caf\u00E9\"\r\n")) {
    utf16 += char(unit & 0xFF);
    utf16 += char(unit >> 8);
  }
  ASSERT_NE(open(utf16, "wide.inf"), INVALID_HANDLE_VALUE);
  // The field comes back as UTF-8, where U+00E9 is the two bytes C3 A9.
  EXPECT_EQ(field("Strings", "Name", 1), "Caf\xC3\xA9");
}

}  // namespace

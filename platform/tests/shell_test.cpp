// Shell services: program starts of every kind through the start recorder, help, type names,
// special folders, file operations and the trash, volumes, and the system modules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/files/path_map.h"
#include "kernel/process/command_line.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/file.h"
#include "win/help.h"
#include "win/memory.h"
#include "win/message.h"
#include "win/module.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/shellapi.h"
#include "win/shlobj.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::to_windows_path;

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves the file exists. Binary mode keeps the bytes as they are, which the exact size and text
// checks below rely on.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text ended by a newline counts as a line: "a\nb" gives just "a", and empty text gives no
  // lines. A half-written last record would therefore show up as a wrong count.
  for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A Windows path as the start recorder writes it (backslashes doubled).
std::string logged_text(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// Sets an environment variable for one test and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may stop being valid once the environment changes.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // An unset variable and one set to an empty string are different states. The optional keeps them
  // apart, so a variable that wasn't there is removed again and not left behind empty.
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  // A copy would restore the variable a second time, possibly after a later test has set it, so
  // each object stays the sole owner of its restore.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object. The callers here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Runs the different ways to start a program in a fixed order and then compares the recorder's log
// line by line. Each record is the program followed by its arguments, separated by tabs. A start
// added here needs its line in the expected list at the same position.
TEST(ShellStarts, EachStartKindRecordsItsArgumentList) {
  fs::path folder = norv::test::fresh_dir("starts");
  fs::path log = folder / "starts.log";
  // Must be set before the first start below. It points the recorder at a log in a fresh folder,
  // so the line count covers this test alone.
  ScopedVariable recorder("NORV_PROCESS_LOG", log.string());
  const std::string child = (norv::test::bin_dir() / "kernel_test_child").string();
  const std::string child_windows = to_windows_path(child);
  write_text(folder / "Show Notes.txt", "notes");
  write_text(folder / "Help.hlp", "help");
  const std::string work = to_windows_path(folder);

  // ShellExecuteA reports success as a value above 32; smaller values are error codes. The
  // parameter text splits by the Windows quoting rules: -a, then two words as one argument, then
  // x"y, where the backslash turns the quote into a plain character.
  EXPECT_GT(reinterpret_cast<std::intptr_t>(
                ShellExecuteA(nullptr, "open", child_windows.c_str(), "-a \"two words\" x\\\"y", work.c_str(), 1)),
            32);
  // The name is given in capitals while the file on disk is "Show Notes.txt". The expected record
  // has the spelling on disk, so the lookup has to ignore case and hand the opener the real native
  // path.
  EXPECT_GT(reinterpret_cast<std::intptr_t>(
                ShellExecuteA(nullptr, nullptr, (work + "\\SHOW NOTES.TXT").c_str(), nullptr, nullptr, 1)),
            32);
  EXPECT_GT(reinterpret_cast<std::intptr_t>(
                ShellExecuteA(nullptr, "open", "mailto:someone@example.org?subject=a b", nullptr, nullptr, 1)),
            32);
  // The semicolon and the bar would split the command if a shell ever read it. Finding a;b|c whole
  // in the log shows that the argument passed through as plain text. The string isn't const
  // because CreateProcessA takes a writable command line.
  std::string line = norv::platform::join_command_line({child_windows, "detached", "a;b|c"});
  PROCESS_INFORMATION information{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_NEW_CONSOLE,
                             nullptr, work.c_str(), nullptr, &information));
  CloseHandle(information.hProcess);
  CloseHandle(information.hThread);
  // The first entry is only the name the child sees as its own. The log is expected to show the
  // real program path there, followed by the remaining two arguments. The closing nullptr ends the
  // list.
  const char* const spawn_arguments[] = {"child", "$(spawned)", "`x`", nullptr};
  EXPECT_EQ(_spawnv(_P_WAIT, child_windows.c_str(), spawn_arguments), 0);
  // With _P_NOWAIT the return value is a process handle and not an exit code, so the test waits
  // for it with _cwait, reads the exit code from status and closes the handle itself.
  std::intptr_t process = _spawnv(_P_NOWAIT, child_windows.c_str(), spawn_arguments);
  ASSERT_NE(process, -1);
  int status = -1;
  EXPECT_EQ(_cwait(&status, process, 0), process);
  EXPECT_EQ(status, 0);
  CloseHandle(reinterpret_cast<HANDLE>(process));
  // The context number is 65536 + 32772 = 98308, which doesn't fit in 16 bits, so the log would
  // show a cut number if it were narrowed on the way. The name keeps the caller's spelling,
  // help.HLP, in the record.
  EXPECT_TRUE(WinHelpA(nullptr, (work + "\\help.HLP").c_str(), HELP_CONTEXTPOPUP, 65536 + 32772));
  EXPECT_TRUE(WinHelpA(nullptr, (work + "\\Help.hlp").c_str(), HELP_FINDER, 0));
  // Quitting help succeeds but starts no program, so it has no line in the expected list: three
  // shell starts, one created process, two spawns and two help calls make eight.
  EXPECT_TRUE(WinHelpA(nullptr, nullptr, HELP_QUIT, 0));

  const std::string notes = (folder / "Show Notes.txt").string();
  const std::vector<std::string> expected = {
      child + "\t-a\ttwo words\tx\"y",
      "xdg-open\t" + notes,
      "xdg-open\tmailto:someone@example.org?subject=a b",
      child + "\tdetached\ta;b|c",
      child + "\t$(spawned)\t`x`",
      child + "\t$(spawned)\t`x`",
      "winhlp32\t" + logged_text(work + "\\help.HLP") + "\t8\t98308",
      "winhlp32\t" + logged_text(work + "\\Help.hlp") + "\t11\t0",
  };
  auto logged = lines_of(read_text(log));
  // This has to be an ASSERT, since the loop below indexes the log by the expected list's size and
  // would read past its end if lines were missing.
  ASSERT_EQ(logged.size(), expected.size()) << read_text(log);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The opener is found on the search path when installed; only its name matters here.
    std::string got = logged[i];
    // Cuts a full path down to the bare name, so "/usr/bin/xdg-open", a tab and the argument
    // become "xdg-open", the tab and the argument. Records of other programs and those that
    // already start with the bare name are left as they are.
    if (auto tab = got.find('\t'); got.compare(0, tab, "xdg-open") != 0 && fs::path(got.substr(0, tab)).filename() == "xdg-open")
      got = "xdg-open" + got.substr(tab);
    EXPECT_EQ(got, expected[i]) << i;
  }
}

TEST(ShellStarts, HelpForAMissingFileStartsNothing) {
  fs::path folder = norv::test::fresh_dir("help");
  fs::path log = folder / "starts.log";
  ScopedVariable recorder("NORV_PROCESS_LOG", log.string());
  // Clears the error first, so the code checked below can only come from the help call.
  SetLastError(0);
  EXPECT_FALSE(WinHelpA(nullptr, (to_windows_path(folder) + "\\none.hlp").c_str(), HELP_FINDER, 0));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The log file itself must be absent, not just empty: a missing help file is refused before
  // anything reaches the recorder.
  EXPECT_FALSE(fs::exists(log));
}

TEST(ShellTypes, TypeNamesComeFromRegistrationsThenTheSystemsOwn) {
  fs::path folder = norv::test::fresh_dir("types");
  write_text(folder / "page.HTM", "<p>");
  write_text(folder / "clip.xyz", "");
  fs::create_directory(folder / "Sub");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".shw", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  // A null value name sets the key's default value. The 10 bytes are the nine letters of Norv.Show
  // and the closing zero. The type name is then found in two steps: .shw leads to Norv.Show, whose
  // default value is "Picture Show".
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Norv.Show"), 10);
  RegCloseKey(key);
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Norv.Show", REG_SZ, "Picture Show", 12), ERROR_SUCCESS);

  struct Case {
    std::string name;
    DWORD attributes;
    UINT flags;
    std::string type;
  };
  const std::string base = to_windows_path(folder);
  // The first three names are looked up on disk, ignoring case, and have to exist. The last two
  // use SHGFI_USEFILEATTRIBUTES, which answers from the name and the given attributes alone, so
  // their folder needn't exist. An extension with no registered name becomes its capitals plus "
  // File", and a name without one is just "File".
  const Case cases[] = {
      {base + "\\PAGE.htm", 0, 0, "HTML Document"},
      {base + "\\clip.xyz", 0, 0, "XYZ File"},
      {base + "\\sub", 0, 0, "File Folder"},
      {"C:\\nowhere\\a.shw", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES, "Picture Show"},
      {"C:\\nowhere\\README", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES, "File"},
  };
  for (const auto& c : cases) {
    SHFILEINFOA info{};
    ASSERT_NE(SHGetFileInfoA(c.name.c_str(), c.attributes, &info, sizeof info, c.flags | SHGFI_TYPENAME), 0u) << c.name;
    EXPECT_EQ(std::string(info.szTypeName), c.type) << c.name;
  }
  SHFILEINFOA info{};
  // The same extension as the first case, but without SHGFI_USEFILEATTRIBUTES a missing file gives
  // no answer even though its type could be told from the name.
  EXPECT_EQ(SHGetFileInfoA((base + "\\missing.htm").c_str(), 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
  ASSERT_NE(SHGetFileInfoA((base + "\\page.htm").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
  // The display name follows the spelling that was asked for; the file on disk is page.HTM.
  EXPECT_EQ(std::string(info.szDisplayName), "page.htm");
  // A long extension is cut at the record's field, never written past it.
  std::string long_name = "C:\\x." + std::string(120, 'q');
  ASSERT_NE(SHGetFileInfoA(long_name.c_str(), 0, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME), 0u);
  // The 120 letters plus " File" would need 125 characters, so the text fills the field up to its
  // last byte, which holds the closing zero.
  EXPECT_EQ(std::string(info.szTypeName).size(), sizeof info.szTypeName - 1);
}

TEST(ShellFolders, SpecialFoldersAreTheXdgFolders) {
  fs::path home = norv::test::fresh_dir("home");
  ScopedVariable data("XDG_DATA_HOME", (home / "data").string());
  ScopedVariable config("XDG_CONFIG_HOME", (home / "config").string());
  ScopedVariable desktop("XDG_DESKTOP_DIR", (home / "Desk").string());
  ScopedVariable documents("XDG_DOCUMENTS_DIR", (home / "Docs").string());
  char path[MAX_PATH] = {};
  SetLastError(0);
  // With the create argument FALSE a folder that doesn't exist yet is an error. This has to come
  // before the loop, which passes TRUE and so creates the same autostart folder.
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_STARTUP, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const std::pair<int, fs::path> cases[] = {
      {CSIDL_DESKTOP, home / "Desk"},
      {CSIDL_PROGRAMS, home / "data" / "applications"},
      {CSIDL_STARTUP, home / "config" / "autostart"},
      {CSIDL_PERSONAL, home / "Docs"},
  };
  for (const auto& [csidl, folder] : cases) {
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE)) << csidl;
    EXPECT_EQ(std::string(path), to_windows_path(folder)) << csidl;
    EXPECT_TRUE(fs::is_directory(folder));
  }
  // An unknown folder number fails even when creation is allowed.
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x7777, TRUE));
}

class FileOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("fileop");
    // Sends the trash into the test's own folder instead of the user's. The variable is held by
    // pointer because its value is known only here, after the fixture has been built, and the
    // fixture's destruction restores it.
    data_ = std::make_unique<ScopedVariable>("XDG_DATA_HOME", (folder_ / "data").string());
    base_ = to_windows_path(folder_);
  }
  int run(UINT function, const std::string& from, const std::string& to, FILEOP_FLAGS flags) {
    // SHFileOperationA reads lists of names that end with an empty name, so two zeros are needed
    // after the last one. One is added here and c_str() supplies the other.
    std::string from_list = from + '\0';
    std::string to_list = to + '\0';
    SHFILEOPSTRUCTA op{};
    op.wFunc = function;
    op.pFrom = from_list.c_str();
    op.pTo = to.empty() ? nullptr : to_list.c_str();
    // Confirmation and progress are switched off for each operation so that no test waits for a
    // user.
    op.fFlags = flags | FOF_NOCONFIRMATION | FOF_SILENT;
    return SHFileOperationA(&op);
  }
  fs::path folder_;
  std::unique_ptr<ScopedVariable> data_;
  std::string base_;
};

TEST_F(FileOperations, DeleteWithUndoGoesToTheTrashWithInfoFiles) {
  write_text(folder_ / "a show.shw", "first");
  fs::create_directories(folder_ / "Bin" / "inner");
  write_text(folder_ / "Bin" / "inner" / "x.txt", "x");
  ASSERT_EQ(run(FO_DELETE, base_ + "\\A SHOW.shw", "", FOF_ALLOWUNDO), 0);
  // A second file with the same name is deleted to force a clash in the trash. The first keeps its
  // name and the later one gets .2 at the end, both for the file and for its info file.
  write_text(folder_ / "a show.shw", "second");
  ASSERT_EQ(run(FO_DELETE, base_ + "\\a show.shw", "", FOF_ALLOWUNDO), 0);
  ASSERT_EQ(run(FO_DELETE, base_ + "\\bin", "", FOF_ALLOWUNDO), 0);
  EXPECT_FALSE(fs::exists(folder_ / "a show.shw"));
  EXPECT_FALSE(fs::exists(folder_ / "Bin"));

  fs::path trash = folder_ / "data" / "Trash";
  EXPECT_EQ(read_text(trash / "files" / "a show.shw"), "first");
  EXPECT_EQ(read_text(trash / "files" / "a show.shw.2"), "second");
  EXPECT_EQ(read_text(trash / "files" / "Bin" / "inner" / "x.txt"), "x");
  std::string info = read_text(trash / "info" / "a show.shw.2.trashinfo");
  // The info file stores the original path with a space written as %20. Only the file name is
  // escaped here, so the test folder's own path must not contain characters that need escaping.
  std::string escaped = (folder_ / "a%20show.shw").string();
  ASSERT_EQ(info.rfind("[Trash Info]\nPath=" + escaped + "\nDeletionDate=", 0), 0u) << info;
  // The date changes from run to run but its width doesn't, so the sample date only supplies a
  // length. An equal total size shows that nothing follows the date line.
  EXPECT_EQ(info.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2026-12-15T01:02:03\n").size() + escaped.size());
  EXPECT_TRUE(fs::exists(trash / "info" / "Bin.trashinfo"));
}

TEST_F(FileOperations, DeleteWithoutUndoRemovesAndMissingOrSharedFilesFail) {
  fs::create_directories(folder_ / "gone" / "deep");
  write_text(folder_ / "gone" / "deep" / "f", "f");
  EXPECT_EQ(run(FO_DELETE, base_ + "\\gone", "", 0), 0);
  EXPECT_FALSE(fs::exists(folder_ / "gone"));
  EXPECT_FALSE(fs::exists(folder_ / "data" / "Trash"));
  EXPECT_EQ(run(FO_DELETE, base_ + "\\missing.txt", "", FOF_ALLOWUNDO), int(ERROR_FILE_NOT_FOUND));

  write_text(folder_ / "held.txt", "held");
  // The handle shares reading but not deletion, so the delete below must fail with a sharing
  // violation while it is open. The file has to stay in place, and no info file may be left in the
  // trash for something that never got there.
  HANDLE held = CreateFileA((base_ + "\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(run(FO_DELETE, base_ + "\\held.txt", "", FOF_ALLOWUNDO), int(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read_text(folder_ / "held.txt"), "held");
  EXPECT_FALSE(fs::exists(folder_ / "data" / "Trash" / "info" / "held.txt.trashinfo"));
  CloseHandle(held);
}

TEST_F(FileOperations, CopyMoveAndRename) {
  fs::create_directories(folder_ / "src" / "sub");
  write_text(folder_ / "src" / "one.txt", "1");
  write_text(folder_ / "src" / "two.txt", "2");
  write_text(folder_ / "src" / "sub" / "three.txt", "3");
  fs::create_directory(folder_ / "dest");

  // The pattern picks the two text files directly in src; sub doesn't match it.
  EXPECT_EQ(run(FO_COPY, base_ + "\\src\\*.txt", base_ + "\\dest", 0), 0);
  EXPECT_EQ(read_text(folder_ / "dest" / "one.txt"), "1");
  EXPECT_EQ(read_text(folder_ / "dest" / "two.txt"), "2");
  // The target is an existing folder, so the source goes inside it, as dest/src. It takes the name
  // from disk and not the capitals used in the call.
  EXPECT_EQ(run(FO_COPY, base_ + "\\SRC", base_ + "\\dest", 0), 0);
  EXPECT_EQ(read_text(folder_ / "dest" / "src" / "sub" / "three.txt"), "3");
  // A folder can't be copied into its own subfolder, since the copy would become part of its own
  // source.
  EXPECT_EQ(run(FO_COPY, base_ + "\\src", base_ + "\\src\\sub", 0), int(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(run(FO_COPY, base_ + "\\src\\one.txt", base_ + "\\copy.txt", 0), 0);
  EXPECT_EQ(read_text(folder_ / "copy.txt"), "1");

  EXPECT_EQ(run(FO_MOVE, base_ + "\\src\\sub", base_ + "\\dest", 0), 0);
  EXPECT_FALSE(fs::exists(folder_ / "src" / "sub"));
  EXPECT_EQ(read_text(folder_ / "dest" / "sub" / "three.txt"), "3");

  // A bare new name means the same folder as the source, so the file stays beside its old place.
  EXPECT_EQ(run(FO_RENAME, base_ + "\\copy.txt", "renamed.txt", 0), 0);
  EXPECT_EQ(read_text(folder_ / "renamed.txt"), "1");
  // Renaming onto an existing file is refused, so one.txt isn't replaced.
  EXPECT_EQ(run(FO_RENAME, base_ + "\\renamed.txt", base_ + "\\src\\one.txt", 0), int(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(run(FO_MOVE, base_ + "\\nothing*.txt", base_ + "\\dest", 0), int(ERROR_FILE_NOT_FOUND));
}

TEST(ShellVolumes, MappedDrivesAnswerVolumeQueries) {
  fs::path d_root = norv::test::fresh_dir("drive-d");
  ScopedVariable drive("NORV_DRIVE_D", d_root.string());
  char label[32] = {}, system[32] = {};
  DWORD serial = 0, longest = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationA("D:\\", label, sizeof label, &serial, &longest, &flags, system, sizeof system));
  // The label of a mapped drive is the name of its folder, which has to fit in the 32-byte buffer
  // with its closing zero.
  EXPECT_EQ(std::string(label), d_root.filename().string());
  EXPECT_EQ(longest, 255u);
  EXPECT_EQ(flags & FS_CASE_SENSITIVE, 0u);
  EXPECT_NE(std::string(system), "");
  // Drive letters work in either case and with a forward slash, and outputs that aren't wanted may
  // be null. The buffer still holds the label of D: at this point, so the empty result shows that
  // it was overwritten.
  ASSERT_TRUE(GetVolumeInformationA("c:/", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(std::string(label), "");
  EXPECT_FALSE(GetVolumeInformationA("E:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Only the root of a drive is accepted. A folder below it gives a different error from an
  // unmapped drive, ERROR_INVALID_NAME and not ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(GetVolumeInformationA("D:\\sub\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  char tiny[2];
  // Two bytes hold one character and the closing zero, so the label doesn't fit and the call fails
  // instead of cutting it.
  EXPECT_FALSE(GetVolumeInformationA("D:\\", tiny, sizeof tiny, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST(ShellModules, SystemModulesServeRunTimeLookUps) {
  HMODULE kernel = LoadLibraryA("KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  using FreeSpace = BOOL (*)(LPCSTR, ULARGE_INTEGER*, ULARGE_INTEGER*, ULARGE_INTEGER*);
  auto free_space = reinterpret_cast<FreeSpace>(GetProcAddress(kernel, "GetDiskFreeSpaceExA"));
  ASSERT_NE(free_space, nullptr);
  ULARGE_INTEGER available{}, total{};
  EXPECT_TRUE(free_space("C:\\", &available, &total, nullptr));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchCall"), nullptr);
  FreeLibrary(kernel);
  // Modules are found by lower-case name, by a full Windows path and, further down, without an
  // extension.
  for (const char* name : {"user32.dll", "C:\\WINNT\\system32\\GDI32.DLL"}) {
    HMODULE module = LoadLibraryA(name);
    EXPECT_NE(module, nullptr) << name;
    FreeLibrary(module);
  }
  EXPECT_NE(GetProcAddress(LoadLibraryA("user32"), "ShowWindowAsync"), nullptr);
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // SetErrorMode returns the mode it replaces, so this one call both puts the old mode back and
  // shows that the first call took effect.
  EXPECT_EQ(SetErrorMode(old), SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

TEST(ShellMessages, SystemTextsInAnAllocatedBuffer) {
  char* text = nullptr;
  // With the allocate flag the function stores a new buffer's address through this argument, hence
  // the address of the pointer cast to a string. The caller frees it with LocalFree, which returns
  // null on success. Message 2 is the text for ERROR_FILE_NOT_FOUND.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0,
                                reinterpret_cast<LPSTR>(&text), 0, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(length, std::string(text).size());
  EXPECT_EQ(LocalFree(text), nullptr);
}

TEST(ShellWindows, ShowWindowAsyncRunsOnTheWindowsThread) {
  // Has to be set before the window is created, so that the test needs no real display.
  setenv("NORV_DISPLAY", "headless", 1);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "AsyncShown";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "AsyncShown", "x", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  BOOL queued = FALSE;
  std::thread other([&] { queued = ShowWindowAsync(window, SW_SHOW); });
  // Joining first means the request has already been made when visibility is checked. The window
  // is still hidden because a call from another thread only queues the change; it takes effect
  // once this thread handles its messages in run_until_idle.
  other.join();
  EXPECT_TRUE(queued);
  EXPECT_FALSE(IsWindowVisible(window));
  norv::desktop::run_until_idle();
  EXPECT_TRUE(IsWindowVisible(window));
  // Called on the window's own thread, the change happens at once with no message handling in
  // between. The result here is TRUE because the request was accepted.
  EXPECT_TRUE(ShowWindowAsync(window, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(window));
  DestroyWindow(window);
  // A destroyed window's handle is refused, so the caller learns that nothing was queued.
  EXPECT_FALSE(ShowWindowAsync(window, SW_SHOW));
}

}  // namespace

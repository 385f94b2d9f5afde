// Starting programs: command lines, argument lists, exit codes, the start recorder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/process/command_line.h"
#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/file.h"
#include "win/process.h"
#include "win/wait.h"

namespace {

namespace fs = std::filesystem;
using norv::platform::join_command_line;
using norv::platform::split_command_line;
using Args = std::vector<std::string>;

// The name is given without an extension; the tests that need ".exe" add it themselves.
std::string child_program() { return norv::platform::to_windows_path(norv::test::bin_dir() / "kernel_test_child"); }

// Binary mode keeps the bytes as written. A file that cannot be opened reads as empty text, so a
// child that wrote nothing shows up as a mismatch in the caller.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the child wrote: its arguments after the output file, separated by 0x1F.
Args echoed(const fs::path& path) {
  Args args;
  std::string text = read_text(path);
  // Empty text means no arguments, so a single empty argument could not be told from none.
  if (text.empty()) return args;
  std::size_t start = 0;
  // The text after the last separator is always added, even when empty: "a", 0x1F gives {"a", ""}.
  // The empty last argument in the CreateProcess test depends on this.
  for (;;) {
    auto end = text.find('\x1f', start);
    args.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return args;
    start = end + 1;
  }
}

TEST(CommandLines, SplitByWindowsRules) {
  struct Case {
    std::string line;
    Args args;
  };
  // Backslashes count as escapes only before a quote: a\\b stays as it is, three before a quote
  // give one backslash and a literal quote, and four before a closing quote give two. A doubled
  // quote inside quotes gives one, and "" is an empty argument.
  const Case cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" one", {"C:\\Program Files\\x.exe", "one"}},
      {"C:\\dir\\p.exe \"two words\" three", {"C:\\dir\\p.exe", "two words", "three"}},
      {"p a\\\\b \"c\\\"d\" e\\\\\\\"f", {"p", "a\\\\b", "c\"d", "e\\\"f"}},
      {"p \"back\\\\\\\\\" x", {"p", "back\\\\", "x"}},
      {"p \"\" \"say \"\"hi\"\"\"", {"p", "", "say \"hi\""}},
      {"  p   \t spaced  ", {"p", "spaced"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.args) << c.line;
  // Checks the joiner only through the splitter: whatever quoting it picks, the list must come
  // back the same, including the empty argument, the tab and the trailing backslash.
  const Args tricky = {"C:\\p.exe", "a b", "quote\"inside", "ends\\", "\\\\server\\x", "", "tab\there"};
  EXPECT_EQ(split_command_line(join_command_line(tricky)), tricky);
}

class Processes : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = norv::test::fresh_dir("processes"); }
  fs::path folder_;
};

TEST_F(Processes, CreateProcessPassesArgumentsUnchanged) {
  auto out = folder_ / "args.txt";
  // Each entry needs different care when joined: a space, quotes, a backslash at the end and an
  // empty argument in last place.
  const Args sent = {"plain", "with space", "with \"quotes\"", "back\\slash\\", ""};
  Args line_args = {child_program(), "echo-args", out.string()};
  line_args.insert(line_args.end(), sent.begin(), sent.end());
  // Not const, because CreateProcessA takes its command line as a writable buffer.
  std::string line = join_command_line(line_args);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  // With no application name, the program is taken from the first argument of the line.
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                             &startup, &information))
      << GetLastError();
  // The limit of 30 seconds turns a child that hangs into a failure instead of a stuck test run.
  EXPECT_EQ(WaitForSingleObject(information.hProcess, 30000), WAIT_OBJECT_0);
  // Starts at 1 so that a call that leaves it alone is not mistaken for a clean exit.
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(information.hProcess, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(echoed(out), sent);
  // Both handles belong to the caller, and closing one does not close the other.
  CloseHandle(information.hProcess);
  CloseHandle(information.hThread);
}

TEST_F(Processes, SpawnTakesAListAndReportsExitCodes) {
  auto out = folder_ / "spawn.txt";
  std::string program = child_program() + ".exe";  // found without the extension
  // A named string, because argv keeps a pointer into it until the spawn below.
  std::string out_text = out.string();
  // The first entry is the program's own name and the null ends the list. "a b" and "\"q\"" must
  // arrive whole, so the list has to be quoted if it is turned into one line.
  const char* argv[] = {"kernel_test_child", "echo-args", out_text.c_str(), "a b", "\"q\"", nullptr};
  EXPECT_EQ(_spawnv(_P_WAIT, program.c_str(), argv), 0);
  EXPECT_EQ(echoed(out), (Args{"a b", "\"q\""}));
  EXPECT_EQ(_spawnl(_P_WAIT, program.c_str(), "kernel_test_child", "exit-code", "7", nullptr), 7);
  // Without waiting, the result is a process handle and not an exit code, so -1 is the only
  // failure; _cwait then answers the same handle and puts the code in status.
  std::intptr_t handle = _spawnl(_P_NOWAIT, program.c_str(), "kernel_test_child", "exit-code", "3", nullptr);
  ASSERT_NE(handle, -1);
  int status = 0;
  EXPECT_EQ(_cwait(&status, handle, 0), handle);
  EXPECT_EQ(status, 3);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  EXPECT_EQ(_spawnl(_P_WAIT, "C:\\no\\such\\program.exe", "x", nullptr), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Processes, FailuresHaveTheirCodes) {
  char missing[] = "no-such-program-anywhere.exe";
  PROCESS_INFORMATION information{};
  EXPECT_FALSE(CreateProcessA(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("no-such-program-anywhere.exe", 1), 2u);
  // The HINSTANCE that ShellExecuteA returns is really a number: above 32 means started, anything
  // else is an error code.
  auto result = [](LPCSTR verb, LPCSTR file) {
    return int(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, verb, file, nullptr, nullptr, 1)));
  };
  // A missing folder and a missing file in a folder that exists have different codes, so both are
  // tried.
  EXPECT_EQ(result("open", "C:\\no\\such\\file.txt"), SE_ERR_PNF);
  std::string document = norv::platform::to_windows_path(folder_) + "\\missing.txt";
  EXPECT_EQ(result("open", document.c_str()), SE_ERR_FNF);
  std::ofstream(folder_ / "doc.txt") << "x";
  document = norv::platform::to_windows_path(folder_) + "\\doc.txt";
  // The file exists this time, so the failure is about having no program for the verb.
  EXPECT_EQ(result("print", document.c_str()), SE_ERR_NOASSOC);
}

TEST_F(Processes, TheRecorderLogsStartsInsteadOfRunningThem) {
  auto log = folder_ / "starts.log";
  // While this variable is set, starts are written to the log and nothing runs.
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  auto out = folder_ / "must-not-exist.txt";
  std::string line = join_command_line({child_program(), "echo-args", out.string(), "x y"});
  PROCESS_INFORMATION information{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information));
  // A timeout of zero: the handle of a recorded start must already be signalled, with exit code 0.
  EXPECT_EQ(WaitForSingleObject(information.hProcess, 0), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(information.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(information.hProcess);
  CloseHandle(information.hThread);

  // Created as "Doc.txt" but opened as "DOC.TXT"; the log is expected to show the name as it is on
  // disk.
  std::ofstream(folder_ / "Doc.txt") << "x";
  std::string document = norv::platform::to_windows_path(folder_) + "\\DOC.TXT";
  EXPECT_GT(reinterpret_cast<std::intptr_t>(ShellExecuteA(nullptr, "open", document.c_str(), nullptr, nullptr, 1)), 32);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // Asks for the process handle in hProcess, which the caller then has to close.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "https://example.org/page?a=1&b=2";
  EXPECT_TRUE(ShellExecuteExA(&info));
  EXPECT_GT(reinterpret_cast<std::intptr_t>(info.hInstApp), 32);
  ASSERT_NE(info.hProcess, nullptr);
  CloseHandle(info.hProcess);
  // Unset before the checks, or later starts in this process would be logged instead of run.
  unsetenv("NORV_PROCESS_LOG");

  EXPECT_FALSE(fs::exists(out));
  std::string program = (norv::test::bin_dir() / "kernel_test_child").string();
  // A log line is the program's host path and its arguments, parted by tabs and ended by a
  // newline. "x y" is one field without quotes.
  std::string expected = program + "\techo-args\t" + out.string() + "\tx y\n";
  std::string logged = read_text(log);
  ASSERT_GE(logged.size(), expected.size());
  EXPECT_EQ(logged.substr(0, expected.size()), expected);
  // The tab before and the newline after make the search match a whole last field, not part of a
  // longer path.
  std::string document_field = "\t";
  document_field += (folder_ / "Doc.txt").string() + "\n";
  EXPECT_NE(logged.find(document_field), std::string::npos);
  EXPECT_NE(logged.find("\thttps://example.org/page?a=1&b=2\n"), std::string::npos);
}

// Waits for a started program and answers its exit code; the handles are closed.
DWORD exit_code_of(const PROCESS_INFORMATION& information) {
  EXPECT_EQ(WaitForSingleObject(information.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(information.hProcess, &code);
  CloseHandle(information.hProcess);
  // ShellExecuteExA gives only a process handle, so its caller passes null for the thread.
  if (information.hThread) CloseHandle(information.hThread);
  return code;
}

// A program an installer copied somewhere else (with no library path of its own) still starts:
// the copy keeps its execute bits and the starter hands it the layer's folder.
TEST_F(Processes, ACopiedProgramFindsTheLayer) {
  const std::string folder = norv::platform::to_windows_path(folder_);
  const std::string copied = folder + "\\App.exe";
  const std::string unpathed =
      norv::platform::to_windows_path(norv::test::bin_dir().parent_path() / "tests" / "kernel_test_child_unpathed");
  ASSERT_TRUE(CopyFileA(unpathed.c_str(), copied.c_str(), TRUE));
  // Without the execute bit, none of the starts below could work.
  EXPECT_EQ(fs::status(folder_ / "App.exe").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  std::string line = "\"" + copied + "\" exit-code 7";
  PROCESS_INFORMATION information{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information));
  EXPECT_EQ(exit_code_of(information), 7u);
  // Each entry ends with a zero and the block with one more, which is the literal's own
  // terminator. The library path given here leads nowhere, so the program starts only if the
  // layer's folder is supplied as well.
  char environment[] = "ONLY=this\0LD_LIBRARY_PATH=/nowhere\0";
  ASSERT_TRUE(CreateProcessA(copied.c_str(), line.data(), nullptr, nullptr, FALSE, 0, environment, nullptr, nullptr,
                             &information));
  EXPECT_EQ(exit_code_of(information), 7u);
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = copied.c_str();
  // Only the arguments; the program is named by lpFile.
  info.lpParameters = "exit-code 9";
  ASSERT_TRUE(ShellExecuteExA(&info));
  EXPECT_EQ(exit_code_of({info.hProcess, nullptr, 0, 0}), 9u);
}

// Programs of the system folder that the machine lacks are the system's own, beside the layer.
TEST_F(Processes, TheSystemsOwnProgramsStartFromTheSystemFolder) {
  char system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
  // The upper-case name must also find the child, whose file name is in lower case.
  std::string line = std::string(system) + "\\KERNEL_TEST_CHILD.EXE exit-code 5";
  PROCESS_INFORMATION information{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &information))
      << GetLastError();
  EXPECT_EQ(exit_code_of(information), 5u);
  std::string elsewhere = norv::platform::to_windows_path(folder_) + "\\kernel_test_child.exe exit-code 5";
  EXPECT_FALSE(CreateProcessA(nullptr, elsewhere.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                              &information));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace

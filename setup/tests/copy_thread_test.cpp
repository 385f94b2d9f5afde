// The copy thread on a temporary drive E: with a window thread that answers as the installer's
// window does: the queue installed with its records and counts, the copy rules for existing,
// locked and font files, restart-time replacement, and the failures that keep the old file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "norv/file_fault_test.h"
#include "norv/restart.h"
#include "norv/test_support.h"
#include "setup/copy_thread.h"
#include "setup/disk_description.h"
#include "setup/install_container.h"
#include "setup/uninstall_records.h"
#include "setup/use_counts.h"
#include "support/trn_fixture.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/registry.h"
#include "win/user.h"
#include "win/wait.h"

namespace {

namespace fs = std::filesystem;
using setup::test::FixtureFile;

// The installer window's part: acknowledges each file, lets the next one start, answers disk
// questions (or cancels at a full disk, or once a number of files are done), and ends its loop
// with the thread's ending message.
class WindowThread {
 public:
  // The window has to be created on the thread that runs its message loop, because Windows queues
  // a window's messages to the creating thread. The promise carries the handle back, so the
  // constructor returns only once the window exists and can receive messages.
  WindowThread(setup::CopyHandshake& handshake, bool cancel_when_full, int cancel_after_files = -1)
      : handshake_(handshake), cancel_when_full_(cancel_when_full), cancel_after_files_(cancel_after_files) {
    std::promise<HWND> made;
    auto window = made.get_future();
    // The thread starts in the constructor body, after the member initialisers have run, so Loop
    // finds the handshake and the cancel settings in place. The local promise is taken by
    // reference, and the wait below keeps it alive until its value is set.
    thread_ = std::thread([this, &made] { Loop(made); });
    window_ = window.get();
  }
  // Install joins the thread itself, so this join covers a scope left early. Destroying a
  // std::thread that is still joinable would terminate the test program.
  ~WindowThread() {
    if (thread_.joinable()) thread_.join();
  }
  HWND window() const { return window_; }
  // Returns after an ending message has stopped the loop. The public result fields are written on
  // the window's thread without a lock, so they are to be read only after this join.
  void Join() { thread_.join(); }

  std::vector<UINT> messages;  // the thread's messages but progress, in order
  // The sum of the byte steps carried in the lparam of the progress messages, not the number of
  // those messages.
  std::uint64_t progress = 0;
  // The ending message with its wparam and lparam, which Install compares with the CopyResult that
  // the copy thread fills in.
  UINT ending = 0;
  WPARAM page = 0;
  LPARAM detail = 0;

 private:
  // A window procedure has no this pointer, so the object is found through the window's user data.
  // That is null while CreateWindowExA sends its first messages. Those, and numbers outside the
  // installer's range, go to the default procedure.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<WindowThread*>(GetWindowLongPtrA(window, GWL_USERDATA));
    if (self == nullptr || message < setup::kFileStarting || message > setup::kProgressMessage)
      return DefWindowProcA(window, message, wparam, lparam);
    self->Handle(message, wparam, lparam);
    return 0;
  }
  // Runs on the window's thread for each installer message and gives the reply the copy thread
  // waits for. Progress is summed and left out of the messages list, so a test can compare that
  // list exactly, however many progress steps a file takes.
  void Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == setup::kProgressMessage) {
      progress += std::uint64_t(lparam);
      return;
    }
    messages.push_back(message);
    switch (message) {
      case setup::kFileStarting: handshake_.Acknowledge(); break;
      case setup::kFileFinished:
        // The count starts at 0 and is raised before the comparison, so the default of -1 never
        // matches. With 5, the fifth finished file is answered with Cancel instead of Go and a
        // sixth one does not start.
        if (++files_done_ == cancel_after_files_) handshake_.Cancel();
        else handshake_.Go();
        break;
      case setup::kNextDisk: handshake_.AnswerDisk(); break;
      // Without the cancel setting a full disk gets the same answer as a request for the next
      // disk, and the copy thread then tries the file again.
      case setup::kDiskFull:
        if (cancel_when_full_) handshake_.Cancel();
        else handshake_.AnswerDisk();
        break;
      case setup::kQueueInstalled:
      case setup::kInstallCancelled:
      case setup::kInstallStopped:
        ending = message;
        page = wparam;
        detail = lparam;
        // Puts WM_QUIT in this thread's queue, which makes GetMessageA return 0 and ends Loop, so
        // that Join can return.
        PostQuitMessage(0);
        break;
      default: break;
    }
  }
  // Creates the window, ties it to this object and then serves messages until an ending message
  // arrives. The class name is registered again for each WindowThread in the process. The result
  // is not checked, since each registration names the same procedure.
  void Loop(std::promise<HWND>& made) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.lpszClassName = "CopyThreadTestWindow";
    RegisterClassA(&window_class);
    HWND window = CreateWindowExA(0, "CopyThreadTestWindow", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // This comes before the handle is handed out. If the copy thread could post to the window
    // earlier, Procedure would find no object, the message would go unanswered and the handshake
    // would wait without end.
    SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    made.set_value(window);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    // Windows lets only the thread that created a window destroy it, so this is done here and not
    // in the destructor.
    DestroyWindow(window);
  }

  setup::CopyHandshake& handshake_;
  bool cancel_when_full_;
  int cancel_after_files_;
  int files_done_ = 0;
  HWND window_ = nullptr;
  std::thread thread_;
};

// The members are the low half, then the high half. The time has a part below the second,
// 1,793,784 units of 100 ns, so a test can tell an exact time from one rounded to whole seconds.
constexpr FILETIME kEntryTime{0x12345678, 0x01C00000};

// Reads a count from the local machine's registry. A missing key and a missing value both give
// nullopt, so a test can tell "no count was made" from a stored count of 0.
std::optional<DWORD> CountIn(const std::string& key_path, const std::string& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD count = 0, size = sizeof count, type = 0;
  const bool found =
      RegQueryValueExA(key, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found ? std::optional<DWORD>(count) : std::nullopt;
}

// Gives the command stored under a RunOnce value name, or an empty string when the key or the
// value is missing. A value larger than the 1,024-byte buffer fails the query and also reads as
// empty.
std::string RunOnce(const char* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return {};
  char text[1024] = {};
  DWORD size = sizeof text;
  const bool found = RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found ? std::string(text) : std::string();
}

// A test sets the old files, the entries and the optional change or cancel fields, then calls
// Install and checks the result, the drive and the registry. Install writes the container anew
// from files_ each time, so one test can run several cases with different entries.
class CopyThread : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("drive-e");
    // Drive E: stands for the fresh folder, so E:\Norv in the installer's paths and drive_/Norv on
    // the host name the same files.
    setenv("NORV_DRIVE_E", drive_.c_str(), 1);
    // Each test's restart runs only its own work.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
    medium_ = norv::test::fresh_dir("medium");
    // The order matters to tests that pick an entry by index: 0 is Fotrix, 1 is Fotrix.ini and 2
    // is Noise.bin. The sizes are 10, 10, 2,097,152, 6 and 6 bytes, the figures that the progress
    // checks add up.
    files_ = {
        {"Fotrix", "Fotrix", setup::test::Text("#!/bin/sh\n")},
        {"Fotrix.ini", "Fotrix", setup::test::Text("[Fotrix]\r\n")},
        {"Noise.bin", "Data", setup::test::Noise(1 << 21, 3)},
        {"binsrv2.so", "SYSTEMNORVDIR", setup::test::Text("server")},
        {"Shared.txt", "Data", setup::test::Text("shared")},
    };
    for (auto& file : files_) file.time = kEntryTime;
  }
  void TearDown() override {
    // A fault that was armed but not reached would otherwise fail a write in a later test of the
    // same process.
    norv::files::clear_file_faults();
    unsetenv("NORV_DRIVE_E");
  }
  std::string Root() const { return "E:\\Norv"; }
  // The host's path of a file under Root(). Tests prepare and inspect files through it, while the
  // copy thread works on the E: path.
  fs::path Host(const std::string& relative) const { return drive_ / "Norv" / relative; }
  // The Windows path of a file in the Norv folder of the system folder. It is not built from
  // Root(), so clearing the install folder between cases is not aimed at this file.
  static std::string SystemNorv(const char* name) {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\Norv\\" + name;
  }

  // Writes the container, queues `section` of `logfile` and runs the copy thread to its end.
  setup::CopyResult Install(const std::string& lines, bool cancel_when_full = false,
                            std::function<bool()> ask_retry = [] { return false; }) {
    EXPECT_TRUE(setup::test::WriteContainer(medium_ / "Data.trn", files_));
    // The entry is changed after the container is written, so it can disagree with the data
    // already stored, such as a CRC that no longer matches. A null change_entry_ leaves the
    // container as it is.
    if (change_entry_) setup::test::ChangeEntry(medium_ / "Data.trn", change_index_, change_entry_);
    setup::DiskDescription disk;
    disk.OpenText("[Files]\n" + lines);
    std::uint64_t bytes = 0;
    // The section is called Files in each test, which is why the component counts are later looked
    // up under a key ending in \Files.
    EXPECT_TRUE(disk.QueueSection("foobar", "Files", Root(), 1, bytes).has_value());
    setup::InstallContainerReader reader;
    EXPECT_EQ(reader.Open(setup::test::WindowsPath(medium_ / "Data.trn")), S_OK);
    // Declared before the window thread, which keeps a reference to it. Locals are destroyed in
    // reverse order, so the handshake outlives its user.
    setup::CopyHandshake handshake;
    WindowThread window(handshake, cancel_when_full, cancel_after_files_);
    setup::CopyRequest request;
    request.install_root = Root();
    request.queue = &disk.queue();
    request.window = window.window();
    request.reader = &reader;
    request.handshake = &handshake;
    request.media_build = 312;
    request.ask_retry = std::move(ask_retry);
    setup::CopyResult result;
    // The thread fills in the result through this pointer and works from the queue, reader and
    // handshake of this function, so the function must not return before the thread has ended.
    HANDLE thread = setup::StartCopyThread(request, &result);
    EXPECT_NE(thread, nullptr);
    // Lets the first file start. The later Go calls come from the window thread, one for each
    // finished file that does not cancel the run.
    handshake.Go();
    // The window goes on answering until the ending message, so it is joined first. That message
    // can arrive while the copy thread is still finishing, so the thread handle is waited for as
    // well before the result is read.
    window.Join();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    messages_ = window.messages;
    progress_ = window.progress;
    // The ending reaches the window as a message and the caller as a result, and both have to tell
    // the same ending, page and detail.
    EXPECT_EQ(window.ending, result.ending);
    EXPECT_EQ(window.page, WPARAM(result.page));
    EXPECT_EQ(window.detail, result.detail);
    return result;
  }
  // Files in the destination folder whose name starts with "Nrv".
  int TemporaryFiles(const fs::path& folder) const {
    // The comparison with rfind at position 0 is a test for a prefix. Subfolders are not searched,
    // and the folder has to exist, because directory_iterator throws on a missing one.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("Nrv", 0) == 0) ++count;
    return count;
  }

  fs::path drive_, medium_;
  std::vector<FixtureFile> files_;
  // The index into files_ of the entry that change_entry_ alters. It has no effect while
  // change_entry_ is null.
  std::size_t change_index_ = 0;
  void (*change_entry_)(setup::TrnEntry&) = nullptr;
  // The number of finished files after which the window cancels the run; -1 lets the run reach its
  // own end.
  int cancel_after_files_ = -1;
  // The messages and the progress sum of the latest Install, replaced by each further call.
  std::vector<UINT> messages_;
  std::uint64_t progress_ = 0;
};

TEST_F(CopyThread, InstallsTheQueueWithItsRecordsAndCounts) {
  change_index_ = 0;
  change_entry_ = [](setup::TrnEntry& e) { e.runnable = 1; };
  const setup::CopyResult result = Install(
      "Fotrix,1,Fotrix,NA,NotShared,CopyForce,,10\n"
      "Fotrix.ini,1,Fotrix,Fotrix\\Config,NorvSharedComponent,CopyDate,,10\n"
      "Noise.bin,1,Data,NA,WinShared,CopyForce,,2097152\n"
      "Shared.txt,1,Data,NA,NorvShared,CopyVersion,,6\n"
      "binsrv2.so,1,SYSTEMNORVDIR,SYSTEMNORVDIR,NorvShared,CopyForce,,6\n");
  EXPECT_EQ(result.ending, setup::kQueueInstalled);
  EXPECT_FALSE(result.reboot_needed);
  // Each of the five files gives one pair of starting and finished messages, and the queue's
  // ending follows, eleven in all. The numbers are spelled out, so a changed message number fails
  // here too.
  EXPECT_EQ(messages_, (std::vector<UINT>{0x400, 0x401, 0x400, 0x401, 0x400, 0x401, 0x400, 0x401, 0x400, 0x401, 0x402}));
  // The progress adds up to the full size of the queue's files: 10 + 10 + 2,097,152 + 6 + 6 =
  // 2,097,184 bytes.
  EXPECT_EQ(progress_, 10u + 10 + (1u << 21) + 6 + 6);
  EXPECT_EQ(norv::test::file_text(Host("Fotrix/Fotrix")), "#!/bin/sh\n");
  EXPECT_EQ(norv::test::file_text(Host("Fotrix/Config/Fotrix.ini")), "[Fotrix]\r\n");
  EXPECT_EQ(fs::file_size(Host("Data/Noise.bin")), 1u << 21);
  struct stat info {};
  ASSERT_EQ(stat(Host("Fotrix/Fotrix").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u) << "the entry marks it runnable: every user may start it";
  struct stat data_info {};
  ASSERT_EQ(stat(Host("Fotrix/Config/Fotrix.ini").c_str(), &data_info), 0);
  EXPECT_EQ(data_info.st_mode & 0111, 0u) << "a file not marked runnable is no program";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExA((Root() + "\\Data\\Noise.bin").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, kEntryTime.dwLowDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, kEntryTime.dwHighDateTime);
  // The name of a temporary file starts with Nrv. None may stay in the folder after a copy that
  // succeeded.
  EXPECT_EQ(TemporaryFiles(Host("Data")), 0);

  const std::string log = norv::test::file_text(Host("Uninstall.log"));
  // The log holds one full path per file in queue order, each ended by CR and LF. The server is
  // listed at its place in the system folder and not under the install root.
  EXPECT_EQ(log, Root() + "\\Fotrix\\Fotrix\r\n" + Root() + "\\Fotrix\\Config\\Fotrix.ini\r\n" + Root() +
                     "\\Data\\Noise.bin\r\n" + Root() + "\\Data\\Shared.txt\r\n" + SystemNorv("binsrv2.so") + "\r\n");
  const auto records = setup::ReadUninstallRecords(Root() + "\\Unins.stg");
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(records->size(), 5u);

  // Counts: the system's for WinShared, the maker's for NorvShared (a server registered at the
  // next restart), the section's component count.
  EXPECT_EQ(CountIn(setup::kSystemCountsKey, Root() + "\\Data\\Noise.bin"), 1u);
  EXPECT_EQ(CountIn(setup::kMakerCountsKey, Root() + "\\Data\\Shared.txt"), 1u);
  // The component count is stored under the file's path in lower case, unlike the two counts
  // above, whose value names keep the path's spelling.
  EXPECT_EQ(CountIn(std::string(setup::kComponentCountsKey) + "\\Files", "e:\\norv\\fotrix\\config\\fotrix.ini"), 1u);
  char system[MAX_PATH] = {};
  GetSystemDirectoryA(system, MAX_PATH);
  WIN32_FILE_ATTRIBUTE_DATA server{};
  ASSERT_TRUE(GetFileAttributesExA(SystemNorv("binsrv2.so").c_str(), GetFileExInfoStandard, &server));
  EXPECT_EQ(server.nFileSizeLow, 6u);
  // The queue line leaves its register field empty, yet the command is written. The value name
  // ends in .dll, while the command itself names the .so file that was installed.
  EXPECT_EQ(RunOnce("binsrv2.dll"), std::string(system) + "\\RegSvr32 /s " + system + "\\Norv\\binsrv2.so");
}

TEST_F(CopyThread, CopyRulesDecideOverAnExistingFile) {
  // A FILETIME counts steps of 100 ns, so one second is 10,000,000 of them.
  constexpr std::int64_t kSecond = 10'000'000;
  // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32
  // would be undefined.
  const std::int64_t entry = std::int64_t(std::uint64_t{kEntryTime.dwHighDateTime} << 32 | kEntryTime.dwLowDateTime);
  // A time in the entry's own second, other than the entry's: equal once milliseconds are cleared.
  const std::int64_t same_second = entry - entry % kSecond + (entry % kSecond + kSecond / 2) % kSecond;
  struct Case {
    const char* name;
    const char* mode;
    std::int64_t existing_time;
    bool replaced;
  };
  const Case cases[] = {
      {"CopyForce over a newer file", "CopyForce", entry + 50 * kSecond, true},
      {"CopyDate over an older file", "CopyDate", entry - 100 * kSecond, true},
      {"CopyDate over a newer file", "CopyDate", entry + 50 * kSecond, false},
      {"CopyDate: only milliseconds differ", "CopyDate", same_second, false},
      {"CopyVersion without a version, same second", "CopyVersion", same_second, false},
      {"CopyVersion without a version over an older file", "CopyVersion", entry - 100 * kSecond, true},
  };
  for (const Case& c : cases) {
    // Clears the file and the Uninstall.log of the case before, so the log check below can only
    // find a line that this run wrote.
    fs::remove_all(drive_ / "Norv");
    norv::test::write_file(Host("Fotrix/Fotrix.ini"), "old");
    const FILETIME old_time{DWORD(c.existing_time), DWORD(std::uint64_t(c.existing_time) >> 32)};
    // The time is set after the old text has been written, since writing would change it again.
    // The handle allows no sharing and has to be closed before Install, or the copy would meet a
    // locked file.
    HANDLE file = CreateFileA((Root() + "\\Fotrix\\Fotrix.ini").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &old_time));
    CloseHandle(file);
    const setup::CopyResult result = Install(std::string("Fotrix.ini,1,Fotrix,NA,NotShared,") + c.mode + ",,10\n");
    EXPECT_EQ(result.ending, setup::kQueueInstalled) << c.name;
    EXPECT_EQ(norv::test::file_text(Host("Fotrix/Fotrix.ini")), c.replaced ? "[Fotrix]\r\n" : "old") << c.name;
    EXPECT_EQ(progress_, 10u) << c.name << ": a skipped file still counts";
    // A file kept by the copy rule is still logged for the uninstaller, whether or not its content
    // was replaced.
    EXPECT_NE(norv::test::file_text(Host("Uninstall.log")).find("Fotrix.ini"), std::string::npos) << c.name;
  }
}

TEST_F(CopyThread, CopyVersionReplacesOnlyAnOlderProductVersion) {
  // The test program carries the product version 2.1.0.7 (fixtures/versioned.rc).
  const fs::path program = fs::read_symlink("/proc/self/exe");
  const auto program_size = fs::file_size(program);
  const struct {
    const char* name;
    std::uint64_t entry_version;
    bool replaced;
  } cases[] = {
      {"the same version", 0x0002000100000007, false},
      {"an entry of an older version", 0x0002000100000006, false},
      {"an entry of a newer version", 0x0002000100000008, true},
      {"a newer low half only", 0x0002000100010000, true},
  };
  for (const auto& c : cases) {
    fs::remove_all(drive_ / "Norv");
    fs::create_directories(Host("Fotrix"));
    fs::copy_file(program, Host("Fotrix/Fotrix.ini"));
    // Entry 1 is Fotrix.ini. Install writes the container again, so the new version takes effect
    // in this case's run.
    files_[1].version = c.entry_version;
    const setup::CopyResult result = Install("Fotrix.ini,1,Fotrix,NA,NotShared,CopyVersion,,10\n");
    EXPECT_EQ(result.ending, setup::kQueueInstalled) << c.name;
    // The size tells which file is there: 10 bytes for the container's text, or the size of the
    // test program if it was kept.
    EXPECT_EQ(fs::file_size(Host("Fotrix/Fotrix.ini")), c.replaced ? 10u : program_size) << c.name;
    EXPECT_EQ(progress_, 10u) << c.name << ": a skipped file still counts";
  }
}

TEST_F(CopyThread, LockedAndRestartFilesReplaceTheOldOneAtTheNextRestart) {
  struct Case {
    const char* name;
    const char* mode;
    bool existing, locked;
  };
  const Case cases[] = {
      {"a locked file in CopyForce", "CopyForce", true, true},
      {"an existing file in CopyReboot", "CopyReboot", true, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(drive_ / "Norv");
    norv::test::write_file(Host("Fotrix/Fotrix.ini"), "old");
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.locked) {
      // Share mode 0 refuses any other opening of the file while this handle is open, which is how
      // a program holding the file looks to the copy thread.
      lock = CreateFileA((Root() + "\\Fotrix\\Fotrix.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    }
    const setup::CopyResult result = Install(std::string("Fotrix.ini,1,Fotrix,NA,NotShared,") + c.mode + ",,10\n");
    // The lock lasts for the whole copy and is released before the restart, as a program's handles
    // would be.
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    EXPECT_EQ(result.ending, setup::kQueueInstalled) << c.name;
    EXPECT_TRUE(result.reboot_needed) << c.name;
    EXPECT_EQ(norv::test::file_text(Host("Fotrix/Fotrix.ini")), "old") << c.name;
    // The old text is still in place and the new content waits beside it in a single Nrv file. The
    // restart below puts it under the real name, after which no Nrv file is left.
    EXPECT_EQ(TemporaryFiles(Host("Fotrix")), 1) << c.name;
    const auto report = norv::restart::restart_machine();
    std::string lines;
    for (const std::string& line : report.lines) lines += line + "\n";
    EXPECT_TRUE(report.complete) << c.name << "\n" << lines;
    EXPECT_EQ(norv::test::file_text(Host("Fotrix/Fotrix.ini")), "[Fotrix]\r\n") << c.name;
    EXPECT_EQ(TemporaryFiles(Host("Fotrix")), 0) << c.name;
  }

  // A new file in CopyReboot is written at once and still asks for a restart.
  fs::remove_all(drive_ / "Norv");
  const setup::CopyResult result = Install("Fotrix.ini,1,Fotrix,NA,NotShared,CopyReboot,,10\n");
  EXPECT_TRUE(result.reboot_needed);
  EXPECT_EQ(norv::test::file_text(Host("Fotrix/Fotrix.ini")), "[Fotrix]\r\n");
}

TEST_F(CopyThread, FailuresKeepTheOldFileByteForByte) {
  struct Case {
    const char* name;
    // The entry to damage, which also selects the queue line: 1 is Fotrix.ini and 2 is Noise.bin.
    std::size_t index;
    void (*change)(setup::TrnEntry&);
    UINT ending;
    int page;
    LPARAM detail;
    // A value other than 0 marks a failure that asks the user. The check below then expects two
    // questions, as the damage is still there after the retry.
    int questions;
  };
  // Only the wrong CRC puts a question to the user and ends as a cancel. The other three stop the
  // run on page 7 without asking and differ in their detail. In the second case the entry's size
  // drops from 10 to 9, so the stored 10 bytes run past it.
  const Case cases[] = {
      {"a bad CRC, not retried", 1, [](setup::TrnEntry& e) { e.crc ^= 1; }, setup::kInstallCancelled, 0, 0, 1},
      {"output past its size", 1, [](setup::TrnEntry& e) { e.size -= 1; e.crc = 0; }, setup::kInstallStopped, 7, 4, 0},
      {"a short stream", 2, [](setup::TrnEntry& e) { e.compressed_size -= 64; }, setup::kInstallStopped, 7, 9, 0},
      {"a cleared compressed flag, 21 times", 1, [](setup::TrnEntry& e) { e.compressed = 0; }, setup::kInstallStopped, 7, 20, 0},
  };
  for (const Case& c : cases) {
    fs::remove_all(drive_ / "Norv");
    norv::test::write_file(Host("Fotrix/Fotrix.ini"), "old");
    norv::test::write_file(Host("Data/Noise.bin"), "old noise");
    change_index_ = c.index;
    change_entry_ = c.change;
    // The first question is answered with true, which retries the file, and the second with false,
    // which gives up.
    int questions = 0;
    const setup::CopyResult result = Install(
        c.index == 1 ? "Fotrix.ini,1,Fotrix,NA,NotShared,CopyForce,,10\n" : "Noise.bin,1,Data,NA,NotShared,CopyForce,,1\n",
        false, [&questions] { return ++questions > 1 ? false : true; });
    EXPECT_EQ(result.ending, c.ending) << c.name;
    EXPECT_EQ(result.page, c.page) << c.name;
    EXPECT_EQ(result.detail, c.detail) << c.name;
    EXPECT_EQ(questions, c.questions == 0 ? 0 : 2) << c.name << ": Retry once, then Cancel";
    // Both old files are checked in each case, although a case queues just one of them, so damage
    // to a neighbour would show as well.
    EXPECT_EQ(norv::test::file_text(Host("Fotrix/Fotrix.ini")), "old") << c.name;
    EXPECT_EQ(norv::test::file_text(Host("Data/Noise.bin")), "old noise") << c.name;
    EXPECT_EQ(TemporaryFiles(Host("Fotrix")) + TemporaryFiles(Host("Data")), 0) << c.name;
  }
}

TEST_F(CopyThread, AFullDiskTriesTheSameFileAgainOrCancelsKeepingTheOldFile) {
  for (bool cancel : {false, true}) {
    fs::remove_all(drive_ / "Norv");
    norv::test::write_file(Host("Data/Noise.bin"), "old noise");
    // Makes the first write below the Data folder fail. The fault is used up by that write, so a
    // second attempt at the same file can succeed.
    norv::files::fail_nth_write(1, Root() + "\\Data");
    const setup::CopyResult result = Install("Noise.bin,1,Data,NA,NotShared,CopyForce,,2097152\n", cancel);
    EXPECT_EQ(result.ending, cancel ? setup::kInstallCancelled : setup::kQueueInstalled) << cancel;
    // One failed write leads to one question, both when the answer is to try again and when it is
    // to cancel.
    EXPECT_EQ(std::count(messages_.begin(), messages_.end(), setup::kDiskFull), 1) << cancel;
    if (cancel) EXPECT_EQ(norv::test::file_text(Host("Data/Noise.bin")), "old noise");
    else EXPECT_EQ(fs::file_size(Host("Data/Noise.bin")), 1u << 21);
    EXPECT_EQ(TemporaryFiles(Host("Data")), 0) << cancel;
  }
}

TEST_F(CopyThread, AFontInUseIsSkippedWithoutARecord) {
  files_.push_back({"Face.ttf", "FONTDIR", setup::test::Text("font")});
  // SetUp stamped the times before this entry was added, so its time is set by hand.
  files_.back().time = kEntryTime;
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string font = std::string(windows) + "\\Fonts\\Face.ttf";
  ASSERT_TRUE(CreateDirectoryA((std::string(windows) + "\\Fonts").c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  // Creates the font file and keeps it open without sharing, so the copy finds it in use.
  HANDLE lock = CreateFileA(font.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const setup::CopyResult result = Install(
      "Face.ttf,1,FONTDIR,FONTDIR,WinShared,CopyForce,,4\n"
      "Fotrix.ini,1,Fotrix,NA,NotShared,CopyForce,,10\n");
  CloseHandle(lock);
  EXPECT_EQ(result.ending, setup::kQueueInstalled);
  // A locked ordinary file in CopyForce asks for a restart, but a locked font is passed over and
  // the run goes on to the next file.
  EXPECT_FALSE(result.reboot_needed);
  EXPECT_EQ(norv::test::file_text(Host("Uninstall.log")), Root() + "\\Fotrix\\Fotrix.ini\r\n");
  EXPECT_EQ(CountIn(setup::kSystemCountsKey, font), std::nullopt);
}

// The names of the files in a folder.
std::set<std::string> FilesIn(const fs::path& folder) {
  // Collects each name in the folder, so a leftover shows up whatever it is called, while
  // TemporaryFiles sees only names that start with Nrv.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(CopyThread, AFinishedRunKeepsItsFilesAndNoCopyOfTheOldOnes) {
  norv::test::write_file(Host("Data/Noise.bin"), "old noise");
  // The queue line gives a size of 10, yet the file checked below has 2,097,152 bytes, so the
  // length written comes from the container and not from this field.
  const setup::CopyResult result = Install("Noise.bin,1,Data,NA,NotShared,CopyForce,,10\n");
  ASSERT_EQ(result.ending, setup::kQueueInstalled);
  ASSERT_EQ(result.journal.files.size(), 1u);
  EXPECT_FALSE(result.journal.files[0].replaced.empty()) << "the old file waits for a take-back";
  // Until this call the journal names the old file that was set aside. Afterwards the folder holds
  // just the new one.
  setup::ForgetReplacedFiles(result.journal);
  EXPECT_EQ(fs::file_size(Host("Data/Noise.bin")), 1u << 21) << "the new file stays";
  EXPECT_EQ(FilesIn(Host("Data")), std::set<std::string>{"Noise.bin"});
}

TEST_F(CopyThread, ACancelledRunIsTakenBackAndWhatWasThereBeforeStays) {
  // Six lines, of which the run is cancelled after the fifth. The last one would install Fotrix a
  // second time into the folder Later, so that folder shows whether the cancel came in time.
  const std::string queue =
      "Fotrix,1,Fotrix,NA,NotShared,CopyForce,,10\n"
      "binsrv2.so,1,SYSTEMNORVDIR,SYSTEMNORVDIR,NorvShared,CopyForce,,6\n"
      "Fotrix.ini,1,Fotrix,Fotrix\\Config,NorvSharedComponent,CopyDate,,10\n"
      "Noise.bin,1,Data,NA,WinShared,CopyForce,,2097152\n"
      "Shared.txt,1,Data,NA,NorvShared,CopyForce,,6\n"
      "Fotrix,1,Fotrix,Later,NotShared,CopyForce,,10\n";
  const std::string noise = Root() + "\\Data\\Noise.bin";
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier install" : "on a fresh drive");
    fs::remove_all(drive_ / "Norv");
    // Counts live in the registry and are not removed with the drive's folder, so they are cleared
    // for each pass.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, setup::kSystemCountsKey);
    std::string earlier_storage;
    if (earlier) {
      // The user's file and an earlier install's file, count and records.
      norv::test::write_file(Host("Data/notes.txt"), "mine");
      norv::test::write_file(Host("Data/Noise.bin"), "old noise");
      // The earlier install holds three counts on the file. Taking the run back has to bring the
      // count to 3 again, neither dropping it nor leaving it raised.
      for (int i = 0; i < 3; ++i) setup::RaiseSystemCount(noise);
      norv::test::write_file(Host("Uninstall.log"), noise + "\r\n");
      {
        // The inner block ends the storage object's life, so its file is finished before it is
        // read for the later comparison and before Install uses the same path.
        setup::UninstallStorage storage;
        ASSERT_TRUE(storage.Create(Root() + "\\Unins.stg", 300));
        ASSERT_TRUE(storage.BeginSection("foobar"));
        ASSERT_TRUE(storage.AddRecord(noise));
      }
      earlier_storage = norv::test::file_text(Host("Unins.stg"));
    }
    cancel_after_files_ = 5;
    const setup::CopyResult result = Install(queue);
    ASSERT_EQ(result.ending, setup::kInstallCancelled);
    EXPECT_FALSE(fs::exists(Host("Later/Fotrix"))) << "the sixth file never started";
    // This check and the next prove that the run had made these things. Without them, finding them
    // gone after the undo would prove nothing.
    ASSERT_TRUE(fs::exists(Host("Fotrix/Config/Fotrix.ini")));
    ASSERT_FALSE(RunOnce("binsrv2.dll").empty());

    const setup::UndoResult undone = setup::UndoCopy(result.journal);
    // Five files were finished. On a fresh drive all five are removed. Over the earlier install
    // Noise.bin replaced an old file, so it is restored and the other four are removed.
    EXPECT_EQ(undone.removed, earlier ? 4 : 5);
    EXPECT_EQ(undone.restored, earlier ? 1 : 0);
    EXPECT_EQ(undone.at_restart, 0);
    for (const char* made : {"Fotrix/Fotrix", "Fotrix/Config/Fotrix.ini", "Data/Shared.txt"})
      EXPECT_FALSE(fs::exists(Host(made))) << made;
    EXPECT_FALSE(fs::exists(Host("Fotrix"))) << "the folders the run made go with its files";
    EXPECT_EQ(GetFileAttributesA(SystemNorv("binsrv2.so").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(RunOnce("binsrv2.dll"), "");
    EXPECT_EQ(CountIn(setup::kMakerCountsKey, SystemNorv("binsrv2.so")), std::nullopt);
    EXPECT_EQ(CountIn(setup::kMakerCountsKey, Root() + "\\Data\\Shared.txt"), std::nullopt);
    EXPECT_EQ(CountIn(std::string(setup::kComponentCountsKey) + "\\Files", "e:\\norv\\fotrix\\config\\fotrix.ini"),
              std::nullopt);
    if (earlier) {
      EXPECT_EQ(norv::test::file_text(Host("Data/notes.txt")), "mine");
      EXPECT_EQ(norv::test::file_text(Host("Data/Noise.bin")), "old noise") << "a file that was there is as it was";
      EXPECT_EQ(FilesIn(Host("Data")), (std::set<std::string>{"Noise.bin", "notes.txt"})) << "nothing kept aside is left";
      EXPECT_EQ(CountIn(setup::kSystemCountsKey, noise), 3u) << "its count as before the run";
      EXPECT_EQ(norv::test::file_text(Host("Uninstall.log")), noise + "\r\n");
      EXPECT_EQ(norv::test::file_text(Host("Unins.stg")), earlier_storage);
    } else {
      EXPECT_EQ(CountIn(setup::kSystemCountsKey, noise), std::nullopt);
      // On a fresh drive the install root itself goes too, with the log and the uninstall records
      // that were in it.
      EXPECT_FALSE(fs::exists(drive_ / "Norv")) << "nothing of the run is left";
    }
  }
}

}  // namespace

// The media bin: the bin browser made under the bin mutex on the program's Config folder and
// opened on Shows, the folder buttons and typed paths, the bin window's mouse handling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app_fakes.h"
#include "ctlkit/control.h"
#include "ctlkit/ids.h"
#include "program/bin_window.h"
#include "program/tellarion_program.h"
#include "running_program.h"
#include "win/com.h"
#include "win/registry.h"
#include "win/sync.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

// Runs during static initialization, before gtest starts a test body, so the setting is in place
// for each program made here; the lambda exists only to call setenv at namespace scope.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

void Register(const char* server) { test::RegisterServer(server); }

// The caller owns the returned reference and must Release it. A failed creation is recorded but
// does not stop the caller, because ASSERT cannot be used in a function that returns a value.
INorvControl* MakeButton() {
  INorvControl* button = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_NorvButton, nullptr, CLSCTX_INPROC_SERVER, IID_INorvControl,
                             reinterpret_cast<void**>(&button)),
            S_OK);
  return button;
}

TEST(MediaBin, OpensOnShowsAndItsButtonsFollowTheFolder) {
  for (const char* server : {"rvx.so", "binlook.so", "ctlkit2.so"}) Register(server);
  test::RunningProgram running("media-bin");
  const fs::path content = test::MakeContent(running);
  running.Run(
      [&](TellarionProgram& program) {
        std::array<INorvControl*, 5> buttons{};
        for (INorvControl*& button : buttons) button = MakeButton();
        // Set before the browser is made, so the buttons are already there when it opens its first
        // folder. The test keeps its own pointers for reading states and for the final Release.
        program.folder_buttons = buttons;
        ASSERT_TRUE(program.CreateBinBrowser());
        ASSERT_NE(program.bin_browser(), nullptr);
        ASSERT_NE(program.bin_window, nullptr);
        EXPECT_TRUE(IsWindowVisible(program.bin_window->hwnd()));
        EXPECT_EQ(program.bin_tick_timer, 1794u);
        // One digit per button in array order, taken from bit 0 of its state: with only the third
        // button down the result is "00100".
        auto down = [&] {
          std::string which;
          for (INorvControl* button : buttons) which += (button->GetState() & 1) != 0 ? '1' : '0';
          return which;
        };
        const std::string shows = running.WinPath(content / "Shows");
        // rfind with position 0 is a prefix test, so a trailing backslash on the reported folder
        // does not matter.
        EXPECT_EQ(fs::path(program.bin_browser()->Folder()).string().rfind(shows, 0), 0u) << program.bin_browser()->Folder();
        // The browser reports each opened folder; the buttons follow (Effects, Music, Pictures,
        // Shows, Sounds).
        struct Row {
          std::function<void()> open;
          const char* buttons;
          fs::path shown;
        };
        // The rows run in order on one program, each starting from the folder the last one left.
        // Paths are given with and without a trailing backslash, and the content root matches no
        // button, hence "00000".
        const std::vector<Row> rows = {
            {[&] { program.OpenPicturesFolder(); }, "00100", content / "Pictures"},
            {[&] { program.OpenEffectsFolder(); }, "10000", content / "Effects"},
            {[&] { program.OpenBinFolder((shows + "\\").c_str()); }, "00010", content / "Shows"},
            // A typed file opens its folder.
            {[&] { program.OpenBinFolder(running.WinPath(content / "Music" / "a.bmp").c_str()); }, "01000",
             content / "Music"},
            {[&] { program.OpenBinFolder(running.WinPath(content).c_str()); }, "00000", content},
        };
        for (std::size_t i = 0; i < rows.size(); ++i) {
          rows[i].open();
          EXPECT_EQ(down(), rows[i].buttons) << i;
          // The stored folder ends in one backslash however it was opened: typing the path of
          // Music\a.bmp leaves the Music folder's path plus "\".
          EXPECT_EQ(program.current_bin_folder, running.WinPath(rows[i].shown) + "\\") << i;
        }
        // A folder that cannot be opened sends the bin back to the one it showed.
        const std::string before = program.current_bin_folder;
        program.OpenBinFolder(running.WinPath(content / "Nowhere" / "x.bmp"));
        EXPECT_EQ(program.current_bin_folder, before);
        // The program's slots are emptied before the references go, so it holds no pointer to a
        // released button while it shuts down.
        program.folder_buttons = {};
        for (INorvControl* button : buttons) button->Release();
      },
      {}, {}, true);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo");
}

TEST(MediaBin, AMutexHeldElsewhereForThirtySecondsMakesNoBin) {
  test::RunningProgram running("media-bin-mutex");
  running.Run([&](TellarionProgram& program) {
    std::atomic<bool> taken{false}, done{false};
    // The holder must be another thread: a Win32 mutex lets its owning thread wait on it again at
    // once, so holding it here would not block the program.
    std::thread holder([&] {
      HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "MutexRVX");
      // Created unowned, so both ways of getting the handle take ownership through the wait below.
      if (mutex == nullptr) mutex = CreateMutexA(nullptr, FALSE, "MutexRVX");
      WaitForSingleObject(mutex, INFINITE);
      taken = true;
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    });
    while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const DWORD start = GetTickCount();
    // The checks up to the join are EXPECTs, since an early return would destroy a joinable thread
    // and terminate the process.
    EXPECT_FALSE(program.CreateBinBrowser());
    EXPECT_GE(GetTickCount() - start, 30000u);
    EXPECT_EQ(program.bin_browser(), nullptr);
    EXPECT_EQ(program.bin_window, nullptr);
    done = true;
    holder.join();
  });
}

TEST(MediaBin, TheWindowPassesTheMouseOnAndHoldsBackSmallMoves) {
  // Declared before the running program so that it outlives the fake bin, which writes to it.
  test::CallLog log;
  test::RunningProgram running("media-bin-window");
  running.Run(
      [&](TellarionProgram& program) {
        TellarionBinWindow window(&program);
        window.Prepare();
        ASSERT_TRUE(window.Create());
        const HWND bin = window.hwnd();
        auto send = [&](UINT message, int x, int y) {
          SendMessageA(bin, message, 0, MAKELPARAM(x, y));
        };
        struct Row {
          UINT message;
          int x, y;
          std::vector<std::string> calls;
        };
        // The rows depend on each other: the press at 20,20 is the point moves are measured from.
        // 11,30 is 9 and 10 away and is held back; 31,20 is 11 away on one axis, which is enough
        // to pass.
        const std::vector<Row> rows = {
            {WM_LBUTTONDOWN, 20, 20, {"bin.HandleMessage(20,20,1)"}},
            {WM_MOUSEMOVE, 29, 29, {}},
            {WM_MOUSEMOVE, 11, 30, {}},
            {WM_MOUSEMOVE, 31, 20, {"bin.HandleMessage(31,20,0)"}},
            {WM_MOUSEMOVE, 20, 9, {"bin.HandleMessage(20,9,0)"}},
            {WM_LBUTTONUP, 20, 9, {"bin.HandleMessage(20,9,5)"}},
            {WM_LBUTTONDBLCLK, 5, 6, {"bin.HandleMessage(5,6,9)"}},
            {WM_RBUTTONDOWN, 7, 8, {"bin.HandleMessage(7,8,2)"}},
            {WM_RBUTTONUP, 7, 8, {"bin.HandleMessage(7,8,6)"}},
        };
        for (const Row& row : rows) {
          // Cleared for each row, so an empty list proves that this very move was held back.
          log.Clear();
          send(row.message, row.x, row.y);
          EXPECT_EQ(log.lines(), row.calls) << std::hex << row.message << std::dec << " " << row.x << "," << row.y;
        }
        EXPECT_TRUE(program.bin_caption_edit);
        EXPECT_FALSE(program.bin_double_click);
      },
      {}, [&] { return std::make_unique<test::FakeBin>(&log); });
}

}  // namespace
}  // namespace tellarion::app

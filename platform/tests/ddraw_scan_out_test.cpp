// The visible surface is the screen: what a program writes into it while it holds it locked is
// seen at every vertical blank that passes while the program sleeps, on the real clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "ddraw_screen.h"
#include "norv/clock.h"
#include "norv/test_support.h"
#include "win/ddraw.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace {

using norv::test::blank_desc;
using norv::test::captured;
using norv::test::FullScreen;
using norv::test::shown_at_us;
using norv::test::white_down_to;
using norv::test::write_white_rows;

// The white rows a captured frame shows, when they are a multiple of 100, or -1.
int white_hundreds(const std::filesystem::path& frame) {
  for (int rows = 0; rows <= 400; rows += 100)
    if (white_down_to(frame, rows)) return rows;
  return -1;
}

}  // namespace

// Each slice is followed by a sleep longer than a field, so a blank falls in every sleep whatever
// the machine's load: every slice is seen, in order, before the unlock shows the whole.
TEST(DirectDrawScanOut, VisibleSurfaceHeldLockedShowsWhatItHoldsAtEachBlank) {
  ASSERT_FALSE(norv::clock::is_virtual());
  const std::filesystem::path folder = norv::test::fresh_dir("capture");
  setenv("NORV_CAPTURE", folder.c_str(), 1);
  {
    FullScreen screen(16);
    ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // showing black
    DDSURFACEDESC locked = blank_desc();
    ASSERT_EQ(screen.front->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    for (int slice = 0; slice < 4; ++slice) {
      write_white_rows(locked, slice * 100, 100);
      Sleep(20);
    }
    ASSERT_EQ(screen.front->Unlock(nullptr), DD_OK);
  }
  unsetenv("NORV_CAPTURE");
  const std::vector<std::filesystem::path> files = captured(folder);
  ASSERT_GE(files.size(), 6u);
  std::vector<int> seen;
  for (const auto& frame : files) seen.push_back(white_hundreds(frame));
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 400);
  for (std::size_t frame = 1; frame < files.size(); ++frame) {
    SCOPED_TRACE(files[frame].filename().string());
    EXPECT_GE(seen[frame], seen[frame - 1]);
    EXPECT_GE(shown_at_us(files[frame]), shown_at_us(files[frame - 1]));
  }
  // Every slice was seen while the surface was still locked: the last frame is the unlock's.
  for (int rows : {100, 200, 300, 400})
    EXPECT_NE(std::find(seen.begin(), seen.end() - 1, rows), seen.end() - 1) << rows << " rows never seen";
}

// A blank that falls while the writer runs, not sleeps, is shown at the writer's next wait, as of
// that blank: the field it began showed what had been written, and waiting for a blank the writer
// sleeps through would hold that picture back a whole field.
TEST(DirectDrawScanOut, ABlankTheWriterRanThroughIsShownAtItsNextWait) {
  ASSERT_FALSE(norv::clock::is_virtual());
  const std::filesystem::path folder = norv::test::fresh_dir("capture");
  setenv("NORV_CAPTURE", folder.c_str(), 1);
  long long slept_us = 0;
  {
    FullScreen screen(16);
    ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // showing black
    DDSURFACEDESC locked = blank_desc();
    ASSERT_EQ(screen.front->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    write_white_rows(locked, 0, 100);
    // Busy for two fields, so at least one blank falls while the writer runs.
    const std::int64_t until = norv::clock::now_ns() + 2 * norv::test::kFieldUs * 1000;
    while (norv::clock::now_ns() < until) {
    }
    slept_us = norv::clock::now_ns() / 1000;
    Sleep(1);
    write_white_rows(locked, 100, 300);
    ASSERT_EQ(screen.front->Unlock(nullptr), DD_OK);
  }
  unsetenv("NORV_CAPTURE");
  const std::vector<std::filesystem::path> files = captured(folder);
  ASSERT_GE(files.size(), 3u);
  EXPECT_EQ(white_hundreds(files.front()), 0);
  EXPECT_EQ(white_hundreds(files.back()), 400);
  const auto hundred =
      std::find_if(files.begin(), files.end(), [](const auto& frame) { return white_hundreds(frame) == 100; });
  ASSERT_NE(hundred, files.end()) << "the rows written before the blank were never shown";
  EXPECT_LE(shown_at_us(*hundred), slept_us) << "shown as of a later blank than the one the writer ran through";
  EXPECT_GT(shown_at_us(*hundred), shown_at_us(files.front()));
}

// A lock taken on one thread may be ended on another while the first sleeps, and the surface
// released: the sleeper's later blanks show nothing more, and touch nothing that is gone.
TEST(DirectDrawScanOut, LockEndedOnAnotherThreadStopsTheWritersBlanks) {
  ASSERT_FALSE(norv::clock::is_virtual());
  const std::filesystem::path folder = norv::test::fresh_dir("capture");
  setenv("NORV_CAPTURE", folder.c_str(), 1);
  struct Shared {
    IDirectDrawSurface* front = nullptr;
    HANDLE written = nullptr;
  } shared;
  shared.written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(shared.written, nullptr);
  HANDLE writer = nullptr;
  long long unlocking_us = 0, unlocked_us = 0;
  {
    FullScreen screen(16);
    ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    shared.front = screen.front;
    writer = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
          auto& s = *static_cast<Shared*>(parameter);
          DDSURFACEDESC locked = blank_desc();
          if (s.front->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) != DD_OK) return 1;
          write_white_rows(locked, 0, 240);
          SetEvent(s.written);
          // Sleeps on well past the unlock and the surface's release on the other thread.
          for (int step = 0; step < 20; ++step) Sleep(5);
          return 0;
        },
        &shared, 0, nullptr);
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(WaitForSingleObject(shared.written, INFINITE), WAIT_OBJECT_0);
    Sleep(40);
    unlocking_us = norv::clock::now_ns() / 1000;
    ASSERT_EQ(screen.front->Unlock(nullptr), DD_OK);
    unlocked_us = norv::clock::now_ns() / 1000;
  }
  ASSERT_EQ(WaitForSingleObject(writer, INFINITE), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeThread(writer, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(writer);
  CloseHandle(shared.written);
  unsetenv("NORV_CAPTURE");
  const std::vector<std::filesystem::path> files = captured(folder);
  // Black, at least one blank the writer slept through while it held the lock, and the unlock's.
  ASSERT_GE(files.size(), 3u);
  EXPECT_TRUE(white_down_to(files[0], 0));
  int after_unlock = 0;
  for (std::size_t frame = 1; frame < files.size(); ++frame) {
    SCOPED_TRACE(files[frame].filename().string());
    EXPECT_TRUE(white_down_to(files[frame], 240));
    if (shown_at_us(files[frame]) > unlocked_us) ++after_unlock;
  }
  // A blank that falls while the unlock is being asked for still shows the surface held locked;
  // once the unlock has returned, at most its own frame is yet to come, however many blanks the
  // writer sleeps through afterwards.
  EXPECT_GT(shown_at_us(files.back()), unlocking_us) << "the last frame is the unlock's own";
  EXPECT_LE(after_unlock, 1) << "only the unlock's own frame comes after it";
}

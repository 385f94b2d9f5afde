// An owned handle is closed exactly once, by whoever holds it last; a close that fails says so.
#include "norv/owned_handle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/thread.h"
#include "win/wait.h"

namespace {

// An open unsignalled event times out; a closed handle makes the wait fail.
bool IsOpen(HANDLE handle) { return WaitForSingleObject(handle, 0) == WAIT_TIMEOUT; }

TEST(OwnedHandle, ClosesOnceByItsLastHolder) {
  struct Case {
    const char* name;
    void (*use)(norv::OwnedHandle&& first, HANDLE handle);
    bool open_after;  // the handle is still open when the case is over (it was released)
  };
  const Case cases[] = {
      {"destroyed", [](norv::OwnedHandle&& first, HANDLE) { norv::OwnedHandle gone(std::move(first)); }, false},
      {"closed at once",
       [](norv::OwnedHandle&& first, HANDLE handle) {
         EXPECT_TRUE(first.close());
         EXPECT_FALSE(IsOpen(handle));
         EXPECT_TRUE(first.close()) << "a second close has nothing to do";
       },
       false},
      {"moved on twice",
       [](norv::OwnedHandle&& first, HANDLE handle) {
         norv::OwnedHandle second(std::move(first));
         EXPECT_FALSE(first.valid());
         std::optional<norv::OwnedHandle> third;
         third.emplace();
         *third = std::move(second);
         EXPECT_EQ(third->get(), handle);
         EXPECT_TRUE(IsOpen(handle));
       },
       false},
      {"reset to another", [](norv::OwnedHandle&& first, HANDLE handle) {
         first.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
         EXPECT_FALSE(IsOpen(handle));
         EXPECT_TRUE(first.valid());
       },
       false},
      {"released", [](norv::OwnedHandle&& first, HANDLE handle) { EXPECT_EQ(first.release(), handle); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(handle, nullptr);
    {
      norv::OwnedHandle first(handle);
      EXPECT_TRUE(first.valid());
      c.use(std::move(first), handle);
    }
    EXPECT_EQ(IsOpen(handle), c.open_after);
    if (c.open_after) CloseHandle(handle);
  }
}

TEST(OwnedHandle, NoHandleIsNeverClosed) {
  for (HANDLE none : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    norv::OwnedHandle holder(none);
    EXPECT_FALSE(holder.valid());
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(holder.close());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  }
  EXPECT_FALSE(norv::OwnedHandle().valid());
}

// A find over a folder and a folder's change watch are let go by their own calls: the holder of
// each kind closes it, and the handle answers no more.
TEST(OwnedHandle, EachKindClosesWithItsOwnCall) {
  const auto folder = norv::test::fresh_dir("owned_kinds");
  std::ofstream(folder / "a.txt") << "a";
  std::ofstream(folder / "b.txt") << "b";
  const std::string folder_path = norv::platform::to_windows_path(folder);

  struct Case {
    const char* name;
    HANDLE (*open)(const std::string& path);
    bool (*hold_and_close)(HANDLE handle);  // the holder's close() answer
    void (*hold_and_drop)(HANDLE handle);
    bool (*answers)(HANDLE handle);         // the handle still works
  };
  const Case cases[] = {
      {"find",
       [](const std::string& path) {
         WIN32_FIND_DATAA data{};
         return FindFirstFileA((path + "\\*.txt").c_str(), &data);
       },
       [](HANDLE handle) { return norv::OwnedFindHandle(handle).close(); },
       [](HANDLE handle) { const norv::OwnedFindHandle holder(handle); },
       [](HANDLE handle) {
         WIN32_FIND_DATAA data{};
         SetLastError(ERROR_SUCCESS);
         return FindNextFileA(handle, &data) != FALSE || GetLastError() != ERROR_INVALID_HANDLE;
       }},
      {"change watch",
       [](const std::string& path) {
         return FindFirstChangeNotificationA(path.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
       },
       [](HANDLE handle) { return norv::OwnedChangeHandle(handle).close(); },
       [](HANDLE handle) { const norv::OwnedChangeHandle holder(handle); },
       [](HANDLE handle) { return WaitForSingleObject(handle, 0) != WAIT_FAILED; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HANDLE handle = c.open(folder_path);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(c.answers(handle));
    EXPECT_TRUE(c.hold_and_close(handle));
    EXPECT_FALSE(c.answers(handle));
  }
  // Held and dropped without a close, each kind goes with its holder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HANDLE handle = c.open(folder_path);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    c.hold_and_drop(handle);
    EXPECT_FALSE(c.answers(handle));
  }
}

// A thread's holder lets go of it only once the thread has ended: one still running stays held,
// so that a later join waits for it.
TEST(OwnedHandle, AThreadIsLetGoOnlyOnceItHasEnded) {
  norv::OwnedHandle none;
  EXPECT_TRUE(norv::join_thread(none));

  norv::OwnedHandle release_event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(release_event.valid());
  const auto waits_for_the_event = [](LPVOID event) -> DWORD {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    return 0;
  };
  norv::OwnedHandle thread(CreateThread(nullptr, 0, waits_for_the_event, release_event.get(), 0, nullptr));
  ASSERT_TRUE(thread.valid());
  EXPECT_FALSE(norv::join_thread(thread, 0)) << "the thread still runs";
  EXPECT_TRUE(thread.valid()) << "and stays held";
  SetEvent(release_event.get());
  EXPECT_TRUE(norv::join_thread(thread));
  EXPECT_FALSE(thread.valid());
}

}  // namespace

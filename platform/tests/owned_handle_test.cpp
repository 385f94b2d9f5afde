// An owned handle is closed exactly once, by whoever holds it last; a close that fails says so.
#include "norv/owned_handle.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "win/errors.h"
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

}  // namespace

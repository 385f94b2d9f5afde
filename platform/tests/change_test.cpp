// Folder change notifications.
#include <gtest/gtest.h>

#include <fstream>

#include "kernel/files/path_map.h"
#include "norv/test_support.h"
#include "win/file.h"
#include "win/wait.h"

namespace {

TEST(ChangeNotifications, SignalOnAskedChangesUntilRearmed) {
  auto folder = norv::test::fresh_dir("watched");
  // Made before the watch opens, so that its own creation is not reported as a directory name
  // change.
  std::filesystem::create_directory(folder / "sub");
  std::string path = norv::platform::to_windows_path(folder);
  constexpr DWORD kNamesSizesWrites = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                      FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
  HANDLE change = FindFirstChangeNotificationA(path.c_str(), FALSE, kNamesSizesWrites);
  ASSERT_NE(change, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_TIMEOUT);
  std::ofstream(folder / "new.txt") << "x";
  // Five seconds is only the upper limit; the wait returns as soon as the change arrives.
  EXPECT_EQ(WaitForSingleObject(change, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_OBJECT_0);  // stays signalled
  // A wait does not reset this handle, so without rearming every later wait would return at once.
  EXPECT_TRUE(FindNextChangeNotification(change));
  // Drain what the write itself caused, then a change in a subfolder is not seen without the tree.
  while (WaitForSingleObject(change, 50) == WAIT_OBJECT_0) FindNextChangeNotification(change);
  std::ofstream(folder / "sub" / "deep.txt") << "y";
  EXPECT_EQ(WaitForSingleObject(change, 100), WAIT_TIMEOUT);
  EXPECT_TRUE(FindCloseChangeNotification(change));

  // Now subfolders count too: removing deep.txt, which the step above left behind, is a file name
  // change one level down, the one kind asked for here.
  HANDLE tree = FindFirstChangeNotificationA(path.c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(tree, INVALID_HANDLE_VALUE);
  std::filesystem::remove(folder / "sub" / "deep.txt");
  EXPECT_EQ(WaitForSingleObject(tree, 5000), WAIT_OBJECT_0);
  FindCloseChangeNotification(tree);

  EXPECT_EQ(FindFirstChangeNotificationA((path + "\\missing").c_str(), FALSE, kNamesSizesWrites), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The folder exists here, so the refusal comes from the empty filter alone.
  EXPECT_EQ(FindFirstChangeNotificationA(path.c_str(), FALSE, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

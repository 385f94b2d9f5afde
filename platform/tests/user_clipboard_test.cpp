// The clipboard, files dropped from the desktop and message boxes answered by a test.
#include <gtest/gtest.h>

#include <cstring>

#include "user_test_support.h"
#include "win/memory.h"
#include "win/shellapi.h"

namespace {

using namespace user_test;

// Drives the clipboard, file drops and message boxes from the program's side while the test plays
// the user. text_block makes the movable, zero-ended memory block that SetClipboardData takes for
// text. Drops and answers come through norv::desktop: dropped files arrive as a WM_DROPFILES
// message once the queue has run, and an installed function answers the boxes. That function is
// shared state and is cleared before the unanswered boxes are tried.
HGLOBAL text_block(const char* text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(block)), text);
  GlobalUnlock(block);
  return block;
}

TEST(UserClipboard, TextRoundTripsAndNeedsAnOpenClipboard) {
  HWND h = make_popup(0, 0, 10, 10);
  SetLastError(0);
  EXPECT_EQ(SetClipboardData(CF_TEXT, text_block("lost")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  EXPECT_FALSE(CloseClipboard());

  ASSERT_TRUE(OpenClipboard(h));
  ASSERT_TRUE(EmptyClipboard());
  // EmptyClipboard makes the window that opened the clipboard its owner.
  EXPECT_EQ(GetClipboardOwner(), h);
  HGLOBAL block = text_block("Picture 1");
  // On success the block belongs to the clipboard, so the test must not free it or write to it
  // again.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));  // the other 8-bit text form comes with it
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_OEMTEXT);
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "Picture 1");
  GlobalUnlock(got);
  EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
  EmptyClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  CloseClipboard();
}

TEST(UserDrop, DroppedFilesReachTheWindowThatAcceptsThem) {
  HWND top = make_popup(100, 100, 200, 200);
  HWND child = make_child(top, 1, 10, 10, 50, 50);
  EXPECT_FALSE(norv::desktop::drop_files(120, 120, {"/tmp/a.png"}));  // nobody accepts files yet
  DragAcceptFiles(top, TRUE);
  // The point lies in the child, which covers 110 to 160 on both axes of the screen.
  ASSERT_TRUE(norv::desktop::drop_files(120, 125, {"/tmp/a.png", "/home/u/My Pictures/b.bmp"}));
  norv::desktop::run_until_idle();
  auto drops = messages_of(top, WM_DROPFILES);
  ASSERT_EQ(drops.size(), 1u);  // the child does not accept: its parent gets them
  EXPECT_TRUE(messages_of(child, WM_DROPFILES).empty());
  auto drop = reinterpret_cast<HDROP>(drops[0].wparam);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  ASSERT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  char name[MAX_PATH];
  // Without a buffer the call gives the length, not counting the ending zero.
  EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 27u);
  EXPECT_EQ(DragQueryFileA(drop, 1, name, sizeof name), 27u);
  EXPECT_STREQ(name, "C:\\home\\u\\My Pictures\\b.bmp");
  // Five bytes hold four characters of "C:\tmp\a.png" and the ending zero.
  EXPECT_EQ(DragQueryFileA(drop, 0, name, 5), 4u);  // cut to the buffer, always ended
  EXPECT_STREQ(name, "C:\\t");
  EXPECT_EQ(DragQueryFileA(drop, 2, name, sizeof name), 0u);
  POINT pt;
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  // The point is relative to the accepting window: 120 - 100 = 20 and 125 - 100 = 25.
  EXPECT_EQ(pt.x, 20);
  EXPECT_EQ(pt.y, 25);
  // Frees the drop, so it comes after the last query.
  DragFinish(drop);
}

TEST(UserMessageBox, TestsAnswerForTheUser) {
  std::string seen;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& caption, UINT type) {
    seen = caption + ":" + text;
    // The type also carries the icon bits, so the mask is needed before comparing the buttons.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Delete it?", "Bin", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen, "Bin:Delete it?");
  // The function refers to the local variable seen and must not outlive this test.
  norv::desktop::set_message_box_answer({});
  // With nobody to answer, the default button does, and standard error says what the box said
  // and which button answered it.
  ::testing::internal::CaptureStderr();
  // MB_DEFBUTTON2 picks the second of Retry and Cancel, hence IDCANCEL.
  EXPECT_EQ(MessageBoxA(nullptr, "The disk is full.\n\nRetry?", "Disk", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
  // A null caption is shown as "Error".
  EXPECT_EQ(MessageBoxA(nullptr, "Done", nullptr, MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "norv: dialog \"Disk\" says:\n  The disk is full.\n  \n  Retry?\n"
            "norv: dialog \"Disk\" answered by its default button 2 \"Cancel\"\n"
            "norv: dialog \"Error\" says:\n  Done\n"
            "norv: dialog \"Error\" answered by its default button 1 \"OK\"\n");
}

}  // namespace

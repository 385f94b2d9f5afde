/*
 * Checks a window's life from registration through creation and painting to destruction, and the
 * message box wrapper's answer. The windows run on a test desktop, where a test can let the
 * message queue run empty, capture the picture and answer a message box itself. The order is
 * fixed: the class name is set in Prepare, so registering comes after it, and creating after that.
 */
#include "tellarion/window_base.h"

#include <gtest/gtest.h>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "test_host.h"
#include "win/gdi.h"
#include "win/user_constants.h"

namespace tellarion {
namespace {

class PlainWindow : public WindowBase {
 public:
  PlainWindow(ApplicationBase* program, const char* class_name) : WindowBase(program), name_(class_name) {}
  bool Prepare() override {
    class_name_ = name_;
    style_ = WS_POPUP | WS_VISIBLE;
    return WindowBase::Prepare();
  }

 private:
  // Only the pointer is kept, so the text must outlive the window; the tests pass literals.
  const char* name_;
};

TEST(WindowBaseTest, RegistersCreatesAtTheGivenRectangleAndPaintsItsBrush) {
  test::TestHostProgram program(norv::test::fresh_dir("window_prog"));
  auto owned = std::make_unique<PlainWindow>(&program, "TellarionPlainWindow");
  PlainWindow& window = *owned;
  EXPECT_FALSE(window.RegisterClass());  // no class name before Prepare
  EXPECT_FALSE(window.SetWindowRect(nullptr));
  RECT place{10, 20, 300, 200};  // x, y, width, height
  ASSERT_TRUE(window.SetWindowRect(&place));
  ASSERT_TRUE(window.Prepare());
  EXPECT_TRUE(window.prepared());
  ASSERT_TRUE(window.RegisterClass());
  ASSERT_TRUE(window.Create());
  RECT frame{};
  GetWindowRect(window.hwnd(), &frame);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 20);
  // The rectangle's third and fourth values are sizes: read as edges, 300 would give a width of
  // 290.
  EXPECT_EQ(frame.right - frame.left, 300);
  EXPECT_EQ(frame.bottom - frame.top, 200);
  EXPECT_EQ(WindowBase::FromHandle(window.hwnd()), &window);
  norv::desktop::run_until_idle();
  auto picture = norv::desktop::capture_window(window.hwnd());
  ASSERT_GT(picture.width, 0);
  // The mask drops the top byte, leaving the colour, which is white.
  EXPECT_EQ(picture.at(picture.width / 2, picture.height / 2) & 0xFFFFFF, 0xFFFFFFu);
  // Kept aside because the window object is gone after the reset.
  HWND handle = window.hwnd();
  owned.reset();
  EXPECT_FALSE(IsWindow(handle));
}

TEST(WindowBaseTest, ASecondInstanceDoesNotRegisterAgain) {
  StartValues start;
  start.instance = GetModuleHandleA(nullptr);
  // A previous instance makes RegisterClass report success without registering, so the class
  // lookup below finds nothing.
  start.previous_instance = start.instance;
  start.module_path = test::WinPath(norv::test::fresh_dir("second_prog") / "TELLARION.EXE");
  ProgramBase program(start, "TELLARION.EXE", 1, 1, 0);
  PlainWindow window(&program, "TellarionSecondInstance");
  window.Prepare();
  EXPECT_TRUE(window.RegisterClass());
  WNDCLASSA found{};
  EXPECT_FALSE(GetClassInfoA(start.instance, "TellarionSecondInstance", &found));
}

TEST(WindowBaseTest, MessageBoxWindowKeepsThePressedButton) {
  UINT seen_flags = 0;
  std::string seen_text, seen_title;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& title, UINT flags) {
    seen_text = text;
    seen_title = title;
    seen_flags = flags;
    return IDNO;
  });
  MessageBoxWindow box(nullptr, "Body", "Title", 0x4034);
  EXPECT_TRUE(box.AnswerIs(IDNO));
  EXPECT_FALSE(box.AnswerIs(IDYES));
  EXPECT_EQ(seen_text, "Body");
  EXPECT_EQ(seen_title, "Title");
  EXPECT_EQ(seen_flags, 0x4034u);
  // The answer function refers to this test's locals, so it is removed before they go away.
  norv::desktop::set_message_box_answer(nullptr);
}

}  // namespace
}  // namespace tellarion

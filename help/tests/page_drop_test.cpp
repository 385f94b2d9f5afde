// Files dropped on the page view: a web page is shown and joins the history, anything else is
// left alone, and a page that cannot be read leaves the view as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "panel_fixture.h"
#include "panel/ui_main.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

LRESULT HostProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST(HelpPageDrop, AWebPageDroppedOnTheViewIsShownAndOtherFilesAreNot) {
  help::test::RegisterUiLibrary();
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  help::RegisterRenderWindowClass(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = HostProcedure;
  windowClass.lpszClassName = "HelpDropHost";
  RegisterClassA(&windowClass);
  // A visible window at the desktop's corner, so that a drop at a screen point finds its view.
  HWND host = CreateWindowA("HelpDropHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                            nullptr);
  ASSERT_NE(host, nullptr);
  const std::filesystem::path suite = norv::test::fresh_dir("suite");
  norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "1wel01.htm", "<TITLE>Home</TITLE><P>Welcome</P>");
  norv::test::write_file(suite / "Dropped" / "page.htm", "<TITLE>Dropped</TITLE><P>From elsewhere</P>");
  norv::test::write_file(suite / "Dropped" / "notes.txt", "<TITLE>Notes</TITLE><P>Not a page</P>");
  norv::test::write_file(suite / "Dropped" / "empty.htm", "");
  ASSERT_TRUE(SetCurrentDirectoryA((suite / "Help").string().c_str()));
  help::test::PlaceHelpPanel();

  help::CDirMain directory;
  help::CHelpErrorReporter reporter;
  help::CUIMain ui(nullptr);
  ASSERT_EQ(reporter.Init(&directory, &ui), S_OK);
  ASSERT_EQ(directory.Init(host, &ui, &reporter), S_OK);
  ASSERT_EQ(ui.AttachWindow(host), S_OK);
  ASSERT_EQ(ui.Init(&directory, &reporter), S_OK);
  ASSERT_EQ(directory.ShowPage(0, 0, ""), S_OK);
  ASSERT_EQ(directory.PresentPage().code, 7);
  norv::desktop::run_until_idle();
  auto title = [&] { return directory.History().Current()->Title(); };
  ASSERT_EQ(title(), "Home");

  // Inside the view: 82 and 50 pixels into the window's client area.
  const int x = 120, y = 100;
  EXPECT_TRUE(norv::desktop::drop_files(x, y, {(suite / "Dropped" / "notes.txt").string()}));
  norv::desktop::run_until_idle();
  EXPECT_EQ(directory.History().Count(), 1u);
  EXPECT_EQ(title(), "Home");

  EXPECT_TRUE(norv::desktop::drop_files(x, y, {(suite / "Dropped" / "empty.htm").string()}));
  norv::desktop::run_until_idle();
  EXPECT_EQ(directory.History().Count(), 1u);
  EXPECT_EQ(directory.Document()->Elements().front().text, "Home") << "the view stays as it was";

  EXPECT_TRUE(norv::desktop::drop_files(x, y, {(suite / "Dropped" / "page.htm").string()}));
  norv::desktop::run_until_idle();
  EXPECT_EQ(directory.History().Count(), 2u);
  EXPECT_EQ(title(), "Dropped");

  // Outside the view (the panel around it) a drop shows nothing.
  norv::desktop::drop_files(20, 20, {(suite / "Dropped" / "notes.txt").string()});
  norv::desktop::run_until_idle();
  EXPECT_EQ(directory.History().Count(), 2u);
  EXPECT_EQ(title(), "Dropped");
  DestroyWindow(host);
  help::UnregisterRenderWindowClass(nullptr);
  CoUninitialize();
}

}  // namespace

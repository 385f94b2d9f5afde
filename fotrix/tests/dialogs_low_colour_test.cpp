// The colour warning on a 16-colour desktop: the condition holds unless the warning is turned
// off, and the dialog shows there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs/colour_depth_warning_dialog.h"
#include "fotrix_test_support.h"
#include "norv/desktop_test.h"
#include "resourcelib/resource_library.h"

namespace fotrix {
namespace {

const bool g_sixteen_colours = [] { return setenv("NORV_SCREEN_DEPTH", "4", 1) == 0; }();

TEST(LowColourDesktop, WarnsUnlessTurnedOff) {
  ASSERT_TRUE(g_sixteen_colours);
  EXPECT_TRUE(DisplayNeedsColourWarning(0));
  EXPECT_FALSE(DisplayNeedsColourWarning(1));

  BOOL loaded = FALSE;
  ResourceLibrary library(test::ResourceLibraryPath().c_str(), &loaded);
  ASSERT_TRUE(loaded);
  CColorDepthWarningDlg dialog(nullptr);
  dialog.first_part = library.LoadText(21);
  dialog.second_part = library.LoadText(22);
  std::string first;
  norv::desktop::set_modal_dialog_hook([&](HWND hwnd) {
    char text[512] = {};
    GetDlgItemTextA(hwnd, 263, text, sizeof text);
    first = text;
    SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  norv::desktop::set_modal_dialog_hook({});
  EXPECT_EQ(first, library.LoadText(21));
}

}  // namespace
}  // namespace fotrix

// The help server wired into a recording host window the way Open wires it, for the tests of
// the panel's side: the directory, the reporter and the panel over one host window, with the
// page view's window class registered for the test process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "host_window.h"
#include "text_renderers.h"
#include "panel/ui_main.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/user.h"

namespace help::test {

// The built help panel as "Help.pnl" in `folder` (the current folder when none is given), where
// the help server looks for it first.
inline void PlaceHelpPanel(const std::filesystem::path& folder = std::filesystem::current_path()) {
  std::filesystem::copy_file(NORV_HELP_PANEL, folder / "Help.pnl", std::filesystem::copy_options::overwrite_existing);
}

class InHostWindow : public ::testing::Test {
 protected:
  // Makes the host window; the suite's folders are the test's own to lay out before Wire.
  void SetUp() override {
    RegisterUiLibrary();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    RegisterRenderWindowClass(nullptr);
    host_ = MakeHostWindow();
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    if (host_ != nullptr && IsWindow(host_)) DestroyWindow(host_);
    UnregisterRenderWindowClass(nullptr);
    CoUninitialize();
  }

  void Wire() {
    PlaceHelpPanel();
    ASSERT_EQ(reporter_.Init(&directory_, &ui_), S_OK);
    ASSERT_EQ(directory_.Init(host_, &ui_, &reporter_), S_OK);
    ASSERT_EQ(ui_.AttachWindow(host_), S_OK);
    ASSERT_EQ(ui_.Init(&directory_, &reporter_), S_OK);
  }

  // Dispatches what waits for the host window.
  void Dispatch() {
    MSG message{};
    while (PeekMessageA(&message, host_, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

  HWND host_ = nullptr;
  CDirMain directory_;
  CHelpErrorReporter reporter_;
  CUIMain ui_{nullptr};
};

}  // namespace help::test

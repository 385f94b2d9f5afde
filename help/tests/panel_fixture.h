// The help server wired into a recording host window the way Open wires it, for the tests of
// the panel's side: the directory, the reporter and the panel over one host window, with the
// page view's window class registered for the test process.
#pragma once

#include <gtest/gtest.h>

#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "host_window.h"
#include "panel/ui_main.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/user.h"

namespace help::test {

class InHostWindow : public ::testing::Test {
 protected:
  // Makes the host window; the suite's folders are the test's own to lay out before Wire.
  void SetUp() override {
    RegisterRenderWindowClass(nullptr);
    host_ = MakeHostWindow();
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    if (host_ != nullptr && IsWindow(host_)) DestroyWindow(host_);
    UnregisterRenderWindowClass(nullptr);
  }

  void Wire() {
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

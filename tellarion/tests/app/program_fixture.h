// A program object in a fresh folder with its content folders, its hidden main window, recording
// strips and a recording bin; a test names the program class and how it is made.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_fakes.h"
#include "norv/test_support.h"
#include "program/tellarion_program.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/timing.h"
#include "win/user.h"

namespace tellarion::app::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Dispatches the main window's messages until the narration recorder has ended.
inline void PumpUntilRecorderIdle(TellarionProgram& program) {
  MSG message;
  for (;;) {
    while (PeekMessageA(&message, program.main_hwnd(), 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    if (!program.narration_recorder->busy()) break;
    Sleep(10);
  }
  while (PeekMessageA(&message, program.main_hwnd(), 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// A program in a fresh folder with its content folders, its main window and the two strips.
template <typename Program>
class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("tellarion-program");
    for (const char* name : {"Effects", "Music", "Pictures", "Shows", "Sounds"}) fs::create_directories(folder_ / name);
    fs::current_path(folder_);
    ResetAppFactories();
    StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = tellarion::test::WinPath(folder_ / "TELLARION.EXE");
    start.command_line = "";
    program_ = MakeProgram(start);
    ASSERT_TRUE(program_->Initialize());
    ASSERT_TRUE(program_->Setup());
    ASSERT_TRUE(program_->CreateMainWindow());
    auto tile = std::make_unique<FakeStrip>(&log_, "tile");
    auto board = std::make_unique<FakeStrip>(&log_, "storyboard");
    tile_ = tile.get();
    board_ = board.get();
    program_->set_storyboards(std::move(tile), std::move(board));
    program_->set_bin_browser(std::make_unique<FakeBin>(&log_));
  }
  void TearDown() override {
    program_.reset();
    // A main window destroyed by a test leaves its quit message behind.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    ResetAppFactories();
  }
  virtual std::unique_ptr<Program> MakeProgram(const StartValues& start) = 0;

  INorvNotify2* sink() { return program_->panel_sink(); }
  // The log of one event, with what the sink posted to the main window.
  template <typename Event>
  Lines Run(Event event) {
    log_.Clear();
    event();
    MSG message;
    while (PeekMessageA(&message, program_->main_hwnd(), 0, 0, PM_REMOVE)) {
      if (message.message == WM_CLOSE) log_.Add("posted WM_CLOSE");
      if (message.message == WM_COMMAND) log_.Add("posted WM_COMMAND " + std::to_string(message.wParam));
    }
    return log_.lines();
  }

  fs::path folder_;
  CallLog log_;
  std::unique_ptr<Program> program_;
  FakeStrip* tile_ = nullptr;
  FakeStrip* board_ = nullptr;
};

}  // namespace tellarion::app::test

// A small program object and main window that play the authoring program's part for the show
// core's tests: the main window answers the commands the core sends it (1031 brings the cursor
// back or hides it, 1040 ends a show), closing it ends the message loop.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tellarion/program_base.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/window_base.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/user_constants.h"

namespace tellarion::test {

class TestHostWindow : public WindowBase {
 public:
  explicit TestHostWindow(ProgramBase* program) : WindowBase(program) {}

  bool Prepare() override {
    class_name_ = "TellarionTestHost";
    title_ = "Tellarion test host";
    window_proc_ = &TestHostWindow::Procedure;
    return WindowBase::Prepare();
  }

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ProgramBase* program = ProgramBase::Instance();
    if (message == WM_COMMAND && program != nullptr) {
      if (LOWORD(wparam) == 1031) {
        program->HideCursor(lparam == 1);
        return 0;
      }
      if (LOWORD(wparam) == 1040) {
        TellarionShow* show = program->show();
        if (show != nullptr && show->IsShowPlaying()) {
          show->SetPlayCommand(kPlayStop);
        } else {
          program->ShowEnded();
        }
        return 0;
      }
    }
    if (message == WM_DESTROY) {
      PostQuitMessage(7);
      return 0;
    }
    return WindowBase::DefaultWindowProc(hwnd, message, wparam, lparam);
  }
};

// Takes what an earlier host left in the thread's queue (its WM_QUIT among them), so that the
// next modal loop does not end at once.
inline void DrainMessages() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class TestHostProgram : public ProgramBase {
 public:
  // The program runs as if started from `folder` / "TELLARION.EXE".
  explicit TestHostProgram(const std::filesystem::path& folder, const char* module_name = "TELLARION.EXE")
      : ProgramBase(Start(folder, module_name), "TELLARION.EXE", 1, 1, 0) {}

  bool Initialize() override {
    main_window_ = std::make_unique<TestHostWindow>(this);
    main_window_->Prepare();
    main_window_->RegisterClass();  // a second host in one process finds the class registered
    return main_window_->Create();
  }

 private:
  static StartValues Start(const std::filesystem::path& folder, const char* module_name) {
    StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = WinPath(folder / module_name);
    return start;
  }
};

}  // namespace tellarion::test

// TellarionWindow: the authoring program's main window, a borderless 640 x 480 popup centred on
// the screen, whose surface the main panel draws. Its procedure turns keys, clicks and the
// threads' messages into the program's commands, with a show playing and without one.
#pragma once

#include <array>

#include "mainwindow/main_window_host.h"
#include "tellarion/window_base.h"

struct INorvControl;

namespace tellarion::app {

class TellarionWindow : public WindowBase {
 public:
  // The host outlives the window.
  TellarionWindow(ApplicationBase* program, MainWindowHost& host);
  ~TellarionWindow() override;

  bool Prepare() override;
  virtual bool SetAccelerators(const char* table_name);
  virtual void SetFlag(bool on) { flag_ = on; }
  virtual bool GetFlag() { return flag_; }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // The main panel's controls, each holding one reference (filled by the main panel's builder).
  std::array<INorvControl*, 23> controls{};

 private:
  MainWindowHost& host_;
  char title_text_[80] = {};
  bool flag_ = false;
};

// Waits in `step_ms` sleeps while `busy` answers true, at most `limit_ms` on the layer's clock;
// false (after a log line naming `what`) when the limit was reached.
bool WaitWhile(MainWindowHost& program, bool (*busy)(MainWindowHost&), unsigned step_ms, unsigned limit_ms,
               const char* what);

}  // namespace tellarion::app

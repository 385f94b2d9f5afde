// TellarionSaveAsWindow: the owned popup that holds the save-as panel, placed at its layout
// offset from the main window and given the layout's size.
#pragma once

#include "tellarion/window_base.h"

namespace tellarion::app {

class TellarionProgram;

class TellarionSaveAsWindow : public WindowBase {
 public:
  explicit TellarionSaveAsWindow(TellarionProgram* program);
  bool Prepare() override;
  // Registration happens once at start-up; later objects only create their window.
  void MarkClassRegistered() { class_registered_ = true; }
  bool class_registered() const { return class_registered_; }

 private:
  TellarionProgram* owner_;
  bool class_registered_ = false;
};

}  // namespace tellarion::app

// OwnedPopupWindow: a popup owned by the main window (the property window, the save-as window),
// placed at its layout entry's offset from the main window and given the entry's size. Its
// class is registered once at start-up; later objects only create their window.
#pragma once

#include "mainwindow/window_hosts.h"
#include "program/window_layout.h"
#include "tellarion/window_base.h"

namespace tellarion::app {

class OwnedPopupWindow : public WindowBase {
 public:
  bool Prepare() override;
  void MarkClassRegistered() { class_registered_ = true; }
  bool class_registered() const { return class_registered_; }

 protected:
  // The host outlives the window.
  OwnedPopupWindow(ApplicationBase* program, PopupHost& host, const char* class_name, LayoutEntry place,
                   WNDPROC procedure);
  PopupHost& host_;

 private:
  const char* popup_class_;
  LayoutEntry place_;
  WNDPROC procedure_;
  bool class_registered_ = false;
};

}  // namespace tellarion::app

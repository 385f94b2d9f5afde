// The program object as the host of the main window's floating windows: the property, save-as
// and dragged-item windows reach the program only through the narrow hosts this adapter
// implements.
#pragma once

#include "mainwindow/window_hosts.h"

namespace tellarion::app {

class TellarionProgram;

class ProgramWindowHost final : public PropertyWindowHost, public DraggedWindowHost, public SaveAsWindowHost {
 public:
  explicit ProgramWindowHost(TellarionProgram& program) : program_(program) {}

  HWND main_window() override;
  LayoutRect Place(LayoutEntry entry) override;
  bool HoverFileNameLabel(WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  IWMX* DraggedItemDisplay() override;
  SIZE DraggedPictureSize() override;
  void PressSaveAsButton(long id) override;

 private:
  TellarionProgram& program_;
};

}  // namespace tellarion::app

// What the main window's floating windows ask of the program, and nothing more: each window
// reaches the program only through its host (the program's adapter, or a test's).
#pragma once

#include "program/window_layout.h"
#include "win/types.h"

struct IWMX;

namespace tellarion::app {

// An owned popup's place: the main window it belongs to and the layout entry it sits at.
class PopupHost {
 public:
  virtual ~PopupHost() = default;
  virtual HWND main_window() = 0;
  virtual LayoutRect Place(LayoutEntry entry) = 0;
};

// The property window hands mouse moves to the panel sink's hover handling of the file-name
// label; false when there is no label or no sink (the move then gets the default handling).
class PropertyWindowHost : public PopupHost {
 public:
  virtual bool HoverFileNameLabel(WPARAM wparam, LPARAM lparam, LRESULT* result) = 0;
};

// The save-as window presses the panel's Save or Cancel for the keys that mean them.
class SaveAsWindowHost {
 public:
  virtual ~SaveAsWindowHost() = default;
  // As a click on the save-as panel's button `id` (Save or Cancel) does; nothing when the panel
  // is gone.
  virtual void PressSaveAsButton(long id) = 0;
};

// The dragged-item window draws the dragged picture's sprite with its own display.
class DraggedWindowHost {
 public:
  virtual ~DraggedWindowHost() = default;
  // The dragged-item display while a dragged picture has its sprite in it; else null.
  virtual IWMX* DraggedItemDisplay() = 0;
  // The dragged picture's size before its 1.2 scale.
  virtual SIZE DraggedPictureSize() = 0;
};

}  // namespace tellarion::app

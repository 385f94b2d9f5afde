// What the page directory and the error reporter ask of the panel that shows their pages:
// whether the panel is up, the panel window and the library the page links post to and label
// pages with, the page view's size, the shown layout's title and scroll ranges, a repaint, the
// history buttons' state, whether Print can be pressed, and the busy cursor while a page is
// read. The panel serves it; the directory knows the panel only through this.
#pragma once

#include "panel/cursor_kinds.h"
#include "win/types.h"

namespace help {

class CPageLayout;

class HelpDirectoryHost {
 public:
  virtual ~HelpDirectoryHost() = default;

  virtual bool IsPanelUp() const = 0;
  virtual HWND GetPanelWindow() const = 0;
  virtual HINSTANCE Library() const = 0;
  // The page view's place in the panel window's client area.
  virtual RECT GetViewRect() const = 0;
  // A new layout's title, extent and scroll ranges for the panel's controls.
  virtual void ShowLayout(const CPageLayout& layout) = 0;
  // Has the page view drawn again: whole, or only what a scroll uncovered.
  virtual void Repaint(bool scrolled) = 0;
  // The history's state to the Back, Forward and Home buttons.
  virtual void SetHistoryState(int state) = 0;
  virtual void DisablePrint(bool disabled) = 0;
  // The cursor of that kind; answers the kind set before.
  virtual long SetCursorKind(long kind) = 0;
  // Puts back a kind SetCursorKind answered.
  virtual void RestoreCursorKind(long kind) = 0;
};

// The busy cursor while a page is read and laid out; the cursor set before comes back at the end,
// whichever way the work ends.
class BusyCursor {
 public:
  explicit BusyCursor(HelpDirectoryHost* ui)
      : ui_(ui), previous_(ui != nullptr ? ui->SetCursorKind(kCursorBusy) : kCursorArrow) {}
  ~BusyCursor() {
    if (ui_ != nullptr) ui_->RestoreCursorKind(previous_);
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  HelpDirectoryHost* ui_;
  long previous_;
};

}  // namespace help

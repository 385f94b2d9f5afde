// What a storyboard control asks of the program that holds it: the main display and raster
// object with the lock that guards them, the main window it reports scroll changes to, the
// program folder its cell pictures come from, the other strip that shares its selection, and the
// program operations a selection, an edit or a drop sets off. The program's own adapter serves
// them from the program object; tests give a recording host.
#pragma once

#include <mutex>
#include <string>

#include "win/types.h"
#include "zxr/zxr_types.h"

struct IZXR;
struct IWMX;

namespace tellarion {
class TellarionShow;
}

namespace tellarion::app {

class StoryboardCtrl;

// The program's picture record: a 24-bit picture with its row stride and size (the display's
// sprite source description).
using ContentIconRecord = ZxrSurface;

class StoryboardHost {
 public:
  virtual ~StoryboardHost() = default;

  // ---- Display (display calls are made while holding display_lock) ----
  virtual IZXR* raster() = 0;
  virtual IWMX* display() = 0;
  virtual std::recursive_mutex& display_lock() = 0;
  // The display layer for a role of the program's layer table (3, 4: show tile; 6, 7: storyboard).
  virtual int Layer(int role) = 0;
  // Invalidates the program's backdrop sprite under the show tile or under the storyboard.
  virtual void InvalidateBackdrop(bool show_tile) = 0;
  virtual void RedrawShowArea() = 0;
  // The main window (scroll changes are posted to it); null when there is none.
  virtual HWND main_window() = 0;
  // The folder of the program's files, ending in a backslash.
  virtual std::string program_folder() = 0;

  // ---- The two strips ----
  virtual StoryboardCtrl* show_tile() = 0;
  virtual StoryboardCtrl* storyboard() = 0;

  // ---- Program operations ----
  virtual void MediaBinStep() = 0;
  virtual void StopAllSounds() = 0;
  virtual bool PropertyPanelOpen() = 0;
  // True (and the pending flag cleared) when a narration recording waits to be kept.
  virtual bool TakePendingNarration() = 0;
  virtual void KeepNarration() = 0;
  virtual void CloseFloatingPanels() = 0;
  virtual void OpenPropertyPanel(int index, bool audio_cell, bool show_wide) = 0;
  virtual void UpdateMainPanelButtons() = 0;
  virtual bool SetShowPath(const std::string& path) = 0;
  virtual void MarkShowModified() = 0;
  // Fills *icon (bits made by the raster object) with the picture of a content file of a kind;
  // false leaves no bits.
  virtual bool GetContentIcon(const char* name, int kind, ContentIconRecord* icon) = 0;
  // True while the item being dragged was taken from the storyboard itself.
  virtual bool DragFromStoryboard() = 0;
  // The show tile's place in main-window client coordinates.
  virtual RECT ShowArea() = 0;
  // The packaging panel learns that its package is out of date (nothing without the panel).
  virtual void InitializePackagePanel() = 0;
  virtual void SetWaitCursor() = 0;
  virtual void ReportError(HRESULT code, const char* function, const char* file, int line) = 0;
};

}  // namespace tellarion::app

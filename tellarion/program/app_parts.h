// What the authoring program drives of the parts other modules or other concerns of the program
// make: the bin browser, the two picture strips (the show tile and the storyboard), and the
// static table through which the program makes its objects, which tests fill with recording
// fakes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tellarion/show_playback.h"
#include "tellarion/storyboard_view.h"
#include "win/guid.h"
#include "win/errors.h"
#include "win/types.h"
#include "zxr/zxr_types.h"

struct IZXR;
struct IWMX;
struct IPiconCache;

namespace tellarion::app {

class TellarionProgram;

// The program's picture record: a 24-bit picture with its row stride and size (the display's
// sprite source description).
using ContentIconRecord = ZxrSurface;
// Lets go of a COM pointer the program holds and clears it.
template <typename Interface>
void ReleaseInto(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// The bin browser hosted in the bin window.
class BinBrowserPort {
 public:
  virtual ~BinBrowserPort() = default;
  virtual void InvalidateRect(const RECT& rect) = 0;
  virtual void InvalidateWindowRect(const RECT& rect) = 0;
  virtual void Compose() = 0;
  virtual void Present() = 0;
  virtual void HandleKey(int key, int kind) = 0;
  virtual void HandleMessage(int x, int y, int message) = 0;
  virtual void StartScan() = 0;
  // The folder the bin shows, and showing another (StartScan lists it).
  virtual std::string Folder() { return {}; }
  virtual HRESULT SetFolder(const char* /*folder*/) { return E_NOTIMPL; }
  // An item's picture drawn into the record's buffer: the selected item's, or that of the item of
  // the shown folder with a file name. E_FAIL when there is no such item.
  virtual HRESULT GetSelectedItemPicture(ZxrSurface* /*record*/) { return E_NOTIMPL; }
  virtual HRESULT GetItemPictureByName(const char* /*name*/, ZxrSurface* /*record*/) { return E_NOTIMPL; }
  // The full path of the item the bin last reported as selected; empty when none.
  virtual std::string SelectedItemPath() { return {}; }
  virtual void WindowMoved() {}
  virtual HRESULT Back() { return E_NOTIMPL; }
  virtual HRESULT Forward() { return E_NOTIMPL; }
  virtual HRESULT OpenDesktop() { return E_NOTIMPL; }
  // The view's vertical origin (0 or negative), visible height and laid-out content height.
  struct View {
    int origin_x = 0;
    int origin_y = 0;
    int visible_height = 0;
    int content_height = 0;
  };
  virtual View GetView() { return {}; }
  virtual void ScrollTo(int /*x*/, int /*y*/) {}
};

// A picture strip: one slot for the show (the show tile) or one per show item (the storyboard).
class StoryboardStrip : public StoryboardView {
 public:
  virtual ~StoryboardStrip() = default;
  // Invalidates, in list order, each item's audio-cell sprite and then its picture sprite.
  virtual void InvalidateItemSprites(IWMX* display) = 0;
  virtual int ItemCount() = 0;
  // How many whole slots the strip shows at once.
  virtual int VisibleSlotCount() = 0;
  virtual int ScrollOffset() = 0;
  virtual int MaxScrollOffset() = 0;
  // Amount -1: to the end (start); -2: a page; else that many slots. The first visible index.
  virtual int ScrollBack(int amount) = 0;
  virtual int ScrollForward(int amount) = 0;
  // Scrolls to a fraction (0 to 1) of the maximum scroll.
  virtual bool SetScrollFraction(double fraction, bool unused) = 0;
  virtual bool HasSelection() = 0;
  virtual int SelectedIndex() = 0;
  virtual bool IsAudioCellSelected() = 0;
  virtual bool Select(int index, bool scroll, bool audio_cell, bool keep_buttons) = 0;
  virtual bool Deselect() = 0;
  virtual bool RemoveItem(int index, bool animate, bool notify) = 0;
  virtual bool Redraw() = 0;
  virtual bool Rebuild() = 0;
  virtual bool RemoveAllItems() = 0;
  virtual void UpdateScrollRange() = 0;
  // The show tile's one slot: the show's picture (null: none) and its path.
  virtual bool SetShowTile(const ContentIconRecord* picture, const char* name) = 0;
  virtual void UpdateAudioCell(int index) = 0;
  virtual bool IsGrabScrolling() = 0;
  virtual bool BeginGrabScroll(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual bool GrabScrollMove(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual bool EndGrabScroll(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  // The slot under a point (0 to the count); with use_offsets it follows displaced items.
  virtual int IndexAtPoint(const POINT* point, bool use_offsets, bool screen) = 0;
  // The gap between a slot's picture row and its audio-cell row, in pixels.
  virtual int RowGap() { return 0; }
};

// How the program makes its objects. The defaults create the suite's classes; a test swaps
// entries and restores the table with ResetAppFactories.
struct AppFactories {
  std::function<HRESULT(IZXR**)> create_raster;
  std::function<HRESULT(IWMX**)> create_display;
  std::function<HRESULT(IPiconCache**)> create_picon_cache;
  // Builds the main panel into the main window and its strips; false after its own report.
  std::function<bool(TellarionProgram&)> build_main_panel;
  // The panels and controls of the controls library, by class.
  std::function<HRESULT(const CLSID& clsid, const IID& iid, void** out)> create_ui_object;
  // Makes, sets up and creates the two picture strips on the main window (the show tile, then
  // the storyboard); false when either could not be made.
  std::function<bool(TellarionProgram& program)> create_storyboards;
  // Creates the bin window and the bin browser in it; false after its own report.
  std::function<bool(TellarionProgram&)> create_bin_browser;
  // The engine the show plays on; empty: the engine library of the program folder.
  ShowPlayback::EngineFactory engine;
};

AppFactories& Factories();
void ResetAppFactories();

}  // namespace tellarion::app

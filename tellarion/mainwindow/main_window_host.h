// What the main window's procedure and its commands ask of the program, and nothing more: the
// main window reaches the program only through this host (the program's adapter).
#pragma once

#include <cstdint>
#include <string>

#include "program/window_layout.h"
#include "win/types.h"

struct INorvControl;

namespace tellarion {
class WindowBase;
}

namespace tellarion::app {

class BinBrowserPort;
class ShowControls;
class StoryboardStrip;
struct ItemDrag;

class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;

  // ---- The program and its windows ----
  virtual HINSTANCE instance() = 0;
  virtual HWND main_hwnd() = 0;
  virtual LayoutRect Place(LayoutEntry entry) = 0;
  // The floating windows that follow the main window when it moves; null when not made.
  virtual WindowBase* property_window() = 0;
  virtual WindowBase* save_as_window() = 0;
  virtual WindowBase* package_panel() = 0;
  virtual ShowControls& show_controls() = 0;
  virtual StoryboardStrip* storyboard() = 0;
  virtual StoryboardStrip* show_tile() = 0;
  virtual BinBrowserPort* bin_browser() = 0;
  virtual WindowBase* bin_window() = 0;
  virtual INorvControl* options_button() = 0;
  // The drag under way (or the press that may start one).
  virtual ItemDrag& item_drag() = 0;

  // ---- Reports, help and the log ----
  virtual void ReportError(HRESULT code, const char* function, const char* file, int line, const char* text) = 0;
  virtual void AppendLogLine(const std::string& line) = 0;
  // The help topic of the last failure (the program's, else the show's), then the help host on it.
  virtual void OpenHelpForLastFailure(HRESULT show_result) = 0;
  virtual bool debug_flag() = 0;
  virtual void set_debug_flag(bool on) = 0;
  virtual void DebugFunction1(int value) = 0;

  // ---- Flags the program's threads and concerns share ----
  virtual bool sound_busy() = 0;
  virtual bool test_sound_busy() = 0;
  virtual bool narration_active() = 0;
  virtual bool bin_caption_edit() = 0;
  virtual void set_bin_caption_edit(bool on) = 0;
  virtual bool viewing_object() = 0;
  virtual void set_viewing_object(bool on) = 0;
  virtual UINT_PTR bin_tick_timer() = 0;
  virtual UINT_PTR click_guard_timer() = 0;
  virtual void set_click_guard_timer(UINT_PTR timer) = 0;

  // ---- Commands ----
  // The close asked for: the program ends once the unsaved-changes question allows it (true).
  virtual bool QueryCloseProgram() = 0;
  virtual void AbortPlayback() = 0;
  virtual void StopAllSounds() = 0;
  virtual void SetCursorHidden(bool hidden) = 0;
  virtual void BeginItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual void MoveItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual void EndItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual void DoubleClickItem(POINT screen_point) = 0;
  virtual void InterfaceSoundEnded() = 0;
  virtual void OnNarrationTick() = 0;
  virtual void OnNarrationFinished() = 0;
  virtual bool PlayShow(std::int32_t flag) = 0;
  virtual bool StartPlaying(int index, bool flag) = 0;
  virtual bool ShowEnded() = 0;
  virtual bool OpenPropertyPanel(int index, bool audio_cell, bool show_wide) = 0;
  virtual bool UpdatePropertyPanel() = 0;
  virtual void SelectNextPanelItem() = 0;
  virtual void SelectPreviousPanelItem() = 0;
  virtual void SyncStoryboardSlider() = 0;
  virtual bool StartNarration() = 0;
  virtual bool FinishNarration() = 0;
  virtual void InitPlayMode() = 0;
  virtual bool DeleteSelection() = 0;
};

}  // namespace tellarion::app

// The program object as the host of its main window: the window's procedure and its commands
// reach the program only through the MainWindowHost this adapter implements.
#pragma once

#include "mainwindow/main_window_host.h"

namespace tellarion::app {

// A forward declaration is enough here because the adapter stores only a reference; code that
// calls into the program needs its full definition.
class TellarionProgram;

// The adapter has no state of its own beyond the reference, so the program must outlive it. Since
// every host method is marked override, a signature changed in MainWindowHost stops compiling here
// instead of quietly adding a new method.
class ProgramMainWindowHost final : public MainWindowHost {
 public:
  explicit ProgramMainWindowHost(TellarionProgram& program) : program_(program) {}

  HINSTANCE instance() override;
  HWND main_hwnd() override;
  LayoutRect Place(LayoutEntry entry) override;
  WindowBase* property_window() override;
  WindowBase* save_as_window() override;
  WindowBase* package_panel() override;
  // Returned by reference, like item_drag, so an implementation must have an object to give. The
  // window and control getters around it return pointers, which leave room for null.
  ShowControls& show_controls() override;
  StoryboardStrip* storyboard() override;
  StoryboardStrip* show_tile() override;
  BinBrowserPort* bin_browser() override;
  WindowBase* bin_window() override;
  INorvControl* options_button() override;
  ItemDrag& item_drag() override;

  void ReportError(HRESULT code, const char* function, const char* file, int line, const char* text) override;
  void AppendLogLine(const std::string& line) override;
  void OpenHelpForLastFailure(HRESULT show_result) override;
  bool debug_flag() override;
  void set_debug_flag(bool on) override;
  void DebugFunction1(int value) override;

  bool sound_busy() override;
  bool test_sound_busy() override;
  bool narration_active() override;
  bool bin_caption_edit() override;
  void set_bin_caption_edit(bool on) override;
  bool viewing_object() override;
  void set_viewing_object(bool on) override;
  UINT_PTR bin_tick_timer() override;
  UINT_PTR click_guard_timer() override;
  // The click guard timer can be set through the host, whereas bin_tick_timer can only be read
  // through it.
  void set_click_guard_timer(UINT_PTR timer) override;

  bool QueryCloseProgram() override;
  void AbortPlayback() override;
  void StopAllSounds() override;
  void SetCursorHidden(bool hidden) override;
  void BeginItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void MoveItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void EndItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void DoubleClickItem(POINT screen_point) override;
  void InterfaceSoundEnded() override;
  // NarrationListener posts window messages for the tick and the finish from the record thread, so
  // the panel work they lead to can run on the UI thread.
  void OnNarrationTick() override;
  void OnNarrationFinished() override;
  bool PlayShow(std::int32_t flag) override;
  bool StartPlaying(int index, bool flag) override;
  bool ShowEnded() override;
  bool OpenPropertyPanel(int index, bool audio_cell, bool show_wide) override;
  bool UpdatePropertyPanel() override;
  void SelectNextPanelItem() override;
  void SelectPreviousPanelItem() override;
  void SyncStoryboardSlider() override;
  bool StartNarration() override;
  bool FinishNarration() override;
  void InitPlayMode() override;
  bool DeleteSelection() override;

 private:
  // A reference member cannot be reseated, so an adapter serves one program for life and cannot be
  // assigned.
  TellarionProgram& program_;
};

}  // namespace tellarion::app

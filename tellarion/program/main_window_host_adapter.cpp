/*
 * Hands the main window's questions and requests on to the program object, program_, which holds
 * the state and does the work. Most methods are a single call or field access. The failure report,
 * the help for a failure, the closing question and the abort of playback add fixed arguments, an
 * order of steps or a null test of their own.
 */
#include "program/main_window_host_adapter.h"

#include "program/panel_sink.h"
#include "program/tellarion_program.h"

namespace tellarion::app {

HINSTANCE ProgramMainWindowHost::instance() { return program_.instance(); }
HWND ProgramMainWindowHost::main_hwnd() { return program_.main_hwnd(); }
LayoutRect ProgramMainWindowHost::Place(LayoutEntry entry) { return program_.layout()[entry]; }
// Lends a plain pointer while the program's smart pointer keeps ownership. It is null when there
// is no such window and must not be kept beyond the window's life.
WindowBase* ProgramMainWindowHost::property_window() { return program_.property_window.get(); }
WindowBase* ProgramMainWindowHost::save_as_window() { return program_.save_as_window.get(); }
WindowBase* ProgramMainWindowHost::package_panel() { return program_.package_panel.get(); }
ShowControls& ProgramMainWindowHost::show_controls() { return program_.show_controls(); }
StoryboardStrip* ProgramMainWindowHost::storyboard() { return program_.storyboard(); }
StoryboardStrip* ProgramMainWindowHost::show_tile() { return program_.show_tile(); }
BinBrowserPort* ProgramMainWindowHost::bin_browser() { return program_.bin_browser(); }
WindowBase* ProgramMainWindowHost::bin_window() { return program_.bin_window.get(); }
INorvControl* ProgramMainWindowHost::options_button() { return program_.options_button(); }
// Gives the program's one drag record by reference, so a press point noted through it is the one
// MoveItemDrag measures from.
ItemDrag& ProgramMainWindowHost::item_drag() { return program_.item_drag(); }

void ProgramMainWindowHost::ReportError(HRESULT code, const char* function, const char* file, int line,
                                        const char* text) {
  // The three flags are fixed here, with the same values the display set-up passes.
  program_.ReportError(code, function, file, line, text, true, false, false);
}
void ProgramMainWindowHost::AppendLogLine(const std::string& line) { program_.AppendLogLine(line); }
void ProgramMainWindowHost::OpenHelpForLastFailure(HRESULT show_result) {
  // The program's own last result comes first; the show's result counts only when that is 0. With
  // 0 and 0x80004005 the code used is 0x80004005, and with both 0 it stays 0.
  HRESULT code = program_.GetLastResult();
  if (code == 0) code = show_result;
  WriteErrorSubject(program_, code);
  // HRESULT is signed, so a failure is negative; the cast keeps its 32 bits, and -2147467259
  // becomes 0x80004005.
  program_.ShowHelp(static_cast<std::uint32_t>(code));
}
bool ProgramMainWindowHost::debug_flag() { return program_.debug_flag(); }
void ProgramMainWindowHost::set_debug_flag(bool on) { program_.set_debug_flag(on); }
void ProgramMainWindowHost::DebugFunction1(int value) { program_.DebugFunction1(value); }

bool ProgramMainWindowHost::sound_busy() { return program_.sound_busy; }
bool ProgramMainWindowHost::test_sound_busy() { return program_.test_sound_busy; }
bool ProgramMainWindowHost::narration_active() { return program_.narration_active; }
bool ProgramMainWindowHost::bin_caption_edit() { return program_.bin_caption_edit; }
void ProgramMainWindowHost::set_bin_caption_edit(bool on) { program_.bin_caption_edit = on; }
bool ProgramMainWindowHost::viewing_object() { return program_.viewing_object; }
void ProgramMainWindowHost::set_viewing_object(bool on) { program_.viewing_object = on; }
UINT_PTR ProgramMainWindowHost::bin_tick_timer() { return program_.bin_tick_timer; }
UINT_PTR ProgramMainWindowHost::click_guard_timer() { return program_.click_guard_timer; }
// Only stores the id; an earlier timer is not killed here.
void ProgramMainWindowHost::set_click_guard_timer(UINT_PTR timer) { program_.click_guard_timer = timer; }

bool ProgramMainWindowHost::QueryCloseProgram() {
  // Set before the question, because QuerySaveChanges may leave the action to the save-as panel's
  // closing, and by then the program has to know that it was an exit.
  program_.pending_action = kPendingExit;
  return program_.QuerySaveChanges();
}
void ProgramMainWindowHost::AbortPlayback() {
  // Without a playback object there is nothing to abort, and the call does nothing.
  if (program_.playback() != nullptr) program_.playback()->Abort();
}
void ProgramMainWindowHost::StopAllSounds() { program_.StopAllSounds(); }
void ProgramMainWindowHost::SetCursorHidden(bool hidden) { program_.SetCursorHidden(hidden); }
void ProgramMainWindowHost::BeginItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The window goes along because the drag code converts the point from that window's client area
  // to the main window's.
  program_.BeginItemDrag(window, message, wparam, lparam);
}
void ProgramMainWindowHost::MoveItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  program_.MoveItemDrag(window, message, wparam, lparam);
}
void ProgramMainWindowHost::EndItemDrag(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  program_.EndItemDrag(window, message, wparam, lparam);
}
void ProgramMainWindowHost::DoubleClickItem(POINT screen_point) { program_.DoubleClickItem(screen_point); }
void ProgramMainWindowHost::InterfaceSoundEnded() { program_.InterfaceSoundEnded(); }
void ProgramMainWindowHost::OnNarrationTick() { program_.OnNarrationTick(); }
void ProgramMainWindowHost::OnNarrationFinished() { program_.OnNarrationFinished(); }
bool ProgramMainWindowHost::PlayShow(std::int32_t flag) { return program_.PlayShow(flag); }
bool ProgramMainWindowHost::StartPlaying(int index, bool flag) { return program_.StartPlaying(index, flag); }
bool ProgramMainWindowHost::ShowEnded() { return program_.ShowEnded(); }
bool ProgramMainWindowHost::OpenPropertyPanel(int index, bool audio_cell, bool show_wide) {
  return program_.OpenPropertyPanel(index, audio_cell, show_wide);
}
bool ProgramMainWindowHost::UpdatePropertyPanel() { return program_.UpdatePropertyPanel(); }
void ProgramMainWindowHost::SelectNextPanelItem() { program_.SelectNextPanelItem(); }
void ProgramMainWindowHost::SelectPreviousPanelItem() { program_.SelectPreviousPanelItem(); }
void ProgramMainWindowHost::SyncStoryboardSlider() { program_.SyncStoryboardSlider(); }
bool ProgramMainWindowHost::StartNarration() { return program_.StartNarration(); }
bool ProgramMainWindowHost::FinishNarration() { return program_.FinishNarration(); }
void ProgramMainWindowHost::InitPlayMode() { program_.InitPlayMode(); }
bool ProgramMainWindowHost::DeleteSelection() { return program_.DeleteSelection(); }

}  // namespace tellarion::app

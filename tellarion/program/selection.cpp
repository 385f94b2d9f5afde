// The show-side operations of the main window's commands: the selection and its deletion, the
// selected sound, the floating panels, and the start and end of a play.
#include "ctlkit/control.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/window_base.h"
#include "win/user.h"

namespace tellarion::app {

int TellarionProgram::GetSelectionIndex() {
  if (storyboard_ != nullptr && storyboard_->HasSelection()) return storyboard_->SelectedIndex();
  if (show_tile_ != nullptr && show_tile_->HasSelection()) return 0;
  return -1;
}

bool TellarionProgram::DeleteSelection() {
  int index = GetSelectionIndex();
  if (storyboard_ != nullptr && storyboard_->HasSelection()) {
    if (storyboard_->IsAudioCellSelected()) {
      ClearSelectedSound();
      CloseFloatingPanels();
      storyboard_->Deselect();
    } else {
      show()->DeleteObject(index);
      storyboard_->Deselect();
      storyboard_->RemoveItem(index, true, true);
      while (index >= 0 && !storyboard_->Select(index, true, false, false)) --index;
    }
    storyboard_->Redraw();
    if (property_panel_open) OpenPropertyPanel(index, false, false);
  } else if (show_tile_ != nullptr && show_tile_->HasSelection() && show_tile_->IsAudioCellSelected()) {
    ClearSelectedSound();
    CloseFloatingPanels();
    show_tile_->Deselect();
    show_tile_->Redraw();
  }
  SyncStoryboardSlider();
  return true;
}

bool TellarionProgram::ClearSelectedSound() {
  if (narration_pending.exchange(false)) return true;
  SetCurrentStringProperty(property::kSoundFilename, "");
  if (ShowObject* whole = show()->GetShowObject()) whole->CheckSoundFileStatus();
  if (show_tile_ != nullptr) show_tile_->Redraw();
  if (storyboard_ != nullptr) storyboard_->Redraw();
  return true;
}

bool TellarionProgram::CloseFloatingPanels() {
  if (package_panel != nullptr && IsWindow(package_panel->hwnd())) DestroyWindow(package_panel->hwnd());
  pending_action = kPendingNone;
  if (save_as_window != nullptr) SaveAsClose();
  ClosePropertyPanel();
  return true;
}

bool TellarionProgram::PlayShowFrom(std::int32_t start_index, std::int32_t flag) {
  // The picon cache is closed while a show holds the display; the show's end makes it again.
  if (!autoplay_) ReleasePiconCache();
  return ProgramBase::PlayShowFrom(start_index, flag);
}

bool TellarionProgram::ShowEnded() {
  ProgramBase::ShowEnded();
  show_controls().SetPlaying(false);
  if (!autoplay_ && wmx_ != nullptr && picon_cache_ == nullptr) CreatePiconCache();
  RedrawShowArea(0);
  return true;
}

// Until their own concerns are built, these change nothing that could be lost.
bool TellarionProgram::OpenPropertyPanel(int, bool, bool) { return false; }
void TellarionProgram::ClosePropertyPanel() { property_panel_open = false; }
void TellarionProgram::SelectNextPanelItem() {}
void TellarionProgram::SelectPreviousPanelItem() {}
void TellarionProgram::DoubleClickItem(POINT) {}

}  // namespace tellarion::app

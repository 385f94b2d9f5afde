// The show-side operations of the main window's commands: the selection and its deletion, the
// selected sound, the floating panels, the start and end of a play, a full-screen look at a bin
// file, and the video mode.
#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/window_base.h"
#include "vireo/engine.h"
#include "win/user.h"

namespace tellarion::app {

namespace {

// The main panel's "Play" button.
constexpr long kPlayControlId = 1173;

}  // namespace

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
  RedrawShowTile();
  RedrawStoryboard();
  return true;
}

bool TellarionProgram::RedrawShowTile() {
  if (show_tile_ != nullptr) show_tile_->Redraw();
  return true;
}

bool TellarionProgram::RedrawStoryboard() {
  if (storyboard_ != nullptr) storyboard_->Redraw();
  return true;
}

bool TellarionProgram::DeselectAll() {
  if (show_tile_ != nullptr) show_tile_->Deselect();
  if (storyboard_ != nullptr) storyboard_->Deselect();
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
  // One play at a time: a request while one is on its way starts nothing more.
  if (play_requested.exchange(true)) return true;
  StopAllSounds();
  // The picon cache is closed while a show holds the display; the show's end makes it again.
  if (!autoplay_) ReleasePiconCache();
  // A text box of the property panel may have turned the keys off.
  if (property_window != nullptr) EnableAccelerators(true);
  const bool started = ProgramBase::PlayShowFrom(start_index, flag);
  if (!started) {
    play_requested = false;
    if (!autoplay_ && wmx_ != nullptr && picon_cache_ == nullptr) CreatePiconCache();
  }
  return started;
}

bool TellarionProgram::ShowEnded() {
  // Only the end of a play that was running looks at how it ended (Escape also comes here).
  const bool play_ended = !IsShowEnded();
  ProgramBase::ShowEnded();
  play_requested = false;
  const bool preview = viewing_object.exchange(false);
  show_controls().SetPlaying(false);
  if (main_panel_ != nullptr) {
    const ctlkit::ComRef<INorvControl> play(main_panel_->FindControlById(kPlayControlId));
    if (play.get() != nullptr) play->SetState(0, 9);
  }
  if (!autoplay_ && wmx_ != nullptr && picon_cache_ == nullptr) CreatePiconCache();
  RedrawShowArea(0);
  if (play_ended && !preview && !autoplay_ && playback_ != nullptr && FAILED(playback_->last_result()))
    PointAtFailedItem();
  return true;
}

void TellarionProgram::PointAtFailedItem() {
  const bool sound = show()->IsFailedOnSound();
  if (show()->IsFailedInHeader()) {
    if (show_tile_ == nullptr) return;
    const bool there = show_tile_->HasSelection() && show_tile_->IsAudioCellSelected() == sound;
    if (property_panel_open && there) return;
    if (!there) show_tile_->Select(0, true, sound, false);
    OpenPropertyPanel(0, sound, true);
  } else {
    if (storyboard_ == nullptr) return;
    const int index = playback_->played_index();
    if (property_panel_open && storyboard_->HasSelection() && storyboard_->SelectedIndex() == index &&
        storyboard_->IsAudioCellSelected() == sound)
      return;
    storyboard_->Select(index, true, sound, false);
    OpenPropertyPanel(index, sound, false);
  }
  if (options_button_ != nullptr) options_button_->SetState(1, 1);
}

void TellarionProgram::ViewObject(const std::string& path) {
  const int kind = ClassifyContentFile(path.c_str());
  if (logging_level() > 1) AppendLogLine("Command - ViewObject:  " + path);
  if (kind == kContentPicture || kind == kContentColour || kind == kContentFade || kind == kContentEffect) {
    if (play_requested.exchange(true)) return;
    viewing_object = true;
    StopAllSounds();
    ReleasePiconCache();
    SetCursorHidden(true);
    if (property_window != nullptr) EnableAccelerators(true);
    // The preview's end comes back through ShowEnded like a play's.
    SetShowEnded(false);
    bool started = false;
    switch (kind) {
      case kContentPicture: started = show()->PreviewPicture(path.c_str()); break;
      case kContentColour: started = show()->PreviewColor(path.c_str()); break;
      case kContentFade: started = show()->PreviewFade(path.c_str()); break;
      default: started = show()->PreviewEffect(path.c_str()); break;
    }
    if (!started) {
      play_requested = false;
      viewing_object = false;
      SetShowEnded(true);
      SetCursorHidden(false);
      if (wmx_ != nullptr && picon_cache_ == nullptr) CreatePiconCache();
    }
  } else if (kind == kContentRecordedSound || kind == kContentSound) {
    if (!sound_thread_running) {
      bin_sound_preview = true;
      SoundPlayFile(path);
    }
  }
}

void TellarionProgram::ToggleVideoMode() {
  IVireoEngine* engine = playback_ != nullptr ? playback_->engine() : nullptr;
  if (show() == nullptr || engine == nullptr) return;
  // The engine switches the desktop to a mode the display lists; its answer is not examined, and
  // the flag follows the request, as the command toggles.
  if (!video_mode_640) {
    if (desktop_mode_[0] == 0) ReadDesktopMode();
    engine->Reserved34(640, 480, 16, 60);
    video_mode_640 = true;
  } else {
    if (desktop_mode_[0] == 0) return;
    engine->Reserved34(DWORD(desktop_mode_[0]), DWORD(desktop_mode_[1]), DWORD(desktop_mode_[2]),
                       DWORD(desktop_mode_[3]));
    video_mode_640 = false;
  }
}

bool TellarionProgram::ReadDesktopMode() {
  if (playback_ == nullptr || !playback_->DesktopMode(&desktop_mode_[0], &desktop_mode_[1], &desktop_mode_[2], &desktop_mode_[3])) {
    desktop_mode_ = {0, 0, 0, 0};
    return false;
  }
  return true;
}

}  // namespace tellarion::app

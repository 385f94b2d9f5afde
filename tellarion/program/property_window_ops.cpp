// The property window of the selection: opening it on an item or on the show, closing it, moving
// it to the next or previous item, undoing its edits, and the file name its labels show.
#include <string>

#include "ctlkit/control.h"
#include "mainwindow/property_window.h"
#include "panelbuild/panel_rows.h"
#include "panelbuild/row_builder.h"
#include "program/abbreviate_path.h"
#include "program/tellarion_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

namespace {

// How wide the full path may be in the file-name label, in pixels.
constexpr int kFullPathWidth = 350;

// The left and top edges count as inside, the right and bottom edges do not: with x = 10 and width
// = 5, columns 10 to 14 match and 15 does not.
bool Inside(const LayoutRect& area, POINT point) {
  return point.x >= area.x && point.x < area.x + area.width && point.y >= area.y && point.y < area.y + area.height;
}

}  // namespace

// A storyboard selection wins over the show tile. The result is null without a show or a
// selection, so callers test it before use.
ShowObject* TellarionProgram::GetCurrentObject() {
  if (show() == nullptr) return nullptr;
  if (storyboard_ != nullptr && storyboard_->HasSelection()) return show()->GetObject(storyboard_->SelectedIndex());
  if (show_tile_ != nullptr && show_tile_->HasSelection()) return show()->GetShowObject();
  return nullptr;
}

// Tests the storyboard before the tile, in the same order as GetCurrentObject, so both answer for
// the same selection.
bool TellarionProgram::IsSoundSelected() {
  if (show() == nullptr) return false;
  if (storyboard_ != nullptr && storyboard_->HasSelection()) return storyboard_->IsAudioCellSelected();
  return show_tile_ != nullptr && show_tile_->HasSelection() && show_tile_->IsAudioCellSelected();
}

// Builds a new window and panel for each open. The index matters only when show_wide is false.
// BuildPropertyPanel takes its undo copy from the current selection, so the caller has to select
// the item first.
bool TellarionProgram::OpenPropertyPanel(int index, bool audio_cell, bool show_wide) {
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (package_panel != nullptr && package_panel->hwnd() != nullptr && IsWindow(package_panel->hwnd()))
    DestroyWindow(package_panel->hwnd());
  pending_action = kPendingNone;
  if (save_as_window != nullptr) SaveAsClose();

  // The window on screen stays until the new one has its panel.
  retired_property_window = std::move(property_window);
  auto window = std::make_unique<TellarionPropertyWindow>(this, window_host_);
  window->MarkClassRegistered();
  // A failed Prepare skips Create. The member takes the window either way, and the failure path
  // below clears it again.
  const bool created = window->Prepare() && window->Create();
  property_window = std::move(window);

  // Stays -1 when there is no show or no item at the index, which leads to the failure path
  // without building a panel.
  int kind = -1;
  if (show_wide) {
    kind = audio_cell ? kPanelShowSound : kPanelShow;
  } else if (const ShowObject* item = show() != nullptr ? show()->GetObject(index) : nullptr) {
    kind = audio_cell ? kPanelItemSound : item->type;
  }
  if (created && kind >= 0 && BuildPropertyPanel(*property_window, property_slots, kind)) {
    retired_property_window.reset();
    property_panel_open = true;
    // BuildPropertyPanel has refreshed once already, but on a first open property_panel_open was
    // still false then, and ShowFileNameInLabel does nothing in that state.
    UpdatePropertyPanel();
    return true;
  }
  // A failed open leaves no property window at all.
  property_panel_open = false;
  // The slots are plain pointers to controls that the window's panel keeps alive, so they are
  // emptied before the window goes.
  property_slots = PropertyPanelSlots{};
  property_window.reset();
  retired_property_window.reset();
  return false;
}

// Sounds are stopped first, then the recording is kept or deleted, then the window goes, and last
// the file states and the display are brought up to date.
void TellarionProgram::ClosePropertyPanel() {
  EnableAccelerators(true);
  StopAllSounds();
  // The exchange reads and clears the flag in one step, so a pending recording is handed to
  // KeepNarration only once.
  if (narration_pending.exchange(false)) KeepNarration();
  // The temporary recording goes unless an item still names it (a keep that failed).
  const std::string temp = recorded_sounds_folder() + narration_temp_name;
  if (GetFileAttributesA(temp.c_str()) != INVALID_FILE_ATTRIBUTES && !NarrationFileInUse())
    DeleteFileA(temp.c_str());

  saved_item_record_.reset();
  ReleaseInto(property_panel_);
  property_slots = PropertyPanelSlots{};
  property_window.reset();
  retired_property_window.reset();

  // The panel may have changed which files the record names, so they are checked again: only the
  // sound for the whole show, both the main file and the sound for an item.
  if (show() != nullptr) {
    if (show_tile_ != nullptr && show_tile_->HasSelection()) {
      if (ShowObject* whole = show()->GetShowObject()) whole->CheckSoundFileStatus();
    } else if (storyboard_ != nullptr && storyboard_->HasSelection()) {
      if (ShowObject* item = show()->GetObject(storyboard_->SelectedIndex())) {
        item->CheckFileStatus();
        item->CheckSoundFileStatus();
      }
    }
  }
  // The window lay over the bin slider.
  if (bin_slider != nullptr) bin_slider->Invalidate(nullptr, TRUE);
  // Runs after the file checks above, so the audio cell is updated from their results.
  for (StoryboardStrip* strip : {show_tile_.get(), storyboard_.get()})
    if (strip != nullptr && strip->HasSelection() && strip->IsAudioCellSelected())
      strip->UpdateAudioCell(strip->SelectedIndex());

  property_panel_open = false;
  UpdatePropertyPanel();
}

void TellarionProgram::DoubleClickItem(POINT screen_point) {
  const int index = storyboard_ != nullptr ? storyboard_->IndexAtPoint(&screen_point, true, true) : -1;
  POINT client = screen_point;
  if (main_hwnd() != nullptr) ScreenToClient(main_hwnd(), &client);
  // Below the picture row (and half of the gap under it) lies the slot's audio cell.
  auto on_audio_cell = [&](StoryboardStrip& strip, const LayoutRect& area) {
    // The limit is one gap above the picture, its height and half a gap below: with a gap of 10
    // and a height of 60 that is 15 + 60 = 75, so an offset of 76 is the audio cell and 75 is not.
    return client.y - area.y > strip.RowGap() * 3 / 2 + strip.PiconHeight();
  };
  bool opened = false;
  if (storyboard_ != nullptr && Inside(layout_[kLayoutStoryboard], client)) {
    const bool audio = on_audio_cell(*storyboard_, layout_[kLayoutStoryboard]);
    // Without a selection GetCurrentObject returns null and BuildPropertyPanel fails, so the slot
    // is selected before opening. An existing selection is left alone.
    if (!storyboard_->HasSelection()) storyboard_->Select(index, false, audio, false);
    opened = OpenPropertyPanel(index, audio, false);
  } else if (show_tile_ != nullptr && Inside(layout_[kLayoutShowTile], client)) {
    const bool audio = on_audio_cell(*show_tile_, layout_[kLayoutShowTile]);
    if (!show_tile_->HasSelection()) show_tile_->Select(0, false, audio, false);
    opened = OpenPropertyPanel(0, audio, true);
  } else {
    return;
  }
  if (options_button_ != nullptr) options_button_->SetState(opened ? 1 : 0, 1);
}

// Keeps a pending recording before the selection moves, because SoundPlay and GetSoundSeconds
// prefer it to the file of whichever item is selected. Returns false at either end of the
// storyboard: with 5 items, a step of 1 from index 4 goes nowhere.
bool TellarionProgram::MovePanelItem(int step) {
  if (narration_pending.exchange(false)) KeepNarration();
  if (storyboard_ == nullptr || !storyboard_->HasSelection())
    return show_tile_ == nullptr || !show_tile_->HasSelection();
  const int index = storyboard_->SelectedIndex();
  if (step > 0 ? index == storyboard_->ItemCount() - 1 : index == 0) return false;
  const bool audio = storyboard_->IsAudioCellSelected();
  int next = index + step;
  // From an audio cell the move goes to the neighbouring item with a sound, which may be several
  // places away.
  if (audio) next = step > 0 ? show()->FindNextSoundItem(index) : show()->FindPreviousSoundItem(index);
  if (!storyboard_->Select(next, true, audio, false)) return false;
  // Reopening takes a new undo copy, so undo then reaches back only to the state in which this
  // item was opened.
  return OpenPropertyPanel(next, audio, false);
}

void TellarionProgram::SelectNextPanelItem() { MovePanelItem(1); }
void TellarionProgram::SelectPreviousPanelItem() { MovePanelItem(-1); }

void TellarionProgram::UndoPropertyChanges() {
  if (test_sound_busy || sound_busy || narration_active) StopAllSounds();
  // The recording made in the panel is dropped with the rest of its edits.
  narration_pending = false;
  ShowObject* current = GetCurrentObject();
  const bool tile_selected = show_tile_ != nullptr && show_tile_->HasSelection();
  // Master volume, balance and colour depth are saved only for the show's own panel, not for its
  // sound panel, so they are put back only when the tile's audio cell is not selected.
  if (current != nullptr && tile_selected && current == show()->GetShowObject() &&
      !show_tile_->IsAudioCellSelected()) {
    SetMasterAudio(saved_master_volume_, saved_master_balance_);
    SetDepthChoice(saved_colour_depth_);
  }
  // The saved record is null once the panel is closed or if its copy could not be allocated. It is
  // not used up here, so undo can be repeated while the panel is open.
  if (current == nullptr || saved_item_record_ == nullptr) return;
  if (storyboard_ != nullptr && storyboard_->HasSelection()) {
    const int index = storyboard_->SelectedIndex();
    if (!show()->ReplaceObject(saved_item_record_.get(), index)) return;
    // A replace keeps the old sound when the new record has none; the undo puts back exactly
    // what the panel found, so a recording made since then does not stay on the item.
    if (ShowObject* restored = show()->GetObject(index)) {
      *restored = *saved_item_record_;
      // The restored record can name other files than the edited one did, so both are checked
      // again.
      restored->CheckFileStatus();
      restored->CheckSoundFileStatus();
    }
  } else if (tile_selected) {
    *show()->GetShowObject() = *saved_item_record_;
    show()->GetShowObject()->CheckSoundFileStatus();
    set_show_modified(true);
  }
}

void TellarionProgram::UpdateFileNameLabel() {
  if (GetCurrentObject() == nullptr || property_window == nullptr) return;
  INorvControl* label = IsSoundSelected() ? property_slots.sound_name_label : property_slots.file_name_label;
  if (label == nullptr) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(property_window->hwnd(), &cursor);
  RECT area{};
  // If the label's rectangle can't be read, the cursor counts as outside and the short name is
  // shown.
  const bool over = SUCCEEDED(label->GetRect(&area)) && cursor.x >= area.left && cursor.x < area.right &&
                    cursor.y >= area.top && cursor.y < area.bottom;
  ShowFileNameInLabel(over);
}

// Shows the path, shortened to kFullPathWidth, when full is true, otherwise the bare file name.
// Returns false and leaves the label alone when no panel is open, nothing is selected, the name is
// empty or the panel has no such label.
bool TellarionProgram::ShowFileNameInLabel(bool full) {
  ShowObject* current = GetCurrentObject();
  if (!property_panel_open || current == nullptr) return false;
  const bool sound = IsSoundSelected();
  INorvControl* label = sound ? property_slots.sound_name_label : property_slots.file_name_label;
  std::string name;
  if (sound) {
    current->GetStringProperty(property::kSoundFilename, &name);
  } else if (show_tile_ != nullptr && show_tile_->HasSelection()) {
    name = show()->show_names().path;
  } else {
    name = current->main_file();
  }
  std::string text = FileNamePart(name);
  if (text.empty() || label == nullptr) return false;
  if (full) {
    text = AbbreviatePath(name, kFullPathWidth);
  } else {
    const int kind = current->type;
    const bool with_extension = sound || kind == kContentUnknown || kind == kContentPicture ||
                                kind == kContentRecordedSound || kind == kContentSound;
    // Only the part from the last dot goes, so "trip.day2.avi" becomes "trip.day2" for a kind
    // shown without its extension.
    if (const std::size_t dot = text.rfind('.'); !with_extension && dot != std::string::npos) text.erase(dot);
  }
  label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text.c_str()));
  label->Invalidate(nullptr, FALSE);
  return true;
}

}  // namespace tellarion::app

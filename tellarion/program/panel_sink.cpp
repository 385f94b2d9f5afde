/*
 * Turns the events of the panels' controls into actions on the program. Each event has a table of
 * rows: the handler reads the control's id, finds its row and runs the action with the sink,
 * program, control and id bundled in an Event; an id without a row is passed over. Many controls
 * need both a down row and a click row, the second undoing or completing the first. After a down
 * or click event both panels are refreshed from the program's state, so actions need not update
 * buttons themselves. The sink carries the slider's tracking flag between events.
 */
#include "program/panel_sink.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "ctlkit/control.h"
#include "mainwindow/save_as_window.h"
#include "program/tellarion_program.h"
#include "tellarion/settings_keys.h"
#include "tellarion/show_object.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

namespace {

using Event = TellarionPanelSink::Event;
using Action = void (*)(Event&);

// Actions are plain function pointers, so a lambda in a table cannot capture; all it needs has to
// come through the Event.
struct Row {
  long id;
  Action action;
};

constexpr long kAttrColourValue = 28;
constexpr DWORD kStateDown = 0x1;
constexpr int kPageAmount = -2;
constexpr int kToTheEnd = -1;

// On failure *id is left alone and false is returned, upon which Run drops the event.
bool ReadId(INorvControl* control, long* id) {
  if (control == nullptr) return false;
  std::int32_t value = 0;
  if (FAILED(control->GetAttribute(ctlkit::kAttrControlId, &value))) return false;
  *id = value;
  return true;
}

// The control must not be null. The value is 0.0 if the control writes none.
double DoubleOf(INorvControl* control) {
  double value = 0.0;
  control->GetDouble(&value);
  return value;
}

// The first match wins, so a second row with the same id in one table would never run.
Action Find(const Row* rows, std::size_t count, long id) {
  for (std::size_t i = 0; i < count; ++i)
    if (rows[i].id == id) return rows[i].action;
  return nullptr;
}

// The content folder each folder button opens in the bin.
std::string FolderOf(TellarionProgram& program, long id) {
  // 1184 has no case of its own: it is the remaining id that the tables send to OpenFolder, and it
  // takes the default.
  switch (id) {
    case 1159: return program.effects_folder();
    case 1169: return program.music_folder();
    case 1172: return program.pictures_folder();
    case 1181: return program.shows_folder();
    default: return program.sounds_folder();
  }
}

// The folder buttons have this action in both the down and the click table, so either event opens
// the folder.
void OpenFolder(Event& e) {
  e.program.PlayInterfaceSound(0);
  e.program.OpenBinFolder(FolderOf(e.program, e.id));
  e.program.CloseFloatingPanels();
}

// Clears the down state during the press, so the button does not stay down; the command itself is
// posted by the click row of the same id.
void ReleaseAtOnce(Event& e) { e.control->SetState(0, kStateDown); }

// A press of "Options" opens the properties of the selection (the show's own when nothing on
// the storyboard is selected) and starts the guard that keeps the click of the same press from
// closing them again.
bool StartClickGuard(TellarionProgram& program) {
  // A nonzero timer id means a guard is running, and callers must then do nothing. If SetTimer
  // fails the id stays 0, yet true is returned, so the action still goes ahead without a guard.
  if (program.click_guard_timer != 0) return false;
  program.click_guard_timer = SetTimer(program.main_hwnd(), kClickGuardTimerId, kClickGuardMs, nullptr);
  return true;
}

void OptionsDown(Event& e) {
  TellarionProgram& program = e.program;
  if (!StartClickGuard(program)) return;
  program.PlayInterfaceSound(4);
  StoryboardStrip* board = program.storyboard();
  StoryboardStrip* tile = program.show_tile();
  if (board != nullptr && board->HasSelection()) {
    // The selected storyboard item comes first; the tile is used only when nothing is selected
    // there. If the panel does not open, the selection is taken away again.
    if (!program.OpenPropertyPanel(board->SelectedIndex(), board->IsAudioCellSelected(), false)) board->Deselect();
  } else if (tile != nullptr) {
    // The tile needs a selection before its panel opens; the audio flag it already had is passed
    // on, so the same cell is chosen.
    if (!tile->HasSelection()) tile->Select(0, false, tile->IsAudioCellSelected(), false);
    if (!program.OpenPropertyPanel(0, tile->IsAudioCellSelected(), true)) tile->Deselect();
  }
}

// Shares the guard with OptionsDown: a click that follows while the guard of the opening press
// still runs is ignored, and otherwise it starts a new guard before closing.
void OptionsClick(Event& e) {
  if (!StartClickGuard(e.program)) return;
  e.program.ClosePropertyPanel();
}

// The high-colour choice: 15 bits when the engine ranks that mode and ranks it before 16 bits.
int HighColourChoice(TellarionProgram& program) {
  const int rank15 = program.ModeRanking(1);
  const int rank16 = program.ModeRanking(2);
  // The result is a mode number, not bits. Rankings 1 for 15 bits and 3 for 16 give mode 1; a tie,
  // or no ranking for 15 bits, gives mode 2, even when 16 bits is not ranked either.
  return rank15 != 0 && (rank16 == 0 || rank15 < rank16) ? 1 : 2;
}

void ChooseDepth(TellarionProgram& program, int choice) {
  // A refused choice is not stored, and the refresh after the event sets the depth buttons from
  // the choice still in force.
  if (program.ReportPlayModeWarnings(choice, true)) program.SetDepthChoice(choice);
}

void FolderBoxDown(Event& e) {
  // Starts the box with the path of the current bin item, when there is one; an empty path leaves
  // the text as it was.
  if (e.program.current_bin_item >= 0) {
    const std::string path = e.program.CurrentBinItemPath();
    if (!path.empty()) e.control->SetText(path.c_str());
  }
  // Keeps typed keys from running as commands. The click row of the same box turns accelerators on
  // again, so the two must stay paired.
  e.program.EnableAccelerators(false);
}

// The control's id is passed on as the property's id: pressing 1299 sets property 1299 to true.
// Controls that use BoolOn, BoolOff or DoubleValue must therefore keep ids equal to their
// properties.
void BoolOn(Event& e) { e.program.SetCurrentBoolProperty(int(e.id), true); }
void BoolOff(Event& e) { e.program.SetCurrentBoolProperty(int(e.id), false); }
void DoubleValue(Event& e) { e.program.SetCurrentDoubleProperty(int(e.id), DoubleOf(e.control)); }

void Scaling(Event& e, double value) { e.program.SetCurrentDoubleProperty(property::kScale, value); }
void SpeedOf(Event& e, double value) { e.program.SetCurrentDoubleProperty(property::kSpeed, value); }

// Properties of the selection, or of its sound: the storyboard's selected item, else the show.
void SelectionProperties(TellarionProgram& program, bool sound) {
  // Chooses its target as OptionsDown does, but takes the cell from the caller, starts no guard
  // and keeps the selection even if the panel does not open.
  StoryboardStrip* board = program.storyboard();
  StoryboardStrip* tile = program.show_tile();
  if (board != nullptr && board->HasSelection()) {
    program.OpenPropertyPanel(board->SelectedIndex(), sound, false);
  } else if (tile != nullptr) {
    if (!tile->HasSelection()) tile->Select(0, false, sound, false);
    program.OpenPropertyPanel(0, sound, true);
  }
}

void MasterBalance(Event& e) {
  const double value = DoubleOf(e.control);
  e.program.SetCurrentDoubleProperty(1294, value);
  double volume = 1.0, balance = 0.5;
  // SetMasterAudio takes both values at once, so the current volume is read first and handed back
  // unchanged. Without playback the read fails and the value is only stored as a property.
  if (e.program.GetMasterAudio(&volume, &balance)) e.program.SetMasterAudio(volume, value);
}

void MasterVolume(Event& e) {
  const double value = DoubleOf(e.control);
  e.program.SetCurrentDoubleProperty(1334, value);
  double volume = 1.0, balance = 0.5;
  // The mirror of MasterBalance: here the balance is read and kept while the volume changes.
  if (e.program.GetMasterAudio(&volume, &balance)) e.program.SetMasterAudio(value, balance);
}

void PostToMain(Event& e, WPARAM command) {
  e.program.PlayInterfaceSound(2);
  // Posted rather than sent, so the command runs from the message loop after this event has been
  // handled, not inside the control's own notification.
  PostMessageA(e.program.main_hwnd(), WM_COMMAND, command, 0);
}

void SaveAsSave(Event& e) {
  // The control comes with a reference of its own, released below once its text has been copied.
  if (INorvControl* box = e.program.FindSaveAsControl(control_id::kSaveAsPath)) {
    // Room for more than any path: a longer name is refused whole, never cut to one that fits.
    std::vector<char> text(4 * kMaxFileText + 1, '\0');
    box->GetText(text.data(), long(text.size()));
    box->Release();
    e.program.SaveShowAs(text.data());
  }
  // Closes the panel whether or not the path box was found.
  e.program.SaveAsClose();
}

// Return that ends the typing of the name is Save, Escape is Cancel (the box has put its name
// back). The box is still telling of the end, and pressing closes the panel with the box: the
// press waits for the save-as window's turn.
void SaveAsNameEnded(Event& e) {
  std::int32_t key = 0;
  if (FAILED(e.control->GetAttribute(ctlkit::kAttrEditBoxEndKey, &key))) return;
  // Typing can end in other ways than these two keys; the button is then 0 and nothing is pressed.
  const long button = key == VK_RETURN ? control_id::kSaveAsSave : key == VK_ESCAPE ? control_id::kSaveAsCancel : 0;
  if (button != 0 && e.program.save_as_window != nullptr && e.program.save_as_window->hwnd() != nullptr)
    PostMessageA(e.program.save_as_window->hwnd(), kSaveAsPressButton, WPARAM(button), 0);
}

// Cancel in the save-as panel keeps the show as it is: whatever was waiting for the panel (a
// load, a new show, the end of the program, the package) is dropped with it.
void SaveAsCancel(Event& e) {
  // Cleared before the close, so that nothing run by SaveAsClose can still find the waiting
  // action.
  e.program.pending_action = kPendingNone;
  e.program.SaveAsClose();
}

// Run when a control goes down. The BoolOn rows need a BoolOff row with the same id in the click
// table, or the property could be switched on but not off. Likewise a row that turns accelerators
// off needs a click row that turns them on.
const Row kDownRows[] = {
    {1038, ReleaseAtOnce},
    {control_id::kFolderPathBox, FolderBoxDown},
    {1159, OpenFolder},
    {1169, OpenFolder},
    {1172, OpenFolder},
    {1181, OpenFolder},
    {1184, OpenFolder},
    {1165, [](Event& e) { e.program.PlayInterfaceSound(4), e.program.slide_mode = false; }},
    {1166, [](Event& e) { e.program.PlayInterfaceSound(4), e.program.slide_mode = true; }},
    {control_id::kOptions, OptionsDown},
    {1173, ReleaseAtOnce},
    {1174, ReleaseAtOnce},
    {control_id::kStoryboardSlider, [](Event& e) { e.sink.set_tracking_slider(true); }},
    {1281, [](Event& e) { ChooseDepth(e.program, 0); }},
    {1282, [](Event& e) { ChooseDepth(e.program, HighColourChoice(e.program)); }},
    {1292, BoolOn},
    {1299, BoolOn},
    {1303, BoolOn},
    {1306, BoolOn},
    {1307, BoolOn},
    {1335, BoolOn},
    {1295,
     [](Event& e) {
       // The button carries its colour as an attribute, so one row serves whatever colour it
       // shows; the refresh then marks the button that matches the stored background.
       std::int32_t colour = 0;
       e.control->GetAttribute(kAttrColourValue, &colour);
       e.program.SetCurrentLongProperty(property::kBackgroundColor, colour);
     }},
    {1298, [](Event& e) { e.program.EnableAccelerators(false); }},
    {1302, [](Event& e) { e.program.EnableAccelerators(false); }},
    {1314, [](Event& e) { Scaling(e, 1.0); }},
    {1315, [](Event& e) { Scaling(e, -1.0); }},
    {1316, [](Event& e) { Scaling(e, 0.0); }},
    {1320, [](Event& e) { e.program.SoundPlay(); }},
    {1321, [](Event& e) { e.program.StartNarration(); }},
    {1322, [](Event& e) { e.program.narration_quality = 0; }},
    {1323, [](Event& e) { e.program.narration_quality = 1; }},
    {1327, [](Event& e) { SpeedOf(e, 3.125); }},
    {1328, [](Event& e) { SpeedOf(e, 1.25); }},
    {1329, [](Event& e) { SpeedOf(e, 0.5); }},
    {1331, [](Event& e) { e.program.ToggleVideoMode(); }},
};

// Besides clicks of buttons, this event closes what a down row began: it ends typing in the edit
// boxes, ends the drag of the storyboard slider and switches the boolean properties off.
const Row kClickRows[] = {
    {1028, [](Event& e) { e.program.StartAndInitializeEngine(); }},
    {1029, [](Event&) {}},
    {1038, [](Event& e) { PostToMain(e, 1173); }},
    {1173, [](Event& e) { PostToMain(e, 1173); }},
    {1174, [](Event& e) { PostToMain(e, 1174); }},
    {1153, [](Event& e) { e.program.PlayInterfaceSound(1), e.program.BinBack(), e.program.CloseFloatingPanels(); }},
    {1154, [](Event& e) { e.program.PlayInterfaceSound(1), e.program.BinForward(), e.program.CloseFloatingPanels(); }},
    {1155, [](Event& e) { e.program.PlayInterfaceSound(1), e.program.BinDesktop(), e.program.CloseFloatingPanels(); }},
    {1156, [](Event& e) { PostMessageA(e.program.main_hwnd(), WM_CLOSE, 0, 0); }},
    {control_id::kFolderPathBox,
     [](Event& e) {
       // Zeroed first, so the text is an empty string if the box writes nothing.
       char text[260] = {};
       e.control->GetText(text, sizeof text);
       e.program.OpenBinFolder(text);
       e.program.CloseFloatingPanels();
       e.program.EnableAccelerators(true);
     }},
    {1158, [](Event& e) { e.program.PlayInterfaceSound(4), e.program.DeleteSelection(); }},
    {1300, [](Event& e) { e.program.DeleteSelection(); }},
    {1159, OpenFolder},
    {1169, OpenFolder},
    {1172, OpenFolder},
    {1181, OpenFolder},
    {1184, OpenFolder},
    {1160,
     [](Event& e) {
       // Written and saved first, so the log already names the last error when the help opens.
       WriteErrorSubject(e.program, e.program.GetLastResult());
       e.program.ShowHelp(0);
     }},
    {1161,
     [](Event& e) {
       e.program.PlayInterfaceSound(6);
       if (StoryboardStrip* board = e.program.storyboard()) board->ScrollBack(kToTheEnd);
     }},
    {1162,
     [](Event& e) {
       e.program.PlayInterfaceSound(5);
       if (StoryboardStrip* board = e.program.storyboard()) board->ScrollForward(kToTheEnd);
     }},
    {1168, [](Event& e) { e.program.MinimizeMainWindow(); }},
    {1170, [](Event& e) { e.program.PlayInterfaceSound(3), e.program.NewShow(); }},
    {control_id::kOptions, OptionsClick},
    {1175,
     [](Event& e) {
       e.program.PlayInterfaceSound(5);
       if (StoryboardStrip* board = e.program.storyboard()) board->ScrollForward(kPageAmount);
     }},
    {1176,
     [](Event& e) {
       e.program.PlayInterfaceSound(6);
       if (StoryboardStrip* board = e.program.storyboard()) board->ScrollBack(kPageAmount);
     }},
    {1178, [](Event& e) { e.program.RestoreMainWindow(); }},
    {1179, [](Event& e) { e.program.PlayInterfaceSound(3), e.program.OpenSaveAsPanel(false); }},
    {control_id::kBinSlider, [](Event& e) { e.program.ScrollBin(int(e.control->GetInt())); }},
    {control_id::kStoryboardSlider, [](Event& e) { e.sink.set_tracking_slider(false); }},
    {control_id::kSaveAsPath, SaveAsNameEnded},
    {1285, [](Event& e) { SelectionProperties(e.program, true); }},
    {1286, [](Event& e) { e.program.AudioSettings(); }},
    {1287, [](Event& e) { e.program.AudioTest(); }},
    {1292, BoolOff},
    {1299, BoolOff},
    {1303, BoolOff},
    {1306, BoolOff},
    {1307, BoolOff},
    {1335, BoolOff},
    {1293, DoubleValue},
    {1310, DoubleValue},
    {1311, DoubleValue},
    {1313, DoubleValue},
    {1326, DoubleValue},
    {1333, DoubleValue},
    {1294, MasterBalance},
    {1334, MasterVolume},
    {1296,
     [](Event& e) {
       e.program.UndoPropertyChanges();
       // Drops only a waiting package panel; another pending action is kept, unlike in
       // SaveAsCancel, which drops them all.
       if (e.program.pending_action == kPendingPackagePanel) e.program.pending_action = kPendingNone;
       e.program.ClosePropertyPanel();
     }},
    {1297, [](Event& e) { e.program.ClosePropertyPanel(); }},
    {1309, [](Event& e) { e.program.ClosePropertyPanel(); }},
    {1298, [](Event& e) { e.program.EnableAccelerators(true), DoubleValue(e); }},
    {1302, [](Event& e) { e.program.EnableAccelerators(true), DoubleValue(e); }},
    {1301, [](Event& e) { e.program.ClearSelectedSound(); }},
    {1308, [](Event& e) { e.program.SelectNextPanelItem(); }},
    {1312, [](Event& e) { e.program.SelectPreviousPanelItem(); }},
    {1324, [](Event& e) { e.program.StopAllSounds(); }},
    {1325, [](Event& e) { e.program.PackageCommand(); }},
    {1330, [](Event& e) { e.program.UndoPropertyChanges(); }},
    {1331, [](Event& e) { e.program.ToggleVideoMode(); }},
    {1332, [](Event& e) { SelectionProperties(e.program, false); }},
    {control_id::kSaveAsSave, SaveAsSave},
    {control_id::kSaveAsCancel, SaveAsCancel},
};

// The storyboard slider follows its thumb while it is held; a track without the thumb (a press
// beside it) moves the storyboard one page toward the value.
void StoryboardSliderTrack(Event& e) {
  StoryboardStrip* board = e.program.storyboard();
  if (board == nullptr) return;
  const double value = DoubleOf(e.control);
  if (e.sink.tracking_slider()) {
    // While the thumb is held the slider's value is taken as the absolute position, from 0 to 1 of
    // the scroll range.
    board->SetScrollFraction(value, true);
    return;
  }
  const int maximum = board->MaxScrollOffset();
  // Guards the division when there is nothing to scroll. At offset 300 of 1200 the fraction is
  // 0.25, so a value of 0.6 goes one page forward, 0.1 one page back, and 0.25 does nothing.
  const double fraction = maximum == 0 ? 0.0 : double(board->ScrollOffset()) / double(maximum);
  if (value > fraction) {
    board->ScrollForward(kPageAmount);
  } else if (value < fraction) {
    board->ScrollBack(kPageAmount);
  }
}

// The controls reported here are the two sliders, whose value changes while the thumb moves.
const Row kTrackRows[] = {
    {control_id::kBinSlider,
     [](Event& e) {
       e.program.ScrollBin(int(e.control->GetInt()));
       e.control->Invalidate(nullptr, TRUE);
     }},
    {control_id::kStoryboardSlider, StoryboardSliderTrack},
};

void Run(TellarionPanelSink& sink, TellarionProgram& program, const Row* rows, std::size_t count,
         INorvControl* control) {
  long id = 0;
  if (!ReadId(control, &id)) return;
  if (Action action = Find(rows, count, id)) {
    // The Event lives on this stack frame and holds the control for the length of the call only,
    // so an action must not keep a pointer to it.
    Event event{sink, program, control, id};
    action(event);
  }
}

}  // namespace


void WriteErrorSubject(TellarionProgram& program, HRESULT code) {
  char subject[64];
  // The cast to 32 bits keeps a negative HRESULT from being widened with its sign: E_FAIL prints
  // as "Error #80004005". With eight digits the subject has 43 characters and fits the buffer.
  std::snprintf(subject, sizeof subject, "Tellarion Error Report (Error #%lX)   ",
                static_cast<unsigned long>(static_cast<std::uint32_t>(code)));
  // Held over both the change and the save, so another thread that takes the same lock cannot
  // write between them.
  std::lock_guard lock(program.log_lock());
  program.log().SetString(keys::kLogErrorSubject, subject);
  program.log().Save();
}

HRESULT TellarionPanelSink::OnDown(INorvControl* control) {
  // The action runs before the two refreshes, so the buttons show its outcome; they are refreshed
  // even when no row matched.
  Run(*this, *program_, kDownRows, std::size(kDownRows), control);
  program_->UpdateMainPanelButtons();
  program_->UpdatePropertyPanel();
  return S_OK;
}

HRESULT TellarionPanelSink::OnClick(INorvControl* control) {
  Run(*this, *program_, kClickRows, std::size(kClickRows), control);
  program_->UpdateMainPanelButtons();
  program_->UpdatePropertyPanel();
  return S_OK;
}

HRESULT TellarionPanelSink::OnTrack(INorvControl* control) {
  // No refresh follows: these rows only scroll, and the button states depend on the number of
  // items and slots, not on the scroll position.
  Run(*this, *program_, kTrackRows, std::size(kTrackRows), control);
  return S_OK;
}

HRESULT TellarionPanelSink::OnRelease(INorvControl*) {
  // A right press in the bin started a caption edit: the release ends it as a left release.
  if (program_->bin_caption_edit && program_->bin_browser() != nullptr)
    program_->bin_browser()->HandleMessage(0, 0, 5);
  return E_NOTIMPL;
}

HRESULT TellarionPanelSink::OnHover(INorvControl* control, WPARAM, LPARAM) {
  // Which control is under the mouse does not matter, only that there is one while the property
  // panel is open.
  if (control != nullptr && program_->property_panel_open) program_->UpdateFileNameLabel();
  return E_NOTIMPL;
}

}  // namespace tellarion::app

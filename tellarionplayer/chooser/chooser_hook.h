// The chooser dialog's own controls: the repeat box, the depth choices and the folding
// Information panel with its help, web-page and support-mail buttons.
#pragma once

#include <string>

#include "win/types.h"
#include "win/user.h"

namespace tellarionplayer {

enum ChooserControl : int {
  kPlaceOfStandardControls = 1119,
  kFileList = 1120,
  kInfoGroup = 1128,
  kInfoHelpText = 1129,
  kInfoWebText = 1130,
  kInfoMailText = 1131,
  kInfoButton = 32771,
  kHelpButton = 32772,
  kWebButton = 32773,
  kMailButton = 32774,
  kRepeatBox = 32775,
  kColours256 = 32776,
  kHighColour = 32777,
};

// The standard dialog grows by this much when the Information panel unfolds.
inline constexpr int kInfoPanelHeight = 85;

// What the chooser starts from and changes: the program's repeat flag and the show's depth
// choice (0 256 colours, 1 15-bit, 2 16-bit), with the engine's grades of the three modes.
class ChooserModel {
 public:
  virtual ~ChooserModel() = default;
  virtual bool Repeat() = 0;
  virtual void SetRepeat(bool on) = 0;
  virtual int DepthChoice() = 0;
  virtual void SetDepthChoice(int choice) = 0;
  virtual int Grade(int mode) = 0;
  // The warnings for a play mode; false when the user declines it.
  virtual bool AcceptPlayMode(int mode) = 0;
  // The help folder with a trailing backslash.
  virtual std::string HelpFolder() = 0;
  virtual void SaveLogWithoutErrorSubject() = 0;
  virtual void SaveLog() = 0;
  virtual std::string SupportAddress() = 0;
};

// Binds the model the hook works on (null: none).
void BindChooserModel(ChooserModel* model);

// Moves the standard dialog's file list 75 pixels to the left (while it stays inside the dialog)
// and ends it 45 pixels further right.
void WidenFileList(HWND list, HWND standard);
// Sets the controls when the dialog is ready: `child` is the template's dialog.
void InitChooserControls(HWND child, ChooserModel& model);
// The template's commands; answers the hook's result.
UINT_PTR ChooserCommand(HWND child, int control, ChooserModel& model);

// The help context of a control in the help file: its own for the player's buttons and boxes,
// one shared context for every other item.
ULONG_PTR ChooserHelpContext(int control);
// WM_HELP: the control's help as a popup from the help file.
UINT_PTR ChooserHelp(HWND child, const HELPINFO& info, ChooserModel& model);
// WM_CONTEXTMENU: "What's this?" over one of the player's controls asks for its help.
UINT_PTR ChooserContextMenu(HWND child);

UINT_PTR CALLBACK ChooserHookProc(HWND child, UINT message, WPARAM wparam, LPARAM lparam);
// EnumWindows callback: centres the chooser (found by its title among the windows the player's
// window owns) on the new screen size (width low word, height high word).
BOOL CALLBACK CenterChooserDialog(HWND window, LPARAM new_screen_size);
void SetChooserOwnerAndTitle(HWND owner, const std::string& title);

bool OpenWithShell(const std::string& path);

}  // namespace tellarionplayer

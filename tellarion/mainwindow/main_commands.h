// The main window's command ids, its accelerator table and the command table: what each
// command does with a show playing and without one.
#pragma once

#include <cstdint>
#include <span>

#include "win/types.h"

namespace tellarion::app {

class MainWindowHost;
class ShowControls;

enum MainCommand : int {
  kCommandHelpDebug = 1025,
  kCommandDebug = 1026,
  kCommandDelete = 1027,
  kCommandInitPlayMode = 1030,
  kCommandCursor = 1031,
  kCommandBalanceLeft = 1032,
  kCommandBalanceRight = 1033,
  kCommandVolumeDown = 1034,
  kCommandVolumeUp = 1035,
  kCommandSoundEnded = 1037,
  kCommandSpace = 1038,
  kCommandToggleAdvance = 1039,
  kCommandStop = 1040,
  kCommandNextPanelItem = 1041,
  kCommandPreviousPanelItem = 1042,
  kCommandStoryboardScrolled = 1045,
  kCommandClose = 1156,
  kCommandDeleteButton = 1158,
  kCommandHome = 1161,
  kCommandEnd = 1162,
  kCommandRight = 1163,
  kCommandLeft = 1164,
  kCommandProperties = 1171,
  kCommandPlay = 1173,
  kCommandPlayFromHere = 1174,
  kCommandPageDown = 1175,
  kCommandPageUp = 1176,
  kCommandNarrate = 1177,
  kCommandScreenSave = 61760,
};

// The wave player's message at the end of a sound (WM_USER + 20).
inline constexpr UINT kMessageSoundEnded = 0x400 + 20;
// A storyboard item to select (wParam), posted by the show-playing thread (WM_USER + 21).
inline constexpr UINT kMessageSelectStoryboardItem = 0x400 + 21;

// The narration recorder's news from its thread: a tick, and the end of the recording.
inline constexpr UINT kMessageNarrationTick = 0x400 + 22;
inline constexpr UINT kMessageNarrationFinished = 0x400 + 23;

// The options button of the main panel.
inline constexpr long kOptionsButtonId = 1171;

struct AcceleratorEntry {
  std::uint16_t virtual_key;
  std::uint8_t modifiers;  // FALT, FCONTROL, FSHIFT bits
  int command;
};

// "TellarionMainAccel" in resource order.
std::span<const AcceleratorEntry> MainAccelerators();

// Carries out a WM_COMMAND of the main window (or of another window of the thread, for which
// close does nothing). The answer is the procedure's result.
LRESULT HandleMainCommand(MainWindowHost& program, ShowControls& show, HWND window, int command, LPARAM lparam);

// The stop sequence (command 1040).
void StopSequence(MainWindowHost& program, ShowControls& show, HWND window);

}  // namespace tellarion::app

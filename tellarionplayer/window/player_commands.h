// The player window's keys and commands: the accelerator table, and what each command asks of
// the show. Kept apart from the window procedure so that the mapping can be checked alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "tellarion/play_controls.h"
#include "tellarion/tellarion_show.h"

namespace tellarionplayer {

enum PlayerCommand : int {
  kCommandCursor = 1031,
  kCommandSpace = 1038,
  kCommandEscape = 1040,
  kCommandClose = 1156,
  kCommandFirst = 1161,
  kCommandLast = 1162,
  kCommandNext = 1163,
  kCommandBack = 1164,
};

// The codes the player hands the show's user input are the show's input kinds.
inline constexpr int kInputFirst = tellarion::kPlayFirst;
inline constexpr int kInputBack = tellarion::kPlayBack;
inline constexpr int kInputHold = tellarion::kPlayWait;
inline constexpr int kInputNext = tellarion::kPlayNext;
inline constexpr int kInputLast = tellarion::kPlayLast;
inline constexpr int kInputAbort = tellarion::kPlayStop;

// The key and mouse messages a thread's queue is cleared of before a dialog or a repeated key.
inline constexpr unsigned kFirstKeyMessage = 0x100;
inline constexpr unsigned kLastKeyMessage = 0x108;
inline constexpr unsigned kFirstMouseMessage = 0x200;
inline constexpr unsigned kLastMouseMessage = 0x209;

struct AcceleratorEntry {
  std::uint16_t virtual_key;
  bool alt;
  int command;
};

// "TellarionMainAccel": End, Escape, Alt+F4, Home, Left, Right, Space, Alt+Q, Alt+X.
std::span<const AcceleratorEntry> MainAccelerators();
std::optional<int> CommandForKey(std::uint16_t virtual_key, bool alt);

// What the window procedure reads and changes of the show.
using PlayerShowControls = tellarion::PlayControls;

// What is left for the window to do after a command has been given to the show.
enum class CommandFollowUp {
  kNone,
  kRepostEscape,    // the engine is busy: drop queued keys, post Escape again
  kShowEnded,       // no show playing: the program's end-of-show handling
  kPlayFromStart,   // Space with no show playing
  kSendEscape,      // close asked during a show: stop it first
  kPostClose,       // close asked with no show playing
};

// Gives a WM_COMMAND of the player window to the show. `is_main_window` is false for other
// windows of the thread (close is the main window's only).
CommandFollowUp HandlePlayerCommand(int command, bool is_main_window, PlayerShowControls& show);

}  // namespace tellarionplayer

/*
 * Looks keys up in a fixed accelerator table and turns commands into calls on the show. Window
 * work is not done here: HandlePlayerCommand returns a CommandFollowUp, and the window procedure
 * carries it out.
 */
#include "window/player_commands.h"

#include <array>

#include "win/user_constants.h"

namespace tellarionplayer {

namespace {

constexpr int kVirtualKeyF4 = 0x73;

constexpr std::array<AcceleratorEntry, 9> kMainAccelerators{{
    {VK_END, false, kCommandLast},
    {VK_ESCAPE, false, kCommandEscape},
    {kVirtualKeyF4, true, kCommandClose},
    {VK_HOME, false, kCommandFirst},
    {VK_LEFT, false, kCommandBack},
    {VK_RIGHT, false, kCommandNext},
    {VK_SPACE, false, kCommandSpace},
    {'Q', true, kCommandClose},
    {'X', true, kCommandClose},
}};

void Step(PlayerShowControls& show, int kind) {
  // The guard leaves Home, End and the arrows without effect when no show is playing.
  if (!show.IsPlaying()) return;
  show.UserInput(kind);
  show.SetManualAdvance(true);
}

}  // namespace

std::span<const AcceleratorEntry> MainAccelerators() { return kMainAccelerators; }

std::optional<int> CommandForKey(std::uint16_t virtual_key, bool alt) {
  for (const AcceleratorEntry& entry : kMainAccelerators) {
    // Alt must match exactly: F4 or Q without Alt finds no command, and neither does Alt+Space.
    if (entry.virtual_key == virtual_key && entry.alt == alt) return entry.command;
  }
  return std::nullopt;
}

CommandFollowUp HandlePlayerCommand(int command, bool is_main_window, PlayerShowControls& show) {
  switch (command) {
    case kCommandSpace:
      if (!show.IsPlaying()) {
        show.SetPlaying(true);
        return CommandFollowUp::kPlayFromStart;
      }
      // The mode is read before it is toggled: under automatic advance Space holds the show and
      // turns manual advance on; the next Space sends kInputNext and turns it off again.
      show.UserInput(show.IsManualAdvance() ? kInputNext : kInputHold);
      show.ToggleManualAdvance();
      return CommandFollowUp::kNone;
    case kCommandEscape:
      // The order matters: a pending start is cancelled by its flag alone, and a busy engine gets
      // a later retry instead of an abort, so AbortShow is reached only when neither holds.
      if (show.IsInitPending()) {
        show.SetInitCancel(true);
        return CommandFollowUp::kNone;
      }
      if (show.IsEngineBusy()) return CommandFollowUp::kRepostEscape;
      if (show.IsPlaying()) {
        show.UserInput(kInputAbort);
        show.AbortShow();
        return CommandFollowUp::kNone;
      }
      return CommandFollowUp::kShowEnded;
    case kCommandClose:
      if (!is_main_window) return CommandFollowUp::kNone;
      return show.IsPlaying() ? CommandFollowUp::kSendEscape : CommandFollowUp::kPostClose;
    case kCommandFirst: Step(show, kInputFirst); return CommandFollowUp::kNone;
    case kCommandLast: Step(show, kInputLast); return CommandFollowUp::kNone;
    case kCommandNext: Step(show, kInputNext); return CommandFollowUp::kNone;
    case kCommandBack: Step(show, kInputBack); return CommandFollowUp::kNone;
    default: return CommandFollowUp::kNone;
  }
}

}  // namespace tellarionplayer

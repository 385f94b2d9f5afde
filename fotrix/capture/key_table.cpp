/*
 * Turns a key and the control's present state into an action and a flag saying whether the key is
 * used up; it carries nothing out itself. Some keys need Ctrl or the shown UI, and get the default
 * decision without them.
 */
#include "capture/key_table.h"

#include "win/user_constants.h"

namespace fotrix {

KeyDecision DecideKey(UINT key, const KeyState& s) {
  const auto run = [](KeyAction action, bool handled = true) { return KeyDecision{action, handled}; };
  // Uses up the key without acting, so a key pressed during work goes no further.
  const auto handled_only = [] { return KeyDecision{KeyAction::None, true}; };
  const bool working = s.busy || s.pad_busy;
  switch (key) {
    case VK_ESCAPE:
    case VK_CANCEL: return run(KeyAction::UserAbort);
    case VK_SPACE: return working ? handled_only() : run(KeyAction::Snap);
    case VK_INSERT:
    case 'C':
      if (s.control) return run(KeyAction::CopyToClipboard);
      return {};
    case 'A': return s.ui_shown ? run(KeyAction::ShowAdjustPage) : KeyDecision{};
    case 'E': return s.ui_shown ? run(KeyAction::ShowSetupPage) : KeyDecision{};
    case 'P':
      if (s.ui_shown && s.control) return working ? handled_only() : run(KeyAction::ApplyAndProcess);
      // Also reached by Ctrl+P while the UI is hidden.
      return run(KeyAction::Preview);
    case 'R': return s.control && s.ui_shown ? run(KeyAction::ResetAdjustments) : KeyDecision{};
    case 'S':
      // Saving waits only for the pad; s.busy does not hold it back.
      if (!s.control) return s.pad_busy ? handled_only() : run(KeyAction::SaveCommand);
      if (!s.ui_shown) return {};
      return s.pad_busy ? handled_only() : run(KeyAction::SaveSetupCommand);
    case 'V': return run(KeyAction::ToggleTermination);
    case VK_F1: return s.ui_shown ? run(KeyAction::LaunchHelp) : KeyDecision{};
    // F6 processes again but leaves the key to the framework as well.
    case VK_F6: return s.busy ? KeyDecision{} : run(KeyAction::ApplyAndProcess, false);
    default: return {};
  }
}

}  // namespace fotrix

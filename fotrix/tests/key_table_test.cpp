// The keys of the control window: the action each runs and whether it counts as handled, with
// and without the Control key, the UI shown, and the control or its pad busy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/key_table.h"
#include "win/user_constants.h"

namespace fotrix {
namespace {

using A = KeyAction;

// Action and handled are checked separately because neither follows from the other. Space while
// busy runs nothing yet counts as handled, while F6 runs ApplyAndProcess and still counts as not
// handled.
TEST(KeyTable, EachKeysActionAndWhetherItIsHandled) {
  struct Case {
    const char* name;
    UINT key;
    KeyState state;  // control, ui shown, busy, pad busy
    A action;
    bool handled;
  };
  // The states are filled by position, in the order noted at Case::state. Note that busy also has
  // the UI shown, so the two "while busy" rows are not the plain state with one flag changed,
  // whereas pad is exactly that.
  const KeyState plain{}, ctrl{true, false, false, false}, ui{false, true, false, false},
      ctrl_ui{true, true, false, false}, busy{false, true, true, false}, pad{false, false, false, true},
      ctrl_ui_pad{true, true, false, true};
  // Many rows come in pairs that differ in one flag, to pin down which flag decides. Ctrl+P falls
  // back to Preview when the UI is hidden, but Ctrl+S and Ctrl+R then do nothing and are not
  // handled. A busy pad turns Ctrl+S with the UI into no action, still handled. When adding a key,
  // give it rows for both sides of each flag it depends on.
  const std::vector<Case> cases = {
      {"Escape", VK_ESCAPE, plain, A::UserAbort, true},
      {"Ctrl+Break", VK_CANCEL, ctrl, A::UserAbort, true},
      {"Space", VK_SPACE, plain, A::Snap, true},
      {"Space while busy", VK_SPACE, busy, A::None, true},
      {"Space while the pad is busy", VK_SPACE, pad, A::None, true},
      {"Ctrl+Insert", VK_INSERT, ctrl, A::CopyToClipboard, true},
      {"Ctrl+C", 'C', ctrl, A::CopyToClipboard, true},
      {"C", 'C', plain, A::None, false},
      {"Insert", VK_INSERT, plain, A::None, false},
      {"A with the UI", 'A', ui, A::ShowAdjustPage, true},
      {"A without", 'A', plain, A::None, false},
      {"E with the UI", 'E', ui, A::ShowSetupPage, true},
      {"E without", 'E', plain, A::None, false},
      {"Ctrl+P with the UI", 'P', ctrl_ui, A::ApplyAndProcess, true},
      {"Ctrl+P with the UI, pad busy", 'P', ctrl_ui_pad, A::None, true},
      {"P with the UI", 'P', ui, A::Preview, true},
      {"Ctrl+P without the UI", 'P', ctrl, A::Preview, true},
      {"Ctrl+R with the UI", 'R', ctrl_ui, A::ResetAdjustments, true},
      {"Ctrl+R without", 'R', ctrl, A::None, false},
      {"R with the UI", 'R', ui, A::None, false},
      {"S", 'S', plain, A::SaveCommand, true},
      {"S while the pad is busy", 'S', pad, A::None, true},
      {"Ctrl+S with the UI", 'S', ctrl_ui, A::SaveSetupCommand, true},
      {"Ctrl+S with the UI, pad busy", 'S', ctrl_ui_pad, A::None, true},
      {"Ctrl+S without the UI", 'S', ctrl, A::None, false},
      {"V", 'V', plain, A::ToggleTermination, true},
      {"F1 with the UI", VK_F1, ui, A::LaunchHelp, true},
      {"F1 without", VK_F1, plain, A::None, false},
      {"F6", VK_F6, plain, A::ApplyAndProcess, false},
      {"F6 while busy", VK_F6, busy, A::None, false},
      {"X", 'X', ctrl_ui, A::None, false},
  };
  // The expectations do not stop the loop, so one run reports each wrong row, labelled with its
  // name.
  for (const Case& c : cases) {
    const KeyDecision decision = DecideKey(c.key, c.state);
    EXPECT_EQ(decision.action, c.action) << c.name;
    EXPECT_EQ(decision.handled, c.handled) << c.name;
  }
}

}  // namespace
}  // namespace fotrix

// MessageBeep on the null audio device: nothing is played, and every beep is logged with the
// sound it asked for, for the tests of controls that beep.
#include <gtest/gtest.h>

#include <vector>

#include "norv/desktop_test.h"
#include "win/user.h"

namespace {

TEST(BeepLog, EveryBeepIsLoggedWithItsKind) {
  norv::desktop::clear_beep_log();
  const std::vector<UINT> kinds = {0x30, MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK, MB_OK,
                                   0xFFFFFFFF, 0x30};
  for (UINT kind : kinds) EXPECT_TRUE(MessageBeep(kind));
  EXPECT_EQ(norv::desktop::beep_log(), kinds);
  norv::desktop::clear_beep_log();
  EXPECT_TRUE(norv::desktop::beep_log().empty());
}

TEST(BeepLog, AMessageBoxWithAnIconSoundsItsKind) {
  norv::desktop::clear_beep_log();
  norv::desktop::set_message_box_answer([](const std::string&, const std::string&, UINT) { return IDOK; });
  MessageBoxA(nullptr, "plain", "box", MB_OK);
  MessageBoxA(nullptr, "warning", "box", MB_OK | MB_ICONEXCLAMATION);
  MessageBoxA(nullptr, "stop", "box", MB_YESNO | MB_ICONHAND);
  norv::desktop::set_message_box_answer({});
  EXPECT_EQ(norv::desktop::beep_log(), (std::vector<UINT>{MB_ICONEXCLAMATION, MB_ICONHAND}));
}

}  // namespace

/*
 * Follows a key press from the accelerator table to its effect on the show. CommandForKey turns a
 * key and its Alt state into a command, and the resource table that the window loads is held to
 * the same entries. HandlePlayerCommand then acts on the show through PlayerShowControls and
 * returns a follow-up, which names what is left for the caller to do. The fake controls are plain
 * flags, so each state of the show can be set up directly, with no window or engine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "window/player_commands.h"

namespace tellarionplayer {
namespace {

// The Alt state has to match exactly: Q without Alt and Space with Alt give no command.
TEST(MainAccelerators, KeysGiveTheirCommands) {
  const struct {
    std::uint16_t key;
    bool alt;
    std::optional<int> command;
  } cases[] = {
      {VK_END, false, kCommandLast},   {VK_ESCAPE, false, kCommandEscape}, {0x73, true, kCommandClose},
      {VK_HOME, false, kCommandFirst}, {VK_LEFT, false, kCommandBack},     {VK_RIGHT, false, kCommandNext},
      {VK_SPACE, false, kCommandSpace}, {'Q', true, kCommandClose},        {'X', true, kCommandClose},
      {'Q', false, std::nullopt},      {0x73, false, std::nullopt},        {VK_SPACE, true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandForKey(c.key, c.alt), c.command) << c.key << " alt " << c.alt;
  // Nine is the number of rows above that give a command, so an entry added to the table without a
  // row here fails.
  EXPECT_EQ(MainAccelerators().size(), 9u);
}

// The window loads its keys from the program's resources by name; without the table no key
// would reach the show while it plays.
TEST(MainAccelerators, TheProgramsResourceTableHoldsTheKeys) {
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), "TellarionMainAccel");
  ASSERT_NE(table, nullptr);
  // Room for more than the nine expected entries, so that surplus ones in the resource show up in
  // the count.
  ACCEL loaded[16]{};
  const int count = CopyAcceleratorTableA(table, loaded, 16);
  // The loop indexes MainAccelerators by the loaded count, so a mismatch must stop the test here.
  // Entries are compared in order as well.
  ASSERT_EQ(count, int(MainAccelerators().size()));
  for (int i = 0; i < count; ++i) {
    const AcceleratorEntry& entry = MainAccelerators()[std::size_t(i)];
    EXPECT_EQ(loaded[i].key, entry.virtual_key) << i;
    EXPECT_EQ(loaded[i].cmd, entry.command) << i;
    // FVIRTKEY makes the entry match a virtual key rather than a character. Comparing the whole
    // value also rules out an unwanted Shift or Control.
    EXPECT_EQ(loaded[i].fVirt, FVIRTKEY | (entry.alt ? FALT : 0)) << i;
  }
  EXPECT_TRUE(DestroyAcceleratorTable(table));
}

// The setters change the flags the getters return, so a second command sees what the first one
// did. UserInput and AbortShow only record: the show still counts as playing after them.
class FakeControls : public PlayerShowControls {
 public:
  bool playing = false, manual = false, init_pending = false, busy = false;
  std::vector<int> inputs;
  bool init_cancel = false, aborted = false;
  bool IsPlaying() override { return playing; }
  void SetPlaying(bool on) override { playing = on; }
  void UserInput(int kind) override { inputs.push_back(kind); }
  bool IsManualAdvance() override { return manual; }
  void SetManualAdvance(bool on) override { manual = on; }
  void ToggleManualAdvance() override { manual = !manual; }
  bool IsInitPending() override { return init_pending; }
  void SetInitCancel(bool on) override { init_cancel = on; }
  bool IsEngineBusy() override { return busy; }
  void AbortShow() override { aborted = true; }
};

TEST(HandlePlayerCommand, NavigationKeysStepAPlayingShowAndTurnOnManualAdvance) {
  const struct {
    int command;
    int input;
  } cases[] = {{kCommandFirst, kInputFirst}, {kCommandLast, kInputLast}, {kCommandNext, kInputNext},
               {kCommandBack, kInputBack}};
  for (const auto& c : cases) {
    FakeControls show;
    show.playing = true;
    EXPECT_EQ(HandlePlayerCommand(c.command, true, show), CommandFollowUp::kNone);
    EXPECT_EQ(show.inputs, std::vector<int>{c.input});
    EXPECT_TRUE(show.manual);
    // With no show playing, the same command must send no input.
    FakeControls idle;
    HandlePlayerCommand(c.command, true, idle);
    EXPECT_TRUE(idle.inputs.empty());
  }
}

// The first press finds manual advance off, sends a hold and turns it on. The second finds it on,
// sends a step to the next item and turns it off again.
TEST(HandlePlayerCommand, SpaceHoldsThenMovesOnAndReturnsToTimedAdvance) {
  FakeControls show;
  show.playing = true;
  HandlePlayerCommand(kCommandSpace, true, show);
  EXPECT_TRUE(show.manual);
  HandlePlayerCommand(kCommandSpace, true, show);
  EXPECT_EQ(show.inputs, (std::vector<int>{kInputHold, kInputNext}));
  EXPECT_FALSE(show.manual);

  FakeControls idle;
  // With nothing playing, the handler marks the show as playing itself and leaves the actual start
  // to the caller.
  EXPECT_EQ(HandlePlayerCommand(kCommandSpace, true, idle), CommandFollowUp::kPlayFromStart);
  EXPECT_TRUE(idle.playing);
}

// The states are tried in a fixed order: pending initialisation, then a busy engine, then a
// playing show, then none of these.
TEST(HandlePlayerCommand, EscapeCancelsInitWaitsForTheEngineAbortsOrEndsTheShow) {
  FakeControls initialising;
  initialising.init_pending = true;
  // Busy is set as well, to show that cancelling the initialisation comes before waiting for the
  // engine.
  initialising.busy = true;
  EXPECT_EQ(HandlePlayerCommand(kCommandEscape, true, initialising), CommandFollowUp::kNone);
  EXPECT_TRUE(initialising.init_cancel);

  FakeControls busy;
  busy.busy = true;
  busy.playing = true;
  EXPECT_EQ(HandlePlayerCommand(kCommandEscape, true, busy), CommandFollowUp::kRepostEscape);
  // No input reaches the show while the engine is busy; the key is to be posted again, so the
  // abort is put off and not lost.
  EXPECT_TRUE(busy.inputs.empty());

  FakeControls playing;
  playing.playing = true;
  EXPECT_EQ(HandlePlayerCommand(kCommandEscape, true, playing), CommandFollowUp::kNone);
  // Aborting takes both steps, the input to the show and the call to AbortShow.
  EXPECT_EQ(playing.inputs, std::vector<int>{kInputAbort});
  EXPECT_TRUE(playing.aborted);

  FakeControls idle;
  EXPECT_EQ(HandlePlayerCommand(kCommandEscape, true, idle), CommandFollowUp::kShowEnded);
}

TEST(HandlePlayerCommand, CloseStopsAShowFirstAndIsTheMainWindowsOnly) {
  FakeControls playing;
  playing.playing = true;
  // A playing show is not closed directly: the caller is asked to send Escape, which goes through
  // the abort handling above.
  EXPECT_EQ(HandlePlayerCommand(kCommandClose, true, playing), CommandFollowUp::kSendEscape);
  FakeControls idle;
  EXPECT_EQ(HandlePlayerCommand(kCommandClose, true, idle), CommandFollowUp::kPostClose);
  EXPECT_EQ(HandlePlayerCommand(kCommandClose, false, idle), CommandFollowUp::kNone);
  // An unknown command number does nothing, even while a show plays.
  EXPECT_EQ(HandlePlayerCommand(4242, true, playing), CommandFollowUp::kNone);
}

}  // namespace
}  // namespace tellarionplayer

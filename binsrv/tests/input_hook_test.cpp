// The input hook and the caret timer on the headless desktop: key codes and characters on the
// US layout with the locks, held keys with repeats and their key-up, focus hand-overs with the
// waiting list and the host's message, rings that keep the newest 16 events, one subclassing per
// window undone with its last client, and windowless timers on the layer's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binsrv/binsrv_ids.h"
#include "binsrv/input_hook.h"
#include "frame/class_table.h"
#include "norv/desktop_test.h"
#include "support/input_support.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace binsrv {
namespace {

using test::HostWindow;
using test::Recorder;

// Simulated key presses on the headless desktop pass through the hook to its clients, and the
// tests compare the text a Recorder collects with an expected line. The fixture owns the host
// window, the hook and the clients that Attach hands out. Posted keys take effect when
// run_until_idle pumps them, so a test pumps after pressing and before looking at results. The
// timer test stands apart: it needs no window, and sleeps past the interval and pumps to collect
// its ticks.
class InputHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateObjectByClsid(CLSID_InputHook, IID_IInputHook, reinterpret_cast<void**>(&hook_)), S_OK);
  }
  void TearDown() override {
    // Gives back the one reference held per client. A test that releases its clients itself has to
    // empty clients_ first, or they would be released twice.
    for (IInputState* client : clients_) client->Release();
    hook_->Release();
    // Keys left down would reach the next test.
    for (int vk : {VK_LSHIFT, VK_LCONTROL}) norv::desktop::key_up(vk);
    // The pump comes after the clients are released, because the recorders are locals of the test
    // body and no longer exist here.
    norv::desktop::run_until_idle();
  }

  // With direct set, the recorder hears of keys while they are pumped; without it, events wait
  // until Deliver is called. The reference belongs to clients_, so callers use the pointer without
  // releasing it.
  IInputState* Attach(Recorder& recorder, bool direct = true, DWORD mask = 0x1F) {
    IInputState* client = nullptr;
    EXPECT_EQ(hook_->Attach(host_.window(), direct ? TRUE : FALSE, &client), S_OK);
    client->SetListener(mask, &recorder);
    clients_.push_back(client);
    return client;
  }

  HostWindow host_;
  IInputHook* hook_ = nullptr;
  std::vector<IInputState*> clients_;
};

TEST_F(InputHookTest, NullArgumentsAreRefused) {
  IInputState* client = nullptr;
  EXPECT_EQ(hook_->Attach(nullptr, TRUE, &client), BIN_E_INPUT_ARGUMENT);
  EXPECT_EQ(hook_->Attach(host_.window(), TRUE, nullptr), BIN_E_INPUT_OUT2);
  EXPECT_EQ(hook_->Reserved4(0, 0, 0), E_FAIL);
}

TEST_F(InputHookTest, CharactersOfTheUsLayoutWithLocks) {
  Recorder recorder;
  IInputState* client = Attach(recorder);
  ASSERT_EQ(client->TakeFocus(), S_OK);
  // Letters are asked for by their capital's code, so 'A' without Shift gives 'a'. A failing call
  // still writes 127 as the character.
  struct Case {
    std::vector<int> held;  // virtual keys held down while asking
    LONG code;
    HRESULT result;
    LONG character;
  };
  const Case cases[] = {
      {{}, 'A', S_OK, 'a'},
      {{VK_LSHIFT}, 'A', S_OK, 'A'},
      {{VK_LSHIFT}, '2', S_OK, '@'},
      {{VK_LSHIFT}, 0x27, S_OK, '"'},
      {{}, 0x60, S_OK, '`'},
      {{VK_LSHIFT}, 0x5C, S_OK, '|'},
      {{}, 0x95, BIN_E_INPUT_NO_CHARACTER, 127},
      {{}, 0x9C, S_OK, '*'},
      {{}, BIN_KEY_LEFT, BIN_E_INPUT_NO_CHARACTER, 127},
      {{VK_LCONTROL}, 'C', E_FAIL, 127},
      {{}, 0x100, BIN_E_INPUT_ARGUMENT, 127},
  };
  for (const Case& c : cases) {
    // The held keys are pumped before the question and lifted and pumped after it, so that no row
    // inherits the modifiers of the row before.
    for (int vk : c.held) norv::desktop::key_down(vk);
    norv::desktop::run_until_idle();
    LONG character = 0;
    EXPECT_EQ(client->GetChar(c.code, &character), c.result) << c.code;
    EXPECT_EQ(character, c.character) << c.code;
    for (int vk : c.held) norv::desktop::key_up(vk);
    norv::desktop::run_until_idle();
  }
  EXPECT_EQ(client->GetChar('A', nullptr), BIN_E_INPUT_OUT);
  // Caps Lock inverts the letters' shift; Num Lock gives the pad's digits.
  norv::desktop::key_press(VK_CAPITAL);
  norv::desktop::key_press(VK_NUMLOCK);
  // Shift and Caps Lock cancel each other, so the first answer is 'a'; with Shift lifted, Caps
  // Lock alone gives 'A'.
  norv::desktop::key_down(VK_LSHIFT);
  norv::desktop::run_until_idle();
  LONG character = 0;
  EXPECT_EQ(client->GetChar('A', &character), S_OK);
  EXPECT_EQ(character, 'a');
  norv::desktop::key_up(VK_LSHIFT);
  norv::desktop::run_until_idle();
  EXPECT_EQ(client->GetChar('A', &character), S_OK);
  EXPECT_EQ(character, 'A');
  // The same code had no character in the table above, where Num Lock was off.
  EXPECT_EQ(client->GetChar(0x95, &character), S_OK);
  EXPECT_EQ(character, '5');
  LONG caps = 0, num = 0;
  // The third out pointer may be null when the caller doesn't want that lock.
  ASSERT_EQ(client->GetLocks(&caps, &num, nullptr), S_OK);
  EXPECT_EQ(caps, 1);
  EXPECT_EQ(num, 1);
  // Locks are toggles of the desktop, which TearDown doesn't reset, so a second press turns each
  // off for the next test.
  norv::desktop::key_press(VK_CAPITAL);
  norv::desktop::key_press(VK_NUMLOCK);
  norv::desktop::run_until_idle();
}

TEST_F(InputHookTest, CtrlCIsAKeyWithoutCharacter) {
  Recorder recorder;
  IInputState* client = Attach(recorder);
  ASSERT_EQ(client->TakeFocus(), S_OK);
  norv::desktop::key_down(VK_LCONTROL);
  norv::desktop::key_press('C');
  norv::desktop::run_until_idle();
  // The modifiers' own state comes from the system as each key is processed: they report no
  // key-down of their own.
  EXPECT_EQ(recorder.Text(), "gained down:43 up:43");
  const BYTE* keys = nullptr;
  ASSERT_EQ(client->GetKeyTable(&keys), S_OK);
  // Control was never lifted in this test, so the table still shows it down; TearDown lifts it.
  EXPECT_EQ(keys[BIN_KEY_CONTROL], 1);
}

TEST_F(InputHookTest, HeldKeyRepeatsAndEndsWithAKeyUp) {
  Recorder recorder;
  IInputState* client = Attach(recorder);
  ASSERT_EQ(client->TakeFocus(), S_OK);
  norv::desktop::key_down(VK_RETURN);
  // A further key-down without a key-up between counts as a repeat: three downs give one down and
  // two repeats.
  norv::desktop::key_down(VK_RETURN);
  norv::desktop::key_down(VK_RETURN);
  norv::desktop::key_up(VK_RETURN);
  norv::desktop::run_until_idle();
  EXPECT_EQ(recorder.Text(), "gained down:C4 repeat:C4 repeat:C4 up:C4");
  LONG down = 1;
  ASSERT_EQ(client->IsKeyDown(BIN_KEY_ENTER, &down), S_OK);
  EXPECT_EQ(down, 0);
}

TEST_F(InputHookTest, FocusPassesThroughTheWaitingList) {
  Recorder first, second;
  IInputState* a = Attach(first);
  IInputState* b = Attach(second);
  ASSERT_EQ(a->TakeFocus(), S_OK);
  EXPECT_EQ(a->TakeFocus(), BIN_E_INPUT_HAS_FOCUS);
  ASSERT_EQ(b->TakeFocus(), S_OK);
  EXPECT_EQ(a->Deliver(), BIN_E_INPUT_NOT_FOCUSED);
  // The waiting first client gets the focus back without asking. Neither its return nor its
  // refused second take sends the host a message.
  ASSERT_EQ(b->ReleaseFocus(), S_OK);
  EXPECT_EQ(first.Text(), "gained lost gained");
  EXPECT_EQ(second.Text(), "gained lost");
  // The host heard of each take (1) and give-back (0).
  EXPECT_EQ(host_.focus_messages(), (std::vector<LPARAM>{1, 1, 0}));
  norv::desktop::key_press('K');
  norv::desktop::run_until_idle();
  EXPECT_EQ(first.Text(), "gained lost gained down:4B up:4B");
}

TEST_F(InputHookTest, QueuedClientSeesTheNewestSixteenEvents) {
  Recorder recorder;
  IInputState* client = Attach(recorder, false, BIN_INPUT_KEY_DOWN);
  ASSERT_EQ(client->TakeFocus(), S_OK);
  // Seventeen presses: the window's ring keeps the last sixteen events.
  for (int i = 0; i < 17; ++i) norv::desktop::key_down('A' + i);
  norv::desktop::run_until_idle();
  EXPECT_EQ(recorder.Text(), "");
  ASSERT_EQ(client->Deliver(), S_OK);
  ASSERT_EQ(client->Deliver(), S_OK);
  std::string expected;
  // Starts at 1 because 'A', the oldest of the seventeen, was pushed out: the text runs from
  // down:42 for 'B' to down:51 for 'Q'.
  for (int i = 1; i < 17; ++i) expected += (i > 1 ? " down:" : "down:") + test::hex('A' + i);
  EXPECT_EQ(recorder.Text(), expected);
  LONG size = 0;
  EXPECT_EQ(client->SetQueueSize(4), S_OK);
  EXPECT_EQ(client->GetQueueSize(&size), S_OK);
  EXPECT_EQ(size, 4);
  // TearDown lifts only Shift and Control, so these letters must be lifted here.
  for (int i = 0; i < 17; ++i) norv::desktop::key_up('A' + i);
  norv::desktop::run_until_idle();
}

TEST_F(InputHookTest, OneSubclassingUndoneByTheLastClient) {
  const LONG_PTR own = GetWindowLongPtrA(host_.window(), GWL_WNDPROC);
  Recorder recorder;
  IInputState* a = Attach(recorder);
  const LONG_PTR hooked = GetWindowLongPtrA(host_.window(), GWL_WNDPROC);
  EXPECT_NE(hooked, own);
  IInputState* b = Attach(recorder);
  EXPECT_EQ(GetWindowLongPtrA(host_.window(), GWL_WNDPROC), hooked);
  // Both clients are released by hand below; leaving them listed would make TearDown release them
  // again.
  clients_.clear();
  a->Release();
  EXPECT_EQ(GetWindowLongPtrA(host_.window(), GWL_WNDPROC), hooked);
  b->Release();
  EXPECT_EQ(GetWindowLongPtrA(host_.window(), GWL_WNDPROC), own);
}

// Keeps the registration's address for comparison only and takes no reference to it.
struct TimerRecorder final : ICaretTimerListener {
  HRESULT OnTimer(ITimerRegistration* registration) override {
    last = registration;
    ++ticks;
    return S_OK;
  }
  ITimerRegistration* last = nullptr;
  int ticks = 0;
};

TEST(CaretTimerTest, RunsWindowlessTimersUntilReleased) {
  ICaretTimer* timer = nullptr;
  ASSERT_EQ(CreateObjectByClsid(CLSID_CaretTimer, IID_ICaretTimer, reinterpret_cast<void**>(&timer)), S_OK);
  ICaretTimer* again = nullptr;
  ASSERT_EQ(CreateObjectByClsid(CLSID_CaretTimer, IID_ICaretTimer, reinterpret_cast<void**>(&again)), S_OK);
  // A second creation while the first object lives gives the same object, with a reference of its
  // own to release.
  EXPECT_EQ(again, timer);
  again->Release();
  TimerRecorder recorder;
  ITimerRegistration* registration = nullptr;
  EXPECT_EQ(timer->Start(400, nullptr, &registration), BIN_E_INPUT_OUT);
  EXPECT_EQ(timer->Start(400, &recorder, nullptr), BIN_E_INPUT_OUT2);
  ASSERT_EQ(timer->Start(400, &recorder, &registration), S_OK);
  // The registration alone must keep the timer running, as the ticks below come after this
  // release.
  timer->Release();
  LONG interval = 0;
  ASSERT_EQ(registration->GetInterval(&interval), S_OK);
  EXPECT_EQ(interval, 400);
  for (int i = 0; i < 3; ++i) {
    // Each sleep runs just past the 400 interval, so each pump delivers one tick and three turns
    // give three.
    Sleep(401);
    norv::desktop::run_until_idle();
  }
  EXPECT_EQ(recorder.ticks, 3);
  EXPECT_EQ(recorder.last, registration);
  registration->Release();
  // Two more intervals pass, yet the count stays at 3 because the registration is gone.
  Sleep(801);
  norv::desktop::run_until_idle();
  EXPECT_EQ(recorder.ticks, 3);
}

}  // namespace
}  // namespace binsrv

/*
 * Builds small shows as lists of items, plays them through a ShowPlayer and compares what the
 * player sent to a recording engine, command by command, with the expected lines. The host and the
 * scripted user write into the same record, so the order of reports, selections and user commands
 * is checked along with the engine's commands. A play blocks its caller until it ends, so a
 * command during a play comes either from the engine's on_command hook or from a second thread
 * that was started first. Items, hook and engine settings must therefore be in place before the
 * play begins. Later tests steer an effect frame by frame, and check directly how items are chosen
 * for step-through and for previews.
 */
#include "play/show_player.h"

#include "play/preview_items.h"
#include "stepthrough/step_through_selection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "norv/test_support.h"
#include "recording_engine.h"
#include "test_paths.h"

namespace tellarion {
namespace {

using Lines = std::vector<std::string>;

// The program's side: reports and the storyboard land in the engine's record, so one list shows
// their order among the commands.
class RecordingHost final : public PlayHost {
 public:
  explicit RecordingHost(test::RecordingEngine* engine) : engine_(engine) {}
  // The code is reduced to 1 for a failure (a negative HRESULT) and 0 otherwise, and the text is
  // kept whole. Tests that expect a "queued(" line must therefore give the full path or compare
  // only its start.
  void QueueReport(HRESULT code, const char*, const std::string& text) override {
    engine_->Note("queued(" + std::to_string(code < 0) + "," + text + ")");
  }
  void ReportError(HRESULT, const char*, const std::string& text) override {
    engine_->Note("report(" + Short(text) + ")");
  }
  // The note is written before the answer, so a selection shows in the record even when storyboard
  // is false.
  bool SelectStoryboardItem(int index) override {
    engine_->Note("select(" + std::to_string(index) + ")");
    return storyboard;
  }
  // The size is filled in whatever the answer; these are the 80 and 60 that come back in
  // cmdGraphicsMakeIcon.
  bool StoryboardIconSize(int* width, int* height) override {
    *width = 80;
    *height = 60;
    return storyboard;
  }
  bool FullSizeIcon() override { return false; }
  bool storyboard = true;

 private:
  // Cuts the folder out of a message so that expected lines don't depend on where the test folder
  // lies. The part up to the first colon and the two spaces after it stays, followed by what
  // stands after the last backslash: "Invalid graphic file:  C:\x\gone.jpg" becomes "Invalid
  // graphic file:  gone.jpg". A text without a backslash is returned as it is.
  static std::string Short(const std::string& text) {
    std::size_t slash = text.find_last_of('\\');
    return slash == std::string::npos ? text : text.substr(0, text.find(':') + 3) + text.substr(slash + 1);
  }
  test::RecordingEngine* engine_;
};

// Plays the user at the keyboard: each time the play waits for a command it gets the next one
// of the script ("next" when the script is used up) and the record notes it.
class ScriptedUser {
 public:
  // With a gate, the user answers only waits that follow a command of that name.
  ScriptedUser(ShowPlayer* player, test::RecordingEngine* engine, std::deque<int> script, std::string gate = "")
      : player_(player), engine_(engine), script_(std::move(script)), gate_(std::move(gate)),
        thread_([this] { Run(); }) {}
  // Ends the loop and waits for the thread, which uses the player and the engine through plain
  // pointers. Both must outlive the user, as they do when the user is a local of the test and they
  // belong to the fixture.
  ~ScriptedUser() {
    done_ = true;
    thread_.join();
  }

 private:
  void Run() {
    while (!done_) {
      // The thread polls once a millisecond instead of being woken, so an answer can come slightly
      // after the pause begins.
      if (player_->IsPaused() && Gated()) {
        int command = kPlayNext;
        if (!script_.empty()) {
          command = script_.front();
          script_.pop_front();
        }
        // The note goes in before the command is given. The other way round, the play could wake
        // and record its next command ahead of the "user(" line, and the expected order would hold
        // only sometimes.
        engine_->Note("user(" + std::to_string(command) + ")");
        player_->SetPlayCommand(command);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Looks only at the last line of the record. With the gate "select(", a record ending in
  // "select(0)" lets the user answer; the answer then makes "user(4)" the last line, which shuts
  // the gate until the next selection. So one gated line gets one answer, even if the player still
  // reports a pause for a moment.
  bool Gated() {
    if (gate_.empty()) return true;
    Lines lines = engine_->lines();
    return !lines.empty() && lines.back().starts_with(gate_);
  }
  ShowPlayer* player_;
  test::RecordingEngine* engine_;
  std::deque<int> script_;
  std::string gate_;
  std::atomic<bool> done_{false};
  // Must stay the last member: the thread starts running as soon as it is constructed, and members
  // are initialised in the order of their declaration. Run would otherwise read the script, the
  // gate or done_ before they exist.
  std::thread thread_;
};

// A second engine, host and player for a test that plays the same items twice.
struct Rig {
  Rig() { player.set_header_pause_ms(0); }
  // Declared ahead of the host and the player, which both keep its address; it is thus built
  // before them and destroyed after them.
  test::RecordingEngine engine;
  RecordingHost host{&engine};
  ShowPlayer player{&engine, &host};
};

class ShowPlayerTest : public ::testing::Test {
 protected:
  // Pictures, effects and sounds hold a single byte, since the recording engine gets by without
  // real content and the player needs only to find the files. The colour files are read for their
  // values: the 200, 10 and 20 of red.clr turn up in the expected commands.
  void SetUp() override {
    folder_ = norv::test::fresh_dir("player");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "wipe.nfx", "fade.fde", "a.wav", "e.wav",
                             "bg.wav"})
      test::WriteBytes(folder_ / name, "x");
    test::WriteBytes(folder_ / "black.clr", "Red=0\r\nGreen=0\r\nBlue=0\r\n");
    test::WriteBytes(folder_ / "red.clr", "Red=200\r\nGreen=10\r\nBlue=20\r\n");
    player_.set_header_pause_ms(0);
  }
  std::string Path(const std::string& name) { return test::WinPath(folder_ / name); }
  // Returns a reference to the stored copy, so a test can go on setting its fields. Because items_
  // is a std::list, the reference stays valid while more items are added, and ends only with
  // items_.clear().
  ShowObject& Add(const std::string& name, int kind) {
    ShowObject item(Path(name).c_str());
    item.type = kind;
    items_.push_back(item);
    return items_.back();
  }
  ShowObject& Picture(const std::string& name) { return Add(name, kContentPicture); }
  // Passes pointers to items_ and show_ themselves, so what the test sets in them before the call
  // is what gets played. Returns when the play is over, with the player's own result.
  bool Play(int start = 0, bool play_from = false) {
    PlayRequest request;
    request.items = &items_;
    request.show_object = &show_;
    request.start_index = start;
    request.play_from = play_from;
    return player_.PlayShowObjects(request);
  }

  std::filesystem::path folder_;
  test::RecordingEngine engine_;
  RecordingHost host_{&engine_};
  ShowPlayer player_{&engine_, &host_};
  std::list<ShowObject> items_;
  ShowObject show_;
};

// The header and the first item's fade-in start every full play.
const Lines kStart = {"cmdGraphicsSetBackgroundColor(0,0,0)", "CommandLine(PrintStatus)",
                      "cmdGraphicsLoadFile(a.jpg,0,0.5,0.5,0,->,1)", "cmdEffectsFadeFromColor(1,0,0,0,1.25)",
                      "cmdGraphicsFree(1)", "cmdTimerStart()"};
// The usual ending: wait for the overlay sound, fade to black, fade out the audio. Plays that end
// without the fade, for example because the screen is already black, list the two audio lines on
// their own.
const Lines kTrailer = {"cmdAudioWaitForOverlay()", "cmdEffectsFadeToColor(0,0,0,1.25)", "cmdAudioFadeOut(2)"};

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ShowPlayerTest, SinglePicture) {
  Picture("a.jpg");
  EXPECT_TRUE(Play());
  EXPECT_EQ(engine_.lines(), Join({kStart, {"cmdTimerWait(2)"}, kTrailer}));
}

// b.jpg is loaded once, as the picture the effect leads to, and then stays as the item on show, so
// its own Duration gives the last wait of 3. The effect and b.jpg are loaded before
// cmdTimerWait(2), which means the preparation falls within the time a.jpg is on the screen.
TEST_F(ShowPlayerTest, EffectShowsThePictureAfterItOnce) {
  Picture("a.jpg");
  Add("wipe.nfx", kContentEffect);
  Picture("b.jpg").Duration = 3.0;
  EXPECT_TRUE(Play());
  EXPECT_EQ(engine_.lines(),
            Join({kStart,
                  {"cmdEffectsLoadFile(wipe.nfx,->,1)", "cmdEffectsGetInfo(1)",
                   "cmdGraphicsLoadFile(b.jpg,0,0.5,0.5,0,->,1)", "cmdTimerWait(2)", "cmdEffectsPlay(1,1,1)",
                   "cmdEffectsFree(1)", "cmdGraphicsFree(1)", "cmdTimerStart()", "cmdTimerWait(3)"},
                  kTrailer}));
}

// With nothing after the effect, black is loaded as its target, and the ending needs no fade. In a
// looping show the target is the first item again, which is then not loaded a second time when its
// turn comes.
TEST_F(ShowPlayerTest, LastEffectPlaysIntoBlackOrIntoTheFirstItemWhenTheShowLoops) {
  const Lines effect_start = {"cmdEffectsLoadFile(wipe.nfx,->,1)", "cmdEffectsGetInfo(1)"};
  const Lines effect_end = {"cmdTimerWait(2)", "cmdEffectsPlay(1,1,1)", "cmdEffectsFree(1)", "cmdGraphicsFree(1)"};
  Picture("a.jpg");
  Add("wipe.nfx", kContentEffect);
  EXPECT_TRUE(Play());
  EXPECT_EQ(engine_.lines(), Join({kStart, effect_start, {"cmdGraphicsLoadColor(0,0,0,->,1)"}, effect_end,
                                   {"cmdAudioWaitForOverlay()", "cmdAudioFadeOut(2)"}}));

  Rig rig;
  test::RecordingEngine& looped = rig.engine;
  ShowPlayer& player = rig.player;
  looped.on_command = [&](const std::string& line) {
    // The looping show would go on without a command. Stopping as the first effect is freed still
    // lets a.jpg have its two seconds before the audio is faded out.
    if (line == "cmdEffectsFree(1)") player.SetPlayCommand(kPlayStop);
  };
  show_.Loop = true;
  PlayRequest request{&items_, &show_};
  EXPECT_TRUE(player.PlayShowObjects(request));
  EXPECT_EQ(looped.lines(),
            Join({kStart, effect_start,
                  {"CommandLine(PrintStatus)", "cmdGraphicsLoadFile(a.jpg,0,0.5,0.5,0,->,1)"}, effect_end,
                  {"cmdTimerStart()", "cmdTimerWait(2)", "cmdAudioWaitForOverlay()", "cmdAudioFadeOut(2)"}}));
}

// An effect with Direction 1, passed while going back, gets the same cmdEffectsPlay(1,1,1) as a
// plain effect in a forward play: the two reversals cancel out. The status line comes just before
// item 0 is loaded, not at the start of this play, which begins at item 2.
TEST_F(ShowPlayerTest, ReversedEffectPlaysForwardWhenTheShowGoesBackwards) {
  Picture("a.jpg");
  Add("wipe.nfx", kContentEffect).Direction = 1;
  Picture("b.jpg");
  bool turned = false;
  engine_.on_command = [&](const std::string& line) {
    // Only the first timer start, with b.jpg on the screen, turns the show round. Without the
    // flag, the timer start after the effect would send another "back" while a.jpg shows.
    if (line == "cmdTimerStart()" && !turned) {
      turned = true;
      player_.SetPlayCommand(kPlayBack);
    }
  };
  EXPECT_TRUE(Play(2));
  EXPECT_EQ(engine_.lines(),
            Join({{"cmdGraphicsSetBackgroundColor(0,0,0)", "cmdGraphicsLoadFile(b.jpg,0,0.5,0.5,0,->,1)",
                   "cmdEffectsFadeFromColor(1,0,0,0,1.25)", "cmdGraphicsFree(1)", "cmdTimerStart()",
                   "cmdEffectsLoadFile(wipe.nfx,->,1)", "cmdEffectsGetInfo(1)", "CommandLine(PrintStatus)",
                   "cmdGraphicsLoadFile(a.jpg,0,0.5,0.5,0,->,1)", "cmdTimerWait(2)", "cmdEffectsPlay(1,1,1)",
                   "cmdEffectsFree(1)", "cmdGraphicsFree(1)", "cmdTimerStart()", "cmdTimerWait(2)"},
                  kTrailer}));
}

TEST_F(ShowPlayerTest, EffectSoundDelayIsStretchedToTheEffectsTime) {
  struct Case {
    double delay;
    const char* overlay;
  } cases[] = {{0.5, "cmdAudioPlayOverlay(e.wav,0.5,0.5,1)"}, {3.0, "cmdAudioPlayOverlay(e.wav,0.5,0.5,4)"}};
  for (const Case& c : cases) {
    items_.clear();
    Rig rig;
    test::RecordingEngine& engine = rig.engine;
    ShowPlayer& player = rig.player;
    Picture("a.jpg");
    ShowObject& effect = Add("wipe.nfx", kContentEffect);
    effect.sound_file = Path("e.wav");
    effect.DelayEnable = true;
    effect.Delay = c.delay;
    Picture("b.jpg");
    PlayRequest request{&items_, &show_};
    EXPECT_TRUE(player.PlayShowObjects(request));
    Lines lines = engine.lines();
    auto wait = std::find(lines.begin(), lines.end(), "cmdTimerWait(2)");
    ASSERT_NE(wait, lines.end());
    // Makes sure two more lines follow the wait before wait[1] and wait[2] are read; the ASSERT
    // leaves the test instead of reading past the end.
    ASSERT_LT(std::distance(lines.begin(), wait) + 2, std::ptrdiff_t(lines.size()));
    EXPECT_EQ(wait[1], c.overlay) << c.delay;
    EXPECT_EQ(wait[2], "cmdEffectsPlay(1,1,1)") << c.delay;
  }
}

// The set-up is taken off the time the picture before still has: 2 seconds less 0.3 leaves
// cmdTimerWait(1.7). With 2.5 the remainder would be negative and the wait is dropped, so the
// single wait counted in the second play is that of b.jpg.
TEST_F(ShowPlayerTest, FadeSetUpTimeShortensThePendingWait) {
  Picture("a.jpg");
  Add("fade.fde", kContentFade);
  Picture("b.jpg");
  engine_.fade_setup_seconds = 0.3;
  EXPECT_TRUE(Play());
  EXPECT_EQ(engine_.lines(),
            Join({kStart,
                  {"cmdGraphicsLoadFile(b.jpg,0,0.5,0.5,0,->,1)", "cmdGetColorFadeFXinfo(1.25)", "cmdTimerWait(1.7)",
                   "cmdEffectsCrossFade(1,1.25)", "cmdGraphicsFree(1)", "cmdTimerStart()", "cmdTimerWait(2)"},
                  kTrailer}));

  // A set-up longer than the wait leaves no wait at all.
  Rig rig;
  test::RecordingEngine& slow = rig.engine;
  ShowPlayer& player = rig.player;
  slow.fade_setup_seconds = 2.5;
  PlayRequest request{&items_, &show_};
  EXPECT_TRUE(player.PlayShowObjects(request));
  Lines lines = slow.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("cmdTimerWait"); }),
            1);
}

// Black is cut to, and the picture after it is cut in, where a first picture or a red colour would
// be faded. If black is the last item, the closing fade to black is left out as well, but the
// sound is still waited for and faded out.
TEST_F(ShowPlayerTest, BlackColoursCutAndEndWithoutAFade) {
  Add("black.clr", kContentColour);
  Picture("a.jpg");
  EXPECT_TRUE(Play());
  EXPECT_EQ(engine_.lines(),
            Join({{"cmdGraphicsSetBackgroundColor(0,0,0)", "CommandLine(PrintStatus)", "cmdEffectsCutToColor(0,0,0)",
                   "cmdTimerStart()", "cmdGraphicsLoadFile(a.jpg,0,0.5,0.5,0,->,1)", "cmdTimerWait(2)",
                   "cmdEffectsCutToGraphic(1)", "cmdGraphicsFree(1)", "cmdTimerStart()", "cmdTimerWait(2)"},
                  kTrailer}));

  Rig rig;
  test::RecordingEngine& engine = rig.engine;
  ShowPlayer& player = rig.player;
  items_.clear();
  Add("red.clr", kContentColour);
  Add("black.clr", kContentColour);
  PlayRequest request{&items_, &show_};
  EXPECT_TRUE(player.PlayShowObjects(request));
  EXPECT_EQ(engine.lines(),
            (Lines{"cmdGraphicsSetBackgroundColor(0,0,0)", "CommandLine(PrintStatus)",
                   "cmdEffectsFadeToColor(200,10,20,1.25)", "cmdTimerStart()", "cmdTimerWait(2)",
                   "cmdEffectsCutToColor(0,0,0)", "cmdTimerStart()", "cmdTimerWait(2)", "cmdAudioWaitForOverlay()",
                   "cmdAudioFadeOut(2)"}));
}

TEST_F(ShowPlayerTest, PlayFromIsSilentAndWaitsForEveryCommand) {
  // Both the show and the first item get a sound, so that the absence of audio commands in the
  // expected record means something. Timer commands are absent too, as each item is held until the
  // user answers.
  show_.sound_file = Path("bg.wav");
  Picture("a.jpg").sound_file = Path("a.wav");
  Picture("b.jpg");
  // The player pauses and then selects the item it waits on: the user answers once it is selected.
  ScriptedUser user(&player_, &engine_, {}, "select(");
  EXPECT_TRUE(Play(0, true));
  EXPECT_EQ(engine_.lines(),
            (Lines{"cmdGraphicsSetBackgroundColor(0,0,0)", "CommandLine(PrintStatus)",
                   "cmdGraphicsLoadFile(a.jpg,0,0.5,0.5,0,->,1)", "cmdEffectsFadeFromColor(1,0,0,0,1.25)",
                   "cmdGraphicsFree(1)", "select(0)", "user(4)", "cmdGraphicsLoadFile(b.jpg,0,0.5,0.5,0,->,1)",
                   "cmdEffectsCutToGraphic(1)", "cmdGraphicsFree(1)", "select(1)", "user(4)",
                   "cmdEffectsFadeToColor(0,0,0,1.25)"}));
}

TEST_F(ShowPlayerTest, WaitForInputHoldsFromTheThirdItemOn) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) Picture(name);
  // The third item, c.jpg, is the only one with the flag, yet d.jpg and e.jpg are held as well:
  // from c.jpg on, the expected record has "user(4)" where the timer start and wait were.
  std::next(items_.begin(), 2)->WaitForInput = true;
  ScriptedUser user(&player_, &engine_, {});
  EXPECT_TRUE(Play());
  // The commands that bring up one picture. The wait belongs to the picture before it and lies
  // between loading and cutting, so shown("c.jpg", true) contains the two seconds of b.jpg.
  auto shown = [](const char* name, bool wait) {
    Lines lines = {std::string("cmdGraphicsLoadFile(") + name + ",0,0.5,0.5,0,->,1)"};
    if (wait) lines.push_back("cmdTimerWait(2)");
    lines.insert(lines.end(), {"cmdEffectsCutToGraphic(1)", "cmdGraphicsFree(1)"});
    return lines;
  };
  EXPECT_EQ(engine_.lines(), Join({kStart, shown("b.jpg", true), {"cmdTimerStart()"}, shown("c.jpg", true),
                                   {"user(4)"}, shown("d.jpg", false), {"user(4)"}, shown("e.jpg", false),
                                   {"user(4)"}, kTrailer}));
}

TEST_F(ShowPlayerTest, WhereThePlayStartsAndEnds) {
  struct Case {
    const char* name;
    int start;
    bool loop;
    int turn_back_at_first_wait;  // 1: the user presses "back" while the first item shows
    Lines shown;
  } cases[] = {
      {"start beyond the end", 5, false, 0, {"a.jpg", "b.jpg"}},
      {"start on the last item", 1, false, 0, {"b.jpg"}},
      {"start on the last item of a looping show", 1, true, 0, {"b.jpg", "a.jpg"}},
      {"back on the first item", 0, false, 1, {"a.jpg"}},
  };
  Picture("a.jpg");
  Picture("b.jpg");
  for (const Case& c : cases) {
    Rig rig;
    // show_ is shared by the cases, so the flag is set anew each time; a looping case would
    // otherwise carry over into the next one.
    show_.Loop = c.loop;
    int waits = 0;
    rig.engine.on_command = [&](const std::string& line) {
      if (line == "cmdTimerStart()" && ++waits == 1 && c.turn_back_at_first_wait) rig.player.SetPlayCommand(kPlayBack);
      // Ends the looping case once it has wrapped round to a.jpg. Cases that don't loop end by
      // themselves.
      if (line.starts_with("cmdGraphicsLoadFile(a.jpg") && c.loop) rig.player.SetPlayCommand(kPlayStop);
    };
    PlayRequest request{&items_, &show_, c.start};
    EXPECT_TRUE(rig.player.PlayShowObjects(request)) << c.name;
    Lines shown;
    // The prefix "cmdGraphicsLoadFile(" is 20 characters long, and the five after it are the name,
    // as in "a.jpg". Other pictures used here would need names of the same length.
    for (const std::string& line : rig.engine.lines())
      if (line.starts_with("cmdGraphicsLoadFile(")) shown.push_back(line.substr(20, 5));
    EXPECT_EQ(shown, c.shown) << c.name;
  }
  // An empty list is refused before even the header is sent. The cases above used their own
  // engines, so the fixture's record is still empty at this point.
  std::list<ShowObject> empty;
  PlayRequest request{&empty, &show_};
  EXPECT_FALSE(player_.PlayShowObjects(request));
  EXPECT_TRUE(engine_.lines().empty());
}

TEST_F(ShowPlayerTest, EffectDescriptionBringsItsAuxSources) {
  test::WriteBytes(folder_ / "two.dve",
                   "EffectFilename=" + Path("wipe.nfx") + "\r\nAuxSource1=" + Path("c.jpg") + "\r\nAuxSource2=" +
                       Path("d.jpg") + "\r\n");
  Picture("a.jpg");
  Add("two.dve", kContentEffect);
  Picture("b.jpg");
  EXPECT_TRUE(Play());
  Lines lines = engine_.lines();
  // kStart has six lines, so this is the seventh, the first command after a.jpg is on the screen.
  // The effect file named in the description is loaded together with its two sources and their
  // count.
  EXPECT_EQ(lines.at(kStart.size()), "cmdEffectsLoadFileWithSources(wipe.nfx,c.jpg+d.jpg,2,->,1)");
}

// When the engine cannot open a file it was given, the report names that file: the first of the
// effect and a description's pictures that cannot be read, else the effect itself (a container
// that opens but lacks the stream asked for). Other failures carry no such text.
TEST_F(ShowPlayerTest, AFileTheEngineCannotOpenIsNamedInTheReport) {
  test::WriteBytes(folder_ / "star.dve", "EffectFilename=" + Path("wipe.nfx") + "\r\nAuxSource1=" + Path("c.jpg") +
                                             "\r\nAuxSource2=" + Path("gone.png") + "\r\n");
  test::WriteBytes(folder_ / "lost.dve", "EffectFilename=" + Path("gone.nfx") + "\r\nAuxSource1=" + Path("c.jpg") + "\r\n");
  // In star.dve the effect and c.jpg exist, so gone.png is named; in lost.dve the effect file
  // itself is the missing one. For wipe.nfx the file is readable, and the effect is named all the
  // same. The code 0xE8100025 leaves the text empty, and the last row fails on loading a.jpg, so
  // the picture is named instead of the effect.
  const struct {
    const char* effect;
    const char* command;
    HRESULT answer;
    std::string text;
  } cases[] = {
      {"star.dve", "cmdEffectsLoadFileWithSources", HRESULT(0xE8100016u), "Unable to open file:  " + Path("gone.png")},
      {"lost.dve", "cmdEffectsLoadFileWithSources", HRESULT(0xE8100016u), "Unable to open file:  " + Path("gone.nfx")},
      {"wipe.nfx", "cmdEffectsLoadFile", HRESULT(0xE8100016u), "Unable to open file:  " + Path("wipe.nfx")},
      {"star.dve", "cmdEffectsLoadFileWithSources", HRESULT(0xE8100025u), ""},
      {"wipe.nfx", "cmdGraphicsLoadFile", HRESULT(0xE8100016u), "Unable to open file:  " + Path("a.jpg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + " " + c.command);
    items_.clear();
    Picture("a.jpg");
    Add(c.effect, kContentEffect);
    Picture("b.jpg");
    Rig rig;
    rig.player.set_is_player(true);
    rig.engine.answers[c.command] = c.answer;
    PlayRequest request{&items_, &show_};
    EXPECT_FALSE(rig.player.PlayShowObjects(request));
    EXPECT_EQ(rig.player.last_result(), c.answer);
    // Both codes have the top bit set and are negative as HRESULT, hence the 1. The report is the
    // last line: nothing more is sent to the engine after it.
    EXPECT_EQ(rig.engine.lines().back(), "queued(1," + c.text + ")");
  }
}

TEST_F(ShowPlayerTest, HeaderPlaysTheBackgroundSound) {
  struct Case {
    bool loop;
    bool delay_enable;
    const char* line;
  } cases[] = {{true, false, "cmdAudioPlayBackground(bg.wav,0.5,0.5,0)"},
               {false, true, "cmdAudioPlayBackgroundEx(bg.wav,0.5,0.5,1,1)"}};
  Picture("a.jpg");
  // The sound command is expected at index 1, right after the background colour and ahead of the
  // status line. Both flags are assigned in each round because show_ keeps its values between
  // them.
  for (const Case& c : cases) {
    Rig rig;
    test::RecordingEngine& engine = rig.engine;
    ShowPlayer& player = rig.player;
    show_.sound_file = Path("bg.wav");
    show_.LoopBackgroundAudio = c.loop;
    show_.DelayEnable = c.delay_enable;
    show_.ExternalIndex = 3;  // an outside track: no player exists, so the show's sound plays
    PlayRequest request{&items_, &show_};
    EXPECT_TRUE(player.PlayShowObjects(request));
    EXPECT_EQ(engine.lines().at(1), c.line);
  }
}

TEST_F(ShowPlayerTest, MissingFilesAreReportedOrReplaced) {
  Picture("a.jpg");
  Picture("gone.jpg");
  EXPECT_FALSE(Play());
  Lines lines = engine_.lines();
  EXPECT_EQ(lines.back(), "report(Invalid graphic file:  gone.jpg)");
  EXPECT_FALSE(player_.failed_on_sound());
  // The cursor stays on the item that failed, here index 1 for gone.jpg.
  EXPECT_EQ(player_.cursor_index(), 1);

  Rig rig;
  test::RecordingEngine& engine = rig.engine;
  ShowPlayer& player = rig.player;
  // With this set, neither the missing picture nor its missing sound stops the play: a cut to
  // black takes the picture's place. Indices 0 to 5 are the lines of kStart, so the wait for a.jpg
  // is at 6 and the replacement at 7.
  player.set_is_player(true);
  items_.back().sound_file = Path("gone.wav");
  PlayRequest request{&items_, &show_};
  EXPECT_TRUE(player.PlayShowObjects(request));
  lines = engine.lines();
  EXPECT_EQ(lines[6], "cmdTimerWait(2)");
  EXPECT_EQ(lines[7], "cmdEffectsCutToColor(0,0,0)");
  EXPECT_EQ(lines[8], "cmdTimerStart()");
}

// The picture exists and only its sound is missing, which sets failed_on_sound and sends the
// message through QueueReport, whereas a missing picture goes through ReportError. The path is not
// shortened there, so only the start is compared.
TEST_F(ShowPlayerTest, MissingSoundFailsOnSound) {
  Picture("a.jpg").sound_file = Path("gone.wav");
  EXPECT_FALSE(Play());
  EXPECT_TRUE(player_.failed_on_sound());
  EXPECT_TRUE(engine_.lines().back().starts_with("queued(1,Invalid audio file:  "));
}

TEST_F(ShowPlayerTest, AbortEndsAWaitForInputAndARunningEngineWait) {
  Picture("a.jpg").WaitForInput = true;
  Picture("b.jpg");
  // Play holds the test's thread, so the abort has to come from another. It is joined before the
  // record is read, since its last commands may still be under way when Play returns.
  std::thread ui([&] {
    while (!player_.IsPaused()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    player_.SetPlayCommand(kPlayStop);
    player_.Abort();
  });
  // A wait for input lasts for ever: the play ending at all is the abort's doing.
  EXPECT_FALSE(Play());
  ui.join();
  EXPECT_EQ(engine_.lines().back(), "cmdAbort()");

  Rig rig;
  test::RecordingEngine& engine = rig.engine;
  ShowPlayer& player = rig.player;
  engine.timer_wait_blocks = std::chrono::seconds(20);
  items_.front().WaitForInput = false;
  std::thread aborter([&] {
    for (;;) {
      Lines lines = engine.lines();
      // Abort has no effect while nothing plays, so the thread first makes sure the engine is
      // inside its timer wait. An abort sent too early would be lost and the wait would last its
      // full time.
      if (!lines.empty() && lines.back().starts_with("cmdTimerWait")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    player.Abort();
  });
  const auto start = std::chrono::steady_clock::now();
  PlayRequest request{&items_, &show_};
  EXPECT_FALSE(player.PlayShowObjects(request));
  aborter.join();
  // The engine's wait would have lasted its twenty seconds; the abort ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, engine.timer_wait_blocks);
  EXPECT_FALSE(player.IsShowPlaying());
}

TEST_F(ShowPlayerTest, AbortWhileNothingPlaysDoesNothing) {
  player_.Abort();
  EXPECT_TRUE(engine_.lines().empty());
}

// 0.9 plus 0.2 would be 1.1, so 1 is sent, with the balance unchanged beside it. Without audio the
// change sends nothing at all, which the equal line counts show.
TEST_F(ShowPlayerTest, MasterSettingsAreClamped) {
  engine_.master_volume = 0.9;
  player_.AdjustMasterVolume(0.2);
  EXPECT_EQ(engine_.lines().back(), "cmdAudioSetMasterSettings(1,0.5)");
  player_.set_audio_available(false);
  std::size_t count = engine_.lines().size();
  player_.AdjustMasterBalance(-0.7);
  EXPECT_EQ(engine_.lines().size(), count);
}

TEST_F(ShowPlayerTest, MasterSettingsAreReadWhileThereIsAudio) {
  engine_.master_volume = 0.75;
  engine_.master_balance = 0.25;
  double volume = 0.0;
  double balance = 0.0;
  EXPECT_TRUE(player_.MasterSettings(&volume, &balance));
  EXPECT_EQ(volume, 0.75);
  EXPECT_EQ(balance, 0.25);
  player_.set_audio_available(false);
  EXPECT_FALSE(player_.MasterSettings(&volume, &balance));
}

// ---- Effect step-through ----

class StepThroughTest : public ShowPlayerTest {
 protected:
  // Sets up the smallest show that can be stepped through, a picture, an effect and a colour, and
  // returns the frame numbers in the order they were shown. The gate makes the user answer once
  // per frame. The prefix takes 22 characters and the closing bracket one, so
  // "cmdEffectsStepFrame(1,15)" yields "15".
  Lines Step(std::deque<int> script, bool reversed = false, bool a_waits = false) {
    Picture("a.jpg").WaitForInput = a_waits;
    Add("wipe.nfx", kContentEffect).Direction = reversed ? 1 : 0;
    Add("red.clr", kContentColour);
    ScriptedUser user(&player_, &engine_, std::move(script), "cmdEffectsStepFrame");
    PlayRequest request{&items_, &show_};
    request.single_items = true;
    request.step_through = true;
    EXPECT_TRUE(player_.PlayShowObjects(request));
    Lines frames;
    for (const std::string& line : engine_.lines())
      if (line.starts_with("cmdEffectsStepFrame(1,")) frames.push_back(line.substr(22, line.size() - 23));
    return frames;
  }
};

// The effect runs from frame 0 to 30 and starts in the middle, at 15. A page is ten frames and is
// held at the ends: 15, 25, then 30 instead of 35. Page back gives 20, back 19, first 0, and
// another page back stays at 0. Last goes to 30, command 7 shows the same frame again, and next
// ends the step-through.
TEST_F(StepThroughTest, NavigationEndsWithNextAndMakesTheIcon) {
  EXPECT_EQ(Step({kPlayNextPage, kPlayNextPage, kPlayBackPage, kPlayBack, kPlayFirst, kPlayBackPage, kPlayLast,
                  7, kPlayNext}),
            (Lines{"15", "25", "30", "20", "19", "0", "0", "30", "30"}));
  // The icon is made before cmdEffectsStepEnd, while the chosen frame is still there to be taken;
  // only then are the effect and the picture freed.
  Lines lines = engine_.lines();
  Lines tail(lines.end() - 8, lines.end());
  EXPECT_EQ(tail, (Lines{"user(4)", "cmdGraphicsMakeIcon(_picon.bmp,80,60)", "cmdEffectsStepEnd(1)",
                         "cmdEffectsFree(1)", "cmdGraphicsFree(1)", "cmdTimerWait(2)", "cmdAudioWaitForOverlay()",
                         "cmdAudioFadeOut(2)"}));
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 10),
            (Lines{"cmdGraphicsLoadFile(a.jpg,0,0.5,0.5,0,->,1)", "cmdEffectsCutToGraphic(1)", "cmdGraphicsFree(1)",
                   "cmdTimerStart()", "cmdEffectsLoadFile(wipe.nfx,->,1)", "cmdGraphicsLoadColor(200,10,20,->,1)",
                   "cmdEffectsGetInfo(1)", "cmdEffectsStepBegin(1,1)", "cmdEffectsStepFrame(1,15)", "user(5)"}));
}

// Back goes from 15 up to 16, first goes to 30, page back stays there and page next comes down to
// 20. Ending with stop instead of next makes no icon.
TEST_F(StepThroughTest, ReversedEffectMovesTheOtherWay) {
  EXPECT_EQ(Step({kPlayBack, kPlayFirst, kPlayBackPage, kPlayNextPage, kPlayStop}, true),
            (Lines{"15", "16", "30", "30", "20"}));
  for (const std::string& line : engine_.lines()) EXPECT_FALSE(line.starts_with("cmdGraphicsMakeIcon")) << line;
}

// If the picture before the effect has WaitForInput, next steps one frame on, 15 to 16 to 17, and
// no longer ends the step-through; the script needs a stop for that.
TEST_F(StepThroughTest, NextMovesAFrameWhileThePictureBeforeWaits) {
  EXPECT_EQ(Step({kPlayNext, kPlayNext, kPlayStop}, false, true), (Lines{"15", "16", "17"}));
}

TEST_F(StepThroughTest, WithoutAStoryboardNoIconIsMade) {
  host_.storyboard = false;
  EXPECT_EQ(Step({kPlayNext}), (Lines{"15"}));
  for (const std::string& line : engine_.lines()) EXPECT_FALSE(line.starts_with("cmdGraphicsMakeIcon")) << line;
}

TEST_F(ShowPlayerTest, StepThroughSelection) {
  Picture("a.jpg");
  Add("wipe.nfx", kContentEffect);
  Add("red.clr", kContentColour);
  Add("fade.fde", kContentFade);
  Add("wipe.nfx", kContentEffect);
  const std::string left = "Effect Step Through requires a picture to the left of the effect";
  const std::string beyond = "Index is beyond end of llObjects";
  const std::string surrounded = "Effect Step Through requires a DVE surrounded by pictures and/or colors";
  struct Case {
    int index;
    // Index 0 has nothing to its left, and 5 and 9 lie past the five items. Item 4 is an effect,
    // but follows a fade and has nothing after it; item 2 is a colour, not an effect. Only item 1
    // qualifies and yields itself with its two neighbours; a refusal leaves the list empty.
    std::string refusal;
  } cases[] = {{0, left}, {5, beyond}, {9, beyond}, {4, surrounded}, {2, surrounded}, {1, ""}};
  for (const Case& c : cases) {
    std::list<ShowObject> items;
    std::string refusal;
    EXPECT_EQ(SelectStepThroughItems(items_, c.index, &items, &refusal), c.refusal.empty()) << c.index;
    EXPECT_EQ(refusal, c.refusal) << c.index;
    EXPECT_EQ(items.size(), c.refusal.empty() ? 3u : 0u) << c.index;
  }
}

TEST_F(ShowPlayerTest, PreviewItemsAndTheEffectPreviewsPlaceholders) {
  std::list<ShowObject> items;
  // The program folder may come in quotes, with a closing backslash or without one, and the
  // resulting paths are the same. The list is replaced on each call, not added to, as the single
  // item for the picture shows further down.
  ASSERT_TRUE(MakePreviewItems(kContentEffect, Path("Wipe1.nfx"), "\"C:\\prog\"", &items));
  EXPECT_EQ(items.front().main_file(), "C:\\prog\\Config\\AWipe.jpg");
  EXPECT_EQ(items.back().main_file(), "C:\\prog\\Config\\BWipe.jpg");
  EXPECT_EQ(items.back().Duration, 0.5);
  ASSERT_TRUE(MakePreviewItems(kContentFade, Path("fade.fde"), "C:\\prog\\", &items));
  EXPECT_EQ(items.front().main_file(), "C:\\prog\\Config\\ADVE.jpg");
  ASSERT_TRUE(MakePreviewItems(kContentPicture, Path("a.jpg"), "C:\\prog", &items));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items.front().WaitForInput);
  EXPECT_FALSE(MakePreviewItems(kContentSound, Path("a.wav"), "C:\\prog", &items));

  // An effect that reads full pictures swaps the wipe placeholders for the full ones.
  test::WriteBytes(folder_ / "ADVE.jpg", "x");
  test::WriteBytes(folder_ / "BDVE.jpg", "x");
  // Only ADVE.jpg and BDVE.jpg are written to the folder, not the wipe pictures the items name.
  // The effect is loaded and queried before the first picture, because its answer decides which
  // picture that will be.
  items_.clear();
  Picture("AWipe.jpg").Duration = 0.5;
  Add("wipe.nfx", kContentEffect);
  Picture("BWipe.jpg").Duration = 0.5;
  engine_.no_source_table = 0;
  engine_.source_table_flags = 0x2;
  ScriptedUser user(&player_, &engine_, {});
  PlayRequest request{&items_, &show_};
  request.single_items = true;
  request.effect_preview = true;
  EXPECT_TRUE(player_.PlayShowObjects(request));
  EXPECT_EQ(engine_.lines(),
            (Lines{"cmdEffectsLoadFile(wipe.nfx,->,1)", "cmdEffectsGetInfo(1)", "CommandLine(PrintStatus)",
                   "cmdGraphicsLoadFile(ADVE.jpg,0,0.5,0.5,0,->,1)", "cmdEffectsCutToGraphic(1)", "cmdGraphicsFree(1)",
                   "cmdTimerStart()", "cmdEffectsGetInfo(1)", "cmdGraphicsLoadFile(BDVE.jpg,0,0.5,0.5,0,->,1)",
                   "cmdTimerWait(0.5)", "cmdEffectsPlay(1,1,1)", "cmdEffectsFree(1)", "cmdGraphicsFree(1)",
                   "cmdTimerStart()", "cmdTimerWait(0.5)", "cmdAudioWaitForOverlay()", "cmdAudioFadeOut(2)"}));
}

}  // namespace
}  // namespace tellarion

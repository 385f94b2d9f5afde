/*
 * Runs WalkPlayLists against a fake set of hooks that writes its main calls down as strings, so
 * each test compares the whole sequence and an extra or misplaced call fails it. A walk with a
 * show path in its state plays that show once and returns true, with the exit code left in the
 * state. With an empty path it asks the chooser, plays the list and asks again until Cancel, then
 * returns false. The abort flag ties the two sides together: playing a show can set it, and the
 * walk asks for it before going on.
 */
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "program/play_walk.h"

namespace tellarionplayer {
namespace {

// A fake show: shows in `readable` play; a show named in `abort_on` is aborted by the user
// while it plays; the chooser answers the queued choices, then Cancel.
class FakeShow : public WalkHooks {
 public:
  std::set<std::string> readable;
  std::set<std::string> abort_on;
  std::deque<ShowPathList> choices;
  std::vector<std::string> events;
  bool aborted = false;
  bool in_play_mode = false;

  // The event is recorded before the queue is looked at, so a Cancel leaves a "choose" too. That
  // is why the chooser tests end with "choose", "end thread".
  bool ChooseShows(ShowPathList* list, int* count) override {
    events.push_back("choose");
    if (choices.empty()) return false;
    *list = choices.front();
    choices.pop_front();
    *count = static_cast<int>(list->size());
    return true;
  }
  std::optional<std::string> Locate(const std::string& entry) override {
    if (readable.count(entry)) return entry;
    return std::nullopt;
  }
  void ShowMissing(const std::string& entry) override { events.push_back("missing " + entry); }
  // The count goes into the event so that the tests can see which selection size the walk passes
  // on.
  bool PrepareShow(const std::string& path, int count) override {
    events.push_back("read " + path + " " + std::to_string(count));
    return true;
  }
  // The result 7 differs from the failure code 1 and from 0, so an exit code of 7 can only have
  // come from here. The abort check compares the path last given to SetShowPath, so the walk must
  // set that path before it plays.
  int PlayPreparedShow() override {
    in_play_mode = true;
    events.push_back("play");
    if (abort_on.count(shown_path_)) aborted = true;
    return 7;
  }
  void ResetAbort() override { aborted = false; }
  bool IsAborted() override { return aborted; }
  bool LastResultFailed() override { return false; }
  bool IsInPlayMode() override { return in_play_mode; }
  void StopPlayMode() override {
    in_play_mode = false;
    events.push_back("stop play mode");
  }
  void EndShowThread() override { events.push_back("end thread"); }
  void SetShowPath(const std::string& path) override { shown_path_ = path; }

 private:
  std::string shown_path_;
};

using Events = std::vector<std::string>;

TEST(WalkPlayLists, ACommandLineShowPlaysOnceAndTheProgramEnds) {
  FakeShow show;
  show.readable = {"a.tlv"};
  WalkState state;
  state.show_path = "a.tlv";
  EXPECT_TRUE(WalkPlayLists(state, show));
  EXPECT_EQ(show.events, (Events{"read a.tlv 1", "play", "stop play mode"}));
  EXPECT_EQ(state.exit_code, 7);
  // The path is used up by the walk; an empty one is what leads to the chooser.
  EXPECT_TRUE(state.show_path.empty());
}

// Play mode was never entered, so there is no "stop play mode" event either.
TEST(WalkPlayLists, AMissingCommandLineShowGivesItsMessageNoPlayModeAndAFailure) {
  FakeShow show;
  WalkState state;
  state.show_path = "gone.tlv";
  EXPECT_TRUE(WalkPlayLists(state, show));
  EXPECT_EQ(show.events, (Events{"missing gone.tlv"}));
  EXPECT_EQ(state.exit_code, 1);
  EXPECT_EQ(state.selected_count, 0);
}

TEST(WalkPlayLists, AShowThatIsNotPreparedEndsTheProgramWithAFailure) {
  class Unreadable : public FakeShow {
   public:
    // The base call records the attempt, then false reports the failure. The walk adds no
    // "missing" event in this case, since the show was located.
    bool PrepareShow(const std::string& path, int count) override {
      FakeShow::PrepareShow(path, count);
      return false;
    }
  } show;
  show.readable = {"bad.tlv"};
  WalkState state;
  state.show_path = "bad.tlv";
  EXPECT_TRUE(WalkPlayLists(state, show));
  EXPECT_EQ(show.events, (Events{"read bad.tlv 1"}));
  EXPECT_EQ(state.exit_code, 1);
}

TEST(WalkPlayLists, TwoChosenShowsPlayInOrderThenTheChooserReturns) {
  FakeShow show;
  show.readable = {"a.tlv", "b.tlv"};
  show.choices = {{"a.tlv", "b.tlv"}};
  WalkState state;
  state.show_path = "";
  EXPECT_FALSE(WalkPlayLists(state, show));
  // Both reads carry the count 2, the size of the whole selection. Play mode is left once, after
  // the last show, and not between the two.
  EXPECT_EQ(show.events, (Events{"choose", "read a.tlv 2", "play", "read b.tlv 2", "play", "stop play mode", "choose",
                                 "end thread"}));
}

TEST(WalkPlayLists, RepeatPlaysThePairAgainUntilAShowIsAborted) {
  WalkState state;
  state.repeat = true;
  // The fourth show played (b on the second pass) is aborted.
  int plays = 0;
  class Counting : public FakeShow {
   public:
    int* plays = nullptr;
    int PlayPreparedShow() override {
      const int code = FakeShow::PlayPreparedShow();
      // Plays 1 and 2 are the first pass and 3 and 4 the second, so the abort falls on b. Without
      // it the repeat would go on and the chooser would not come back.
      if (++*plays == 4) aborted = true;
      return code;
    }
  } counting;
  counting.readable = {"a.tlv", "b.tlv"};
  counting.choices = {{"a.tlv", "b.tlv"}};
  // PlayPreparedShow writes through this pointer, so it has to be set before the walk starts.
  counting.plays = &plays;
  EXPECT_FALSE(WalkPlayLists(state, counting));
  EXPECT_EQ(counting.events, (Events{"choose", "read a.tlv 2", "play", "read b.tlv 2", "play", "read a.tlv 2", "play",
                                     "read b.tlv 2", "play", "stop play mode", "choose", "end thread"}));
}

TEST(WalkPlayLists, AbortStopsTheWalkBeforeTheNextShow) {
  FakeShow show;
  show.readable = {"a.tlv", "b.tlv"};
  show.abort_on = {"a.tlv"};
  show.choices = {{"a.tlv", "b.tlv"}};
  WalkState state;
  // Repeat is on to show that an abort ends the repeating as well as the current pass: b is never
  // read and a is not played again.
  state.repeat = true;
  EXPECT_FALSE(WalkPlayLists(state, show));
  EXPECT_EQ(show.events, (Events{"choose", "read a.tlv 2", "play", "stop play mode", "choose", "end thread"}));
}

// Unlike a missing show from the command line, which ends the program, a missing chosen one only
// costs its own place in the list.
TEST(WalkPlayLists, AMissingChosenShowIsSkippedAndTheRestPlayAsASingleSelection) {
  FakeShow show;
  show.readable = {"b.tlv"};
  show.choices = {{"gone.tlv", "b.tlv"}};
  WalkState state;
  EXPECT_FALSE(WalkPlayLists(state, show));
  // After the failure the selected count is 0, so the next show gets the content check.
  EXPECT_EQ(show.events,
            (Events{"choose", "missing gone.tlv", "read b.tlv 0", "play", "stop play mode", "choose", "end thread"}));
}

}  // namespace
}  // namespace tellarionplayer

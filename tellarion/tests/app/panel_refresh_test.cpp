// The refresh of the panels' states from the show, the selection and the sounds: the main
// panel's Delete, Options, First, Last, slider, Play From Here, Play and Save, and the property
// panel's buttons, boxes and labels, with the defaults a record cannot give.
#include "sink_fixture.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/window_base.h"

namespace tellarion::app::test {
namespace {

// The real refresh, with the engine's rankings and master audio given by the test.
class RefreshProgram final : public TellarionProgram {
 public:
  explicit RefreshProgram(const StartValues& start) : TellarionProgram(start) {}
  // Indexed by the mode passed to ModeRanking. The high colour test writes entries 1 and 2, for 15
  // and 16 bits, and leaves entry 0 alone.
  int rankings[3] = {1, 2, 3};
  // Together with depth_choice this gives the same pair as the first row of the depth table below,
  // where the high colour button is down and the eight-bit one is up.
  int best_depth = 16;
  int depth_choice = 2;
  // There is no bounds check, so the mode has to be 0, 1 or 2.
  int ModeRanking(int mode) override { return rankings[mode]; }
  int GetBestModeDepth() override { return best_depth; }
  int DepthChoice() override { return depth_choice; }
  // The volume and balance differ on purpose of the check: if the refresh swapped the two knobs,
  // 0.7 and 0.4 would show up in the wrong ones.
  bool GetMasterAudio(double* volume, double* balance) override {
    *volume = 0.7;
    *balance = 0.4;
    return true;
  }
  // 3725 seconds is 1 * 3600 + 2 * 60 + 5, so the length box is expected to read "1:02:05". The
  // small minutes and seconds also prove the padding with zeros.
  int GetSoundSeconds() override { return 3725; }
};

// Puts fake controls where the refresh looks for them: main panel controls are found by id through
// panel_, property panel controls through pointers in property_slots. A test sets the selection on
// tile_ or board_, changes the show or the program's flags, calls a refresh and reads the state
// back from the fakes.
class PanelRefreshTest : public ProgramFixture<RefreshProgram> {
 protected:
  std::unique_ptr<RefreshProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<RefreshProgram>(start);
  }
  void SetUp() override {
    // Has to come first, since the lines below already use program_.
    ProgramFixture::SetUp();
    // These are the ids the tests ask Main for. A test that needs another main panel control has
    // to add its id here, or the lookup throws.
    for (long id : {1158L, 1171L, 1161L, 1162L, 1183L, 1174L, 1173L, 1179L}) {
      main_controls_.push_back(std::make_unique<FakeControl>(&log_, std::to_string(id), id));
      // The panel gets a plain pointer while main_controls_ owns the fake. Holding each one by
      // unique_ptr keeps its address valid when the vector grows.
      panel_.Add(main_controls_.back().get());
    }
    program_->set_main_panel(&panel_);
    // UpdatePropertyPanel returns false and does nothing without this window, so every property
    // panel test depends on it.
    program_->property_window = std::make_unique<WindowBase>(program_.get());
  }
  void TearDown() override {
    // The slots point at fakes owned by slots_. They are emptied before the base tear-down so that
    // nothing run there can reach a control through them.
    program_->property_slots = {};
    ProgramFixture::TearDown();
  }
  // Throws for an unknown id instead of returning a null pointer, so a mistyped id ends the test
  // with a clear message.
  FakeControl& Main(long id) {
    for (auto& control : main_controls_)
      if (control->id == id) return *control;
    throw std::logic_error("no such control");
  }
  // A property-panel control in one slot.
  FakeControl& Slot(INorvControl* PropertyPanelSlots::*slot, const char* name) {
    // The id is 0 for all of these, because the refresh reaches them through their slot and not by
    // number. The returned reference stays valid when later calls add more slots.
    slots_.push_back(std::make_unique<FakeControl>(&log_, name, 0));
    // A null slot makes a control without placing it. The colour buttons need this: they sit in an
    // array, and a pointer to member cannot name one element of it, so the test stores them
    // itself.
    if (slot != nullptr) program_->property_slots.*slot = slots_.back().get();
    return *slots_.back();
  }
  // Appends to whatever the show already holds. Call ClearObjects first when an exact number of
  // items is wanted.
  void AddItems(int count, const char* file = "C:\\Pictures\\a.bmp") {
    for (int i = 0; i < count; ++i) {
      ShowObject item(file);
      item.SetKind(kContentPicture);
      program_->show()->AppendObject(&item);
    }
    // The board's count is set by hand from the show's total, not from count, so it stays right
    // after repeated calls and after a call with 0.
    board_->items = program_->show()->GetObjectCount();
  }

  FakePanel panel_;
  std::vector<std::unique_ptr<FakeControl>> main_controls_;
  std::vector<std::unique_ptr<FakeControl>> slots_;
};

// Each row selects a cell, sets the show's sound and refreshes once. The second half repeats the
// question for a storyboard item.
TEST_F(PanelRefreshTest, DeleteFollowsWhatIsSelectedAndWhetherItHasASound) {
  struct Case {
    const char* name;
    int tile_selected;
    bool tile_audio;
    const char* show_sound;
    bool greyed;
  };
  // The first row has a sound and is still greyed, because the picture cell is selected.
  // "C:\\Music\\" has nothing after its last backslash, so it counts as no sound even though the
  // string is not empty.
  const Case cases[] = {
      {"show tile picture cell", 0, false, "C:\\Music\\Tune.wav", true},
      {"show tile sound cell with a sound", 0, true, "C:\\Music\\Tune.wav", false},
      {"show tile sound cell without a sound", 0, true, "", true},
      {"show tile sound cell naming only a folder", 0, true, "C:\\Music\\", true},
      {"nothing selected", -1, false, "", true},
  };
  for (const Case& c : cases) {
    tile_->selected = c.tile_selected;
    tile_->audio_cell = c.tile_audio;
    // Set on every row because all rows share one show; otherwise the sound of the previous row
    // would remain.
    program_->show()->GetShowObject()->SetStringProperty(property::kSoundFilename, c.show_sound);
    EXPECT_TRUE(program_->UpdateMainPanelButtons());
    EXPECT_EQ(Main(1158).greyed(), c.greyed) << c.name;
    // Checked beside greyed because they are not simple opposites: a control can also be inert
    // without being greyed.
    EXPECT_EQ(Main(1158).enabled(), !c.greyed) << c.name;
  }
  // A storyboard item's empty sound cell cannot be deleted either.
  AddItems(2);
  // Drops the tile selection so that the storyboard's selection alone decides the outcome.
  tile_->selected = -1;
  board_->selected = 1;
  board_->audio_cell = true;
  program_->UpdateMainPanelButtons();
  EXPECT_TRUE(Main(1158).greyed());
  board_->audio_cell = false;
  program_->UpdateMainPanelButtons();
  EXPECT_TRUE(Main(1158).enabled());
}

TEST_F(PanelRefreshTest, ScrollingPlayingAndSavingNeedItems) {
  struct Case {
    int items;
    int selected;
    bool scrolls, play_from_here, play_and_save;
  };
  // Play and save need one item, Play From Here also needs a selection, and the scrolling controls
  // need more items than three. Three items do not scroll and five do; four is not covered here.
  const Case cases[] = {
      {0, -1, false, false, false},
      {3, -1, false, false, true},
      {3, 1, false, true, true},
      {5, -1, true, false, true},
      {7, 6, true, true, true},
  };
  for (const Case& c : cases) {
    // AddItems appends, so without this the second row of three items would run with six and the
    // scrolling controls would be enabled.
    program_->show()->ClearObjects();
    AddItems(c.items);
    board_->selected = c.selected;
    program_->UpdateMainPanelButtons();
    for (long id : {1161L, 1162L, 1183L}) EXPECT_EQ(Main(id).enabled(), c.scrolls) << c.items << " items, " << id;
    EXPECT_EQ(Main(1174).enabled(), c.play_from_here) << c.items;
    EXPECT_EQ(Main(1173).enabled(), c.play_and_save) << c.items;
    EXPECT_EQ(Main(1179).enabled(), c.play_and_save) << c.items;
  }
  // The Options button mirrors this flag, and both directions are checked because the refresh must
  // also release the button.
  program_->property_panel_open = true;
  program_->UpdateMainPanelButtons();
  EXPECT_TRUE(Main(1171).down());
  program_->property_panel_open = false;
  program_->UpdateMainPanelButtons();
  EXPECT_FALSE(Main(1171).down());
}

TEST_F(PanelRefreshTest, NothingIsRefreshedWithoutAPropertyWindow) {
  FakeControl& loop = Slot(&PropertyPanelSlots::loop_button, "loop");
  program_->property_window.reset();
  EXPECT_FALSE(program_->UpdatePropertyPanel());
  EXPECT_EQ(loop.state, 0u);
  // The fakes share this log, so an empty log shows more than the unchanged state of one button.
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(PanelRefreshTest, TheShowPanelShowsTheShowsSettingsAndTheEnginesAudio) {
  FakeControl& package = Slot(&PropertyPanelSlots::package_button, "package");
  FakeControl& loop = Slot(&PropertyPanelSlots::loop_button, "loop");
  FakeControl& loop_background = Slot(&PropertyPanelSlots::loop_background_button, "loop background");
  FakeControl& repeat = Slot(&PropertyPanelSlots::repeat_sound_label, "repeat");
  FakeControl& master_volume = Slot(&PropertyPanelSlots::master_volume_knob, "master volume");
  FakeControl& master_balance = Slot(&PropertyPanelSlots::master_balance_knob, "master balance");
  FakeControl& delay = Slot(&PropertyPanelSlots::delay_box, "delay");
  FakeControl& delay_enable = Slot(&PropertyPanelSlots::delay_enable_button, "delay enable");
  FakeControl& next = Slot(&PropertyPanelSlots::next_button, "next");
  FakeControl& medium = Slot(&PropertyPanelSlots::medium_button, "medium");
  FakeControl& slow = Slot(&PropertyPanelSlots::slow_button, "slow");
  FakeControl& length = Slot(&PropertyPanelSlots::sound_length_box, "length");
  FakeControl& red = Slot(nullptr, "red");
  FakeControl& blue = Slot(nullptr, "blue");
  program_->property_slots.colour_buttons[0] = &red;
  program_->property_slots.colour_buttons[1] = &blue;
  red.has_colour = blue.has_colour = true;
  // The low byte is red, so 0xFF is pure red and 0xFF0000 pure blue.
  red.colour = 0xFF;
  blue.colour = 0xFF0000;
  tile_->selected = 0;  // the show's panel
  ShowObject* whole = program_->show()->GetShowObject();
  // Equals the blue button's colour, which is why blue is expected down and red up.
  whole->SetLongProperty(property::kBackgroundColor, 0xFF0000);
  whole->SetBoolProperty(property::kLoop, true);

  // An empty show cannot be packaged.
  EXPECT_TRUE(program_->UpdatePropertyPanel());
  EXPECT_TRUE(package.greyed());
  EXPECT_TRUE(loop.down());
  // The test sets only the loop property; these two are expected enabled and down without being
  // set.
  EXPECT_TRUE(loop_background.enabled() && loop_background.down());
  EXPECT_TRUE(repeat.enabled() && repeat.down());
  EXPECT_DOUBLE_EQ(master_volume.double_value, 0.7);
  EXPECT_DOUBLE_EQ(master_balance.double_value, 0.4);
  // A show has no delay: its switch is greyed, and its box, set again from the switch, inert.
  EXPECT_TRUE(delay_enable.greyed());
  EXPECT_TRUE(delay.inert());
  EXPECT_TRUE(next.greyed());
  EXPECT_FALSE(red.down());
  EXPECT_TRUE(blue.down());
  // The default speed 1.25 is Medium.
  EXPECT_TRUE(medium.down());
  EXPECT_FALSE(slow.down());
  EXPECT_EQ(length.text, "1:02:05");

  // A single item is enough to make the show packageable.
  AddItems(1);
  program_->UpdatePropertyPanel();
  EXPECT_TRUE(package.enabled());
}

TEST_F(PanelRefreshTest, TheHighColourLabelSaysWhichDepthTheShowWouldPlayIn) {
  FakeControl& label = Slot(&PropertyPanelSlots::high_colour_label, "label");
  FakeControl& button = Slot(&PropertyPanelSlots::high_colour_button, "high colour");
  FakeControl& eight = Slot(&PropertyPanelSlots::eight_bit_button, "eight");
  tile_->selected = 0;  // the show's panel
  struct Case {
    int rank15, rank16;
    const char* text;
    bool greyed;
  };
  // The lower rank wins, but 0 means the depth is not available: with 1/0 the 15-bit text stays,
  // since 0 does not beat 1. With 0/0 the label falls back to 65,536 and the button is greyed.
  const Case cases[] = {
      {1, 2, "Use 32,768 colors (High Color)", false}, {1, 0, "Use 32,768 colors (High Color)", false},
      {2, 1, "Use 65,536 colors (High Color)", false}, {0, 1, "Use 65,536 colors (High Color)", false},
      {0, 0, "Use 65,536 colors (High Color)", true},
  };
  for (const Case& c : cases) {
    program_->rankings[1] = c.rank15;
    program_->rankings[2] = c.rank16;
    program_->UpdatePropertyPanel();
    EXPECT_EQ(label.attribute_text, c.text) << c.rank15 << "/" << c.rank16;
    EXPECT_EQ(button.greyed(), c.greyed) << c.rank15 << "/" << c.rank16;
  }
  struct Depth {
    int best, choice;
    bool eight_down, high_down;
  };
  // In these rows high colour is down whenever the choice is not 0, and eight-bit is down when the
  // choice is 0 or the best depth is 8. So 8 with choice 2 has both down. The rankings are still
  // 0/0 from the loop above, so the high colour button is down while greyed.
  const Depth depths[] = {{16, 2, false, true}, {16, 0, true, false}, {8, 2, true, true}, {-1, 1, false, true}};
  for (const Depth& d : depths) {
    program_->best_depth = d.best;
    program_->depth_choice = d.choice;
    program_->UpdatePropertyPanel();
    EXPECT_EQ(eight.down(), d.eight_down) << d.best << "/" << d.choice;
    EXPECT_EQ(button.down(), d.high_down) << d.best << "/" << d.choice;
  }
}

TEST_F(PanelRefreshTest, SoundButtonsFollowTheSoundsThatRun) {
  FakeControl& test = Slot(&PropertyPanelSlots::sound_test_button, "test");
  FakeControl& play = Slot(&PropertyPanelSlots::play_button, "play");
  FakeControl& record = Slot(&PropertyPanelSlots::record_button, "record");
  FakeControl& stop = Slot(&PropertyPanelSlots::stop_button, "stop");
  FakeControl& length = Slot(&PropertyPanelSlots::sound_length_box, "length");
  // Without a sound the idle row would fail, as it expects Test and Play to be usable.
  program_->show()->GetShowObject()->SetStringProperty(property::kSoundFilename, "C:\\Music\\Tune.wav");
  tile_->selected = 0;  // the show's sound panel

  struct Case {
    const char* name;
    bool test_sound, sound, recording;
    bool test_down, test_inert, test_greyed;
    bool play_greyed, play_inert, play_down;
    bool record_greyed, record_inert, record_down;
    bool stop_enabled;
    bool length_written;
  };
  // Whatever runs has its own button down and inert, the other two greyed, and Stop enabled. The
  // length is left unwritten while a sound plays or is recorded, but a test sound does not hold it
  // back.
  const Case cases[] = {
      {"idle", false, false, false, false, false, false, false, false, false, false, false, false, false, true},
      {"test sound", true, false, false, true, true, false, true, false, false, true, false, false, true, true},
      {"sound plays", false, true, false, false, false, true, false, true, true, true, false, false, true, false},
      {"recording", false, false, true, false, false, true, true, false, false, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    program_->test_sound_busy = c.test_sound;
    program_->sound_busy = c.sound;
    program_->narration_active = c.recording;
    // Cleared on each row, or the text written for the test sound would make the next row look as
    // if it had been written too.
    length.text.clear();
    program_->UpdatePropertyPanel();
    EXPECT_EQ(test.down(), c.test_down) << c.name;
    EXPECT_EQ(test.inert(), c.test_inert) << c.name;
    EXPECT_EQ(test.greyed(), c.test_greyed) << c.name;
    EXPECT_EQ(play.greyed(), c.play_greyed) << c.name;
    EXPECT_EQ(play.inert(), c.play_inert) << c.name;
    EXPECT_EQ(play.down(), c.play_down) << c.name;
    EXPECT_EQ(record.greyed(), c.record_greyed) << c.name;
    EXPECT_EQ(record.inert(), c.record_inert) << c.name;
    EXPECT_EQ(record.down(), c.record_down) << c.name;
    EXPECT_EQ(stop.enabled(), c.stop_enabled) << c.name;
    EXPECT_EQ(!length.text.empty(), c.length_written) << c.name;
  }
}

TEST_F(PanelRefreshTest, AnItemsPanelShowsItsNamesAndNeighbours) {
  FakeControl& file_name = Slot(&PropertyPanelSlots::file_name_label, "file name");
  FakeControl& sound_name = Slot(&PropertyPanelSlots::sound_name_label, "sound name");
  FakeControl& next = Slot(&PropertyPanelSlots::next_button, "next");
  FakeControl& previous = Slot(&PropertyPanelSlots::previous_button, "previous");
  FakeControl& delete_sound = Slot(&PropertyPanelSlots::delete_sound_button, "delete sound");
  FakeControl& play = Slot(&PropertyPanelSlots::play_button, "play");
  FakeControl& full_size = Slot(&PropertyPanelSlots::full_size_button, "full size");
  FakeControl& delay = Slot(&PropertyPanelSlots::delay_box, "delay");
  FakeControl& duration = Slot(&PropertyPanelSlots::duration_box, "duration");
  AddItems(3, "C:\\Pictures\\Sea.bmp");
  // Only the last item gets a sound, so the two rows differ in their sound buttons as well as in
  // their neighbours.
  ShowObject* last = program_->show()->GetObject(2);
  last->SetStringProperty(property::kSoundFilename, "C:\\Sounds\\Waves.wav");

  struct Case {
    int index;
    std::string file, sound;
    bool next_greyed, previous_greyed, delete_sound_enabled, play_greyed;
  };
  // Index 0 has no previous item and index 2 no next one. A picture keeps its extension in the
  // label, unlike the fade further down.
  const Case cases[] = {
      {0, "Sea.bmp", "<No sound>", false, true, false, true},
      {2, "Sea.bmp", "Waves.wav", true, false, true, false},
  };
  for (const Case& c : cases) {
    board_->selected = c.index;
    EXPECT_TRUE(program_->UpdatePropertyPanel());
    EXPECT_EQ(file_name.attribute_text, c.file) << c.index;
    EXPECT_EQ(sound_name.attribute_text, c.sound) << c.index;
    EXPECT_EQ(next.greyed(), c.next_greyed) << c.index;
    EXPECT_EQ(previous.greyed(), c.previous_greyed) << c.index;
    EXPECT_EQ(delete_sound.enabled(), c.delete_sound_enabled) << c.index;
    EXPECT_EQ(play.greyed(), c.play_greyed) << c.index;
    // Defaults: scaling 0 is full size, delay off leaves its box inert, duration on enables it.
    EXPECT_TRUE(full_size.down());
    EXPECT_TRUE(delay.inert());
    EXPECT_TRUE(duration.enabled());
  }
  // A recorded sound waiting to be kept names itself and can be deleted and played.
  board_->selected = 0;
  // Item 0 has no sound of its own, so the name and the two enabled buttons can come only from the
  // pending recording.
  program_->narration_pending = true;
  program_->UpdatePropertyPanel();
  EXPECT_EQ(sound_name.attribute_text, "<Recorded sound>");
  EXPECT_TRUE(delete_sound.enabled());
  EXPECT_TRUE(play.enabled());
  program_->narration_pending = false;

  // A picture item without a file says so; other kinds say theirs and lose their extension.
  ShowObject* first = program_->show()->GetObject(0);
  first->SetMainFile("");
  first->SetKind(kContentPicture);
  program_->UpdatePropertyPanel();
  EXPECT_EQ(file_name.attribute_text, "<No picture>");
  // Only the kind changes here; the file is still empty, so the wording of the label follows the
  // kind.
  first->SetKind(kContentFade);
  program_->UpdatePropertyPanel();
  EXPECT_EQ(file_name.attribute_text, "<No fade>");
  first->SetMainFile("C:\\Effects\\Dissolve.fad");
  first->SetKind(kContentFade);
  program_->UpdatePropertyPanel();
  EXPECT_EQ(file_name.attribute_text, "Dissolve");
}

// A fade's panel shows its speed in the box beside "Speed" as well as by the button that is down.
TEST_F(PanelRefreshTest, AFadesSpeedShowsInItsBox) {
  FakeControl& speed = Slot(&PropertyPanelSlots::speed_box, "speed");
  FakeControl& slow = Slot(&PropertyPanelSlots::slow_button, "slow");
  AddItems(1, "C:\\Effects\\Soft.fde");
  board_->selected = 0;
  // AddItems marks everything as a picture, whatever the file is called, so the kind has to be
  // changed before the panel is treated as a fade's.
  program_->show()->GetObject(0)->SetKind(kContentFade);
  program_->UpdatePropertyPanel();
  EXPECT_DOUBLE_EQ(speed.double_value, 1.25);
  program_->show()->GetObject(0)->SetDoubleProperty(property::kSpeed, 3.125);
  program_->UpdatePropertyPanel();
  EXPECT_DOUBLE_EQ(speed.double_value, 3.125);
  // A larger value means a slower fade: 1.25 is Medium and 3.125 is Slow.
  EXPECT_TRUE(slow.down());
}

}  // namespace
}  // namespace tellarion::app::test

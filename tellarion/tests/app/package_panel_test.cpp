// The packaging panel on recording controls: its 39 controls in order with their add flags, the
// two rings of quality buttons, the six read-outs it keeps and fills, what its buttons change,
// and the modem speed it finds through the telephony calls.
#include <algorithm>

#include "norv/tapi_test.h"
#include "panel_fakes.h"
#include "program/package_panel.h"
#include "program/package_readouts.h"
#include "program_fixture.h"
#include "recording_ui.h"
#include "tellarion/packager.h"

namespace tellarion::app::test {
namespace {

// The program looks for the telephony library once a process and remembers a missing one, so a
// test without lines would hide the lines of every later test in the same process. The library
// is found here, with a line installed, before any test; the tests then choose their lines, none
// for a machine without a modem (a missing library is the mail tests' concern).
class TelephonyFoundFirst : public testing::Environment {
 public:
  // The 9600 line makes the check meaningful: a found library gives kModem14400 for that rate,
  // while kModem57600 is the answer for a machine without telephony, so that value here means the
  // library was not found. The line is taken away again afterwards, so a test that installs none
  // starts as a machine without a modem.
  void SetUp() override {
    norv::tapi::install_test_lines({{"first look", 9600}});
    ASSERT_NE(GetModemSpeedClass(nullptr), kModem57600) << "the telephony library was not found";
    norv::tapi::install_test_lines({});
  }
};
// Registration happens while static objects are initialised, ahead of the test run, and googletest
// takes ownership of the environment, so nothing here deletes it. The variable exists just for its
// initialiser.
[[maybe_unused]] testing::Environment* const g_telephony =
    testing::AddGlobalTestEnvironment(new TelephonyFoundFirst);

// The sound quality is read and set through free functions and outlives a program object, so the
// fixture sets it to 100 on both sides of a test. The recorder is shared by the panels a test
// opens, which matters for the control numbers.
class PackagePanelTest : public ProgramFixture<TellarionProgram> {
 protected:
  std::unique_ptr<TellarionProgram> MakeProgram(const StartValues& start) override {
    return std::make_unique<TellarionProgram>(start);
  }
  // The quality is set before the base class makes the program, and the recording factory goes in
  // before a test can call Open(), so that the panel's controls are made by the recorder and write
  // into ui_.
  void SetUp() override {
    SetPackageSoundQuality(100);
    ProgramFixture::SetUp();
    Factories().create_ui_object = RecordingUiFactory(&ui_);
  }
  void TearDown() override {
    ProgramFixture::TearDown();
    SetPackageSoundQuality(100);
  }
  // Clears the recorded lines but not the control count: a second panel in the same test continues
  // at #39 where the first began at #0. The program keeps ownership of the returned panel, and the
  // pointer can be null if the command failed, hence the null checks in the tests.
  PackageShowPanel* Open() {
    ui_.lines.clear();
    EXPECT_TRUE(program_->PackageCommand());
    return static_cast<PackageShowPanel*>(program_->package_panel.get());
  }
  // The read-out lines a report of these counts gives, in the order the panel sets them.
  static Lines ReadOutLines(const std::string& files, const std::string& size, const char* size_label,
                            const std::string& time, const char* time_label, const std::string& percent) {
    // The numbers are creation numbers of the first panel opened: boxes #32, #34, #36 and #38 take
    // the values, labels #33 and #35 take captions that change with the state. The size text is
    // set before its label, and so is the time text.
    return {"#32 text=" + files,       "#34 text=" + size,
            std::string("#33 21=") + size_label, "#36 text=" + time,
            std::string("#35 21=") + time_label, "#38 text=" + percent};
  }
  std::vector<std::string> LinesFrom(std::size_t first) {
    // The start is clamped to the size of the log, so a position noted before the log was cleared
    // gives an empty list or a shorter one instead of an iterator beyond the end.
    return {ui_.lines.begin() + std::ptrdiff_t(std::min(first, ui_.lines.size())), ui_.lines.end()};
  }

  UiLog ui_;
};

TEST_F(PackagePanelTest, TheControlsComeInOrderWithTheirFlagsAndTheQualityButtonsFormTwoRings) {
  // Must come before Open(), because the pressed state is recorded in the creation line of a
  // button. The 95 presses audio step 1, the button with id 1665.
  SetPackageSoundQuality(95);
  PackageShowPanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->hwnd(), nullptr);
  EXPECT_TRUE(IsWindowVisible(panel->hwnd()));
  RECT main{}, own{};
  GetWindowRect(program_->main_hwnd(), &main);
  GetWindowRect(panel->hwnd(), &own);
  // Measured against the main window rather than the screen, so the result does not depend on
  // where the main window was placed.
  EXPECT_EQ(own.left - main.left, 208);
  EXPECT_EQ(own.top - main.top, 192);
  EXPECT_EQ(own.right - own.left, 380);
  EXPECT_EQ(own.bottom - own.top, 275);

  Lines expected;
  int number = 0;
  // Numbers follow the order of the calls to this helper, so a row put in the middle shifts all
  // later ones, including those written out in ReadOutLines and in the links. Pass false for a
  // control that is held beyond its own row; its release line then has to be added separately if
  // there is one.
  auto add = [&](const std::string& body, bool released = true) {
    const std::string name = "#" + std::to_string(number++);
    expected.push_back(name + " " + body);
    if (released) expected.push_back("release " + name);
  };
  add("NorvLabel 21=Package Show 8=Arial 9=22 11=2 12=2 14=2 sink add(4)");
  add("NorvLabel 21=Picture Compression: add(1)");
  add("NorvLabel 21=Audio Compression: add(0)");
  // Picture quality 75 (Medium) and audio quality 95 (Low) are down.
  const char* steps[] = {"None", "Low", "Medium", "High"};
  // Picture and audio buttons alternate, so picture steps get the odd numbers #3 to #9 and audio
  // steps the even ones #4 to #10. Step 2 of the picture row is #7 with id 1670, down; step 1 of
  // the audio row is #6 with id 1665, down.
  for (int step = 0; step < 4; ++step) {
    add(std::string("NorvButton 21=") + steps[step] + " 27=34 32=" + std::to_string(1668 + step) + " 22=1 state(" +
            (step == 2 ? "1" : "0") + "/1) sink add(1)",
        false);
    add(std::string("NorvButton 21=") + steps[step] + " 27=34 32=" + std::to_string(1664 + step) + " 22=1 state(" +
            (step == 1 ? "1" : "0") + "/1) sink add(0)",
        false);
  }
  // Each button points to the one two numbers on, and the last of either kind points back to the
  // first. That keeps the picture ring on odd and the audio ring on even numbers. The releases
  // follow only after all eight links, since a link needs both of its ends.
  for (const char* link : {"#3->#5", "#4->#6", "#5->#7", "#6->#8", "#7->#9", "#8->#10", "#9->#3", "#10->#4"})
    expected.push_back(std::string("link ") + link + " 1");
  for (int n = 3; n <= 10; ++n) expected.push_back("release #" + std::to_string(n));
  add("NorvButton 21=Include Tellarion Player 27=34 32=1673 13=1 state(0/1) sink add(1)");
  add("NorvButton 21=Include Wexlo Content 27=34 32=1672 13=1 state(1/1) sink add(0)");
  add("NorvButton 21=E-Mail Package 32=1681 11=2 12=2 14=2 sink add(1)");
  add("NorvButton 21=Save Package 32=1682 11=2 12=2 14=2 sink add(2)");
  add("NorvButton 21=Close 32=1683 11=2 12=2 14=2 sink add(2)");
  for (const char* caption :
       {"(Needed if ...", "(Needed if ...", "(large files, high quality)", "(average size and quality)",
        "(small files, lower quality)", "None", "Low", "Medium", "High", "None", "Low", "Medium", "High",
        "Include Tellarion Player", "Include used Wexlo Content"})
    add(std::string("NorvLabel 21=") + caption + " add(0)");
  add("NorvLabel 21=Estimated number of files 32=1674 add(0)");
  add("NorvEditStringBox 32=1675 85=2 60=1 text=0 state(64/64) add(0)", false);
  add("NorvLabel 21=Estimated compressed size 32=1676 61=1 add(0)", false);
  add("NorvEditStringBox 32=1677 85=2 60=1 text=0 state(64/64) add(0)", false);
  add("NorvLabel 21=Estimated time at 28.8 Kpbs 32=1678 add(0)", false);
  add("NorvEditStringBox 32=1679 85=2 60=1 text=0 state(64/64) add(0)", false);
  add("NorvLabel 21=Percent complete add(0)");
  add("NorvEditStringBox 32=1680 85=0 60=1 text=0 % state(64/64) add(0)", false);
  // The folder may come with or without its closing backslash; adding it only when absent avoids a
  // doubled one in the path. The folder must not be empty, as back() needs a last character.
  std::string folder = program_->program_folder();
  if (folder.back() != '\\') folder += '\\';
  expected.push_back("panel.PutInWindow " + folder + "TellarionPackShow");
  // The estimate of a show without items, at the 57,600 bps of a machine without telephony.
  for (const std::string& line : ReadOutLines("0", "0 bytes", "Estimated compressed size", "0.00 sec",
                                              "Estimated time at 57,600 bps", "0.0 %"))
    expected.push_back(line);
  expected.push_back("#33 61=1");
  // Runs to the longer of the two lists and puts "(none)" in the place of a missing line, so a
  // surplus or lost call is reported with its index instead of reading beyond an end.
  for (std::size_t i = 0; i < std::max(expected.size(), ui_.lines.size()); ++i)
    EXPECT_EQ(i < ui_.lines.size() ? ui_.lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << i;
}

TEST_F(PackagePanelTest, TheReadOutsShowCountsSizesTimesAndThePercentDone) {
  PackageShowPanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  struct Case {
    std::uint32_t files;
    std::uint64_t bytes;
    double fraction;
    std::uint32_t modem;
    Lines lines;
  };
  // Times are bytes times 8 over the line rate: 1023 bytes give 8184 / 57,600 = 0.14 sec, and
  // 1,024,000 bytes give 8,192,000 / 28,800 = 284.4 seconds, shown as 4.74 min. A fraction of 1.0
  // turns "Estimated" into "Actual" in the size label, while the time label stays an estimate.
  const Case cases[] = {
      {2, 1023, 0.0, kModem57600,
       ReadOutLines("2", "1023 bytes", "Estimated compressed size", "0.14 sec", "Estimated time at 57,600 bps", "0.0 %")},
      {7, 1'024'000, 0.375, kModem28800,
       ReadOutLines("7", "1000.00 kb", "Estimated compressed size", "4.74 min", "Estimated time at 28,800 bps",
                    "37.5 %")},
      {5, 102'400, 1.0, kModem57600,
       ReadOutLines("5", "100.00 kb", "Actual compressed size", "14.22 sec", "Estimated time at 57,600 bps", "100.0 %")},
      {40, 1'048'576, 1.0, kModem14400,
       ReadOutLines("40", "1.00 Mb", "Actual compressed size", "9.71 min", "Estimated time at 14,400 bps", "100.0 %")},
  };
  for (const Case& c : cases) {
    panel->set_modem_speed_class(c.modem);
    const std::size_t before = ui_.lines.size();
    // The callback is static and gets no panel, so it has to find the open one by itself. The log
    // position is noted after the speed class is set, which leaves just the lines of this report
    // to compare.
    PackageShowPanel::OnPackagerProgress(c.files, c.bytes, c.fraction);
    EXPECT_EQ(LinesFrom(before), c.lines) << c.bytes;
  }
}

TEST_F(PackagePanelTest, TheButtonsSetQualitiesAndOptionsAndEstimateAgain) {
  PackageShowPanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  INorvNotify2* sink = panel->sink();
  const Lines nothing_yet = ReadOutLines("0", "0 bytes", "Estimated compressed size", "0.00 sec",
                                         "Estimated time at 57,600 bps", "0.0 %");
  // The player travels with 433,855 bytes of its archive when the program folder has none.
  const Lines with_player = ReadOutLines("0", "423.69 kb", "Estimated compressed size", "1.00 min",
                                         "Estimated time at 57,600 bps", "0.0 %");
  struct Case {
    const char* name;
    long id;
    bool down;  // OnDown, else OnClick
    int sound, picture;
    Lines estimate;  // empty: none made
  };
  // The rows build on one another: a quality set in one row is still expected in the next, so
  // their order matters. With the player the size is 433,855 / 1024 = 423.69 kb and the time
  // 433,855 * 8 / 57,600 = 60.3 seconds, which already reads as 1.00 min.
  const Case cases[] = {
      {"audio Low", 1665, true, 95, 75, nothing_yet},
      {"audio High", 1667, true, 35, 75, nothing_yet},
      {"picture None", 1668, true, 35, 100, nothing_yet},
      {"picture High", 1671, true, 35, 35, nothing_yet},
      {"player on", 1673, true, 35, 35, with_player},
      {"player off", 1673, false, 35, 35, nothing_yet},
      {"content off", 1672, false, 35, 35, nothing_yet},
      {"content on", 1672, true, 35, 35, nothing_yet},
      {"a quality button's release", 1665, false, 35, 35, {}},
      {"a label", 1674, true, 35, 35, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set to current before every event, so that a false afterwards can come only from this event.
    // Events that make no estimate must leave it true.
    panel->packager()->set_package_current(true);
    FakeControl control(&log_, c.name, c.id);
    const std::size_t before = ui_.lines.size();
    EXPECT_EQ(c.down ? sink->OnDown(&control) : sink->OnClick(&control), S_OK);
    EXPECT_EQ(GetPackageSoundQuality(), c.sound);
    EXPECT_EQ(GetPackagePictureQuality(), c.picture);
    EXPECT_EQ(LinesFrom(before), c.estimate);
    EXPECT_EQ(panel->packager()->package_current(), c.estimate.empty()) << "changed settings make the package old";
  }
  // The rows leave the picture quality at 35. SetUp and TearDown put back only the sound quality,
  // so this one is returned here to the 75 that the control test expects.
  panel->packager()->SetPictureQuality(75);

  // The id is that of the Close button, but reading it fails. The sink must then answer S_OK and
  // do nothing, so the window is still there.
  FakeControl unreadable(&log_, "unreadable", 1683);
  unreadable.id_readable = false;
  EXPECT_EQ(sink->OnDown(&unreadable), S_OK);
  EXPECT_TRUE(IsWindow(panel->hwnd()));
  // Closing destroys the window but not the panel object: its hwnd() is still asked afterwards,
  // and the next Open() returns the same pointer.
  FakeControl close(&log_, "close", 1683);
  EXPECT_EQ(sink->OnDown(&close), S_OK);
  EXPECT_FALSE(IsWindow(panel->hwnd()));
  // The next package command builds the panel again, with the options as they were left.
  PackageShowPanel* again = Open();
  EXPECT_EQ(again, panel);
  EXPECT_TRUE(IsWindow(panel->hwnd()));
  // The first panel made 39 controls and this button is the thirteenth of a panel, number 12
  // counted from zero, so in the second panel it is 39 + 12 = #51.
  EXPECT_NE(std::find(ui_.lines.begin(), ui_.lines.end(),
                      "#51 NorvButton 21=Include Wexlo Content 27=34 32=1672 13=1 state(1/1) sink add(0)"),
            ui_.lines.end());
}

TEST_F(PackagePanelTest, ALoadedShowMakesThePackageOldAndPackagingWithoutTelephonyReads57600) {
  PackageShowPanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->modem_speed_class(), kModem57600);
  panel->packager()->set_package_current(true);
  program_->PackagePanelChanged();
  EXPECT_FALSE(panel->packager()->package_current());
}

class PackagePanelModemTest : public PackagePanelTest {
 protected:
  void SetUp() override {
    // The line is there before the program starts.
    norv::tapi::install_test_lines({{"slow", 9600}});
    PackagePanelTest::SetUp();
  }
  // The program goes first and the line after it, so the line is present for the program's whole
  // life and gone for the tests that expect a machine without a modem.
  void TearDown() override {
    PackagePanelTest::TearDown();
    norv::tapi::install_test_lines({});
  }
};

TEST_F(PackagePanelModemTest, TheFastestLineDecidesTheTransferEstimate) {
  PackageShowPanel* panel = Open();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->modem_speed_class(), kModem14400);
  EXPECT_NE(std::find(ui_.lines.begin(), ui_.lines.end(), "#35 21=Estimated time at 14,400 bps"), ui_.lines.end());
  struct Case {
    std::vector<norv::tapi::TestLine> lines;
    std::uint32_t modem_class;
  };
  // The highest rate in a set decides, wherever it stands in the list. 56,000 is still below
  // 57,600 and so falls into the class of 38,400, kModem33600. The zero rate separates a slow
  // line, kModem14400, from no line at all, which gives kModem57600.
  const Case cases[] = {
      {{{"a", 28800}}, kModem28800},
      // Classes go by rate bands: 33,600 lies below 38,400.
      {{{"a", 9600}, {"b", 33600}, {"c", 14400}}, kModem28800},
      {{{"a", 56000}}, kModem33600},
      {{{"a", 57600}}, kModem57600},
      {{{"isdn", 128000}, {"a", 9600}}, kModemFaster},
      // A line that reports no rate at all is still a line.
      {{{"a", 0}}, kModem14400},
  };
  for (const Case& c : cases) {
    norv::tapi::install_test_lines(c.lines);
    EXPECT_EQ(GetModemSpeedClass(GetModuleHandleA(nullptr)), c.modem_class) << c.lines.front().max_rate;
  }
}

}  // namespace
}  // namespace tellarion::app::test

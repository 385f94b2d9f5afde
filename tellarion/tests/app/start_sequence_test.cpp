// The authoring program's start and end, in this process on the headless display: each failure
// of the start sequence ends Run with false and exit code 0; the editing start prepares the main
// display as its layout says; an autoplayed show plays without any display object and ends the
// program; everything is released in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app_fakes.h"
#include "norv/test_support.h"
#include "program/tellarion_program.h"
#include "recording_engine.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Keeps error reports in a list in place of the program's own reporting, so that a test can check
// which step failed and with what code.
class RecordingProgram final : public TellarionProgram {
 public:
  using TellarionProgram::TellarionProgram;
  bool ReportError(HRESULT result, const char* function, const char*, int line, const char* detail, bool, bool,
                   bool) override {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", unsigned(result));
    reports.push_back(std::string(function) + ":" + std::to_string(line) + ":" + code + ":" + (detail ? detail : ""));
    return true;
  }
  Lines reports;
};

// Matches a whole log line, not a part of one, so the arguments have to agree too.
bool Has(const Lines& lines, const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); }

// Replaces the program's factories with ones that hand out fakes writing to a shared log. A test
// picks a failure by changing a result member before Run. Programs are locals of the test body, so
// they are gone before the log and the engine they use.
class StartSequenceTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. SetUp puts no fake in place of the raster
  // factory, so the raster library is registered here.
  static void SetUpTestSuite() {
    const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
    ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / "zxr_mmx.so").string()}), 0);
  }
  void SetUp() override {
    folder_ = norv::test::fresh_dir("tellarion-start");
    fs::create_directories(folder_ / "Shows");
    // The content folders (Shows among them) are found from where the program starts.
    fs::current_path(folder_);
    // The reset has to come before the assignments below, or it would discard them.
    ResetAppFactories();
    // Lends out the fixture's own engine, so no engine is created here. The pointer is filled in
    // even when engine_result_ is a failure; the caller learns of that only from the result.
    Factories().engine = [this](const std::string&, IVireoEngine** engine, HMODULE* module) {
      *module = nullptr;
      *engine = &engine_;
      return engine_result_;
    };
    // The first display asked for is the main one and later ones are dragged displays. Creation
    // succeeds in both cases; a failure set in main_display_init_ is given to the fake itself,
    // which keeps it apart from a failed creation.
    Factories().create_display = [this](IWMX** out) {
      const bool main = displays_++ == 0;
      *out = new test::FakeDisplay(&log_, main ? "display" : "dragged display",
                                   main ? main_display_init_ : S_OK);
      return S_OK;
    };
    Factories().create_picon_cache = [this](IPiconCache** out) {
      *out = new test::FakePiconCache(&log_, S_OK);
      return S_OK;
    };
    // Both strips are installed before the result is returned, so they exist even when
    // panel_result_ is false.
    Factories().build_main_panel = [this](TellarionProgram& program) {
      program.set_storyboards(std::make_unique<test::FakeStrip>(&log_, "show tile"),
                              std::make_unique<test::FakeStrip>(&log_, "storyboard"));
      return panel_result_;
    };
    Factories().create_bin_browser = [this](TellarionProgram& program) {
      // A failure leaves before the close message is posted, so no WM_CLOSE stays behind in the
      // queue for a later program.
      if (!bin_result_) return false;
      program.set_bin_browser(std::make_unique<test::FakeBin>(&log_));
      // The loop's first message closes the program.
      PostMessageA(program.main_hwnd(), WM_CLOSE, 0, 0);
      return true;
    };
  }
  // The factories capture this fixture by pointer and must be dropped before it is destroyed.
  void TearDown() override { ResetAppFactories(); }

  std::unique_ptr<RecordingProgram> Make(const std::string& command_line) {
    // The start values hold only a pointer to the text, so the text is kept in a member that
    // outlives this call.
    command_line_ = command_line;
    StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = tellarion::test::WinPath(folder_ / "TELLARION.EXE");
    start.command_line = command_line_.c_str();
    return std::make_unique<RecordingProgram>(start);
  }
  // Writes a show with the given number of picture items and a small file for each, beside the
  // show. With 2 items it makes p0.bmp and p1.bmp and the sections [Object 0] and [Object 1]. The
  // folder must already exist, because a failed write goes unnoticed here.
  void WriteShow(const fs::path& path, int items) {
    std::string text = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
    for (int i = 0; i < items; ++i) {
      const std::string name = "p" + std::to_string(i) + ".bmp";
      std::ofstream(path.parent_path() / name) << "BM";
      text += "\n[Object " + std::to_string(i) + "]\nFilename=" + name + "\nType=2\n";
    }
    std::ofstream(path) << text;
  }

  fs::path folder_;
  std::string command_line_;
  // One log serves the displays, strips, picon cache and bin, which makes the order of calls
  // between different objects testable.
  test::CallLog log_;
  tellarion::test::RecordingEngine engine_;
  // The factories read this and the results below when they are called, not when they are
  // installed, so a test can still change them after SetUp.
  HRESULT engine_result_ = S_OK;
  HRESULT main_display_init_ = S_OK;
  bool panel_result_ = true;
  bool bin_result_ = true;
  // Selects the main display in the factory, and also lets a test prove that no display was asked
  // for.
  int displays_ = 0;
};

TEST_F(StartSequenceTest, EachStartFailureEndsRunWithFalseAndExitCodeZero) {
  const struct {
    const char* what;
    // The start of the first expected report; the check is skipped for a case that gives none.
    std::string report;
  } cases[] = {
      {"raster", "TellarionProgram::Run:6142:80004005:Error in CoCreateInstance of CLSID_ZXR, IID_IZXR"},
      {"display", "TellarionProgram::Run:6157:80004005:Error in CoCreateInstance of CLSID_WMX, IID_IWMX"},
      {"display initialisation", "TellarionProgram::Run:6182:E8230011:pWMX->Initialize (0x"},
      {"panel", ""},
      {"bin", ""},
      {"engine", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already called SetUp once. Calling it for each case puts the fake display
    // factory back after the case that replaced it.
    SetUp();
    const std::string what = c.what;
    if (what == "raster") Factories().create_raster = [](IZXR** out) { return *out = nullptr, E_FAIL; };
    if (what == "display") Factories().create_display = [](IWMX** out) { return *out = nullptr, E_FAIL; };
    if (what == "display initialisation") main_display_init_ = WMX_E_NO_WINDOW;
    if (what == "panel") panel_result_ = false;
    if (what == "bin") bin_result_ = false;
    if (what == "engine") engine_result_ = E_FAIL;
    auto program = Make("");
    // Both earlier stages must succeed, which pins the failure to Run.
    ASSERT_TRUE(program->Initialize());
    ASSERT_TRUE(program->Setup());
    EXPECT_FALSE(program->Run());
    EXPECT_EQ(program->exit_code(), 0);
    if (!c.report.empty()) {
      ASSERT_FALSE(program->reports.empty());
      // Only the beginning is compared, since the text after "(0x" is not fixed by the test.
      EXPECT_TRUE(program->reports.front().starts_with(c.report)) << program->reports.front();
    }
    // The program is released while the fakes of its own case are still in place, before the next
    // SetUp.
    program.reset();
  }
}

TEST_F(StartSequenceTest, TheEditingStartPreparesTheDisplayAndTheShutDownReleasesInOrder) {
  fs::create_directories(folder_);
  // A leftover file that must be gone once the program has been destroyed.
  std::ofstream(folder_ / "LastShow.tlv") << "scratch";
  auto program = Make("");
  ASSERT_TRUE(program->Initialize());
  ASSERT_TRUE(program->Setup());
  ASSERT_TRUE(program->Run());
  EXPECT_EQ(program->exit_code(), 0);
  EXPECT_TRUE(program->reports.empty()) << program->reports.front();
  // A copy, so the later Clear does not touch it.
  const Lines start = log_.lines();
  EXPECT_EQ(start.front(), "display.Initialize(20,640,480)");
  // The prefix "display." keeps out the lines of the dragged display, which begin with another
  // word. Exactly 16 empty rectangles must be set on the main display.
  EXPECT_EQ(std::count_if(start.begin(), start.end(),
                          [](const std::string& l) { return l.starts_with("display.SetLayerRect") && l.ends_with(":0,0,0,0)"); }),
            16);
  // The dragged-item window: 115 x 86, layers 8 and 9 from the most negative corner.
  EXPECT_TRUE(Has(start, "dragged display.Initialize(20,115,86)"));
  EXPECT_TRUE(Has(start, "dragged display.SetLayerRect(8:-2147483648,-2147483648,115,86)"));
  // The backdrops under the show tile (layer 2) and the storyboard (layer 5), then their layers.
  EXPECT_TRUE(Has(start, "display.CreateSprite(2:63,142,64,75,192)"));
  EXPECT_TRUE(Has(start, "display.CreateSprite(5:50,24,542,93,1626)"));
  // Layers 2 to 4 share the show tile's rectangle, given as edges where the sprite has a size: 63
  // + 64 = 127 and 142 + 75 = 217. For the storyboard below, 50 + 542 = 592 and 24 + 93 = 117.
  for (int layer : {2, 3, 4}) EXPECT_TRUE(Has(start, "display.SetLayerRect(" + std::to_string(layer) + ":63,142,127,217)"));
  for (int layer : {5, 6, 7}) EXPECT_TRUE(Has(start, "display.SetLayerRect(" + std::to_string(layer) + ":50,24,592,117)"));
  EXPECT_TRUE(Has(start, "picon cache.Init"));
  // A new show was started on the storyboard.
  EXPECT_TRUE(Has(start, "storyboard.RemoveAllItems"));

  log_.Clear();
  program.reset();
  // Compares the whole log, so an extra release or a changed order fails: the strips go first,
  // then the dragged display before the main one.
  EXPECT_EQ(log_.lines(), (Lines{"delete show tile", "delete storyboard", "release dragged display", "release display",
                                 "release picon cache", "release bin browser"}));
  EXPECT_FALSE(fs::exists(folder_ / "LastShow.tlv"));
}

TEST_F(StartSequenceTest, ARedrawPutsBackBothStripsAndTheBin) {
  auto program = Make("");
  ASSERT_TRUE(program->Initialize() && program->Setup() && program->Run());
  log_.Clear();
  // The cast holds because the panel factory installed a FakeStrip. The storyboard is given items
  // so that the redraw has item sprites to invalidate; the show tile gets no such line.
  static_cast<test::FakeStrip*>(program->storyboard())->items = 3;
  program->RedrawShowArea(0);
  // Everything on the main display is invalidated before its single Compose and Present, and the
  // bin follows with its own pair.
  EXPECT_EQ(log_.lines(), (Lines{"display.InvalidateSprite(2)", "display.InvalidateSprite(5)",
                                 "storyboard.InvalidateItemSprites", "display.InvalidateWindowRect(63,142,127,217)",
                                 "display.InvalidateWindowRect(50,24,592,117)", "display.Compose", "display.Present",
                                 "bin.InvalidateRect(0,0,356,275)", "bin.InvalidateWindowRect(0,0,356,275)",
                                 "bin.Compose", "bin.Present"}));
}

TEST_F(StartSequenceTest, AnAutoplayedShowPlaysWithoutDisplayAndEndsTheProgram) {
  const fs::path show = folder_ / "Shows" / "Trip.tlv";
  WriteShow(show, 2);
  std::ofstream(folder_ / "LastShow.tlv") << "scratch";
  bool raster_made = false;
  // Notes the attempt and then fails, so a raster asked for during autoplay would be noticed.
  Factories().create_raster = [&](IZXR** out) { return raster_made = true, *out = nullptr, E_FAIL; };
  auto program = Make("/AUTOPLAY:" + tellarion::test::WinPath(show));
  ASSERT_TRUE(program->Initialize() && program->Setup());
  EXPECT_TRUE(program->autoplay());
  EXPECT_TRUE(program->Run());
  EXPECT_EQ(program->exit_code(), 0);
  EXPECT_FALSE(raster_made);
  EXPECT_EQ(displays_, 0);
  EXPECT_EQ(program->wmx(), nullptr);
  const Lines engine = engine_.lines();
  // Items count from 0, so p1.bmp is the last of the two, and finding it shows that playback got
  // past the first picture.
  EXPECT_TRUE(std::any_of(engine.begin(), engine.end(), [](const std::string& l) { return l.find("p1.bmp") != std::string::npos; }));
  // The show's end redraws nothing: no display exists.
  program->RedrawShowArea(0);
  EXPECT_TRUE(log_.lines().empty());
  program.reset();
  EXPECT_FALSE(fs::exists(folder_ / "LastShow.tlv"));
}

TEST_F(StartSequenceTest, AMissingShowIsReportedAndTheNextFreeNameIsTaken) {
  const std::string shows = tellarion::test::WinPath(folder_ / "Shows");
  // Reads the file afresh at each call, so it also sees what later programs wrote. A file that
  // cannot be opened gives an empty text.
  auto log_text = [&] {
    std::ifstream in(folder_ / "TellarionLog.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto program = Make("/AUTOPLAY:" + shows + "\\gone.tlv");
  EXPECT_FALSE(program->autoplay());
  EXPECT_EQ(program->show_path(), shows + "\\Show_1.tlv");
  program.reset();
  EXPECT_NE(log_text().find("Autoplay failed.  File " + shows + "\\gone.tlv not found."), std::string::npos)
      << log_text();
  EXPECT_NE(log_text().find("TellarionProgram::TellarionProgram"), std::string::npos);
  // Occupies the first free name, so the next missing show has to fall back to Show_2.tlv.
  std::ofstream(folder_ / "Shows" / "Show_1.tlv") << "x";
  // The switch is in lower case here and in capitals further down; both spellings must be
  // recognised.
  program = Make("/autoload:" + shows + "\\gone.tlv");
  EXPECT_EQ(program->show_path(), shows + "\\Show_2.tlv");
  EXPECT_FALSE(program->auto_load());
  program.reset();
  EXPECT_NE(log_text().find("Autoload failed.  File " + shows + "\\gone.tlv not found."), std::string::npos);
  // A show accepted for loading stays the show when the autoplayed one is missing.
  WriteShow(folder_ / "Shows" / "Trip.tlv", 1);
  // The failed autoplay must neither clear the accepted load nor replace its path with a free
  // name.
  program = Make("/AUTOLOAD:" + shows + "\\Trip.tlv /AUTOPLAY:" + shows + "\\gone.tlv");
  EXPECT_TRUE(program->auto_load());
  EXPECT_EQ(program->show_path(), shows + "\\Trip.tlv");
  // Both switches naming shows that exist: autoplay wins.
  WriteShow(folder_ / "Shows" / "Other.tlv", 1);
  program = Make("/AUTOLOAD:" + shows + "\\Trip.tlv /AUTOPLAY:" + shows + "\\Other.tlv");
  EXPECT_TRUE(program->autoplay());
  EXPECT_FALSE(program->auto_load());
  EXPECT_EQ(program->show_path(), shows + "\\Other.tlv");
}

}  // namespace
}  // namespace tellarion::app

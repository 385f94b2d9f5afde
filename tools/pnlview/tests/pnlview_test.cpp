// pnlview: a compiled panel in its frameless window, sized by its background or --size, showing a
// chosen look, closed by Escape or its close area; the --png picture of the tool equals the
// headless desktop's picture of the same window; bad arguments and files are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/dib.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "tests/picture_library.h"
#include "testing/driver_run.h"
#include "viewer.h"
#include "win/com.h"
#include "win/user_constants.h"

namespace {

namespace fs = std::filesystem;

// Builds a small panel from generated pictures with pnlmake, then checks it both by running
// pnlview as a separate program and by driving a PanelViewer inside the test process. Each test
// compiles into a folder of its own, so the tests share no files. The fixture initializes COM and
// registers the picture library for the viewers made in process; the refusal test only runs the
// tools and does without it. Background colours depend on the position, so a shifted picture gives
// different pixels.
constexpr int kWidth = 120, kHeight = 80;
constexpr COLORREF kLit = RGB(240, 160, 40);

// No two pixels of the 120 x 80 picture share a colour: red runs from 30 to 149 and green from 60
// to 139, both within a byte.
COLORREF Background(int x, int y) { return RGB(30 + x, 60 + y, 90); }
// The right and bottom edges are exclusive, giving 20 x 20 pixels. The tests probe (80, 50), which
// lies inside it and clear of the child panel, which covers x 16 to 55 and y 24 to 53.
bool InLitSquare(int x, int y) { return x >= 70 && x < 90 && y >= 40 && y < 60; }

// A COLORREF keeps red in its lowest byte, while the image pixels keep it in bits 16 to 23, so the
// bytes are swapped: kLit becomes 0xF0A028.
std::uint32_t Rgb(COLORREF c) { return std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// A picture file whose pixel (x, y) is colour(x, y).
void WritePicture(const fs::path& path, const std::function<COLORREF(int, int)>& colour) {
  fs::create_directories(path.parent_path());
  norv::desktop::Image image{kWidth, kHeight, {}};
  // Rows go in from y = 0, so pixel (x, y) lands at index y * 120 + x.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) image.pixels.push_back(Rgb(colour(x, y)));
  // A failed ASSERT leaves only this helper; CompiledPanel still carries on with its next step.
  ASSERT_TRUE(norv::desktop::save_png(image, path));
}

// A skinned panel: a rounded shape, a caption band with a close area, a sizing border, a second
// look with a lit square, and a child panel with a child of its own.
const char* const kDescription = R"({
  "properties": {"captionRect": [0, 0, 120, 16], "closeRect": [104, 2, 116, 14], "sizingBorder": 4},
  "background": "art/background.png",
  "looks": [{"region": "art/shape.png"}, {"picture": "art/lit.png", "region": "art/shape.png"}],
  "controls": [
    {"class": "NorvPanel", "at": [16, 24], "size": [40, 30], "properties": {"faceColour": "#a0a0a0"},
     "controls": [{"class": "NorvPanel", "size": [8, 8]}]}
  ]
})";

// NORV_ROOT lies inside the test's folder, so runs of different tests do not share one.
drivers::DriverRun Tool(const std::string& program, const fs::path& folder, const std::vector<std::string>& args) {
  return drivers::RunDriver(program, folder, args,
                            {"NORV_ROOT=" + (folder / "root").string(), "NORV_DISPLAY=headless"});
}

// A folder holding "Panel.pnl", compiled by pnlmake from the description above.
fs::path CompiledPanel(const std::string& name) {
  const fs::path folder = norv::test::fresh_dir(name);
  WritePicture(folder / "art" / "background.png", Background);
  WritePicture(folder / "art" / "lit.png", [](int x, int y) { return InLitSquare(x, y) ? kLit : Background(x, y); });
  WritePicture(folder / "art" / "shape.png", [](int x, int y) {
    // Corners cut off diagonally, 6 pixels deep.
    const int dx = std::min(x, kWidth - 1 - x), dy = std::min(y, kHeight - 1 - y);
    // dx + dy counts steps from the nearest corner: (5, 0) gives 5 and is black, (6, 0) and (3, 3)
    // give 6 and are white.
    return dx + dy >= 6 ? RGB(255, 255, 255) : RGB(0, 0, 0);
  });
  // The stream is a temporary, so the file is flushed and closed before pnlmake reads it.
  std::ofstream(folder / "panel.json") << kDescription;
  const drivers::DriverRun made = Tool("pnlmake", folder, {"panel.json", "Panel.pnl"});
  // ASSERT cannot be used in a function that returns a value, so the folder is returned even when
  // pnlmake failed.
  EXPECT_EQ(made.status, 0) << made.output;
  return folder;
}

class PanelViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Registration runs once per process, while COM is initialized for each test. The helper
    // reports through test assertions, so its outcome is read from HasFatalFailure; a failure is
    // remembered and stops every later test at the check below.
    static const bool registered = [] {
      ctlkit::test::RegisterPictureLibrary();
      return !::testing::Test::HasFatalFailure();
    }();
    ASSERT_TRUE(registered);
  }
  // The viewers are locals of the test bodies, so their panels are released before COM is closed
  // here.
  void TearDown() override { CoUninitialize(); }
};

TEST_F(PanelViewerTest, ThePngOfTheToolEqualsTheHeadlessPictureOfTheWindow) {
  const fs::path folder = CompiledPanel("pnlview_png");
  // The class named is the one the description gives its only first-level child, so the picture
  // must match that of the viewer below, which names none.
  const drivers::DriverRun run = Tool("pnlview", folder, {"Panel.pnl", "--classes", "NorvPanel", "--png", "shot.png"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Clean()) << run.output;
  norv::desktop::Image shot;
  ASSERT_TRUE(norv::desktop::load_png(folder / "shot.png", &shot));

  pnlview::PanelViewer viewer(pnlview::ViewOptions{folder / "Panel.pnl", {}, {}, {}});
  viewer.RunUntilIdle();
  const norv::desktop::Image ours = norv::desktop::capture_window(viewer.window());
  ASSERT_EQ(ours.width, kWidth) << "the background's size";
  ASSERT_EQ(ours.height, kHeight);
  // This point is clear of the child panel and the cut corners, so the bare background shows:
  // RGB(130, 130, 90).
  EXPECT_EQ(ours.at(100, 70), Rgb(Background(100, 70)));
  // The loop below indexes both images by one size, so the sizes must agree first.
  ASSERT_EQ(shot.width, ours.width);
  ASSERT_EQ(shot.height, ours.height);
  long differing = 0;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) differing += shot.at(x, y) != ours.at(x, y);
  EXPECT_EQ(differing, 0);
}

TEST_F(PanelViewerTest, SizesTheWindowAndShowsTheChosenLook) {
  const fs::path folder = CompiledPanel("pnlview_looks");
  struct Case {
    const char* name;
    std::optional<SIZE> size;
    std::optional<long> look;
    SIZE expected;
    COLORREF in_square;
  };
  const Case cases[] = {
      {"the background's size and the file's look", {}, {}, {kWidth, kHeight}, Background(80, 50)},
      {"look 1 lights the square", {}, 1, {kWidth, kHeight}, kLit},
      {"a size of its own", SIZE{100, 60}, {}, {100, 60}, Background(80, 50)},
  };
  for (const Case& c : cases) {
    pnlview::PanelViewer viewer(pnlview::ViewOptions{folder / "Panel.pnl", {}, c.size, c.look});
    viewer.RunUntilIdle();
    const Dib picture = viewer.Picture();
    EXPECT_EQ(picture.GetWidth(), c.expected.cx) << c.name;
    EXPECT_EQ(picture.Rows(), c.expected.cy) << c.name;
    const norv::desktop::Image screen = norv::desktop::capture_window(viewer.window());
    // Only in a window of the background's size is (80, 50) known to be the same point of the
    // picture, so the case with its own size checks dimensions alone.
    if (!c.size) {
      EXPECT_EQ(screen.at(80, 50), Rgb(c.in_square)) << c.name;
    }
  }
  // Looks count from 0, so 2 is one past the last.
  EXPECT_THROW(pnlview::PanelViewer(pnlview::ViewOptions{folder / "Panel.pnl", {}, {}, 2}), std::runtime_error)
      << "the panel has two looks";
}

TEST_F(PanelViewerTest, EscapeAndTheCloseAreaCloseTheWindow) {
  const fs::path folder = CompiledPanel("pnlview_close");
  {
    pnlview::PanelViewer viewer(pnlview::ViewOptions{folder / "Panel.pnl", {}, {}, {}});
    viewer.RunUntilIdle();
    norv::desktop::key_press(VK_ESCAPE);
    viewer.RunUntilClosed();
    EXPECT_EQ(viewer.window(), nullptr);
  }
  {
    // The first viewer is gone by now, and its destructor took the quit message left by Escape;
    // otherwise this viewer's loops would stop at it.
    pnlview::PanelViewer viewer(pnlview::ViewOptions{folder / "Panel.pnl", {}, {}, {}});
    viewer.RunUntilIdle();
    RECT place{};
    GetWindowRect(viewer.window(), &place);
    // Clicks take screen coordinates, hence the window's corner is added. (60, 40) is below the
    // caption band, right of the child panel and inside the sizing border.
    norv::desktop::click(place.left + 60, place.top + 40);
    viewer.RunUntilIdle();
    ASSERT_NE(viewer.window(), nullptr) << "a click elsewhere keeps it";
    // (110, 8) is the middle of closeRect. It also lies in captionRect, so closing has to win over
    // dragging.
    norv::desktop::click(place.left + 110, place.top + 8);
    viewer.RunUntilClosed();
    EXPECT_EQ(viewer.window(), nullptr);
  }
}

TEST(Pnlview, RefusesBadArgumentsAndFiles) {
  const fs::path folder = CompiledPanel("pnlview_refusals");
  std::ofstream(folder / "text.pnl") << "not a panel file";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // Status 2 comes from the argument checks, which run before any file is opened, so a.pnl need
  // not exist. "0x40" is read as width 0 and height 40, not as a hex number.
  const Case cases[] = {
      {"no file", {}, 2, "usage"},
      {"two files", {"a.pnl", "b.pnl"}, 2, "usage"},
      {"a size of no width", {"a.pnl", "--size", "0x40"}, 2, "usage"},
      {"a size that is no size", {"a.pnl", "--size", "big"}, 2, "usage"},
      {"a negative look", {"a.pnl", "--look", "-1"}, 2, "usage"},
      {"an unknown option", {"a.pnl", "--zoom", "2"}, 2, "usage"},
      {"a missing file", {"missing.pnl", "--png", "out.png"}, 1, "missing.pnl"},
      {"a file that is no panel file", {"text.pnl", "--png", "out.png"}, 1, "text.pnl"},
      {"an unknown class", {"Panel.pnl", "--classes", "NoSuchClass", "--png", "out.png"}, 1, "NoSuchClass"},
  };
  for (const Case& c : cases) {
    const drivers::DriverRun run = Tool("pnlview", folder, c.args);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.name << ": " << run.output;
    EXPECT_TRUE(run.Clean()) << c.name << ": " << run.output;
  }
  // Each case that gets past the arguments names the same out.png, so one look after the loop
  // covers them all.
  EXPECT_FALSE(fs::exists(folder / "out.png"));
}

}  // namespace

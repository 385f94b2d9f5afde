// Screen-size variants of panel files: the largest variant that fits the screen's height, the
// screen found from a window on a desktop of two screens of different sizes.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "setupfiles/panel_variant_finder.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using fotrix::PanelVariantFinder;

// Chosen before the display starts: an 800 x 600 screen with a 1280 x 1024 one to its right.
const bool g_screens = [] { return setenv("NORV_SCREENS", "800x600,1280x1024", 1) == 0; }();

// The files hold only a placeholder word, so the variants are told apart by the size in their
// names. Opt has two variants and Solo has none, which covers the search that finds nothing.
class PanelVariants : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_screens);
    folder_ = norv::test::fresh_dir("variants");
    for (const char* name : {"Opt.pnl", "Opt800x600.pnl", "Opt1280x1024.pnl", "Solo.pnl"})
      norv::test::write_file(folder_ / name, "panel");
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  fs::path folder_;
};

// Height decides: at 768 the 1024 variant is too tall and the 600 one is chosen, and at 599
// neither fits, so the result is E_FAIL with the plain file as the path. The row with top 1024 and
// bottom 0 is an upside-down rectangle, which still counts as 1024 high.
TEST_F(PanelVariants, PicksTheLargestVariantThatFitsTheHeight) {
  const struct {
    const char* file;
    RECT screen;
    HRESULT result;
    const char* chosen;
  } cases[] = {
      {"Opt.pnl", {0, 0, 1280, 1024}, S_OK, "Opt1280x1024.pnl"},
      {"Opt.pnl", {0, 0, 1600, 1200}, S_OK, "Opt1280x1024.pnl"},
      {"Opt.pnl", {0, 0, 1024, 768}, S_OK, "Opt800x600.pnl"},
      {"Opt.pnl", {0, 0, 800, 600}, S_OK, "Opt800x600.pnl"},
      {"Opt.pnl", {0, 0, 800, 599}, E_FAIL, "Opt.pnl"},
      {"Opt.pnl", {0, 1024, 1280, 0}, S_OK, "Opt1280x1024.pnl"},
      {"Opt.pnl", {0, 0, 640, 479}, E_FAIL, "Opt.pnl"},
      {"Solo.pnl", {0, 0, 1280, 1024}, E_FAIL, "Solo.pnl"},
  };
  // One finder serves all the rows, so a path left over from an earlier success would show up in
  // the E_FAIL rows, which expect the file they were given.
  PanelVariantFinder finder;
  for (const auto& c : cases) {
    EXPECT_EQ(finder.FindForRect(Path(c.file).c_str(), &c.screen), c.result) << c.file << " " << c.screen.bottom;
    EXPECT_EQ(finder.path(), Path(c.chosen)) << c.file << " " << c.screen.bottom;
  }
  EXPECT_EQ(finder.FindForRect(nullptr, &cases[0].screen), E_INVALIDARG);
  EXPECT_EQ(finder.FindForRect("x", nullptr), E_INVALIDARG);
}

// The second call registers a class name that already exists. That registration fails, its result
// is ignored, and the window is created from the first one. WS_POPUP puts the window exactly at x
// and y.
HWND WindowAt(int x, int y) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.lpszClassName = "VariantProbe";
  RegisterClassA(&window_class);
  return CreateWindowExA(0, "VariantProbe", "probe", WS_POPUP, x, y, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(PanelVariants, MeasuresTheScreenTheWindowIsOn) {
  RECT whole{};
  // With no window given, the primary screen is measured, which is what the two system metrics
  // report.
  ASSERT_EQ(PanelVariantFinder::GetScreenRect(nullptr, &whole), S_OK);
  EXPECT_EQ(whole.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(whole.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(PanelVariantFinder::GetScreenRect(nullptr, nullptr), E_INVALIDARG);

  PanelVariantFinder finder;
  const std::string path = Path("Opt.pnl");
  // The second screen begins at x = 800, so a window covering 1000 to 1100 lies wholly on it, and
  // one covering 100 to 200 wholly on the first.
  HWND left = WindowAt(100, 100), right = WindowAt(1000, 100);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  // Wrapped in std::string so that the text is compared, not the pointers.
  EXPECT_EQ(std::string(finder.Find(path.c_str(), left)), Path("Opt800x600.pnl"));
  EXPECT_EQ(std::string(finder.Find(path.c_str(), right)), Path("Opt1280x1024.pnl"));
  // Find has no result code, so a null file or a null window is reported by a null return.
  EXPECT_EQ(finder.Find(nullptr, right), nullptr);
  EXPECT_EQ(finder.Find(path.c_str(), nullptr), nullptr);
  DestroyWindow(left);
  DestroyWindow(right);
}

}  // namespace

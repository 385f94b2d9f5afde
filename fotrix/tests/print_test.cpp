// Printing the control's picture: the fitting rule as a table, pages printed to PDF and measured
// with pdfinfo and pdftoppm, the sample page of the dialog, cancelling and failing printers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/fotrix_print.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/commdlg.h"
#include "win/user.h"

namespace fotrix {
namespace {

// Compares all four edges, so a fitted rectangle that is right in size but moved from its place
// still fails.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each row gives the printable area, the picture's pixels and the dots per inch in both
// directions. Fitting works in inches: 640 x 480 in 1950 x 2700 dots at 300 dpi takes the full
// width, and 1950 * 480 / 640 = 1462.5 dots down, expected as 1463, so the bottom is 300 + 1463 =
// 1763. The 300 x 600 picture is limited by the height instead. The left and top edges stay where
// the area has them, and a picture with a zero side leaves the area unchanged.
TEST(FitPicture, FillsTheWidthOrTheHeightKeepingTheProportionsInInches) {
  const struct {
    const char* name;
    RECT area;
    int width, height, dx, dy;
    RECT fitted;
  } cases[] = {
      // Letter paper with 1-inch margins.
      {"640 x 480 at 300 dpi", {300, 300, 2250, 3000}, 640, 480, 300, 300, {300, 300, 2250, 1763}},
      {"640 x 480 at 600 dpi", {600, 600, 4500, 6000}, 640, 480, 600, 600, {600, 600, 4500, 3525}},
      {"300 x 600 at 300 dpi", {300, 300, 2250, 3000}, 300, 600, 300, 300, {300, 300, 1650, 3000}},
      // 600 x 300 dpi: 6.5 inches are 3900 dots across and 9 inches 2700 dots down.
      {"640 x 480 at 600 x 300 dpi", {600, 300, 4500, 3000}, 640, 480, 600, 300, {600, 300, 4500, 1763}},
      {"300 x 600 at 600 x 300 dpi", {600, 300, 4500, 3000}, 300, 600, 600, 300, {600, 300, 3300, 3000}},
      {"the sample page at 1 x 1", {10, 20, 110, 220}, 640, 480, 1, 1, {10, 20, 110, 95}},
      {"no picture size", {10, 20, 110, 220}, 0, 480, 1, 1, {10, 20, 110, 220}},
  };
  for (const auto& c : cases) {
    // FitPicture changes the rectangle it is given, so the table's area is copied first.
    RECT rect = c.area;
    FitPicture(rect, c.width, c.height, c.dx, c.dy);
    EXPECT_TRUE(Same(rect, c.fitted)) << c.name << ": " << rect.left << "," << rect.top << "," << rect.right << ","
                                      << rect.bottom;
  }
}

// A picture of one colour; every render and report recorded.
class RedPicture final : public PrintOwner {
 public:
  explicit RedPicture(SIZE size) : size_(size) {}
  std::string DocumentName() override { return "Holiday"; }
  SIZE PictureSize() override { return size_; }
  void RenderPicture(HDC dc, const RECT& rect) override {
    // The order is kept: when the dialog is shown, the first entry is its sample and the page
    // follows.
    rendered.push_back(rect);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &rect, red);
    DeleteObject(red);
  }
  void ReportLastError() override { ++reports; }

  std::vector<RECT> rendered;
  int reports = 0;

 private:
  SIZE size_;
};

// A binary PPM in memory: three bytes a pixel in red, green, blue order, rows from the top and
// without padding, which is why the offset in Red needs no stride.
struct Ppm {
  int width = 0, height = 0;
  std::string pixels;
  bool Red(int x, int y) const {
    // Read as unsigned, since a plain char may be signed and a full red of 255 would then compare
    // as -1. In a page 340 wide, the pixel (41, 41) starts at byte (41 * 340 + 41) * 3 = 41943.
    const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + (std::size_t(y) * width + x) * 3;
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
  }
};

// The page rendered at 40 dots an inch.
Ppm Render(const std::filesystem::path& pdf) {
  // With -singlefile pdftoppm adds only ".ppm" to this stem and no page number, so the name to
  // open is known beforehand.
  const auto stem = pdf.parent_path() / "page";
  EXPECT_EQ(norv::test::run_tool({"pdftoppm", "-r", "40", "-singlefile", pdf.string(), stem.string()}), 0);
  std::ifstream in(stem.string() + ".ppm", std::ios::binary);
  std::string magic;
  Ppm page;
  int maximum = 0;
  in >> magic >> page.width >> page.height >> maximum;
  // Exactly one whitespace byte separates the maximum from the pixels, and the formatted reads
  // leave it in the stream. Left there, it would shift every colour by one byte.
  in.get();
  page.pixels.assign(std::size_t(page.width) * page.height * 3, '\0');
  in.read(page.pixels.data(), std::streamsize(page.pixels.size()));
  return page;
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("print");
    pdf_ = folder_ / "page.pdf";
  }
  // The environment variable and the dialog hook belong to the whole process, so both are cleared
  // here, or the next test would print or answer dialogs as this one did.
  void TearDown() override {
    unsetenv("NORV_PRINTER");
    norv::desktop::set_modal_dialog_hook({});
  }
  std::filesystem::path folder_, pdf_;
};

// The expected sizes follow from Letter paper with 1-inch margins, 6.5 x 9 inches: 640 x 480 fills
// the width and is 6.5 * 480 / 640 = 4.875 inches high, 300 x 600 fills the height and is 9 * 300
// / 600 = 4.5 inches wide.
TEST_F(Printing, PrintsThePictureAsLargeAsTheMarginsAllowAtTheirTopLeft) {
  if (!norv::test::have_tool("pdftoppm") || !norv::test::have_tool("pdfinfo")) GTEST_SKIP() << "poppler-utils";
  const struct {
    const char* name;
    SIZE picture;
    double width_inches, height_inches;
  } cases[] = {{"640 x 480", {640, 480}, 6.5, 4.875}, {"300 x 600", {300, 600}, 4.5, 9.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the file of the first case would satisfy the existence check of the second.
    std::filesystem::remove(pdf_);
    setenv("NORV_PRINTER", ("pdf:" + pdf_.string()).c_str(), 1);
    RedPicture owner(c.picture);
    // Printed where the paper is Letter (the printers start with the locale's paper).
    unsetenv("LC_ALL");
    // LC_ALL outranks LC_PAPER, so it has to be out of the way before this setting can choose the
    // paper.
    setenv("LC_PAPER", "en_US.UTF-8", 1);
    // The constructor does the whole job, from the printer's choice to the finished page, so the
    // locale matters only until it returns.
    CFotrixPrint print(&owner);
    unsetenv("LC_PAPER");
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_TRUE(print.printed());
    EXPECT_EQ(owner.reports, 0);
    ASSERT_TRUE(std::filesystem::exists(pdf_));
    std::string info;
    ASSERT_EQ(norv::test::run_tool({"pdfinfo", pdf_.string()}, &info), 0);
    // Letter in points of 1/72 inch: 8.5 * 72 = 612 and 11 * 72 = 792.
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // Skips the six characters of "Pages:"; atoi passes over the blanks before the number.
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
    EXPECT_NE(info.find("Holiday"), std::string::npos) << "the document is named by the save name";
    const Ppm page = Render(pdf_);
    // At 40 dots an inch, 8.5 x 11 inches give 340 x 440 dots.
    ASSERT_EQ(page.width, 340);
    ASSERT_EQ(page.height, 440);
    // One inch is 40 dots: the picture starts at (40, 40) and ends its size later.
    const int right = 40 + int(c.width_inches * 40), bottom = 40 + int(c.height_inches * 40);
    // The probes keep a dot or two away from each edge, where the renderer may blend red with the
    // paper.
    EXPECT_TRUE(page.Red(41, 41));
    EXPECT_TRUE(page.Red(right - 2, bottom - 2));
    EXPECT_TRUE(page.Red((40 + right) / 2, (40 + bottom) / 2));
    EXPECT_FALSE(page.Red(38, 38));
    EXPECT_FALSE(page.Red(right + 2, (40 + bottom) / 2));
    EXPECT_FALSE(page.Red((40 + right) / 2, bottom + 2));
  }
}

TEST_F(Printing, CancellingPrintsAndReportsNothing) {
  setenv("NORV_PRINTER", "cancel", 1);
  RedPicture owner({640, 480});
  CFotrixPrint print(&owner);
  EXPECT_FALSE(print.printed());
  EXPECT_TRUE(owner.rendered.empty());
  EXPECT_EQ(owner.reports, 0);
}

TEST_F(Printing, APrinterThatFailsIsReported) {
  setenv("NORV_PRINTER", ("pdf:" + (folder_ / "no such folder" / "page.pdf").string()).c_str(), 1);
  RedPicture owner({640, 480});
  CFotrixPrint print(&owner);
  EXPECT_FALSE(print.printed());
  // Only a lower bound, so the test doesn't depend on how many steps of the failed job report.
  EXPECT_GE(owner.reports, 1);
}

// With no printer set in the environment the print dialog opens. The hook then plays the user
// while the constructor is still running: it captures the dialog, names the output file and
// presses OK.
TEST_F(Printing, TheSamplePageShowsThePictureFittedInItsTextArea) {
  unsetenv("NORV_PRINTER");
  RedPicture owner({640, 480});
  norv::desktop::Image shown;
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    // The waiting paint messages have to be handled before the capture, so that the sample page is
    // drawn by then.
    norv::desktop::run_until_idle();
    shown = norv::desktop::capture_window(dialog);
    // The drive prefix turns the host's absolute path into a Windows one; the last check of the
    // test looks for the file at the host path.
    SetDlgItemTextA(dialog, edt1, ("C:" + pdf_.string()).c_str());
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  CFotrixPrint print(&owner);
  EXPECT_TRUE(print.printed());
  ASSERT_GE(owner.rendered.size(), 2u) << "the sample, then the page";
  const RECT sample = owner.rendered.front();
  const int width = sample.right - sample.left, height = sample.bottom - sample.top;
  ASSERT_GT(height, 0);
  // The tolerance allows for whole-pixel sides in a small sample: 100 x 74 gives 1.351 and passes,
  // 100 x 72 gives 1.389 and fails.
  EXPECT_NEAR(double(width) / height, 4.0 / 3.0, 0.05);
  EXPECT_GT(shown.width, 0);
  EXPECT_TRUE(std::filesystem::exists(pdf_));
}

}  // namespace
}  // namespace fotrix

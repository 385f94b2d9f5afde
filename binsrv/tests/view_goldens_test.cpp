// Cells of the four views drawn on the headless surface with the pinned font and compared with
// golden pictures: PiconViewA and PiconViewB (small and large picons) normal and selected, and a
// row of each detail view normal and selected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw_support.h"
#include "norv/test_support.h"
#include "support/view_support.h"

namespace binsrv {
namespace {

using test::ChildFacts;
using test::FakeFolder;
using test::FakeHost;
using test::FakeItem;
using test::HeldRecord;
using test::TestPicture;
using test::ViewUnderTest;

// A 24-bit picture of soft colour bands.
TestPicture bands(LONG width, LONG height) {
  // Rows are addressed as packed, with no padding between them. The two widths used, 40 and 56,
  // give rows of 120 and 168 bytes, already multiples of four.
  TestPicture picture(1, width, height);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      BYTE* pixel = &picture.bytes[std::size_t((y * width + x) * 3)];
      // The bands stay inside a byte at these sizes: at x = 55 and y = 39 the three values are
      // 190, 198 and 145.
      pixel[0] = BYTE(80 + x * 2);
      pixel[1] = BYTE(120 + y * 2);
      pixel[2] = BYTE(200 - x);
    }
  return picture;
}

class ViewGoldens : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so cells are not compared when the
    // pinned font is absent.
    ASSERT_TRUE(norv::test::pinned_fonts_installed());
    const ULONGLONG written = 134418116960000000ull;  // 2026-12-15 12:34:56
    ChildFacts file{"garden.jpg", BIN_INFO_NAME | BIN_INFO_TIMES | BIN_INFO_FLAGS | BIN_INFO_SIZE, BIN_FLAG_ARCHIVE, 53248};
    file.written = {DWORD(written), DWORD(written >> 32)};
    folder_.children[1] = file;
  }

  // The record drawn at (4, 4) on a light grey surface, compared with the golden.
  ::testing::AssertionResult Matches(const BinCellRecord& record, int width, int height, const char* golden) {
    // The stride is exactly three bytes per pixel, which lets the loop below walk the whole
    // surface in steps of three.
    std::vector<BYTE> bits(std::size_t(width * 3 * height), 0xE8);
    const BinSurfaceDescriptor surface{0, SHORT(width), SHORT(height), bits.data(), width * 3};
    // The shift is made on a copy, so the caller's record keeps its own position.
    BinGroupRecord moved = record.content;
    moved.x += 4;
    moved.y += 4;
    // The call takes no count, so the zeroed second header ends the list.
    const BinElementHeader list[2] = {{BIN_ELEMENT_GROUPS, 1, &moved}, {0, 0, nullptr}};
    const RECT clip{0, 0, width, height};
    drawing_->DrawElementList(list, &surface, &clip);
    std::vector<std::uint32_t> pixels;
    // The first byte goes lowest: bytes 80, 120, 200 become 0xC87850.
    for (std::size_t i = 0; i < bits.size(); i += 3) pixels.push_back(bits[i] | bits[i + 1] << 8 | bits[i + 2] << 16);
    return norv::test::matches_golden(pixels, width, height, std::string("binsrv/tests/golden/") + golden);
  }

  // One view and one item serve both modes. A failed ASSERT leaves only this helper, so a test
  // that calls it twice still runs the second call.
  void Cells(REFCLSID clsid, LONG piconWidth, int width, int height, const char* normal, const char* selected) {
    BinViewParams params{piconWidth, 48, nullptr, 1, 0};
    ViewUnderTest view(clsid, drawing_.get(), &host_, &params);
    const TestPicture picture = bands(piconWidth == 48 ? 40 : 56, 40);
    FakeItem item(&folder_, 1, picture.image, 7);
    for (const auto& [mode, golden] : {std::pair{BIN_MODE_NORMAL, normal}, std::pair{BIN_MODE_SELECTED, selected}}) {
      // Declared inside the loop so that the selected cell starts from a fresh record and not from
      // the normal one.
      HeldRecord record;
      ASSERT_EQ(view->BuildRecord(&item, &record.record, mode), S_OK) << golden;
      EXPECT_TRUE(Matches(record.record, width, height, golden));
    }
  }

  // Declared before the folder and the host, so it is destroyed after them; the views are locals
  // of Cells and are gone before all three.
  test::Drawing drawing_;
  FakeFolder folder_;
  FakeHost host_;
};

TEST_F(ViewGoldens, PiconViewACells) { Cells(CLSID_PiconViewA, 64, 80, 64, "picon_a_normal.png", "picon_a_selected.png"); }

TEST_F(ViewGoldens, PiconViewBCells) {
  Cells(CLSID_PiconViewB, 48, 208, 64, "picon_b_small_normal.png", "picon_b_small_selected.png");
  Cells(CLSID_PiconViewB, 64, 144, 80, "picon_b_large_normal.png", "picon_b_large_selected.png");
}

TEST_F(ViewGoldens, DetailRows) {
  Cells(CLSID_FileDetailView, 64, 640, 60, "file_detail_normal.png", "file_detail_selected.png");
  Cells(CLSID_ClipDetailView, 64, 640, 60, "clip_detail_normal.png", "clip_detail_selected.png");
}

}  // namespace
}  // namespace binsrv

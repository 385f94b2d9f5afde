// Presenting the window display on the headless desktop at 32, 16 and 8 bits per pixel: what
// reaches the window is what Compose produced (as the screen shows it), except where another
// window of the suite covers the display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/wmx_harness.h"
#include "support/wmx_scene.h"

namespace {

using zxr::test::WmxHarness;

constexpr LONG kWidth = 200;
constexpr LONG kHeight = 150;
constexpr std::uint32_t kUntouched = 0x123456;

void paint_window(HWND window, COLORREF colour) {
  HDC dc = GetDC(window);
  RECT all{};
  GetClientRect(window, &all);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

COLORREF as_colorref(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
std::uint32_t as_rgb(COLORREF c) { return (std::uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class WmxPresent : public ::testing::TestWithParam<int> {};

// The scene, composed and presented with a window of the suite over the display's lower right
// part. Uncovered pixels show the composed picture as the screen can show it (on 8-bit screens:
// each uncovered piece dithered to the display palette); covered ones keep what the display
// window held before.
TEST_P(WmxPresent, ShowsTheComposedPictureAroundACoveringWindow) {
  const int depth = GetParam();
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", std::to_string(depth).c_str(), 1), 0);
  std::mt19937 rng(7);
  WmxHarness h(kWidth, kHeight);
  ASSERT_EQ(h.initResult(), S_OK);
  zxr::test::Scene scene = zxr::test::random_scene(rng, kWidth, kHeight);
  zxr::test::add_backdrop(scene, 0x304050);
  zxr::test::build_on(h.display(), scene);
  paint_window(h.window(), as_colorref(kUntouched));
  const std::uint32_t untouched = norv::desktop::capture_window(h.window()).at(0, 0);

  const RECT cover{120, 90, 260, 200};  // display coordinates; reaches past the display
  HWND covering = zxr::test::make_window(WmxHarness::kLeft + cover.left, WmxHarness::kTop + cover.top,
                                         cover.right - cover.left, cover.bottom - cover.top);
  ASSERT_NE(covering, nullptr);
  const norv::desktop::Image shown = h.compose_and_show();

  LONG stride = 0;
  std::vector<BYTE> reference = zxr::test::paint_reference(h.raster(), scene, stride);
  std::vector<std::uint32_t> expected = zxr::test::as_rgb(reference, kWidth, kHeight, stride);
  HDC screen = GetDC(nullptr);
  if (depth == 8) {
    // The uncovered area is presented as two pieces: the band above the cover and the part left
    // of it; each is dithered on its own.
    PALETTEENTRY system[256]{};
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, system), 256u);
    const RECT pieces[] = {{0, 0, kWidth, cover.top}, {0, cover.top, cover.left, kHeight}};
    for (const RECT& p : pieces) {
      const LONG w = p.right - p.left, rows = p.bottom - p.top, indexStride = (w + 3) & ~3;
      std::vector<BYTE> indices(static_cast<std::size_t>(indexStride) * rows);
      ASSERT_EQ(h.raster()->DitherToPalette8(reference.data() + p.top * stride + p.left * 3, indices.data(), w, rows,
                                            stride, indexStride),
                S_OK);
      for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < w; ++x) {
          const PALETTEENTRY& e = system[indices[static_cast<std::size_t>(y) * indexStride + x]];
          expected[static_cast<std::size_t>(p.top + y) * kWidth + p.left + x] =
              (std::uint32_t(e.peRed) << 16) | (std::uint32_t(e.peGreen) << 8) | e.peBlue;
        }
    }
  } else {
    for (std::uint32_t& pixel : expected) pixel = as_rgb(GetNearestColor(screen, as_colorref(pixel)));
  }
  ReleaseDC(nullptr, screen);
  for (LONG y = cover.top; y < kHeight; ++y)
    for (LONG x = cover.left; x < kWidth; ++x) expected[static_cast<std::size_t>(y) * kWidth + x] = untouched;

  const std::string difference = zxr::test::first_difference(shown, expected, kWidth, kHeight);
  if (!difference.empty()) {
    norv::desktop::save_png(shown, norv::test::root() / ("wmx_present_" + std::to_string(depth) + ".png"));
  }
  EXPECT_EQ(difference, "") << depth << " bits per pixel";
  DestroyWindow(covering);
}

INSTANTIATE_TEST_SUITE_P(ScreenDepths, WmxPresent, ::testing::Values(32, 16, 8),
                         [](const auto& param) { return std::to_string(param.param) + "Bits"; });

}  // namespace

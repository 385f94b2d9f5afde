// One logical font used from several threads at once, each with its own DC: the realised sizes
// and their glyphs are kept for every user, and each thread must measure and draw what it would
// alone. Run under ThreadSanitizer as well.
#include "gdi_test_util.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "norv/test_support.h"

using gdi_test::Canvas;

namespace {

constexpr int kCanvasWidth = 160;
constexpr int kCanvasHeight = 40;
constexpr const char* kText = "Quick brown fox, 1996";

struct Result {
  SIZE extent{};
  std::vector<std::uint32_t> pixels;
  bool operator==(const Result& other) const {
    return extent.cx == other.extent.cx && extent.cy == other.extent.cy && pixels == other.pixels;
  }
};

// Measures and draws the text in `font`, scaled by `scale` through the mapping mode so that the
// font is realised at a second size too.
Result MeasureAndDraw(HFONT font, int scale) {
  Canvas canvas(kCanvasWidth, kCanvasHeight);
  HGDIOBJ previous = SelectObject(canvas.dc, font);
  if (scale != 1) {
    SetMapMode(canvas.dc, MM_ANISOTROPIC);
    SetWindowExtEx(canvas.dc, 1, 1, nullptr);
    SetViewportExtEx(canvas.dc, scale, scale, nullptr);
  }
  Result result;
  GetTextExtentPoint32A(canvas.dc, kText, static_cast<int>(std::strlen(kText)), &result.extent);
  TextOutA(canvas.dc, 2, 2, kText, static_cast<int>(std::strlen(kText)));
  SelectObject(canvas.dc, previous);
  result.pixels.assign(canvas.bits, canvas.bits + kCanvasWidth * kCanvasHeight);
  return result;
}

TEST(GdiTextThreads, OneFontOnManyThreadsMeasuresAndDrawsAsAlone) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  constexpr int kThreads = 6;
  constexpr int kRounds = 20;
  const int scales[] = {1, 2};
  HFONT shared = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
  ASSERT_NE(shared, nullptr);
  // What a fresh font gives, before the shared one has realised anything.
  std::vector<Result> alone;
  for (int scale : scales) {
    HFONT fresh = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    alone.push_back(MeasureAndDraw(fresh, scale));
    DeleteObject(fresh);
    ASSERT_GT(alone.back().extent.cx, 0);
    ASSERT_GT(std::count_if(alone.back().pixels.begin(), alone.back().pixels.end(),
                            [](std::uint32_t p) { return (p & 0x00FFFFFF) != 0x00FFFFFF; }),
              0)
        << "scale " << scale;
  }

  std::vector<std::vector<bool>> same(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t which = static_cast<std::size_t>((t + round) % 2);
        same[static_cast<std::size_t>(t)].push_back(MeasureAndDraw(shared, scales[which]) == alone[which]);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(std::count(same[static_cast<std::size_t>(t)].begin(), same[static_cast<std::size_t>(t)].end(), true),
              kRounds)
        << "thread " << t;
  }
  DeleteObject(shared);
}

}  // namespace

// A cross-fade as a viewer sees it: the display captures the visible surface at each vertical
// blank after the fade wrote into it, and every captured frame agrees with ffmpeg's xfade=fade of
// the same two pictures at the matching alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "fades/fade_context.h"
#include "fades/fade_tables.h"
#include "fades/fades.h"
#include "norv/test_support.h"
#include "support/fade_screen.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Rgb(const fs::path& png) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"convert", png.string(), "-depth", "8", "rgb:-"}, &out), 0);
  return {out.begin(), out.end()};
}

double Psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
  double sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(size) / sum);
}

TEST(FadeCaptureTest, CapturedCrossFadeFramesMatchFfmpegXfade) {
  if (!norv::test::have_tool("ffmpeg") || !norv::test::have_tool("convert"))
    GTEST_SKIP() << "ffmpeg and ImageMagick are needed";
  const fs::path folder = norv::test::fresh_dir("capture");
  ASSERT_EQ(setenv("NORV_CAPTURE", folder.string().c_str(), 1), 0);
  constexpr std::uint32_t kLevels = 8;
  {
    test::FullScreen screen(16);
    ASSERT_TRUE(screen.ok());
    SetFadeContext(test::FadeContextOf(screen));
    ASSERT_TRUE(screen.Show(0));
    ASSERT_EQ(CrossFade(screen.picture(0), screen.picture(1), RECT{0, 0, 640, 480}, POINT{0, 0}, POINT{0, 0}, kLevels,
                        0, nullptr),
              1);
    // Picture B shown by a flip, for ffmpeg's second input.
    ASSERT_TRUE(screen.Show(1));
    SetFadeContext(FadeContext{});
  }
  unsetenv("NORV_CAPTURE");
  FreeAllFadeLuts();
  FreeAllRandomLuts();
  norv::ddraw::wait_for_captured_frames();
  std::vector<fs::path> frames;
  for (const auto& entry : fs::directory_iterator(folder)) frames.push_back(entry.path());
  std::sort(frames.begin(), frames.end());
  // A, at least the last level, B.
  ASSERT_GE(frames.size(), 3u);
  const fs::path a = frames.front(), b = frames.back();
  const std::size_t frameBytes = 640u * 480 * 3;
  std::string out;
  ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-loglevel", "error", "-loop", "1", "-framerate", std::to_string(kLevels),
                                  "-t", "3", "-i", a.string(), "-loop", "1", "-framerate", std::to_string(kLevels), "-t",
                                  "3", "-i", b.string(), "-filter_complex",
                                  "[0][1]xfade=transition=fade:duration=1:offset=0,format=rgb24", "-frames:v",
                                  std::to_string(kLevels + 1), "-f", "rawvideo", "pipe:1"},
                                 &out),
            0);
  ASSERT_EQ(out.size(), frameBytes * (kLevels + 1));
  const auto* xfade = reinterpret_cast<const std::uint8_t*>(out.data());
  // Each captured fade frame is one whole level: the xfade frame of the same alpha is the
  // closest, and close it is (the fade blends 5- and 6-bit fields, ffmpeg 8-bit channels).
  int previous = 0;
  for (std::size_t f = 1; f + 1 < frames.size(); ++f) {
    const auto captured = Rgb(frames[f]);
    ASSERT_EQ(captured.size(), frameBytes);
    int best = 0;
    double bestPsnr = 0;
    for (std::uint32_t k = 0; k <= kLevels; ++k) {
      const double psnr = Psnr(captured.data(), xfade + k * frameBytes, frameBytes);
      if (psnr > bestPsnr) bestPsnr = psnr, best = int(k);
    }
    std::printf("frame %zu: alpha %d/%u, %.2f dB against xfade\n", f, best, kLevels, bestPsnr);
    EXPECT_GT(best, previous);
    EXPECT_GE(bestPsnr, 34.0);
    previous = best;
  }
  EXPECT_EQ(previous, int(kLevels));
}

}  // namespace
}  // namespace vireo

// ftxsnap run as its users run it: snaps in every mode through the device, the driver stand-in
// and the simulated camera, their raw files checked by a reader written from the format's header
// table, grey previews, and failures that print the device's result and write nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// ftxsnap with `args`, the simulator set as `camera` (the tests' environment names no ports).
int ftxsnap(const std::string& camera, const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> argv{"/usr/bin/env", "NORV_PARPORT=" + camera,
                                (norv::test::bin_dir() / "ftxsnap").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return norv::test::run_tool(argv, output);
}

std::string check_raw(const std::string& kind, const std::filesystem::path& file, int value) {
  std::string output;
  norv::test::run_tool({kPython, (norv::test::source_dir() / "tools/ftxsnap/tests/check_raw.py").string(), kind,
                        file.string(), std::to_string(value)},
                       &output);
  return output;
}

TEST(FtxSnap, SnapsInEveryModeWriteTheirRawFiles) {
  const auto folder = norv::test::fresh_dir("snaps");
  const struct {
    int mode;
    int colour;
    const char* facts;
  } cases[] = {
      {0, 1, "\"mode\":0,\"passes\":2,\"lines\":280"}, {1, 0, "\"mode\":1,\"passes\":2,\"lines\":280"},
      {1, 1, "\"mode\":1,\"passes\":4,\"lines\":280"}, {2, 0, "\"mode\":2,\"passes\":2,\"lines\":560"},
      {2, 1, "\"mode\":2,\"passes\":4,\"lines\":560"}, {3, 1, "\"mode\":3,\"passes\":8,\"lines\":560"},
  };
  for (const auto& c : cases) {
    const std::string label = "mode " + std::to_string(c.mode) + " colour " + std::to_string(c.colour);
    const auto raw = folder / ("snap" + std::to_string(c.mode) + std::to_string(c.colour) + ".fud");
    std::string output;
    ASSERT_EQ(ftxsnap("sim:camera=2,scene=bars",
                      {"snap", "--mode", std::to_string(c.mode), "--colour", std::to_string(c.colour), "--raw",
                       raw.string()},
                      &output),
              0)
        << label << ": " << output;
    EXPECT_NE(output.find(c.facts), std::string::npos) << label << ": " << output;
    EXPECT_NE(output.find("\"FieldSnapped\":"), std::string::npos) << output;
    EXPECT_EQ(check_raw("fud", raw, c.mode), "ok\n") << label;
  }
}

// A picture's pixels as RGB bytes, read by ImageMagick.
std::string rgb_of(const std::filesystem::path& picture) {
  std::string pixels;
  EXPECT_EQ(norv::test::run_tool({"convert", picture.string(), "-depth", "8", "rgb:-"}, &pixels), 0) << picture;
  return pixels;
}

double psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = double(static_cast<unsigned char>(a[i])) - double(static_cast<unsigned char>(b[i]));
    squared += d * d;
  }
  return 10 * std::log10(255.0 * 255.0 / std::max(squared / double(a.size()), 1e-9));
}

// A scene made by ImageMagick goes through the simulated camera in every mode and comes out of
// processing with each filter close to the scene resized by ImageMagick; processing the snap's
// raw file again gives the snap's own picture byte for byte.
TEST(FtxSnap, ScenesComeBackThroughEverySnapModeAndFilter) {
  ASSERT_TRUE(norv::test::have_tool("convert"));
  const auto folder = norv::test::fresh_dir("scenes");
  const auto scene = folder / "scene.ppm";
  ASSERT_EQ(norv::test::run_tool({"convert", "-size", "449x278", "-seed", "7", "plasma:fractal", "-blur", "0x3",
                                  "-depth", "8", scene.string()}),
            0);
  const auto reference = folder / "reference.ppm";
  ASSERT_EQ(norv::test::run_tool({"convert", scene.string(), "-resize", "640x480!", reference.string()}), 0);
  const std::string expected = rgb_of(reference);
  const char* filters[] = {"fast", "standard", "slow"};
  const struct {
    int mode;
    double decibels;
  } modes[] = {{0, 20.0}, {1, 20.0}, {2, 24.0}, {3, 24.0}};
  for (const auto& m : modes) {
    const std::string label = "mode " + std::to_string(m.mode);
    const auto raw = folder / ("snap" + std::to_string(m.mode) + ".fud");
    const char* snap_filter = filters[m.mode % 3];
    const auto snapped = folder / ("snap" + std::to_string(m.mode) + ".bmp");
    std::string output;
    ASSERT_EQ(ftxsnap("sim:camera=2,scene=" + scene.string(),
                      {"snap", "--mode", std::to_string(m.mode), "--filter", snap_filter, "--raw", raw.string(),
                       "--out", snapped.string()},
                      &output),
              0)
        << label << ": " << output;
    EXPECT_NE(output.find("\"width\":640,\"height\":480"), std::string::npos) << output;
    for (const char* filter : filters) {
      const auto processed = folder / ("process" + std::to_string(m.mode) + filter + ".bmp");
      ASSERT_EQ(ftxsnap("sim:", {"process", raw.string(), "--filter", filter, "--out", processed.string()}, &output),
                0)
          << label << " " << filter << ": " << output;
      const std::string bytes = norv::test::file_text(processed);
      ASSERT_EQ(bytes.size(), 54u + 640u * 480u * 3u) << label << " " << filter;
      if (std::string(filter) == snap_filter) {
        EXPECT_EQ(bytes, norv::test::file_text(snapped)) << label;
      }
      EXPECT_GE(psnr(rgb_of(processed), expected), m.decibels) << label << " " << filter;
    }
  }
}

TEST(FtxSnap, FailuresPrintTheResultAndWriteNothing) {
  const auto folder = norv::test::fresh_dir("failures");
  const auto raw = folder / "none.fud";
  const auto picture = folder / "none.bmp";
  const struct {
    std::string camera;
    std::vector<std::string> args;
    int status;
    std::string printed;
  } cases[] = {
      // No camera on any port.
      {"sim:camera=0", {"snap", "--raw", raw.string()}, 1, "0xE80A0002\n"},
      // No video: no field ever starts.
      {"sim:signal=0", {"snap", "--raw", raw.string()}, 1, "0x68090011\n"},
      // A file that is no raw frame.
      {"sim:", {"process", (folder / "missing.fud").string(), "--out", picture.string()}, 1, "0xE80A0004\n"},
      {"sim:", {"snap", "--mode", "4"}, 2, ""},
      {"sim:", {"snap", "--set", "Hue=3"}, 2, ""},
      {"sim:", {"preview", "--frames", "2"}, 2, ""},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(ftxsnap(c.camera, c.args, &output), c.status) << c.args[0] << " " << c.camera;
    EXPECT_EQ(output, c.printed) << c.args[0] << " " << c.camera;
    EXPECT_FALSE(std::filesystem::exists(raw));
    EXPECT_FALSE(std::filesystem::exists(picture));
  }
}

TEST(FtxSnap, TheGreyPreviewWritesItsFrames) {
  const auto folder = norv::test::fresh_dir("preview");
  std::string output;
  ASSERT_EQ(ftxsnap("sim:scene=bars", {"preview", "--grey", "--frames", "3", "--out", folder.string()}, &output), 0)
      << output;
  EXPECT_NE(output.find("\"frames\":3"), std::string::npos) << output;
  for (const char* name : {"frame000.bmp", "frame001.bmp", "frame002.bmp"}) {
    const std::string bytes = norv::test::file_text(folder / name);
    ASSERT_EQ(bytes.size(), 14u + 40u + 1024u + 160u * 120u) << name;
    EXPECT_EQ(bytes.substr(0, 2), "BM");
  }
}

// The colour preview of the bars: every frame shows, across its middle row, white and the 75 %
// bars in their order, each bar's middle within a few levels of its colour.
TEST(FtxSnap, TheColourPreviewShowsTheBarsInTheirColours) {
  const auto folder = norv::test::fresh_dir("colour");
  std::string output;
  ASSERT_EQ(ftxsnap("sim:scene=bars", {"preview", "--colour", "--frames", "2", "--out", folder.string()}, &output), 0)
      << output;
  EXPECT_NE(output.find("\"frames\":2,\"width\":300,\"height\":90"), std::string::npos) << output;
  const int bars[8][3] = {{255, 255, 255}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                          {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
  for (const char* name : {"frame000.bmp", "frame001.bmp"}) {
    const std::string bytes = norv::test::file_text(folder / name);
    ASSERT_EQ(bytes.size(), 54u + 300u * 3u * 90u) << name;
    for (int bar = 0; bar < 8; ++bar) {
      const std::size_t at = 54 + 45 * 900 + std::size_t((2 * bar + 1) * 300 / 16) * 3;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(int(static_cast<unsigned char>(bytes[at + 2 - std::size_t(k)])), bars[bar][k], 8)
            << name << " bar " << bar << " component " << k;
    }
  }
}

}  // namespace

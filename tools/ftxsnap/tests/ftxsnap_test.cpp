// ftxsnap run as its users run it: snaps in every mode through the device, the driver stand-in
// and the simulated camera, their raw files checked by a reader written from the format's header
// table, grey previews, and failures that print the device's result and write nothing.
#include <gtest/gtest.h>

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

}  // namespace

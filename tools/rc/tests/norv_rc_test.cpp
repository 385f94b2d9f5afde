// The resource compiler refuses inline data that does not fit, naming the line, and writes
// nothing then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs norv_rc on a one-resource script per table row and checks its exit status against whether
// an output file appeared.
TEST(ResourceCompiler, InlineDataMustFitItsWidth) {
  const fs::path folder = norv::test::fresh_dir("rc");
  const std::string tool = (norv::test::bin_dir() / "norv_rc").string();
  struct Case {
    const char* line;
    int status;
  };
  // A width takes anything from its signed minimum to its unsigned maximum: bytes accepts -128 and
  // 255 but refuses -129 and 256. The last four rows fail for other reasons, such as no values or
  // a quoted type.
  const Case cases[] = {
      {"resource RECTS 2000 int32 10 20 110 220", 0},
      {"resource RECTS 2000 int32 -2147483648 4294967295", 0},
      {"resource Bytes 1 bytes -128 255", 0},
      {"resource RECTS 2000 int32 4294967296", 1},
      {"resource Shorts 1 int16 65536", 1},
      {"resource Bytes 1 bytes 256", 1},
      {"resource Bytes 1 bytes -129", 1},
      {"resource Bytes 1 int64 1", 1},
      {"resource Bytes 1 bytes", 1},
      {"resource Bytes 1 bytes twelve", 1},
      {"resource Bytes 1 \"int32\" 1", 1},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool starts.
    std::ofstream(folder / "in.rc") << "# one resource\n" << c.line << "\n";
    // Without this, output from an earlier accepted row would make a refused row look as if it had
    // written something.
    fs::remove(folder / "out.cpp");
    EXPECT_EQ(norv::test::run_tool({tool, (folder / "in.rc").string(), (folder / "out.cpp").string()}), c.status)
        << c.line;
    EXPECT_EQ(fs::exists(folder / "out.cpp"), c.status == 0) << c.line;
  }
}

}  // namespace

// The container driver from outside: the engine tests' sample tree listed, identified and read
// stream by stream, their hostile containers refused with their codes, and every container of
// the content library identified by its kind, with the effects' streams equal to the plain files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver_run.h"
#include "norv/test_support.h"
#include "support/rjv_cases.h"
#include "vireo/content_classes.h"
#include "vireo/rjv_container.h"
#include "vireo/vireo_codes.h"

namespace {

namespace fs = std::filesystem;
using drivers::DriverRun;
using vireo::test::RjvImage;
using vireo::test::RjvWriter;
using vireo::test::WriterStorage;

// Stream buffer iterators read every byte, whitespace included. A file that cannot be opened gives
// an empty vector.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a working folder and runs the driver in it as a user would, with arguments in
// and a status, output and files back. The tests judge the tool by those results.
class RjvDriverTest : public ::testing::Test {
 protected:
  // Runs before every test, so the helpers below can rely on folder_ being set.
  void SetUp() override { folder_ = norv::test::fresh_dir("rjv"); }
  DriverRun Rjv(const std::vector<std::string>& args) { return drivers::RunDriver("rjv", folder_, args); }
  // Saving under the same name again replaces the file. The stream is a temporary that closes
  // before the path is returned, so the driver sees all the bytes.
  std::string Save(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }
  // Names a file in the folder without creating it, for outputs and for files meant to be missing.
  std::string At(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

// The sample tree with two names a mail client may bring: an empty one and one in cp1252.
WriterStorage NamedTree() {
  WriterStorage root = vireo::test::SampleTree();
  // An empty name is a real entry: it is listed as "stream / 4" and can be read by asking for "".
  root.streams.push_back({"", vireo::test::Bytes(4, 8), {}});
  root.streams.push_back({"Caf\xE9", vireo::test::Bytes(6, 9), {}});
  return root;
}

TEST_F(RjvDriverTest, TheSampleTreeIsListedIdentifiedAndRead) {
  const std::string path = Save("sample.rjv", RjvWriter::Write(NamedTree(), &vireo::kEffectContainerClass).bytes);
  const DriverRun info = Rjv({"info", path});
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(info.output, "{E2023900-1AB9-11D2-858D-0000B468276B} 5\n");
  // The same tree written without a class still reads, and its kind is 0.
  const std::string plain = Save("plain.rjv", RjvWriter::Write(NamedTree(), nullptr).bytes);
  EXPECT_EQ(Rjv({"info", plain}).output, "{00000000-0000-0000-0000-000000000000} 0\n");

  const DriverRun list = Rjv({"list", path});
  ASSERT_EQ(list.status, 0) << list.output;
  // A storage's own streams come before its child storages. "twice" and "TWICE" are separate
  // entries and both are listed. The byte E9 is printed as it is, because the driver escapes
  // control characters, the backslash and 7F.
  EXPECT_EQ(list.output,
            "storage /\n"
            "stream /VideoFX.nfx 1000\n"
            "stream /Gfx1.jpg 37\n"
            "stream /Empty 0\n"
            "stream /twice 5\n"
            "stream /TWICE 9\n"
            "stream / 4\n"
            "stream /Caf\xE9 6\n"
            "storage /Sub\n"
            "stream /Sub/inner 20\n"
            "storage /Sub/Deeper\n"
            "stream /Sub/Deeper/leaf 3\n");

  std::vector<vireo::test::SampleRead> reads = vireo::test::SampleReads();
  reads.push_back({"", vireo::test::Bytes(4, 8)});
  reads.push_back({"Caf\xE9", vireo::test::Bytes(6, 9)});
  reads.push_back({"CAF\xC9", vireo::test::Bytes(6, 9)});  // the accented capital folds too
  for (const vireo::test::SampleRead& read : reads) {
    // Removes the last result, so a get that writes nothing cannot pass on an older file.
    fs::remove(At("out"));
    const DriverRun get = Rjv({"get", path, read.asked, At("out")});
    // Stops at the first refusal, since there would be no output file to compare.
    ASSERT_EQ(get.status, 0) << read.asked << ": " << get.output;
    EXPECT_EQ(ReadBytes(At("out")), read.expected) << read.asked;
  }
  // Not in the root storage, or another letter: refused, and nothing written.
  for (const char* missing : {"inner", "Cafe", "Missing"}) {
    fs::remove(At("out"));
    EXPECT_TRUE(Rjv({"get", path, missing, At("out")}).RefusedWith(VIREO_E_FILE_OPEN)) << missing;
    EXPECT_FALSE(fs::exists(At("out"))) << missing;
  }
}

TEST_F(RjvDriverTest, HostileContainersAreRefusedWithTheirCodes) {
  struct Named {
    std::string what;
    RjvImage image;
    // The codes expected for opening the tree and for reading VideoFX.nfx from it. As with any
    // HRESULT, a negative value is a failure and 0 is success.
    HRESULT open, stream;
  };
  std::vector<Named> files;
  for (const vireo::test::HostileContainer& hostile : vireo::test::HostileContainers()) {
    // Each case damages a newly written sample, so the damages never add up.
    RjvImage image = RjvWriter::Write(vireo::test::SampleTree(), nullptr);
    hostile.damage(image);
    files.push_back({hostile.what, image, hostile.open, hostile.stream});
  }
  // One level past the limit, so opening the tree must already fail. The stream code is 0 because
  // the open code alone decides the case.
  files.push_back({"storages nested one too deep", vireo::test::NestedStorages(int(vireo::kRjvMaxDepth) + 1),
                   vireo::kRjvBadTree, 0});
  for (const Named& file : files) {
    SCOPED_TRACE(file.what);
    const std::string path = Save("hostile.rjv", file.image.bytes);
    const DriverRun list = Rjv({"list", path});
    // list opens the tree and prints sizes without reading stream contents, so a container whose
    // damage affects only the stream must still list with status 0.
    if (file.open < 0) EXPECT_TRUE(list.RefusedWith(file.open)) << list.output;
    else EXPECT_EQ(list.status, 0) << list.output;
    fs::remove(At("out"));
    const DriverRun get = Rjv({"get", path, "VideoFX.nfx", At("out")});
    // get answers with the same code whether the tree or the stream is at fault; the precise code
    // is visible through list.
    if (file.open < 0 || file.stream < 0) {
      EXPECT_TRUE(get.RefusedWith(VIREO_E_FILE_OPEN)) << get.output;
      EXPECT_FALSE(fs::exists(At("out")));
    } else {
      EXPECT_EQ(get.status, 0) << get.output;
    }
    const DriverRun info = Rjv({"info", path});
    // info may still succeed on a damaged container, but if it refuses, it must give the same code
    // as opening the tree.
    EXPECT_TRUE(info.status == 0 || info.RefusedWith(file.open)) << info.output;
  }
  EXPECT_TRUE(Rjv({"info", At("missing.rjv")}).RefusedWith(vireo::kRjvCannotOpenFile));
  EXPECT_TRUE(Rjv({"list", At("missing.rjv")}).RefusedWith(vireo::kRjvCannotOpenFile));
  // No command, missing arguments and an unknown command are all usage errors with status 2,
  // distinct from the 1 of a refused file.
  for (const std::vector<std::string>& unreadable :
       std::vector<std::vector<std::string>>{{}, {"info"}, {"get", At("x.rjv"), "name"}, {"dump", At("x.rjv")}})
    EXPECT_EQ(Rjv(unreadable).status, 2);
}

TEST_F(RjvDriverTest, TheContentLibrarysContainersCarryTheirKinds) {
  const fs::path effects = norv::test::bin_dir() / "content" / "Effects";
  // Counts the containers checked; without it, a folder holding none would pass with nothing
  // tested.
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(effects)) {
    const fs::path path = entry.path();
    if (path.extension() != ".rjv") continue;
    SCOPED_TRACE(path.filename().string());
    ++seen;
    fs::path source = path;
    // replace_extension changes source in place, so from here on it names the plain .nfx file,
    // which is compared at the end. The next line works on a temporary copy and leaves path alone.
    const bool effect = fs::exists(source.replace_extension(".nfx"));
    const bool fade = fs::exists(fs::path(path).replace_extension(".fde"));
    // The expected kind follows from the files next to the container: an .nfx means 5, otherwise
    // an .fde means 4, and neither means 3. The leading space keeps a number such as 15 from
    // matching 5.
    const char* kind = effect ? " 5\n" : fade ? " 4\n" : " 3\n";
    const DriverRun info = Rjv({"info", path.string()});
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_TRUE(info.output.ends_with(kind)) << info.output;
    const DriverRun list = Rjv({"list", path.string()});
    ASSERT_EQ(list.status, 0) << list.output;
    // The slash and the trailing space pin the full name of a stream in the root storage, so a
    // longer name or one in a child storage does not match.
    EXPECT_NE(list.output.find(effect ? "stream /VideoFX.nfx " : "stream /rgb.txt "), std::string::npos) << list.output;
    if (effect) {
      ASSERT_EQ(Rjv({"get", path.string(), "VideoFX.nfx", At("effect")}).status, 0);
      // The stream must equal the plain file byte for byte, so the container adds and loses
      // nothing.
      EXPECT_EQ(ReadBytes(At("effect")), ReadBytes(source)) << "the container's effect is not the plain file";
    }
  }
  EXPECT_GE(seen, 8) << "the content build has not made the containers in " << effects;
}

}  // namespace

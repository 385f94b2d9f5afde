// picontool on a mapped drive: a JPEG's picon made and then read from the cache file, which
// python3-olefile and gsf list as the cache's storages and stream; unknown kinds fail; and a
// cache file that another process holds open is left alone while the tool goes without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "rvx/ipicon_cache.h"
#include "rvx/rvx_ids.h"
#include "win/com.h"

namespace fs = std::filesystem;

namespace {

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

class Picontool : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("picontool");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    // The look object's stand-in, until the bin browser's own look object is built.
    ASSERT_EQ(norv::test::run_tool({program("regsvr32"), "/s", program("../tests/rvx_test_look.so")}), 0);
    ASSERT_TRUE(norv::test::have_tool("convert")) << "install the Debian package imagemagick";
    fs::create_directories(drive_ / "Photos");
    for (const char* name : {"a.jpg", "b.jpg"})
      ASSERT_EQ(norv::test::run_tool({"convert", "-size", "640x480", "gradient:red-blue", "-quality", "90",
                                      (drive_ / "Photos" / name).string()}),
                0);
  }
  void TearDown() override { unsetenv("NORV_DRIVE_D"); }

  // The tool's exit status; its printed result goes to *result.
  int picontool(std::vector<std::string> args, std::string* result) {
    args.insert(args.begin(), program("picontool"));
    result->clear();
    const int status = norv::test::run_tool(args, result);
    while (!result->empty() && result->back() == '\n') result->pop_back();
    return status;
  }

  fs::path cache_file() const { return drive_ / "Program Files/Norv/Cache/Icon64x48"; }

  fs::path drive_;
};

TEST_F(Picontool, AJpegIsMadeThenTakenFromTheCacheFileThatOtherToolsRead) {
  std::string result;
  const fs::path png = drive_ / "a.png";
  ASSERT_EQ(picontool({"get", "D:\\Photos\\a.jpg", "--png", png.string()}, &result), 0);
  EXPECT_EQ(result, "0x00000004");
  EXPECT_TRUE(fs::exists(png));
  ASSERT_EQ(picontool({"get", "D:\\Photos\\a.jpg"}, &result), 0);
  EXPECT_EQ(result, "0x00000000");

  std::string listing;
  ASSERT_EQ(norv::test::run_tool({"gsf", "list", cache_file().string()}, &listing), 0);
  EXPECT_NE(listing.find("64_48/Photos/a.jpg"), std::string::npos) << listing;
  std::string dump;
  const std::string tool = (norv::test::source_dir() / "platform/tests/storage/olefile_tool.py").string();
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", tool, "dump", cache_file().string()}, &dump), 0)
      << "install the Debian package python3-olefile";
  EXPECT_NE(dump.find("storage 64_48 "), std::string::npos) << dump;
  EXPECT_NE(dump.find("storage 64_48/Photos "), std::string::npos) << dump;
  EXPECT_NE(dump.find("stream 64_48/Photos/a.jpg 9224 "), std::string::npos) << dump;
}

TEST_F(Picontool, APicturesPiconMatchesImageMagicksResize) {
  // 640 x 480 is decoded at an eighth and then fitted: ImageMagick resizes the whole picture.
  std::string result;
  const fs::path picon = drive_ / "picon.png", reference = drive_ / "reference.png";
  ASSERT_EQ(picontool({"get", "D:\\Photos\\a.jpg", "--png", picon.string()}, &result), 0);
  ASSERT_EQ(norv::test::run_tool({"convert", (drive_ / "Photos/a.jpg").string(), "-resize", "64x48!", reference.string()}), 0);
  std::string psnr;
  // compare answers 1 for pictures that differ at all, and prints the measure on stderr.
  norv::test::run_tool({"sh", "-c", "compare -metric PSNR '" + picon.string() + "' '" + reference.string() + "' null: 2>&1"},
                       &psnr);
  EXPECT_GT(std::atof(psnr.c_str()), 30.0) << psnr;
}

TEST_F(Picontool, KindsWithoutAPiconAndBadArgumentsFail) {
  norv::test::write_file(drive_ / "sound.wav", "RIFF");
  std::string result;
  EXPECT_EQ(picontool({"get", "D:\\sound.wav"}, &result), 1);
  EXPECT_EQ(result, "0x80000019");
  EXPECT_EQ(picontool({"get", "D:\\Photos\\a.jpg", "--size", "wide"}, &result), 1);
  EXPECT_EQ(picontool({"list"}, &result), 1);
}

TEST_F(Picontool, ACacheFileHeldByALiveProcessIsLeftAlone) {
  for (const char* server : {"rvx.so", "zxr_mmx.so"})
    ASSERT_EQ(norv::test::run_tool({program("regsvr32"), "/s", program(server)}), 0) << server;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IPiconCache* cache = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_PiconCache, nullptr, CLSCTX_INPROC_SERVER, IID_IPiconCache,
                             reinterpret_cast<void**>(&cache)),
            S_OK);
  ASSERT_EQ(cache->Init(), S_OK);
  ASSERT_EQ(cache->OpenCache("D:\\Photos\\", 64, 48), S_OK);

  // The tool meets the file hidden and held: it makes the picon without the cache.
  std::string result;
  EXPECT_EQ(picontool({"get", "D:\\Photos\\b.jpg"}, &result), 0);
  EXPECT_EQ(result, "0x00000004");
  EXPECT_TRUE(fs::exists(cache_file()));
  ASSERT_EQ(cache->CloseCache(), S_OK);
  cache->Release();
  CoUninitialize();

  // Free again, the file takes the tool's picons.
  EXPECT_EQ(picontool({"get", "D:\\Photos\\b.jpg"}, &result), 0);
  EXPECT_EQ(result, "0x00000004");
  EXPECT_EQ(picontool({"get", "D:\\Photos\\b.jpg"}, &result), 0);
  EXPECT_EQ(result, "0x00000000");
}

}  // namespace

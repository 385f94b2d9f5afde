// Codec libraries that bring many libraries of their own come into the process with the first
// file of their kind, not with the picture library: loading a JPEG maps no libtiff.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pixvert/formats/jpeg/jpeg_format.h"
#include "pixvert/formats/tiff/tiff_format.h"
#include "norv/test_support.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// Whether a library whose file name starts with `name` is mapped into this process.
bool mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0) return true;
  }
  return false;
}

class CodecLoadingTest : public t::TranslatorFixture {
 protected:
  CodecLoadingTest() : TranslatorFixture(CLSID_JpegFormat, "codec-loading") {}
};

TEST_F(CodecLoadingTest, LibtiffComesWithTheFirstTiffFileNotWithTheLibrary) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  const std::string jpeg = make("source.jpg", {"convert", "@source.ppm"}, false);
  const std::string tiff = make("source.tif", {"convert", "@source.ppm", "-compress", "None"}, false);
  ASSERT_TRUE(mapped("pixvert2.so"));
  EXPECT_FALSE(mapped("libtiff.so")) << "with the picture library";

  EXPECT_TRUE(load(jpeg, PF_RGB24));
  EXPECT_FALSE(mapped("libtiff.so")) << "after a JPEG load";

  ComPtr<IPixvertFormat4> tiffFormat;
  ASSERT_EQ(CoCreateInstance(CLSID_TiffFormat, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4,
                             tiffFormat.put_void()),
            S_OK);
  EXPECT_FALSE(mapped("libtiff.so")) << "with a TIFF translator that has opened no file";
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(tiffFormat->Load4(tiff.c_str(), PF_RGB24, image.put(), nullptr), S_OK);
  EXPECT_TRUE(image);
  EXPECT_TRUE(mapped("libtiff.so")) << "after a TIFF load";
}

}  // namespace

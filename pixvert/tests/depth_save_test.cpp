// Saves at a depth other than the picture's: the BMP and TIFF translators convert the picture
// (reducing its colours where the depth is a palette one) and the file holds the depth chosen
// and pixels that outside decoders read as the picture.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixvert/formats/bmp/bmp_format.h"
#include "pixvert/formats/tiff/tiff_format.h"
#include "norv/test_support.h"
#include "support/picture_pixels.h"
#include "support/server_registration.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

constexpr LONG kWidth = 11, kHeight = 5;  // odd, so that padded rows show

std::string read_all(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bits per pixel and the compression code a saved file declares; {0, 0} when unreadable.
struct Declared {
  unsigned bits = 0;
  unsigned compression = 0;
};
Declared declared(const std::string& file) {
  const std::string bytes = read_all(file);
  Declared d;
  if (bytes.starts_with("BM") && bytes.size() >= 54) {
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bytes.data() + 14, sizeof header);
    return {header.biBitCount, header.biCompression};
  }
  TIFF* tiff = TIFFOpen(file.c_str(), "r");
  if (tiff == nullptr) return d;
  std::uint16_t samples = 1, bits = 0, compression = 0;
  TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFClose(tiff);
  return {unsigned(samples) * bits, compression};
}

// Pictures to save: twelve colours in a repeating pattern (few enough for a 16-entry palette to
// hold them exactly), black and white, or a different colour in every pixel.
enum class Content { Twelve, BlackWhite, Many };

class DepthSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
    folder_ = norv::test::fresh_dir("depth").string();
  }
  void TearDown() override { CoUninitialize(); }

  static SNorvBitMap& bitmap(const ComPtr<IPixvertImage>& image) {
    SNorvBitMap* b = nullptr;
    image->GetSNorvBitMap(&b);
    return *b;
  }

  static ComPtr<IPixvertImage> picture(Content content, DWORD format) {
    ComPtr<IPixvertImage> rgb;
    EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, rgb.put_void()),
              S_OK);
    EXPECT_EQ(rgb->Create(kWidth, kHeight, PF_RGB24), S_OK);
    SNorvBitMap& b = bitmap(rgb);
    const std::size_t pitch = GetImageBytesForFormat(PF_RGB24, kWidth);
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) {
        BYTE* p = static_cast<BYTE*>(b.bits) + y * pitch + 3 * x;
        const int k = (x + 3 * y) % 12;
        switch (content) {
          case Content::Twelve:
            p[0] = BYTE(k * 21), p[1] = BYTE(255 - k * 17), p[2] = BYTE(k % 3 * 120);
            break;
          case Content::BlackWhite: p[0] = p[1] = p[2] = (x + y) % 3 == 0 ? 255 : 0; break;
          case Content::Many:
            p[0] = BYTE(x * 23 + y * 5), p[1] = BYTE(y * 51 + x), p[2] = BYTE((x * y * 7) & 0xFF);
            break;
        }
      }
    if (format == PF_RGB24) return rgb;
    ComPtr<IPixvertImage> converted;
    EXPECT_EQ(rgb->ConvertSimple(format, converted.put(), nullptr), S_OK);
    return converted;
  }

  static ComPtr<IPixvertFormat4> translator(REFCLSID id) {
    ComPtr<IPixvertFormat4> format;
    EXPECT_EQ(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4, format.put_void()), S_OK);
    return format;
  }

  static double mean_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
  }

  std::string folder_;
};

TEST_F(DepthSaveTest, TheFileHoldsTheDepthSetAndThePicture) {
  struct Case {
    const char* what;
    const CLSID* translator;
    Content content;
    DWORD pictureFormat;
    LONG depth;           // as the translator's SetDepth takes it
    unsigned fileBits;
    int tolerance;        // largest difference of any sample
    double meanTolerance;  // of the mean difference, for a reduction that cannot be exact
  };
  const Case cases[] = {
      {"BMP 24 to 8 bits", &CLSID_BmpFormat, Content::Twelve, PF_RGB24, 8, 8, 0, 0},
      {"BMP 24 to 4 bits", &CLSID_BmpFormat, Content::Twelve, PF_RGB24, 4, 4, 0, 0},
      {"BMP 24 to 1 bit", &CLSID_BmpFormat, Content::BlackWhite, PF_RGB24, 1, 1, 0, 0},
      {"BMP 24 to 16 bits", &CLSID_BmpFormat, Content::Many, PF_RGB24, 16, 16, 7, 4},
      {"BMP 24 to 32 bits", &CLSID_BmpFormat, Content::Many, PF_RGB24, 32, 32, 0, 0},
      {"BMP 8 to 24 bits", &CLSID_BmpFormat, Content::Twelve, PF_PAL8, 24, 24, 0, 0},
      {"BMP two-colour 8 to 1 bit", &CLSID_BmpFormat, Content::BlackWhite, PF_PAL8, 1, 1, 0, 0},
      // The 55 colours of the picture fit 256 entries exactly; in 16 they are only near, on
      // average within 16 of 255.
      {"BMP many colours to 8 bits", &CLSID_BmpFormat, Content::Many, PF_RGB24, 8, 8, 0, 0},
      {"BMP many colours to 4 bits", &CLSID_BmpFormat, Content::Many, PF_RGB24, 4, 4, 255, 16},
      {"TIFF 24 to 8 bits", &CLSID_TiffFormat, Content::Twelve, PF_RGB24, kDepth256Colours, 8, 0, 0},
      {"TIFF 24 to 4 bits", &CLSID_TiffFormat, Content::Twelve, PF_RGB24, kDepth16Colours, 4, 0, 0},
      {"TIFF many colours to 4 bits", &CLSID_TiffFormat, Content::Many, PF_RGB24, kDepth16Colours, 4, 255, 16},
      {"TIFF 8 to 24 bits", &CLSID_TiffFormat, Content::Twelve, PF_PAL8, kDepth16M, 24, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IPixvertImage> image = picture(c.content, c.pictureFormat);
    ASSERT_TRUE(image);
    ComPtr<IPixvertFormat4> format = translator(*c.translator);
    ASSERT_TRUE(format);
    ComPtr<IPixvertFormatInfo> info;
    ASSERT_EQ(format->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
    ASSERT_EQ(info->SetDepth(c.depth), S_OK);
    const std::string saved =
        folder_ + "/saved" + std::to_string(n++) + (c.translator == &CLSID_BmpFormat ? ".bmp" : ".tif");
    ASSERT_EQ(format->Save4(saved.c_str(), image.get(), 0), S_OK);

    EXPECT_EQ(declared(saved).bits, c.fileBits);
    const std::vector<std::uint8_t> expected = t::picture_rgba(bitmap(image));
    const std::vector<std::uint8_t> theirs = t::magick_rgba(saved);
    EXPECT_TRUE(t::rgba_agree(theirs, expected, kWidth, c.tolerance));
    EXPECT_LE(mean_difference(theirs, expected), c.meanTolerance);
    // The translator reads its own file, in the file's own layout, as ImageMagick does.
    BITMAPINFOHEADER header{};
    DWORD produced = 0;
    ASSERT_EQ(format->GetInfo(saved.c_str(), &header, &produced), S_OK);
    ComPtr<IPixvertImage> again;
    ASSERT_EQ(format->Load4(saved.c_str(), produced, again.put(), nullptr), S_OK);
    EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(again)), theirs, kWidth, 0));
  }
}

// A picture stored from the top keeps that order in the file (a negative height), whether its
// rows are written as they are or through a reduction.
TEST_F(DepthSaveTest, BmpTopDownPicturesStayUpright) {
  ComPtr<IPixvertImage> image;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, image.put_void()),
            S_OK);
  ASSERT_EQ(image->Create(kWidth, -kHeight, PF_RGB24), S_OK);
  const std::size_t pitch = GetImageBytesForFormat(PF_RGB24, kWidth);
  for (std::size_t i = 0; i < pitch * kHeight; ++i)
    static_cast<BYTE*>(bitmap(image).bits)[i] = BYTE(i % 3 == 0 ? (i / pitch) * 60 : (i % pitch) * 7);
  for (LONG depth : {24, 8}) {
    SCOPED_TRACE(depth);
    ComPtr<IPixvertFormat4> format = translator(CLSID_BmpFormat);
    ComPtr<IPixvertFormatInfo> info;
    ASSERT_EQ(format->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
    ASSERT_EQ(info->SetDepth(depth), S_OK);
    const std::string saved = folder_ + "/top" + std::to_string(depth) + ".bmp";
    ASSERT_EQ(format->Save4(saved.c_str(), image.get(), 0), S_OK);
    EXPECT_TRUE(t::rgba_agree(t::magick_rgba(saved), t::picture_rgba(bitmap(image)), kWidth, 0));
  }
}

// A bitmap record handed to SetSettings decides the next save's depth; its run-length
// compression does not reach the file, whose rows are always stored as they are.
TEST_F(DepthSaveTest, BmpSettingsRecordChoosesTheDepthOfTheNextSave) {
  ComPtr<IPixvertFormat4> format = translator(CLSID_BmpFormat);
  ASSERT_TRUE(format);
  // The settings hooks are the translator's own, reached through its base.
  FormatBase* bmp = static_cast<FormatBase*>(format.get());
  struct {
    BITMAPINFOHEADER info;
    RGBQUAD palette[256];
  } settings{};
  settings.info = BITMAPINFOHEADER{40, kWidth, kHeight, 1, 8, BI_RLE8, 0, 0, 0, 0, 0};
  SNorvBitMap record{};
  record.header = &settings.info;
  record.pixelFormat = PF_PAL8;
  ASSERT_EQ(bmp->SetSettings(&record), S_OK);

  ComPtr<IPixvertImage> image = picture(Content::Twelve, PF_RGB24);
  const std::string saved = folder_ + "/settings.bmp";
  ASSERT_EQ(format->Save4(saved.c_str(), image.get(), 0), S_OK);
  const Declared file = declared(saved);
  EXPECT_EQ(file.bits, 8u);
  EXPECT_EQ(file.compression, unsigned(BI_RGB));
  EXPECT_EQ(read_all(saved).size(), 54u + 1024 + 12 * kHeight);
  EXPECT_TRUE(t::rgba_agree(t::magick_rgba(saved), t::picture_rgba(bitmap(image)), kWidth, 0));

  // The settings read back describe the file written.
  void* block = nullptr;
  ASSERT_EQ(bmp->GetSettings(&block), S_OK);
  const auto* header = static_cast<const BITMAPINFOHEADER*>(block);
  EXPECT_EQ(header->biBitCount, 8);
  EXPECT_EQ(header->biCompression, unsigned(BI_RGB));
  EXPECT_EQ(header->biWidth, kWidth);
  CoTaskMemFree(block);
}

}  // namespace

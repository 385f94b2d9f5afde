/*
 * Checks the pixel converter behind IPixvertTranslator: rows between RGB and 4:2:2 video, alpha
 * merging, scaling, copying over non-black pixels and rebuilding one field of an interlaced
 * picture. Row calls work on plain byte arrays and return nothing to check, so guard bytes and
 * known values reveal mistakes; picture calls take images made by new_picture and report an
 * HRESULT. Colour bytes run blue, green, red, and a key or alpha byte comes last in its pixel.
 * Expected values are mostly worked out by hand, and one test compares with ffmpeg where it is
 * installed. The only setting carried between calls here is the one given to SetColours.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/translator/pix_translator.h"
#include "norv/test_support.h"
#include "support/server_registration.h"
#include "win/com.h"

namespace {

using pixvert::ComPtr;

ComPtr<IPixvertTranslator> new_translator() {
  ComPtr<IPixvertTranslator> translator;
  EXPECT_EQ(pixvert::NewPixTranslator(translator.put()), S_OK);
  return translator;
}

// Fills biSizeImage bytes, so row padding gets the fill value too, as does the alpha byte of a
// 32-bit picture.
ComPtr<IPixvertImage> new_picture(LONG width, LONG height, DWORD code, BYTE fill = 0) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(pixvert::NewPixImage(image.put()), S_OK);
  EXPECT_EQ(image->Create(width, height, code), S_OK);
  SNorvBitMap* record = nullptr;
  image->GetSNorvBitMap(&record);
  std::memset(record->bits, fill, record->header->biSizeImage);
  return image;
}

SNorvBitMap* bitmap_of(IPixvertImage* image) {
  SNorvBitMap* record = nullptr;
  image->GetSNorvBitMap(&record);
  return record;
}

// Row 0 is the first row in memory, which is the bottom line of an ordinary bottom-up bitmap. Any
// format but PF_RGBA32 is taken as three bytes a pixel, so this suits 24-bit and 32-bit pictures
// only. Rows are stepped by GetImageBytes because they may be padded.
BYTE* pixel(IPixvertImage* image, LONG x, LONG row) {
  SNorvBitMap* record = bitmap_of(image);
  LONG stride = 0;
  image->GetImageBytes(&stride);
  const int bytes = record->pixelFormat == pixvert::PF_RGBA32 ? 4 : 3;
  return static_cast<BYTE*>(record->bits) + row * stride + x * bytes;
}

TEST(PixTranslator, CreatedByClassIdAnswersAllFiveInterfaces) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  // The library has to be registered before CoCreateInstance can find the class by its id.
  ASSERT_EQ(pixvert::test::register_library("pixvert2.so"), S_OK);
  ComPtr<IPixvertTranslator> translator;
  ASSERT_EQ(CoCreateInstance(CLSID_PixTranslator, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPixvertTranslator5, translator.put_void()),
            S_OK);
  for (const IID& iid : {IID_IPixvertTranslator, IID_IPixvertTranslator2, IID_IPixvertTranslator3,
                         IID_IPixvertTranslator4, IID_IPixvertTranslator5}) {
    ComPtr<IPixvertTranslator> other;
    ASSERT_EQ(translator->QueryInterface(iid, other.put_void()), S_OK);
    // The interfaces share one pointer, so a caller may hold any of them as the base
    // IPixvertTranslator.
    EXPECT_EQ(other.get(), translator.get());
  }
  BYTE out[4] = {};
  const BYTE white[3] = {255, 255, 255};
  // One pixel without a key gives two bytes, chroma then luma, so white's luma of 235 lands in
  // out[1].
  translator->RgbToYuv422(out, FALSE, white, FALSE, 1);
  EXPECT_EQ(out[1], 235);
  // The object must be released before CoUninitialize; left to the end of the scope, its release
  // would come after COM was shut down.
  translator.reset();
  CoUninitialize();
}

TEST(PixTranslator, KnownColoursToAndFromYCbCr) {
  auto translator = new_translator();
  // Luma runs from 16 for black to 235 for white, and chroma from 16 to 240 around 128, the value
  // for every grey.
  struct Case {
    BYTE blue, green, red;
    BYTE y, cb, cr;
  } cases[] = {
      {0, 0, 0, 16, 128, 128},
      {255, 255, 255, 235, 128, 128},
      {255, 0, 0, 41, 240, 110},   // pure blue: Cb at its limit
      {0, 0, 255, 82, 90, 240},    // pure red: Cr at its limit
      {0, 255, 0, 145, 54, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.red) << "," << int(c.green) << "," << int(c.blue));
    // The 9 sits in the fourth input byte and must not reach the output, whose fourth byte is
    // expected to be 0.
    const BYTE in[4] = {c.blue, c.green, c.red, 9};
    BYTE yuv[4] = {};
    translator->RgbToYuv(in, yuv, 1);
    EXPECT_EQ(yuv[0], c.y);
    EXPECT_EQ(yuv[1], c.cb);
    EXPECT_EQ(yuv[2], c.cr);
    EXPECT_EQ(yuv[3], 0);
    // And back through a pair of two equal pixels: within one step of the start.
    const BYTE pair[4] = {c.cb, c.y, c.cr, c.y};
    // Both pixels share the one Cb and Cr of the pair. Y, Cb and Cr were rounded to whole bytes on
    // the way out, so the return trip is allowed to miss by 2.
    BYTE rgb[6] = {};
    translator->ConvertVideo(rgb, FALSE, pair, FALSE, 2);
    EXPECT_NEAR(rgb[0], c.blue, 2);
    EXPECT_NEAR(rgb[1], c.green, 2);
    EXPECT_NEAR(rgb[2], c.red, 2);
  }
  // The ends of the studio range give exact black and white.
  const BYTE ends[8] = {128, 16, 128, 16, 128, 235, 128, 235};
  BYTE rgb[12] = {};
  translator->ConvertVideo(rgb, FALSE, ends, FALSE, 2);
  translator->ConvertVideo(rgb + 6, FALSE, ends + 4, FALSE, 2);
  EXPECT_EQ(std::vector<BYTE>(rgb, rgb + 12),
            (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255}));
}

TEST(PixTranslator, RowLayoutsWithAndWithoutKeys) {
  auto translator = new_translator();
  // Three keyed pixels: black (key 10), white (key 20), black (key 30).
  const BYTE keyed[12] = {0, 0, 0, 10, 255, 255, 255, 20, 0, 0, 0, 30};
  const BYTE plain[9] = {0, 0, 0, 255, 255, 255, 0, 0, 0};
  // Without a key a pixel takes two bytes, chroma then luma; with a key it takes three, the key
  // last. A key missing from the source is written as 255, opaque, and one the destination has no
  // room for is dropped. The colours are greys, so each chroma byte is 128. Three pixels also
  // cover a last pixel that has no partner.
  struct Case {
    BOOL destinationKey, sourceKey;
    std::vector<BYTE> expected;
  } cases[] = {
      {FALSE, FALSE, {128, 16, 128, 235, 128, 16}},
      {TRUE, TRUE, {128, 16, 10, 128, 235, 20, 128, 16, 30}},
      {TRUE, FALSE, {128, 16, 255, 128, 235, 255, 128, 16, 255}},
      {FALSE, TRUE, {128, 16, 128, 235, 128, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys " << c.destinationKey << c.sourceKey);
    // Four spare bytes of 0xEE follow the expected output; the first of them shows whether the odd
    // last pixel was written as a full pair.
    std::vector<BYTE> out(c.expected.size() + 4, 0xEE);
    translator->RgbToYuv422(out.data(), c.destinationKey, c.sourceKey ? keyed : plain,
                            c.sourceKey, 3);
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + c.expected.size()), c.expected);
    EXPECT_EQ(out[c.expected.size()], 0xEE) << "wrote past the last pixel";
  }
  // Back: a keyed row into a keyed destination carries the keys along.
  const BYTE yuv[9] = {128, 16, 10, 128, 235, 20, 128, 16, 30};
  // Three keyed pixels take 12 bytes, and the thirteenth is a guard that must keep its 0xEE.
  BYTE rgb[13];
  std::memset(rgb, 0xEE, sizeof rgb);
  translator->ConvertVideo(rgb, TRUE, yuv, TRUE, 3);
  EXPECT_EQ(std::vector<BYTE>(rgb, rgb + 13),
            (std::vector<BYTE>{0, 0, 0, 10, 255, 255, 255, 20, 0, 0, 0, 30, 0xEE}));
}

TEST(PixTranslator, KeyedVideoComposesOverTheFirstColourWhenAsked) {
  auto translator = new_translator();
  PixvertOptions options;
  pixvert::InitOptionsRecord(&options);
  // The options hold the colour as red, green, blue, while pixels are stored blue first, so 200,
  // 100, 20 comes out as 20, 100, 200.
  options.colour1[0] = 200;  // red
  options.colour1[1] = 100;  // green
  options.colour1[2] = 20;   // blue
  // White pixels with keys 0 (transparent) and 255 (opaque).
  const BYTE yuv[6] = {128, 235, 0, 128, 235, 255};
  BYTE rgb[6] = {};
  translator->ConvertVideo(rgb, FALSE, yuv, TRUE, 2);
  EXPECT_EQ(std::vector<BYTE>(rgb, rgb + 6), (std::vector<BYTE>{255, 255, 255, 255, 255, 255}))
      << "without switch A the key is dropped";
  options.colourSwitchA = 1;
  // Without a SetColours call the translator worked with its own defaults. After it, key 0 shows
  // the first colour alone and key 255 keeps the white pixel.
  ASSERT_EQ(translator->SetColours(&options), S_OK);
  translator->ConvertVideo(rgb, FALSE, yuv, TRUE, 2);
  EXPECT_EQ(std::vector<BYTE>(rgb, rgb + 6), (std::vector<BYTE>{20, 100, 200, 255, 255, 255}));
}

// A chart of flat patches, 16 pixels wide, so every 4:2:2 pair holds one colour.
std::vector<BYTE> colour_chart(int width, int height) {
  // There are 16 patches, so a chart 256 pixels wide shows each of them once in every row.
  const BYTE patches[][3] = {  // blue, green, red
      {0, 0, 0},       {255, 255, 255}, {0, 0, 255},    {0, 255, 0},     {255, 0, 0},
      {0, 255, 255},   {255, 0, 255},   {255, 255, 0},  {128, 128, 128}, {32, 64, 192},
      {200, 150, 100}, {10, 220, 90},   {90, 30, 160},  {180, 180, 20},  {60, 120, 240},
      {240, 200, 180}};
  // Rows are packed without padding, the layout ffmpeg reads as rawvideo.
  std::vector<BYTE> bgr(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Each band of four rows moves the patches on by three: at x = 0, rows 0 to 3 use patch 0
      // and rows 4 to 7 use patch 3, pure green. The ramp then adds 0, 3, 6 or 9 by row, held at
      // 255 so that a bright channel does not wrap round to a dark one.
      const auto& p = patches[(x / 16 + (y / 4) * 3) % std::size(patches)];
      // A gentle ramp inside each patch row band keeps the chart from being only corners.
      for (int k = 0; k < 3; ++k)
        bgr[(static_cast<std::size_t>(y) * width + x) * 3 + k] =
            static_cast<BYTE>(std::min(255, p[k] + (y % 4) * 3));
    }
  return bgr;
}

// A file that cannot be opened gives an empty vector, which the size checks in the caller turn
// into a failure.
std::vector<BYTE> read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PixTranslator, AgreesWithFfmpegUyvyOnAColourChart) {
  if (!norv::test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  constexpr int kWidth = 256, kHeight = 16;
  const std::vector<BYTE> chart = colour_chart(kWidth, kHeight);
  const std::string dir = norv::test::fresh_dir("chart").string();
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before ffmpeg opens it.
  std::ofstream(dir + "/chart.bgr", std::ios::binary)
      .write(reinterpret_cast<const char*>(chart.data()), static_cast<std::streamsize>(chart.size()));
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  // Runs one ffmpeg conversion between two raw files. Raw video carries no header, so the pixel
  // format and size have to be given on the command line.
  auto ffmpeg = [&](const char* from, const char* to, const std::string& in, const std::string& out,
                    const char* filter) {
    return norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", from,
                                 "-s", size, "-i", in, "-vf", filter, "-sws_flags",
                                 "accurate_rnd+full_chroma_int", "-f", "rawvideo", "-pix_fmt", to,
                                 out});
  };
  // The matrix and range are named outright, because the comparison is only meaningful if both
  // sides use BT.601 and the 16 to 235 range.
  ASSERT_EQ(ffmpeg("bgr24", "uyvy422", dir + "/chart.bgr", dir + "/ff.uyvy",
                   "scale=out_color_matrix=bt601:out_range=tv"),
            0);
  const std::vector<BYTE> theirs = read_all(dir + "/ff.uyvy");
  ASSERT_EQ(theirs.size(), static_cast<std::size_t>(kWidth) * kHeight * 2);

  auto translator = new_translator();
  std::vector<BYTE> ours(theirs.size());
  for (int y = 0; y < kHeight; ++y)
    translator->RgbToYuv422(ours.data() + y * kWidth * 2, FALSE, chart.data() + y * kWidth * 3,
                            FALSE, kWidth);
  // Patches begin at multiples of 16, so no chroma pair straddles an edge here and every byte can
  // be compared, up to a rounding difference of 2.
  for (std::size_t i = 0; i < ours.size(); ++i)
    ASSERT_NEAR(ours[i], theirs[i], 2) << "byte " << i;

  // Back to RGB from the same 4:2:2 data. Chroma is interpolated over a few pixels on either
  // side of a patch edge, differently by each side, so the middles of the patches are compared.
  std::ofstream(dir + "/ours.uyvy", std::ios::binary)
      .write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));
  // ffmpeg gets our own 4:2:2 bytes, not its earlier output, so both decoders start from the same
  // data.
  ASSERT_EQ(ffmpeg("uyvy422", "bgr24", dir + "/ours.uyvy", dir + "/ff.bgr",
                   "scale=in_color_matrix=bt601:in_range=tv"),
            0);
  const std::vector<BYTE> theirRgb = read_all(dir + "/ff.bgr");
  ASSERT_EQ(theirRgb.size(), chart.size());
  std::vector<BYTE> ourRgb(chart.size());
  for (int y = 0; y < kHeight; ++y)
    translator->ConvertVideo(ourRgb.data() + y * kWidth * 3, FALSE, ours.data() + y * kWidth * 2,
                             FALSE, kWidth);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Keeps columns 4 to 11 of each 16-pixel patch, four pixels clear of the edge on both sides.
      if (x % 16 < 4 || x % 16 >= 12) continue;
      for (int k = 0; k < 3; ++k) {
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 3 + k;
        ASSERT_NEAR(ourRgb[i], theirRgb[i], 2) << "pixel " << x << "," << y;
        // The original chart went through two roundings, out and back, so it gets a wider limit
        // than the comparison with ffmpeg, which covers the way back only.
        ASSERT_NEAR(ourRgb[i], chart[i], 3) << "pixel " << x << "," << y;
      }
    }
}

TEST(PixTranslator, MergeAlphaRefusesKeysThatDoNotCover) {
  auto translator = new_translator();
  // The key may be larger than the picture but not smaller in either direction, and it must have
  // one byte a pixel. A picture that is not 32-bit gives E_FAIL, while an unsuitable key gives
  // E_INVALIDARG.
  struct Case {
    DWORD code;
    LONG keyWidth, keyHeight;
    DWORD keyCode;
    HRESULT result;
  } cases[] = {
      {pixvert::PF_RGBA32, 5, 3, pixvert::PF_KEY8, S_OK},
      {pixvert::PF_RGBA32, 7, 4, pixvert::PF_PAL8, S_OK},
      {pixvert::PF_RGBA32, 4, 3, pixvert::PF_KEY8, E_INVALIDARG},  // too narrow
      {pixvert::PF_RGBA32, 5, 2, pixvert::PF_KEY8, E_INVALIDARG},  // too low
      {pixvert::PF_RGBA32, 5, 3, pixvert::PF_RGB24, E_INVALIDARG},  // three bytes a pixel
      {pixvert::PF_RGB24, 5, 3, pixvert::PF_KEY8, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keyWidth << "x" << c.keyHeight);
    auto picture = new_picture(5, 3, c.code, 0x11);
    auto key = new_picture(c.keyWidth, c.keyHeight, c.keyCode);
    LONG keyStride = 0;
    key->GetImageBytes(&keyStride);
    auto* keyBits = static_cast<BYTE*>(bitmap_of(key.get())->bits);
    // Every key byte differs within the picture's area, so a shifted row or column would show: row
    // 2, column 4 holds 24.
    for (LONG y = 0; y < c.keyHeight; ++y)
      for (LONG x = 0; x < c.keyWidth; ++x) keyBits[y * keyStride + x] = static_cast<BYTE>(10 * y + x);
    ASSERT_EQ(translator->MergeAlpha(picture.get(), key.get()), c.result);
    for (LONG y = 0; y < 3; ++y)
      for (LONG x = 0; x < 5; ++x) {
        const BYTE* p = pixel(picture.get(), x, y);
        if (c.result == S_OK) {
          // Rows are paired from the first one in memory. For the 7 x 4 key, columns 5 and 6 and
          // row 3 go unused.
          EXPECT_EQ(p[3], 10 * y + x);
          EXPECT_EQ(p[0], 0x11);
        } else if (c.code == pixvert::PF_RGBA32) {
          // A refused merge must leave the alpha bytes at their fill value, so the checks have to
          // come before the first write.
          EXPECT_EQ(p[3], 0x11);
        }
      }
  }
  auto picture = new_picture(1, 1, pixvert::PF_RGBA32);
  EXPECT_EQ(translator->MergeAlpha(picture.get(), nullptr), E_FAIL);
  EXPECT_EQ(translator->MergeAlpha(nullptr, picture.get()), E_FAIL);
}

TEST(PixTranslator, ScaleFitsNearestAndSmooth) {
  auto translator = new_translator();
  // Fit: a 100 x 50 picture in 100 x 100 lies between black bands of 25 rows.
  auto wide = new_picture(100, 50, pixvert::PF_RGB24, 0x80);
  ComPtr<IPixvertImage> fitted;
  ASSERT_EQ(translator->Scale(wide.get(), fitted.put(), 100, 100, pixvert::kScaleFit), S_OK);
  const BITMAPINFOHEADER* h = bitmap_of(fitted.get())->header;
  EXPECT_EQ(h->biWidth, 100);
  EXPECT_EQ(h->biHeight, 100);
  // Picks the rows on both sides of each band edge: (100 - 50) / 2 = 25, so the picture fills rows
  // 25 to 74.
  for (LONG row : {0, 24, 25, 74, 75, 99})
    for (LONG x : {0, 99})
      EXPECT_EQ(pixel(fitted.get(), x, row)[1], row >= 25 && row < 75 ? 0x80 : 0) << row;

  // Nearest neighbour: a 4 x 1 row doubled, and halved.
  auto row = new_picture(4, 1, pixvert::PF_RGB24);
  for (int x = 0; x < 4; ++x) pixel(row.get(), x, 0)[0] = static_cast<BYTE>(10 * (x + 1));
  // Nearest takes source column x * 4 / width: halving reads columns 0 and 2, giving 10 and 30.
  // Smooth spreads the columns from end to end, so seven pixels step by (4 - 1) / (7 - 1) = 0.5
  // column and blend halfway values such as 15 between 10 and 20. A single pixel has no step to
  // divide by and is its own case.
  struct Case {
    LONG width;
    LONG flags;
    std::vector<BYTE> blues;
  } cases[] = {
      {8, 0, {10, 10, 20, 20, 30, 30, 40, 40}},
      {2, 0, {10, 30}},
      {7, pixvert::kScaleSmooth, {10, 15, 20, 25, 30, 35, 40}},  // the ends map exactly
      {1, pixvert::kScaleSmooth, {40}},  // one pixel: the last column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.width << " flags " << c.flags);
    ComPtr<IPixvertImage> scaled;
    ASSERT_EQ(translator->Scale(row.get(), scaled.put(), c.width, 1, c.flags), S_OK);
    std::vector<BYTE> blues;
    for (LONG x = 0; x < c.width; ++x) blues.push_back(pixel(scaled.get(), x, 0)[0]);
    EXPECT_EQ(blues, c.blues);
  }
  // A keyed picture is scaled as 24-bit and converted back; fitting clears everything
  // outside the block, alpha included.
  auto keyed = new_picture(4, 2, pixvert::PF_RGBA32, 0x77);
  ComPtr<IPixvertImage> keyedFit;
  ASSERT_EQ(translator->Scale(keyed.get(), keyedFit.put(), 4, 4, pixvert::kScaleFit), S_OK);
  EXPECT_EQ(bitmap_of(keyedFit.get())->pixelFormat, pixvert::PF_RGBA32);
  for (LONG y = 0; y < 4; ++y) {
    const BYTE* p = pixel(keyedFit.get(), 2, y);
    // The 4 x 2 picture keeps its size inside 4 x 4, which leaves one empty row before it and one
    // after.
    const bool inside = y == 1 || y == 2;
    // Going through 24-bit loses the original alpha, so the block comes back with 255 instead of
    // 0x77.
    EXPECT_EQ(std::vector<BYTE>(p, p + 4), inside ? (std::vector<BYTE>{0x77, 0x77, 0x77, 255})
                                                  : std::vector<BYTE>(4, 0)) << y;
  }

  ComPtr<IPixvertImage> none;
  // A zero width and a missing source are both refused as bad arguments.
  EXPECT_EQ(translator->Scale(row.get(), none.put(), 0, 1, 0), E_INVALIDARG);
  EXPECT_EQ(translator->Scale(nullptr, none.put(), 1, 1, 0), E_INVALIDARG);
  // ConvertEx goes the same way.
  ComPtr<IPixvertImage> viaEx;
  ASSERT_EQ(translator->ConvertEx(row.get(), viaEx.put(), 8, 1, 0), S_OK);
  EXPECT_EQ(pixel(viaEx.get(), 7, 0)[0], 40);
}

// Despite its name, Compare writes to its first argument: pixels of the second are copied over it,
// and pure black ones are treated as transparent.
TEST(PixTranslator, CompareCopiesNonBlackPixelsWhereThePicturesOverlap) {
  auto translator = new_translator();
  auto destination = new_picture(4, 3, pixvert::PF_RGB24, 0x55);
  auto source = new_picture(2, 2, pixvert::PF_RGB24, 0x99);
  std::memset(pixel(source.get(), 1, 1), 0, 3);  // black: leaves the destination alone
  ASSERT_EQ(translator->Compare(destination.get(), source.get()), S_OK);
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) {
      // The 2 x 2 source covers only the first two columns and rows of the 4 x 3 destination, less
      // its black pixel at 1,1. The remaining nine pixels must keep 0x55.
      const bool copied = x < 2 && y < 2 && !(x == 1 && y == 1);
      EXPECT_EQ(pixel(destination.get(), x, y)[2], copied ? 0x99 : 0x55) << x << "," << y;
    }
  auto keyed = new_picture(2, 2, pixvert::PF_RGBA32);
  // A 32-bit source does not go with a 24-bit destination and is refused.
  EXPECT_EQ(translator->Compare(destination.get(), keyed.get()), E_INVALIDARG);
  EXPECT_EQ(translator->Compare(nullptr, source.get()), E_INVALIDARG);
  ComPtr<IPixvertImage> empty;
  ASSERT_EQ(pixvert::NewPixImage(empty.put()), S_OK);
  // A source without pixels has nothing to copy, which counts as success and not as an error.
  EXPECT_EQ(translator->Compare(destination.get(), empty.get()), S_OK);
}

TEST(PixTranslator, ConvertByFormatRebuildsTheOtherField) {
  auto translator = new_translator();
  // Four lines of one-pixel-wide 0x4 rows; memory rows hold lines 1, 3, 0, 2 (odd lines
  // first) or 0, 2, 1, 3 (even lines first). Each line is filled with 10 x (line + 1).
  struct Case {
    DWORD code;
    LONG field;
    std::vector<BYTE> lines;  // the result's lines 0..3
  } cases[] = {
      {pixvert::PF_YUV422, 1, {20, 20, 30, 40}},     // odd lines kept; line 0 copies line 1
      {pixvert::PF_YUV422, 0, {10, 20, 30, 30}},     // even lines kept; line 3 copies line 2
      {pixvert::PF_YUV422_F1, 1, {10, 20, 30, 30}},  // even lines stored first, kept
      {pixvert::PF_YUV422_F1, 2, {20, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code << " field " << c.field);
    auto picture = new_picture(2, 4, c.code);
    const bool oddFirst = c.code == pixvert::PF_YUV422;
    const int memoryOfLine[4] = {oddFirst ? 2 : 0, oddFirst ? 0 : 2, oddFirst ? 3 : 1, oddFirst ? 1 : 3};
    auto* bits = static_cast<BYTE*>(bitmap_of(picture.get())->bits);
    for (int line = 0; line < 4; ++line) std::memset(bits + memoryOfLine[line] * 4, 10 * (line + 1), 4);
    ComPtr<IPixvertImage> result;
    ASSERT_EQ(translator->ConvertByFormat(picture.get(), result.put(), c.field), S_OK);
    EXPECT_EQ(bitmap_of(result.get())->pixelFormat, c.code);
    const auto* out = static_cast<const BYTE*>(bitmap_of(result.get())->bits);
    // Reads the last byte of each four-byte row, so a row that was only partly rebuilt fails.
    for (int line = 0; line < 4; ++line) EXPECT_EQ(out[memoryOfLine[line] * 4 + 3], c.lines[line]) << line;
  }
  // Averaging: six lines, odd ones kept, line 2 = (line 1 + line 3) / 2.
  auto six = new_picture(2, 6, pixvert::PF_YUV422);
  auto* bits = static_cast<BYTE*>(bitmap_of(six.get())->bits);
  std::memset(bits + 0 * 4, 11, 4);  // line 1
  std::memset(bits + 1 * 4, 20, 4);  // line 3
  ComPtr<IPixvertImage> rebuilt;
  ASSERT_EQ(translator->ConvertByFormat(six.get(), rebuilt.put(), 1), S_OK);
  EXPECT_EQ(static_cast<const BYTE*>(bitmap_of(rebuilt.get())->bits)[4 * 4], 15);  // line 2

  // Odd heights and other layouts are refused.
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = 2;
  header.biHeight = 3;
  BYTE storage[16] = {};
  ComPtr<IPixvertImage> odd;
  ASSERT_EQ(pixvert::NewPixImage(odd.put()), S_OK);
  // Attach takes the header as the caller filled it, which allows a three-line picture to be set
  // up for the refusal below.
  ASSERT_EQ(odd->Attach(&header, pixvert::PF_YUV422, storage), S_OK);
  EXPECT_EQ(translator->ConvertByFormat(odd.get(), rebuilt.put(), 1), E_INVALIDARG);
  auto rgb = new_picture(2, 2, pixvert::PF_RGB24);
  EXPECT_EQ(translator->ConvertByFormat(rgb.get(), rebuilt.put(), 1), E_INVALIDARG);
}

}  // namespace

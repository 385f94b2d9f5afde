/*
 * Converts small pictures through the image interface and checks the pixels, the palette and the
 * progress reports that come out. Most tests build a picture row by row, call ConvertSimple and
 * look up each result pixel in the palette behind the bitmap header; the depth steps instead
 * obtain a converter chain from CreateConversion and run it directly. Rows are addressed in memory
 * order, where RGB and palette pictures hold their bottom line first and video pictures hold one
 * field after the other. One test changes the process-wide dither settings and does not restore
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "pixvert/core/bmp_codec/bmp_codec.h"
#include "pixvert/core/engine/picture_converter.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/reduction/dither_settings.h"
#include "pixvert/core/translator/pix_translator.h"
#include "pixvert/translator.h"

namespace {

using pixvert::ComPtr;
using Bytes = std::vector<BYTE>;

// Pixels are left as Create provides them; callers that care about the contents write each row
// themselves.
ComPtr<IPixvertImage> new_picture(LONG width, LONG height, DWORD code) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(pixvert::NewPixImage(image.put()), S_OK);
  EXPECT_EQ(image->Create(width, height, code), S_OK);
  return image;
}

// Gives access to the image's own bitmap record. Callers read it and write through its bits
// without freeing it, and the image must stay alive while they do.
SNorvBitMap* bitmap_of(IPixvertImage* image) {
  SNorvBitMap* record = nullptr;
  image->GetSNorvBitMap(&record);
  return record;
}

BYTE* row_of(IPixvertImage* image, LONG row) {
  LONG stride = 0;
  image->GetImageBytes(&stride);
  return static_cast<BYTE*>(bitmap_of(image)->bits) + row * stride;
}

// The colour table begins directly after the BITMAPINFOHEADER; this is meaningful for pictures
// with a palette format.
const RGBQUAD* palette_of(IPixvertImage* image) {
  return reinterpret_cast<const RGBQUAD*>(bitmap_of(image)->header + 1);
}

// A 24-bit picture of a few flat colours: pixel (x, y) takes colour (x + y) % count.
struct Colour {
  BYTE blue, green, red;
};
// Three single bytes leave no padding in Colour, so an entry can be copied straight into a 24-bit
// pixel. The first two are black and white, which is why a count of 2 gives a black and white
// picture.
const Colour kColours[] = {{0, 0, 0}, {255, 255, 255}, {0, 0, 200}, {30, 160, 40}, {220, 90, 10}};

ComPtr<IPixvertImage> colour_picture(LONG width, LONG height, int count) {
  auto image = new_picture(width, height, pixvert::PF_RGB24);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) std::memcpy(row_of(image.get(), y) + 3 * x, &kColours[(x + y) % count], 3);
  return image;
}

// Records what a conversion reports.
class RecordingProgress final : public IFotrixProgress {
 public:
  // The sink lives on the test's stack, so the reference calls return a constant and nothing is
  // deleted when a count would reach zero.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT BeginProgress() override { ++begun; return S_OK; }
  HRESULT EndProgress() override { ++ended; return S_OK; }
  HRESULT SetProgressState(LONG) override { return S_OK; }
  HRESULT UpdateProgress(ProgressInfo* info) override {
    updates.push_back(*info);
    // An answer other than S_OK asks the conversion to stop. With stopAt at -1 the number of
    // updates never matches; with 1 the first update already stops it.
    return static_cast<int>(updates.size()) == stopAt ? 1 : S_OK;
  }
  int begun = 0, ended = 0, stopAt = -1;
  std::vector<ProgressInfo> updates;
};

TEST(ConversionEngine, ReducesToAnEightBitPaletteInTwoPasses) {
  auto source = colour_picture(7, 5, 5);
  RecordingProgress progress;
  ComPtr<IPixvertImage> result;
  ASSERT_EQ(source->ConvertSimple(pixvert::PF_PAL8, result.put(), &progress), S_OK);
  EXPECT_EQ(progress.begun, 1);
  EXPECT_EQ(progress.ended, 1);
  std::set<int> passes;
  // Counting the colours and mapping the pixels are separate passes over the same 5 rows, and both
  // have to report.
  for (const ProgressInfo& info : progress.updates) {
    EXPECT_EQ(info.passCount, 2);
    EXPECT_EQ(info.rowsTotal, 5);
    passes.insert(info.pass);
  }
  EXPECT_EQ(passes, (std::set<int>{0, 1}));

  const SNorvBitMap* record = bitmap_of(result.get());
  EXPECT_EQ(record->pixelFormat, pixvert::PF_PAL8);
  EXPECT_EQ(record->header->biBitCount, 8);
  // The header announces the full 256 entries although the picture has five colours.
  EXPECT_EQ(record->header->biClrUsed, 256u);
  // Five colours fit: every pixel's palette entry is its exact colour.
  const RGBQUAD* palette = palette_of(result.get());
  for (LONG y = 0; y < 5; ++y)
    for (LONG x = 0; x < 7; ++x) {
      const RGBQUAD& entry = palette[row_of(result.get(), y)[x]];
      const Colour& c = kColours[(x + y) % 5];
      EXPECT_EQ((Bytes{entry.rgbBlue, entry.rgbGreen, entry.rgbRed}), (Bytes{c.blue, c.green, c.red}))
          << x << "," << y;
    }
}

TEST(ConversionEngine, FourBitPalettesKeepTheLastPixelOfOddWidths) {
  auto source = colour_picture(5, 3, 4);
  ComPtr<IPixvertImage> result;
  ASSERT_EQ(source->ConvertSimple(pixvert::PF_PAL4, result.put(), nullptr), S_OK);
  EXPECT_EQ(bitmap_of(result.get())->pixelFormat, pixvert::PF_PAL4);
  const RGBQUAD* palette = palette_of(result.get());
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 5; ++x) {
      // Two pixels share a byte, the even one in the high nibble. In a width of 5, pixel 4 stands
      // alone in the high nibble of byte 2.
      const BYTE packed = row_of(result.get(), y)[x / 2];
      const RGBQUAD& entry = palette[x % 2 == 0 ? packed >> 4 : packed & 0x0F];
      EXPECT_EQ(entry.rgbRed, kColours[(x + y) % 4].red) << x << "," << y;
      EXPECT_EQ(entry.rgbGreen, kColours[(x + y) % 4].green) << x << "," << y;
    }
}

TEST(ConversionEngine, FixedPaletteModeMapsToTheBuiltInPalette) {
  pixvert::dither_settings::SetDitherMode(1);
  // This has to follow SetDitherMode, which switches palette mode back on.
  pixvert::dither_settings::SetPaletteMode(0);  // fixed palette, no error diffusion
  auto source = colour_picture(4, 2, 2);        // black and white
  ComPtr<IPixvertImage> result;
  ASSERT_EQ(source->ConvertSimple(pixvert::PF_PAL8, result.put(), nullptr), S_OK);
  const RGBQUAD* palette = palette_of(result.get());
  const auto& fixed = pixvert::dither_settings::BuiltInPalette();
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(palette[i].rgbRed, fixed[i].red) << i;
    ASSERT_EQ(palette[i].rgbBlue, fixed[i].blue) << i;
  }
  // Pixel (1, 0) has colour (1 + 0) % 2 = 1, which is white.
  const RGBQUAD& white = palette[row_of(result.get(), 0)[1]];
  EXPECT_EQ((Bytes{white.rgbRed, white.rgbGreen, white.rgbBlue}), (Bytes{255, 255, 255}));
}

TEST(ConversionEngine, VideoPicturesReduceThroughBothFieldOrders) {
  for (DWORD code : {pixvert::PF_YUV422, pixvert::PF_YUV422_F1, pixvert::PF_YUVA4224}) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    // Lines of one colour each, top line first: white, red-ish, green-ish, black.
    const Colour lines[4] = {kColours[1], kColours[2], kColours[3], kColours[0]};
    auto rgb = new_picture(6, 4, pixvert::PF_RGB24);
    for (int line = 0; line < 4; ++line)
      for (int x = 0; x < 6; ++x) std::memcpy(row_of(rgb.get(), 3 - line) + 3 * x, &lines[line], 3);
    // Into the video layout through the translator's rows, field by field.
    auto video = new_picture(6, 4, code);
    ComPtr<IPixvertTranslator5> translator;
    ASSERT_EQ(pixvert::NewPixTranslator(translator.put()), S_OK);
    const bool key = code == pixvert::PF_YUVA4224;
    const bool oddFirst = code != pixvert::PF_YUV422_F1;
    const int memoryOfLine[4] = {oddFirst ? 2 : 0, oddFirst ? 0 : 2, oddFirst ? 3 : 1, oddFirst ? 1 : 3};
    // One row of four-byte pixels, refilled for each line, with the fourth byte at 255. The layout
    // with a key is converted from this row and the others from the 24-bit row.
    std::vector<BYTE> keyed(6 * 4);
    for (int line = 0; line < 4; ++line) {
      for (int x = 0; x < 6; ++x) {
        std::memcpy(&keyed[4 * x], &lines[line], 3);
        keyed[4 * x + 3] = 255;
      }
      translator->RgbToYuv422(row_of(video.get(), memoryOfLine[line]), key,
                              key ? keyed.data() : row_of(rgb.get(), 3 - line), key, 6);
    }
    ComPtr<IPixvertImage> result;
    ASSERT_EQ(video->ConvertSimple(pixvert::PF_PAL8, result.put(), nullptr), S_OK);
    const RGBQUAD* palette = palette_of(result.get());
    for (int line = 0; line < 4; ++line) {
      const RGBQUAD& e = palette[row_of(result.get(), 3 - line)[2]];
      EXPECT_NEAR(e.rgbRed, lines[line].red, 3) << "line " << line;
      EXPECT_NEAR(e.rgbGreen, lines[line].green, 3) << "line " << line;
      EXPECT_NEAR(e.rgbBlue, lines[line].blue, 3) << "line " << line;
    }
  }
}

TEST(ConversionEngine, PairsWithoutAChainFail) {
  struct Case {
    DWORD from, to;
    HRESULT result;
  } cases[] = {
      {pixvert::PF_KEY8, pixvert::PF_PAL8, E_FAIL},
      {pixvert::PF_PAL8, pixvert::PF_PAL4, E_INVALIDARG},  // would need an 8-to-4-bit step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.from << " to " << c.to);
    auto source = new_picture(4, 2, c.from);
    RecordingProgress progress;
    ComPtr<IPixvertImage> result;
    EXPECT_EQ(source->ConvertSimple(c.to, result.put(), &progress), c.result);
    EXPECT_FALSE(result);
    // Whether a pair fails before or after progress has begun, each begin must be matched by an
    // end. On failure the output pointer stays empty as well.
    EXPECT_EQ(progress.begun, progress.ended);
  }
}

TEST(ConversionEngine, AProgressSinkStopsTheConversion) {
  auto source = colour_picture(3, 4, 3);
  RecordingProgress progress;
  progress.stopAt = 1;
  ComPtr<IPixvertImage> result;
  // Stopping at the first update gives E_ABORT and no partial picture, yet EndProgress is still
  // called once so that the sink can close its display.
  EXPECT_EQ(source->ConvertSimple(pixvert::PF_PAL8, result.put(), &progress), E_ABORT);
  EXPECT_FALSE(result);
  EXPECT_EQ(progress.ended, 1);
}

// Runs a chain made by CreateConversion over a whole picture in one go.
Bytes run_chain(IPixvertImage* picture, pixvert::LayoutDescriber& describer, LONG rows,
                std::size_t outStride) {
  pixvert::ConverterNode* raw = nullptr;
  SNorvBitMap* record = bitmap_of(picture);
  EXPECT_EQ(picture->CreateConversion(record, record->pixelFormat, &describer, &raw), S_OK);
  // The caller owns the chain that CreateConversion returns. A missing chain yields an empty
  // result, which fails the caller's comparison without a crash.
  std::unique_ptr<pixvert::ConverterNode> chain(raw);
  if (chain == nullptr) return {};
  // The buffer starts at zero, so padding that the chain does not write compares as zero.
  Bytes out(outStride * static_cast<std::size_t>(rows));
  // Both counts go in as the rows offered and the rows wanted; `made` comes back as the rows
  // produced. Begin has to be called before the first Run.
  std::uint32_t in = static_cast<std::uint32_t>(rows), made = static_cast<std::uint32_t>(rows);
  chain->Begin();
  EXPECT_EQ(chain->Run(static_cast<const BYTE*>(record->bits), in, out.data(), made), S_OK);
  EXPECT_EQ(made, static_cast<std::uint32_t>(rows));
  return out;
}

TEST(ConversionEngine, DepthStepsBetweenSixteenTwentyFourAndThirtyTwoBits) {
  BYTE headerRoom[pixvert::kBmpInfoRoom] = {};
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(headerRoom);
  header->biSize = 40;
  header->biWidth = 2;
  header->biHeight = 1;
  header->biPlanes = 1;
  // The codec describes its layout through this same header, so changing biBitCount further down
  // is enough to ask for another target depth.
  pixvert::BmpCodec codec(header);

  // 32 to 16 bits packs each pixel from its first three bytes (no dithering).
  auto rgba = new_picture(2, 1, pixvert::PF_RGBA32);
  const BYTE pixels[8] = {0xFF, 0x00, 0x00, 0x12, 0x08, 0x10, 0xF8, 0x34};
  std::memcpy(row_of(rgba.get(), 0), pixels, 8);
  header->biBitCount = 16;
  // The second pixel has blue 8 >> 3 = 1, green 16 >> 3 = 2 and red 248 >> 3 = 31, which makes 1 +
  // (2 << 5) + (31 << 10) = 0x7C41, stored low byte first. The fourth bytes 0x12 and 0x34 are
  // dropped.
  EXPECT_EQ(run_chain(rgba.get(), codec, 1, 4), (Bytes{0x1F, 0x00, 0x41, 0x7C}));

  // 16 to 24 bits widens each field.
  auto words = new_picture(2, 1, pixvert::PF_RGB555);
  const BYTE packed[4] = {0x1F, 0x00, 0x00, 0x7C};  // pure blue, pure red
  std::memcpy(row_of(words.get(), 0), packed, 4);
  header->biBitCount = 24;
  // A full field of 31 becomes 31 << 3 = 0xF8 and not 255, as the low three bits stay zero. Two
  // pixels take 6 bytes, and the stride of 8 adds two of padding.
  EXPECT_EQ(run_chain(words.get(), codec, 1, 8), (Bytes{0xF8, 0, 0, 0, 0, 0xF8, 0, 0}));

  // 24 to 32 bits adds an opaque fourth byte.
  auto rgb = new_picture(2, 1, pixvert::PF_RGB24);
  const BYTE three[6] = {1, 2, 3, 4, 5, 6};
  std::memcpy(row_of(rgb.get(), 0), three, 6);
  header->biBitCount = 32;
  EXPECT_EQ(run_chain(rgb.get(), codec, 1, 8), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));

  // Same layout: nothing to convert.
  pixvert::ConverterNode* none = reinterpret_cast<pixvert::ConverterNode*>(1);
  header->biBitCount = 24;
  // The pointer starts with a non-null value to prove that the call clears it when no conversion
  // is needed.
  EXPECT_EQ(rgb->CreateConversion(bitmap_of(rgb.get()), pixvert::PF_RGB24, &codec, &none), S_FALSE);
  EXPECT_EQ(none, nullptr);
}

}  // namespace

namespace {

// Every pair the matrix leaves to the engine, from a picture of four colours, one to a line
// (so 4:2:2 chroma never mixes two of them), multiples of 8 (so 15-bit pixels hold them).
ComPtr<IPixvertImage> four_colour_picture(DWORD code, LONG width, LONG height) {
  const Colour colours[4] = {{0, 0, 0}, {248, 248, 248}, {16, 96, 200}, {200, 40, 64}};
  auto rgb = new_picture(width, height, pixvert::PF_RGB24);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) std::memcpy(row_of(rgb.get(), y) + 3 * x, &colours[y % 4], 3);
  // The other formats are derived from this picture, so it also serves as the reference for their
  // results.
  if (code == pixvert::PF_RGB24) return rgb;
  auto picture = new_picture(width, height, code);
  ComPtr<IPixvertTranslator5> translator;
  EXPECT_EQ(pixvert::NewPixTranslator(translator.put()), S_OK);
  // The traits tell whether the format is video, which field comes first and whether it has a key,
  // so new video codes need no extra branch here.
  const pixvert::PixelFormatTraits* traits = pixvert::pixel_format_traits(code);
  for (LONG y = 0; y < height; ++y) {
    const BYTE* in = row_of(rgb.get(), y);
    std::vector<BYTE> keyed(4 * static_cast<std::size_t>(width));
    for (LONG x = 0; x < width; ++x) {
      std::memcpy(&keyed[4 * x], in + 3 * x, 3);
      keyed[4 * x + 3] = 255;
    }
    if (traits->model == pixvert::ColourModel::YCbCr) {
      // Top line y of the picture into its field row.
      const LONG line = height - 1 - y, half = height / 2;
      const bool oddFirst = traits->rowOrder == pixvert::RowOrder::OddFieldFirst;
      const LONG memory = ((line % 2 == 1) == oddFirst ? 0 : half) + line / 2;
      translator->RgbToYuv422(row_of(picture.get(), memory), traits->hasKey, keyed.data(), TRUE, width);
    } else if (code == pixvert::PF_RGBA32) {
      std::memcpy(row_of(picture.get(), y), keyed.data(), keyed.size());
    } else if (code == pixvert::PF_RGB555) {
      for (LONG x = 0; x < width; ++x) {
        // Blue 200, green 40 and red 64 become 25, 5 and 8, so the word is 25 + (5 << 5) + (8 <<
        // 10) = 0x20B9. Widening by three bits gives back 200, 40 and 64 exactly. The bytes are
        // stored low first.
        const unsigned word = (in[3 * x] >> 3) | ((in[3 * x + 1] >> 3) << 5) | ((in[3 * x + 2] >> 3) << 10);
        row_of(picture.get(), y)[2 * x] = static_cast<BYTE>(word);
        row_of(picture.get(), y)[2 * x + 1] = static_cast<BYTE>(word >> 8);
      }
    }
  }
  return picture;
}

TEST(ConversionEngine, EveryPairLeftToTheEngineKeepsTheColours) {
  const DWORD sources[] = {pixvert::PF_YUV422, pixvert::PF_YUVA4224, pixvert::PF_RGB24,
                           pixvert::PF_RGBA32, pixvert::PF_RGB555, pixvert::PF_YUV422_F1,
                           pixvert::PF_YUVA4224_F1};
  for (DWORD source : sources)
    for (DWORD destination : {pixvert::PF_PAL8, pixvert::PF_PAL4}) {
      if (source == pixvert::PF_RGB555 && destination == pixvert::PF_PAL8) continue;  // not an engine pair
      SCOPED_TRACE(testing::Message() << std::hex << source << " to " << destination);
      auto picture = four_colour_picture(source, 6, 4);
      auto reference = four_colour_picture(pixvert::PF_RGB24, 6, 4);
      ComPtr<IPixvertImage> result;
      ASSERT_EQ(picture->ConvertSimple(destination, result.put(), nullptr), S_OK);
      ASSERT_EQ(bitmap_of(result.get())->pixelFormat, destination);
      // The RGB sources must come back exactly, since four colours fit either palette and survive
      // 15 bits. Video sources may be off by 3 from the YCbCr rounding.
      const int tolerance = pixvert::pixel_format_traits(source)->model == pixvert::ColourModel::YCbCr ? 3 : 0;
      const RGBQUAD* palette = palette_of(result.get());
      for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 6; ++x) {
          const BYTE* row = row_of(result.get(), y);
          const int index = destination == pixvert::PF_PAL8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
          // The reference and the result are both bottom-up, so the same row number means the same
          // line even when the source was stored by fields.
          const BYTE* want = row_of(reference.get(), y) + 3 * x;
          EXPECT_NEAR(palette[index].rgbBlue, want[0], tolerance) << x << "," << y;
          EXPECT_NEAR(palette[index].rgbGreen, want[1], tolerance) << x << "," << y;
          EXPECT_NEAR(palette[index].rgbRed, want[2], tolerance) << x << "," << y;
        }
    }
}

}  // namespace

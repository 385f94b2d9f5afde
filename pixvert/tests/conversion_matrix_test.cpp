/*
 * Checks picture conversion between the format codes by building small pictures, converting them
 * and reading the resulting bytes. A source comes from make_picture, goes through convert or
 * directly through the matrix, and is then inspected in memory with bitmap_of and row_of. A grid
 * fixes the expected outcome of each source and destination pair, and later tests pin down pixel
 * values, line order, progress calls, caller-owned buffers and options on concurrent threads.
 * Pairs left to the conversion engine are exercised through the picture object's ConvertSimple,
 * because the matrix itself answers E_NOTIMPL for them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/matrix/conversion_matrix.h"
#include "pixvert/core/reduction/dither_settings.h"
#include "pixvert/results.h"

namespace {

using pixvert::ComPtr;
using pixvert::ConversionMatrix;
using pixvert::conversion_matrix;

// The pairs as the library's documentation draws them: one row per source code, one column
// per destination code, both in bit order.
constexpr const char* kExpected[19] = {
    "=--T------TT--E---T", "-=-------------T---", "--=-------DD--ETETT", "T--=------DD--ETETT",
    "----=--------------", "-----=-------------", "------=------------", "-------=-----------",
    "--------=----------", "---------=---------", "--TT------=T--ETETT", "T-TT------T=T-ETETT",
    "----------TT=--T-TT", "------------T=-T-TT", "D-TT------DDT-=TETT", "--TT------TTTT-=ETT",
    "--TT------TTT-DT=TT", "--TT------DDTTETE=T", "T-TT------DDTTETET=",
};

// Builds a picture with repeatable contents, so a failure can be reproduced from its size, code
// and seed. The checks are EXPECT rather than ASSERT because ASSERT needs a function returning
// void.
ComPtr<IPixvertImage> make_picture(LONG width, LONG height, DWORD code, unsigned seed = 1) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(pixvert::NewPixImage(image.put()), S_OK);
  EXPECT_EQ(image->Create(width, height, code), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  LONG size = 0;
  image->GetBitsSize(&size);
  auto* bits = static_cast<std::uint8_t*>(bitmap->bits);
  // The whole buffer is filled, row padding included, so later comparisons over the full size
  // never read unset bytes. With seed 1 the first bytes are 101 >> 1 = 50, 138 >> 1 = 69 and 175
  // >> 1 = 87.
  for (LONG i = 0; i < size; ++i) bits[i] = static_cast<std::uint8_t>((i * 37 + seed * 101) >> 1);
  if (pixvert::pixel_format_traits(code)->paletteEntries != 0) {
    // The palette lies directly behind the header. 1024 bytes are written whatever the format's
    // entry count, so the memory there must hold 256 entries of four bytes.
    auto* palette = reinterpret_cast<std::uint8_t*>(bitmap->header + 1);
    for (int i = 0; i < 1024; ++i) palette[i] = static_cast<std::uint8_t>(i * 7 + seed);
  }
  return image;
}

// The reference points at the picture's own record, so the picture must outlive its use.
SNorvBitMap& bitmap_of(IPixvertImage* image) {
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  return *bitmap;
}

// Rows count in memory order, not from the top: in a bottom-up picture row 0 is the lowest line.
// The pitch comes from the picture's own format and width, so the same call works on source and
// result.
std::uint8_t* row_of(IPixvertImage* image, std::size_t row) {
  SNorvBitMap& b = bitmap_of(image);
  return static_cast<std::uint8_t*>(b.bits) + row * pixvert::GetImageBytesForFormat(b.pixelFormat, b.header->biWidth);
}

// The three trailing nulls stand for the caller's header, bits and size, which leaves the memory
// for the result to the conversion.
HRESULT convert(IPixvertImage* source, DWORD code, ComPtr<IPixvertImage>& out,
                IFotrixProgress* progress = nullptr) {
  return conversion_matrix().Convert(source, out.put(), code, progress, nullptr, nullptr, nullptr);
}

TEST(ConversionMatrix, EveryPairGivesTheOutcomeOfTheGrid) {
  for (int s = 0; s < 19; ++s) {
    // A code is a single bit, so grid row s is the code 1 << s, and the 19 rows run from 0x1 to
    // 0x40000.
    const DWORD source = 1u << s;
    // Four by two gives the 4:2:2 formats whole pixel pairs and the field layouts one line for
    // each field.
    auto picture = make_picture(4, 2, source, static_cast<unsigned>(s));
    for (int d = 0; d < 19; ++d) {
      const DWORD destination = 1u << d;
      SCOPED_TRACE(testing::Message() << std::hex << "0x" << source << " to 0x" << destination);
      ComPtr<IPixvertImage> out;
      const HRESULT hr = convert(picture.get(), destination, out);
      switch (kExpected[s][d]) {
        case '-':
          EXPECT_EQ(hr, E_FAIL);
          EXPECT_FALSE(out);
          break;
        case 'E': {
          EXPECT_EQ(hr, E_NOTIMPL);
          EXPECT_FALSE(out);
          // The matrix declines the pair but reports that the engine may take it, so E_NOTIMPL
          // here means "go elsewhere", unlike the E_FAIL of a '-' pair.
          EXPECT_EQ(conversion_matrix().CanUseEngine(source, destination), S_OK);
          // The picture object hands these pairs to the conversion engine, which cannot
          // colour a key picture nor take 8-bit indices down to 4 bits.
          const HRESULT expected = source == pixvert::PF_KEY8                                      ? E_FAIL
                                   : source == pixvert::PF_PAL8 && destination == pixvert::PF_PAL4 ? E_INVALIDARG
                                                                                                   : S_OK;
          ComPtr<IPixvertImage> viaEngine;
          EXPECT_EQ(picture->ConvertSimple(destination, viaEngine.put(), nullptr), expected);
          if (expected == S_OK) {
            ASSERT_TRUE(viaEngine);
            EXPECT_EQ(bitmap_of(viaEngine.get()).pixelFormat, destination);
            EXPECT_EQ(bitmap_of(viaEngine.get()).header->biWidth, 4);
          }
          break;
        }
        case '=': {
          ASSERT_EQ(hr, S_OK);
          ASSERT_TRUE(out);
          // The same code must still give a new object. Were the source itself handed back, the
          // two comparisons below would compare memory with itself and prove nothing.
          EXPECT_NE(out.get(), picture.get());
          LONG size = 0;
          picture->GetBitsSize(&size);
          EXPECT_EQ(std::memcmp(bitmap_of(out.get()).bits, bitmap_of(picture.get()).bits, size), 0);
          EXPECT_EQ(std::memcmp(bitmap_of(out.get()).header, bitmap_of(picture.get()).header,
                                pixvert::GetInfoSizeForBitmap(source)), 0);
          break;
        }
        // Both 'T' and 'D' land here: the matrix converts the pair itself and therefore answers
        // E_FAIL when asked about the engine.
        default: {
          ASSERT_EQ(hr, S_OK);
          ASSERT_TRUE(out);
          const SNorvBitMap& result = bitmap_of(out.get());
          EXPECT_EQ(result.pixelFormat, destination);
          EXPECT_EQ(result.header->biWidth, 4);
          EXPECT_EQ(result.header->biHeight, 2);
          EXPECT_EQ(conversion_matrix().CanUseEngine(source, destination), E_FAIL);
        }
      }
    }
  }
}

TEST(ConversionMatrix, ValuesThatAreNotCodesAreRefused) {
  auto picture = make_picture(2, 2, pixvert::PF_RGB24);
  // No bit, two bits at once, the first bit past the 19 codes (1 << 19 = 0x80000) and the top bit.
  for (DWORD code : {0x0u, 0x3u, 0x80000u, 0x80000000u}) {
    ComPtr<IPixvertImage> out;
    EXPECT_EQ(convert(picture.get(), code, out), E_INVALIDARG) << code;
    EXPECT_EQ(conversion_matrix().CanUseEngine(pixvert::PF_RGB24, code), E_INVALIDARG) << code;
  }
  ComPtr<IPixvertImage> out;
  EXPECT_EQ(conversion_matrix().Convert(nullptr, out.put(), pixvert::PF_RGB24, nullptr, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(conversion_matrix().Convert(picture.get(), nullptr, pixvert::PF_RGB24, nullptr, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(conversion_matrix().SetOptions(nullptr), E_INVALIDARG);
}

// Largest difference between the first `compared` bytes of every pixel of two pictures.
int pixel_difference(IPixvertImage* a, IPixvertImage* b, std::size_t pixelBytes, std::size_t compared) {
  int worst = 0;
  // A top-down picture has a negative height, hence the absolute value. Both pictures must share
  // size and format, as only the first one's dimensions are read.
  const std::size_t rows = std::labs(bitmap_of(a).header->biHeight);
  const std::size_t width = bitmap_of(a).header->biWidth;
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t x = 0; x < width; ++x)
      for (std::size_t i = 0; i < compared; ++i) {
        // Bytes from `compared` up to `pixelBytes` are skipped, which leaves out an alpha that the
        // middle format cannot carry; row padding is never reached.
        const std::size_t at = x * pixelBytes + i;
        worst = std::max(worst, std::abs(row_of(a, y)[at] - row_of(b, y)[at]));
      }
  return worst;
}

TEST(ConversionMatrix, ConversionsRoundTrip) {
  // A picture in `code` goes to `through` and back. RGBA32 through RGB30 compares three of four
  // bytes because the 10-bit format has no alpha, and the video formats get a tolerance of 3 for
  // rounding in the colour transform.
  struct Case {
    DWORD code, through;
    std::size_t pixelBytes, compared;
    int tolerance;
  } cases[] = {
      {pixvert::PF_RGB24, pixvert::PF_RGBA32, 3, 3, 0},
      {pixvert::PF_RGBA32, pixvert::PF_RGB30, 4, 3, 0},
      {pixvert::PF_RGB24, pixvert::PF_RGB555, 3, 3, 0},
      {pixvert::PF_RGBA32, pixvert::PF_YUVA4224, 4, 4, 3},
      {pixvert::PF_RGBA32, pixvert::PF_YUVA4224_F1, 4, 4, 3},
      {pixvert::PF_RGB24, pixvert::PF_YUV422, 3, 3, 3},
      {pixvert::PF_RGB24, pixvert::PF_YUV422_F1, 3, 3, 3},
      {pixvert::PF_KEY8, pixvert::PF_RGBA32, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "0x" << c.code << " through 0x" << c.through);
    // Colours on 5-bit steps, so that every format can hold them; along a row only a grey
    // offset changes, so the chroma that 4:2:2 shares between neighbours stays the same.
    auto picture = make_picture(6, 4, c.code);
    for (std::size_t y = 0; y < 4; ++y)
      for (std::size_t x = 0; x < 6; ++x) {
        std::uint8_t* p = row_of(picture.get(), y) + x * c.pixelBytes;
        // The fourth byte, or the only byte of a key picture, gets its own ramp, at most 40 * 5 +
        // 7 * 3 = 221. Colours stay multiples of 8 and reach at most 120 + 80 = 200, so nothing
        // wraps; for example y = 1, i = 1, x = 2 gives 120 + 32 = 152.
        for (std::size_t i = 0; i < c.pixelBytes; ++i)
          p[i] = i == 3 || c.pixelBytes == 1 ? static_cast<std::uint8_t>(40 * x + 7 * y)
                                             : static_cast<std::uint8_t>(((y * 48 + i * 72) & 0x78) + 16 * x);
      }
    ComPtr<IPixvertImage> middle, back;
    ASSERT_EQ(convert(picture.get(), c.through, middle), S_OK);
    ASSERT_EQ(convert(middle.get(), c.code, back), S_OK);
    EXPECT_LE(pixel_difference(picture.get(), back.get(), c.pixelBytes, c.compared), c.tolerance);
  }
}

TEST(ConversionMatrix, FieldLayoutsTakeTheirLinesFromThePicture) {
  // A 4-line picture whose lines grow lighter downwards; DIB rows are bottom-up.
  auto picture = make_picture(2, 4, pixvert::PF_RGB24);
  for (std::size_t line = 0; line < 4; ++line)
    std::memset(row_of(picture.get(), 3 - line), static_cast<int>(20 + 60 * line), 6);
  struct Case {
    DWORD code;
    // Entry r names the picture line, counted from the top, stored in memory row r. With lines of
    // grey 20, 80, 140 and 200, the rows of PF_YUV422 derive from 80, 200, 20 and 140: the odd
    // lines first, then the even ones.
    std::size_t lineOfRow[4];
  } cases[] = {{pixvert::PF_YUV422, {1, 3, 0, 2}}, {pixvert::PF_YUV422_F1, {0, 2, 1, 3}}};
  for (const Case& c : cases) {
    ComPtr<IPixvertImage> out;
    ASSERT_EQ(convert(picture.get(), c.code, out), S_OK);
    std::uint8_t lumaOfLine[4] = {};
    // Byte 1 is the luma of the row's first pixel, as byte 0 holds chroma. Sorting the values back
    // by line must give a rising sequence; a swapped field or line breaks it.
    for (std::size_t row = 0; row < 4; ++row) lumaOfLine[c.lineOfRow[row]] = row_of(out.get(), row)[1];
    for (std::size_t line = 1; line < 4; ++line) EXPECT_LT(lumaOfLine[line - 1], lumaOfLine[line]) << c.code;
    ComPtr<IPixvertImage> back;
    ASSERT_EQ(convert(out.get(), pixvert::PF_RGB24, back), S_OK);
    EXPECT_LE(pixel_difference(picture.get(), back.get(), 3, 3), 1);
  }
}

TEST(ConversionMatrix, PixelValuesOfSinglePairs) {
  struct Case {
    const char* what;
    DWORD from, to;
    // Ten-bit samples take two bytes, low byte first: 0xFF, 0x03 is 1023 and drops to 255, and
    // 0x00, 0x02 is 512 and drops to 128. In the other direction 128 becomes 0x0202 = 514, its top
    // bits repeated below, so that 255 reaches the full 1023.
    std::vector<std::uint8_t> sourceRow;
    std::vector<std::uint8_t> expectedRow;
  } cases[] = {
      {"palette entry 7 is blue 1, green 2, red 3", pixvert::PF_PAL8, pixvert::PF_RGB24, {7}, {1, 2, 3}},
      {"the whole palette entry", pixvert::PF_PAL8, pixvert::PF_RGBA32, {7}, {1, 2, 3, 4}},
      {"indices become keys", pixvert::PF_PAL8, pixvert::PF_KEY8, {7}, {7}},
      {"alpha becomes the key", pixvert::PF_RGBA32, pixvert::PF_KEY8, {10, 20, 30, 99}, {99}},
      {"a key reads as grey", pixvert::PF_KEY8, pixvert::PF_RGB24, {77}, {77, 77, 77}},
      {"a 10-bit key has no colour", pixvert::PF_KEY10, pixvert::PF_RGB555, {0xFF, 0x03}, {0, 0}},
      {"10 bits drop to 8", pixvert::PF_RGB30, pixvert::PF_RGB24, {0xFF, 0x03, 0x00, 0x02, 0x07, 0x00}, {255, 128, 1}},
      {"10 bits are opaque", pixvert::PF_RGB30, pixvert::PF_RGBA32, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 255}},
      {"10 bits to 15", pixvert::PF_RGB30, pixvert::PF_RGB555, {0xFF, 0x03, 0, 0, 0xFF, 0x03}, {0x1F, 0x7C}},
      {"8 bits fill 10", pixvert::PF_RGBA32, pixvert::PF_RGB30, {255, 0, 128, 9}, {0xFF, 0x03, 0, 0, 0x02, 0x02}},
      {"15 bits to 24", pixvert::PF_RGB555, pixvert::PF_RGB24, {0x1F, 0x7C}, {248, 0, 248}},
      {"two 4-bit indices", pixvert::PF_PAL4, pixvert::PF_PAL8, {0x5A}, {5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two 4-bit pixels share a byte, high half first, so 0x5A needs a width of 2 to show both 5
    // and 10.
    const LONG width = c.from == pixvert::PF_PAL4 ? 2 : 1;
    auto picture = make_picture(width, 1, c.from);
    std::copy(c.sourceRow.begin(), c.sourceRow.end(), row_of(picture.get(), 0));
    auto* palette = reinterpret_cast<std::uint8_t*>(bitmap_of(picture.get()).header + 1);
    const std::uint8_t entry7[4] = {1, 2, 3, 4};
    // Overwrites one entry with four distinct values, so a swapped channel shows; the fourth byte
    // surfaces as alpha in the 32-bit case. A 4-bit picture keeps the pattern from make_picture.
    if (c.from == pixvert::PF_PAL8) std::memcpy(palette + 7 * 4, entry7, 4);
    ComPtr<IPixvertImage> out;
    ASSERT_EQ(convert(picture.get(), c.to, out), S_OK);
    // Only the expected bytes are compared, since the row may go on with padding.
    EXPECT_TRUE(std::equal(c.expectedRow.begin(), c.expectedRow.end(), row_of(out.get(), 0)));
    if (c.from == pixvert::PF_PAL4) {  // palette pictures keep their palette
      EXPECT_EQ(std::memcmp(bitmap_of(out.get()).header + 1, palette, 1024), 0);
    }
  }
}

TEST(ConversionMatrix, NoisyFifteenBitPackingAlsoTakesTenBitPictures) {
  // The mode is set apart from the picture and has to be in place before the conversion runs.
  pixvert::dither_settings::SetPaletteMode(1);
  auto picture = make_picture(1, 1, pixvert::PF_RGB30);
  const std::uint8_t white[6] = {0xFF, 0x03, 0xFF, 0x03, 0xFF, 0x03};
  std::memcpy(row_of(picture.get(), 0), white, 6);
  ComPtr<IPixvertImage> out;
  ASSERT_EQ(convert(picture.get(), pixvert::PF_RGB555, out), S_OK);
  // White is where an added offset would overflow a 5-bit field. The result has to stay 0x7FFF,
  // all three fields at 31 and the top bit clear.
  EXPECT_EQ(row_of(out.get(), 0)[0], 0xFF);
  EXPECT_EQ(row_of(out.get(), 0)[1], 0x7F);
}

// Records the calls a conversion makes and stops it when told.
struct RecordingProgress final : IFotrixProgress {
  int begins = 0, ends = 0, states = 0;
  // Copies are kept because the pointer passed to UpdateProgress need not outlive the call.
  std::vector<ProgressInfo> updates;
  HRESULT answer = S_OK;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counts are constant because the object lives on the test's stack and must not be deleted
  // by a Release.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT BeginProgress() override { return ++begins, S_OK; }
  HRESULT EndProgress() override { return ++ends, S_OK; }
  HRESULT SetProgressState(LONG) override { return ++states, S_OK; }
  HRESULT UpdateProgress(ProgressInfo* info) override {
    // Recorded before the answer is given, so the update that stops a conversion is counted too.
    updates.push_back(*info);
    return answer;
  }
};

TEST(ConversionMatrix, OddHeightsConvertTheLastRowAloneAndReportPairs) {
  auto picture = make_picture(2, 3, pixvert::PF_RGB24);
  RecordingProgress progress;
  ComPtr<IPixvertImage> out;
  ASSERT_EQ(convert(picture.get(), pixvert::PF_RGBA32, out, &progress), S_OK);
  EXPECT_EQ(progress.begins, 1);
  EXPECT_EQ(progress.states, 1);
  EXPECT_EQ(progress.ends, 1);
  // Rows go in pairs with an update before each pair, so three rows give a single update at row 0
  // and the lone last row gives none. The ASSERT guards the indexing below.
  ASSERT_EQ(progress.updates.size(), 1u);
  EXPECT_EQ(progress.updates[0].rowsDone, 0);
  EXPECT_EQ(progress.updates[0].rowsTotal, 3);
  EXPECT_EQ(progress.updates[0].passCount, 1);
  for (std::size_t y = 0; y < 3; ++y) {
    EXPECT_EQ(std::memcmp(row_of(out.get(), y), row_of(picture.get(), y), 3), 0) << y;
    EXPECT_EQ(row_of(out.get(), y)[3], 255) << y;
  }
}

TEST(ConversionMatrix, ASinkThatStopsEndsTheConversionAsAFailure) {
  auto picture = make_picture(2, 6, pixvert::PF_RGB24);
  // S_FALSE counts as success under SUCCEEDED, yet it stops the work just as E_ABORT does, and
  // both come back as E_ABORT. Six rows make three pairs, so a single update proves the stop came
  // at once, and EndProgress is still called.
  for (HRESULT answer : {S_FALSE, E_ABORT}) {
    RecordingProgress progress;
    progress.answer = answer;
    ComPtr<IPixvertImage> out;
    EXPECT_EQ(convert(picture.get(), pixvert::PF_RGBA32, out, &progress), E_ABORT);
    EXPECT_FALSE(out);
    EXPECT_EQ(progress.updates.size(), 1u);
    EXPECT_EQ(progress.ends, 1);
  }
}

TEST(ConversionMatrix, CallerBuffersAreFilledOnlyWhenLargeEnough) {
  auto picture = make_picture(3, 3, pixvert::PF_RGB24);
  BITMAPINFOHEADER header{};
  // The filler value reveals a write by the call that must refuse. The buffer is declared before
  // `out`, so it outlives the picture that points into it.
  std::vector<std::uint8_t> bits(48, 0xEE);
  DWORD size = 0;
  ComPtr<IPixvertImage> out;
  EXPECT_EQ(conversion_matrix().Convert(picture.get(), out.put(), pixvert::PF_RGBA32, nullptr, &header,
                                        bits.data(), &size),
            PIXVERT_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 48u);  // rows of 12 bytes, three of them, rounded up to 16
  EXPECT_EQ(bits[0], 0xEE);
  EXPECT_EQ(header.biSize, 0u);

  // `size` carries the capacity in and the need out: the refused call left 48 there, which matches
  // the buffer, so the same arguments now succeed.
  ASSERT_EQ(conversion_matrix().Convert(picture.get(), out.put(), pixvert::PF_RGBA32, nullptr, &header,
                                        bits.data(), &size),
            S_OK);
  // The result uses the caller's buffer directly instead of holding a copy.
  EXPECT_EQ(bitmap_of(out.get()).bits, bits.data());
  EXPECT_EQ(header.biWidth, 3);
  EXPECT_EQ(header.biHeight, 3);
  EXPECT_EQ(header.biBitCount, 32);
  EXPECT_EQ(std::memcmp(bits.data(), row_of(picture.get(), 0), 3), 0);
  EXPECT_EQ(bits[3], 255);
  out.reset();  // the caller's memory stays the caller's
  EXPECT_EQ(bits[3], 255);
}

TEST(ConversionMatrix, PictureObjectConvertsThroughTheMatrixAndKeepsItsSource) {
  auto picture = make_picture(2, 2, pixvert::PF_RGB24);
  ComPtr<IPixvertImage> sourceObject = make_picture(1, 1, pixvert::PF_RGB24);
  picture->SetSource(sourceObject.get());
  ComPtr<IPixvertImage> out;
  ASSERT_EQ(picture->ConvertSimple(pixvert::PF_RGBA32, out.put(), nullptr), S_OK);
  EXPECT_EQ(bitmap_of(out.get()).pixelFormat, pixvert::PF_RGBA32);
  ComPtr<IUnknown> kept;
  ASSERT_EQ(out->GetSource(kept.put()), S_OK);
  EXPECT_TRUE(kept);
  // Two codes joined are no code. The picture object reports this as E_FAIL, whereas the matrix
  // itself answers E_INVALIDARG.
  EXPECT_EQ(picture->ConvertSimple(pixvert::PF_KEY8 | pixvert::PF_RGB24, out.put(), nullptr), E_FAIL);
}

TEST(ConversionMatrix, PicturesConvertedOnSeveralThreadsKeepTheirOwnOptions) {
  // A keyed video picture whose keys are all 0 turns wholly into the colour it is composed
  // over, which each picture's options choose.
  auto convert_many = [](std::uint16_t grey, int* wrong) {
    auto picture = make_picture(4, 2, pixvert::PF_YUVA4224);
    for (std::size_t y = 0; y < 2; ++y)
      for (std::size_t pair = 0; pair < 2; ++pair) {
        // One pair of pixels: neutral chroma, luma 100 and key 0 for both, so any of the picture's
        // own grey left in the result differs from 200 and 40.
        const std::uint8_t pixels[6] = {128, 100, 0, 128, 100, 0};
        std::memcpy(row_of(picture.get(), y) + 6 * pair, pixels, 6);
      }
    PixvertOptions options;
    // Fills the record with defaults first; the fields set below then differ from them on purpose.
    pixvert::InitOptionsRecord(&options);
    options.colourSwitchA = 1;
    const std::uint16_t colour[3] = {grey, grey, grey};
    std::memcpy(options.colour1, colour, sizeof colour);
    picture->SetFrameInfo(&options);
    for (int i = 0; i < 100; ++i) {
      ComPtr<IPixvertImage> out;
      if (picture->ConvertSimple(pixvert::PF_RGB24, out.put(), nullptr) != S_OK) {
        ++*wrong;
        continue;
      }
      for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t b = 0; b < 12; ++b) *wrong += row_of(out.get(), y)[b] != grey;
    }
  };
  // Each thread counts into its own variable, read only after both joins, so the counters need no
  // lock.
  int wrongLight = 0, wrongDark = 0;
  std::thread light(convert_many, 200, &wrongLight);
  std::thread dark(convert_many, 40, &wrongDark);
  light.join();
  dark.join();
  EXPECT_EQ(wrongLight, 0);
  EXPECT_EQ(wrongDark, 0);
}

}  // namespace

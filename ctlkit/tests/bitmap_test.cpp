// The compact picture: taking pictures in and handing them out through the picture library,
// the stream form (sizes, refused and damaged streams), the dirty flag, and clipped blits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctlkit/bitmap.h"
#include "norv/test_support.h"
#include "picture_library.h"
#include "pictures/rle_codecs.h"
#include "win/com.h"
#include "win/module.h"

using ctlkit::NorvBitmap;

namespace {

using Bytes = std::vector<BYTE>;

// Exercises the picture object through a fixture that starts COM, registers the picture library
// and creates one object for each test. Pictures go in with SetFromDib or as hand-built stream
// bytes and come back through GetPicture, Save or Blit, and the grey values of the sample picture
// tell which column and row a pixel came from. References are counted by hand, so a test releases
// its pictures and streams before TearDown closes COM.
class BitmapTest : public testing::Test {
 protected:
  void SetUp() override {
    // COM has to be running before the library is registered and objects are created, and TearDown
    // closes it last.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_NO_FATAL_FAILURE(ctlkit::test::RegisterPictureLibrary());
    HRESULT hr = S_OK;
    bitmap = static_cast<NorvBitmap*>(NorvBitmap::CreateObject(nullptr, &hr));
    // This is the fixture's own reference, given back in TearDown.
    bitmap->NonDelegatingAddRef();
  }
  void TearDown() override {
    bitmap->NonDelegatingRelease();
    CoUninitialize();
  }

  // A new picture of the library; `fill` sets each 32-bit pixel (memory order) or 24-bit byte.
  IPixvertImage* Picture(long width, long height, DWORD format) {
    IPixvertImage* picture = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                               reinterpret_cast<void**>(&picture)),
              S_OK);
    EXPECT_EQ(picture->Create(width, height, format), S_OK);
    // The caller owns the reference and releases it.
    return picture;
  }
  static SNorvBitMap* Map(IPixvertImage* picture) {
    SNorvBitMap* map = nullptr;
    EXPECT_EQ(picture->GetSNorvBitMap(&map), S_OK);
    return map;
  }
  // Sets a 4 x 3 alpha picture whose pixel at (column, row from the top) is opaque grey
  // 10 x (column + 1) + 100 x row.
  void SetGreyPicture() {
    IPixvertImage* picture = Picture(4, 3, ctlkit::kBitmapAlpha32);
    auto* pixels = static_cast<DWORD*>(Map(picture)->bits);
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 4; ++column) {
        // Column 2 of row 1 gives 30 + 100 = 130. The largest value, 40 + 200 = 240, still fits a
        // byte.
        const DWORD grey = DWORD(10 * (column + 1) + 100 * row);
        // Rows lie bottom-up in memory, so the top row starts at index 8. The product copies the
        // grey into the three colour bytes, 130 (0x82) becoming 0x828282, and no byte carries into
        // the next.
        pixels[(2 - row) * 4 + column] = 0xFF000000u | grey * 0x010101u;
      }
    }
    ASSERT_EQ(bitmap->SetFromDib(picture), S_OK);
    picture->Release();
  }

  NorvBitmap* bitmap = nullptr;
};

// TRUE makes the stream free its memory with the last release.
IStream* MemoryStream(const Bytes& bytes = {}) {
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  ULONG written = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), ULONG(bytes.size()), &written);
  // Writing leaves the position at the end; without this a reader would find nothing.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  return stream;
}

ULONGLONG StreamSize(IStream* stream) {
  STATSTG stat{};
  // STATFLAG_NONAME leaves out the name, which would otherwise have to be freed.
  stream->Stat(&stat, STATFLAG_NONAME);
  return stat.cbSize.QuadPart;
}

TEST_F(BitmapTest, EmptyObject) {
  // The flags read 0x800 even without data; an empty object shows itself by the failures below.
  EXPECT_EQ(bitmap->GetFlags(), 0x800u);
  EXPECT_EQ(bitmap->IsDirty(), S_FALSE);
  long width = 0;
  EXPECT_EQ(bitmap->GetInfo(&width, nullptr, nullptr), E_FAIL);
  ULARGE_INTEGER size{};
  EXPECT_EQ(bitmap->GetSizeMax(&size), E_FAIL);
  IPixvertImage* picture = nullptr;
  EXPECT_EQ(bitmap->GetPicture(&picture), E_FAIL);
  IStream* stream = MemoryStream();
  EXPECT_EQ(bitmap->Save(stream, TRUE), E_FAIL);
  stream->Release();
  CLSID clsid{};
  EXPECT_EQ(bitmap->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_NorvBitmap);
}

TEST_F(BitmapTest, PicturesInAndOut) {
  SetGreyPicture();
  EXPECT_EQ(bitmap->IsDirty(), S_OK);
  long width = 0, height = 0;
  DWORD format = 0;
  EXPECT_EQ(bitmap->GetInfo(&width, &height, &format), S_OK);
  EXPECT_EQ((std::vector<long>{width, height, long(format)}), (std::vector<long>{4, 3, 0x800}));
  // Asking for nothing gives S_FALSE, and one output is enough for S_OK.
  EXPECT_EQ(bitmap->GetInfo(nullptr, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(bitmap->GetInfo(nullptr, &height, nullptr), S_OK);

  IPixvertImage* copy = nullptr;
  ASSERT_EQ(bitmap->GetPicture(&copy), S_OK);
  // Index 0 is the bottom row's first pixel, and 11 = 2 x 4 + 3 is the last one of the top row.
  const auto* pixels = static_cast<const DWORD*>(Map(copy)->bits);
  EXPECT_EQ(pixels[0], 0xFFD2D2D2u);   // bottom row, first column: 10 + 200
  EXPECT_EQ(pixels[11], 0xFF282828u);  // top row, last column: 40
  copy->Release();

  // A 24-bit picture is refused and the old one kept.
  IPixvertImage* rgb = Picture(2, 2, ctlkit::kBitmapRgb24);
  EXPECT_EQ(bitmap->SetFromDib(rgb), E_INVALIDARG);
  rgb->Release();
  EXPECT_EQ(bitmap->SetFromDib(nullptr), E_INVALIDARG);
  // The width is still 4, not the refused picture's 2.
  EXPECT_EQ(bitmap->GetInfo(&width, nullptr, nullptr), S_OK);
  EXPECT_EQ(width, 4);
}

TEST_F(BitmapTest, StreamForm) {
  SetGreyPicture();
  ULARGE_INTEGER size{};
  ASSERT_EQ(bitmap->GetSizeMax(&size), S_OK);
  IStream* stream = MemoryStream();
  EXPECT_EQ(bitmap->Save(stream, TRUE), S_OK);
  // The 24 bytes are the tag, the header length and four header words: 4 + 4 + 16.
  EXPECT_EQ(StreamSize(stream), size.QuadPart + 24);
  // Saving with TRUE clears the dirty flag that SetFromDib set.
  EXPECT_EQ(bitmap->IsDirty(), S_FALSE);

  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  HRESULT hr = S_OK;
  // A second object takes the load, so the pixel checked below can only have come from the stream.
  auto* loaded = static_cast<NorvBitmap*>(NorvBitmap::CreateObject(nullptr, &hr));
  loaded->NonDelegatingAddRef();
  EXPECT_EQ(loaded->Load(stream), S_OK);
  EXPECT_EQ(loaded->IsDirty(), S_FALSE);
  IPixvertImage* copy = nullptr;
  ASSERT_EQ(loaded->GetPicture(&copy), S_OK);
  EXPECT_EQ(static_cast<const DWORD*>(Map(copy)->bits)[0], 0xFFD2D2D2u);
  copy->Release();
  loaded->NonDelegatingRelease();
  stream->Release();
}

// Writes each word with its low byte first. The header length is taken as given and not worked out
// from `header`, so a case can state any length. In the cases below the header's words are the
// data size, the width, the height and the format.
Bytes Cbm1(std::uint32_t tag, std::uint32_t header_length, std::vector<std::uint32_t> header, const Bytes& data) {
  Bytes out;
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
  };
  put(tag);
  put(header_length);
  for (auto v : header) put(v);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST_F(BitmapTest, LoadingStreams) {
  const Bytes two_pixels = {0, 255, 1, 2, 3, 4, 5, 6};  // a run of two opaque pixels
  struct Case {
    const char* name;
    Bytes stream;
    HRESULT result;
    long width;  // after loading; 0 when the object keeps no data
    DWORD format;
  };
  // The good cases have a data size of 8, matching the eight bytes of two_pixels; "data cut short"
  // claims 9. "header of 12" leaves out the format word and loads with format 0. "header cut
  // short" spells the plain tag in memory order, promises 16 header bytes and brings one.
  const std::vector<Case> cases = {
      {"plain", Cbm1(0x314D4243, 16, {8, 2, 1, 0x800}, two_pixels), S_OK, 2, 0x800},
      {"older tag", Cbm1(0x304D4243, 16, {8, 2, 1, 0x800}, two_pixels), S_OK, 2, 0x800},
      {"later tag", Cbm1(0x324D4243, 16, {8, 2, 1, 0x800}, two_pixels), E_FAIL, 0, 0},
      {"header of 12", Cbm1(0x314D4243, 12, {8, 2, 1}, two_pixels), S_OK, 2, 0},
      {"data cut short", Cbm1(0x314D4243, 16, {9, 2, 1, 0x800}, two_pixels), E_FAIL, 0, 0},
      {"huge data size", Cbm1(0x314D4243, 16, {0xFFFFFFF0u, 2, 1, 0x800}, two_pixels), E_FAIL, 0, 0},
      {"negative width", Cbm1(0x314D4243, 16, {8, 0xFFFFFFFFu, 1, 0x800}, two_pixels), E_FAIL, 0, 0},
      {"header cut short", Bytes{0x43, 0x42, 0x4D, 0x31, 16, 0, 0, 0, 1}, E_FAIL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HRESULT hr = S_OK;
    auto* loaded = static_cast<NorvBitmap*>(NorvBitmap::CreateObject(nullptr, &hr));
    loaded->NonDelegatingAddRef();
    IStream* stream = MemoryStream(c.stream);
    EXPECT_EQ(loaded->Load(stream), c.result);
    long width = 0;
    DWORD format = 0;
    // A width of 0 in the case also means that GetInfo must fail, and it must then leave both
    // variables at 0.
    EXPECT_EQ(loaded->GetInfo(&width, nullptr, &format), c.width ? S_OK : E_FAIL);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(format, c.format);
    stream->Release();
    loaded->NonDelegatingRelease();
  }
  // A picture whose data decodes short is not handed out.
  IStream* stream = MemoryStream(Cbm1(0x314D4243, 16, {8, 3, 1, 0x800}, two_pixels));
  // The header asks for three pixels and the run covers two, yet loading succeeds: the shortage
  // only comes out when the picture is decoded.
  ASSERT_EQ(bitmap->Load(stream), S_OK);
  stream->Release();
  // Starts as a non-null pointer so that the null below proves the failing call cleared it.
  IPixvertImage* picture = reinterpret_cast<IPixvertImage*>(1);
  EXPECT_EQ(bitmap->GetPicture(&picture), E_FAIL);
  EXPECT_EQ(picture, nullptr);
}

struct BlitCase {
  const char* name;
  long target_height;  // negative: top-down
  long dx, dy, sx, sy, width, height;
  HRESULT result;
  std::vector<std::string> rows;  // target rows from the top, greys per pixel
};

TEST_F(BitmapTest, Blits) {
  SetGreyPicture();
  // Offsets count from the top. "dy -2" moves the picture up two rows, so only its last row lands,
  // in the first target row. "inner" takes two pixels from column 1 of row 1, 20 + 100 = 120 and
  // 130, and puts them at column 2. "right edge" starts at column 3 of 5, so two of four pixels
  // fit. In "whole" a width and height of 0 stand for the full picture, and when nothing is drawn
  // the result is S_FALSE.
  const std::vector<BlitCase> cases = {
      {"whole", 3, 0, 0, 0, 0, 0, 0, S_OK, {"10 20 30 40 0", "110 120 130 140 0", "210 220 230 240 0"}},
      {"dy -2", 3, 0, -2, 0, 0, 4, 3, S_OK, {"210 220 230 240 0", "0 0 0 0 0", "0 0 0 0 0"}},
      {"inner", 3, 2, 1, 1, 1, 2, 1, S_OK, {"0 0 0 0 0", "0 0 120 130 0", "0 0 0 0 0"}},
      {"right edge", 3, 3, 0, 0, 0, 4, 1, S_OK, {"0 0 0 10 20", "0 0 0 0 0", "0 0 0 0 0"}},
      {"below", 3, 0, 3, 0, 0, 4, 3, S_FALSE, {"0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}},
      {"top-down target", -3, 0, 0, 0, 0, 4, 3, S_FALSE, {"0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0"}},
  };
  for (const BlitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A negative height marks a top-down target, so the buffer is sized by its absolute value.
    const long rows = c.target_height < 0 ? -c.target_height : c.target_height;
    // Rows are padded to four bytes: five pixels take 15 bytes and the stride is 16.
    Bytes bits(ctlkit::Stride24(5) * std::size_t(rows), 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 5;
    header.biHeight = c.target_height;
    SNorvBitMap target{&header, ctlkit::kBitmapRgb24, bits.data()};
    EXPECT_EQ(bitmap->Blit(&target, c.dx, c.dy, c.sx, c.sy, c.width, c.height, 0), c.result);
    for (long row = 0; row < rows; ++row) {
      // The target is bottom-up, so with three rows the top one is memory row 2. The top-down case
      // stays all zero, and the order does not matter for it.
      const long memory_row = rows - 1 - row;
      std::string text;
      for (int column = 0; column < 5; ++column) {
        if (column) text += ' ';
        // One byte of each pixel is enough, as the three are equal in a grey.
        text += std::to_string(bits[std::size_t(memory_row) * ctlkit::Stride24(5) + column * 3u]);
      }
      EXPECT_EQ(text, c.rows[std::size_t(row)]) << "row " << row;
    }
  }
  BITMAPINFOHEADER header{};
  header.biWidth = 5;
  header.biHeight = 3;
  Bytes bits(ctlkit::Stride24(5) * 3);
  SNorvBitMap wrong{&header, ctlkit::kBitmapAlpha32, bits.data()};
  EXPECT_EQ(bitmap->Blit(&wrong, 0, 0, 0, 0, 0, 0, 0), E_INVALIDARG);
  EXPECT_EQ(bitmap->Blit(nullptr, 0, 0, 0, 0, 0, 0, 0), E_INVALIDARG);
}

TEST_F(BitmapTest, Blits24BitPicturesOnlyWhole) {
  // A 2 x 1 block of bytes 1..6 with two padding bytes, as a byte-scheme stream.
  Bytes block = {1, 2, 3, 4, 5, 6, 0, 0};
  Bytes data(64);
  // The buffer starts larger than needed and is cut to the length the encoder returns.
  data.resize(ctlkit::RleEncodeBytes(data, block, 2, 1));
  IStream* stream = MemoryStream(Cbm1(0x314D4243, 16, {std::uint32_t(data.size()), 2, 1, 0x400}, data));
  ASSERT_EQ(bitmap->Load(stream), S_OK);
  stream->Release();
  BITMAPINFOHEADER header{};
  header.biWidth = 2;
  header.biHeight = 1;
  // The filler is a value the picture does not contain, so the comparison after the two refused
  // calls shows that they wrote nothing.
  Bytes bits(8, 0xEE);
  SNorvBitMap target{&header, ctlkit::kBitmapRgb24, bits.data()};
  EXPECT_EQ(bitmap->Blit(&target, 0, 0, 1, 0, 2, 1, 0), E_INVALIDARG);
  // A width and height of 0, which mean the full picture for the alpha form, are refused for
  // 24-bit data.
  EXPECT_EQ(bitmap->Blit(&target, 0, 0, 0, 0, 0, 0, 0), E_INVALIDARG);
  EXPECT_EQ(bits, Bytes(8, 0xEE));
  EXPECT_EQ(bitmap->Blit(&target, 0, 0, 0, 0, 2, 1, 0), S_OK);
  // The padding counts as well: the last two bytes change from 0xEE to the block's zeros.
  EXPECT_EQ(bits, block);
}

}  // namespace

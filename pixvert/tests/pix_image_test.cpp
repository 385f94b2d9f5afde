/*
 * Exercises the picture object behind IPixvertImage: how it sizes and clears its memory, who owns
 * that memory, and what it answers when a call cannot be served. The tests make a fresh image,
 * give it pixels with Create or Attach, and then look straight into its SNorvBitMap record, where
 * the palette follows the header directly. Output variables are often filled with a wrong value
 * first, so that a call which leaves them unwritten is noticed. Format codes appear both as raw
 * numbers and as PF_ constants.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pixvert/core/image/pix_image.h"
#include "pixvert/pixel_format.h"

namespace {

using pixvert::ComPtr;

ComPtr<IPixvertImage> new_image() {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(pixvert::NewPixImage(image.put()), S_OK);
  return image;
}

SNorvBitMap* bitmap_of(IPixvertImage* image) {
  SNorvBitMap* record = nullptr;
  image->GetSNorvBitMap(&record);
  return record;
}

TEST(PixImage, CreateSizesAndHeaders) {
  // The bits size is not always row bytes times height: 3x6 in format 0x4 has 6-byte rows but 48
  // bytes in all, and 1x1 in 0x10000 has a 4-byte row but 16 bytes. An info size of 1064 is the
  // 40-byte header plus 256 palette entries of 4 bytes. Format 0x4 refuses the odd height 5, while
  // a width of 0 is accepted and gives no bits.
  struct Case {
    LONG width, height;
    DWORD code;
    HRESULT result;
    LONG infoSize, bitsSize, rowBytes;
  } cases[] = {
      {3, 5, 0x4, E_INVALIDARG, 0, 0, 0},
      {3, 6, 0x4, S_OK, 40, 48, 6},
      {5, 2, 0x400, S_OK, 40, 32, 16},
      {1, 1, 0x10000, S_OK, 1064, 16, 4},
      {0, 10, 0x400, S_OK, 40, 0, 0},
      {2, 2, 0x401, E_INVALIDARG, 0, 0, 0},  // not a code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " code 0x" << std::hex << c.code);
    auto image = new_image();
    ASSERT_EQ(image->Create(c.width, c.height, c.code), c.result);
    // After a refused Create the two size queries must still write 0 over these -1 values; the row
    // size is compared only for pictures that were made.
    LONG info = -1, bits = -1, row = -1;
    image->GetInfoSize(&info);
    image->GetBitsSize(&bits);
    image->GetImageBytes(&row);
    EXPECT_EQ(info, c.infoSize);
    EXPECT_EQ(bits, c.bitsSize);
    if (c.result != S_OK) {
      EXPECT_EQ(bitmap_of(image.get()), nullptr);
      continue;
    }
    EXPECT_EQ(row, c.rowBytes);
    const BITMAPINFOHEADER* h = bitmap_of(image.get())->header;
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, c.width);
    EXPECT_EQ(h->biHeight, c.height);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biSizeImage, static_cast<DWORD>(c.bitsSize));
    // New bits are cleared.
    const auto* p = static_cast<const BYTE*>(bitmap_of(image.get())->bits);
    for (LONG i = 0; i < c.bitsSize; ++i) ASSERT_EQ(p[i], 0) << i;
  }
}

// Format 0x10000 reserves 1024 bytes for a palette inside its info block yet reports a palette
// size of 0, whereas 0x4000 reports the full 1024. Code that sizes a header copy must therefore
// use the info size.
TEST(PixImage, PaletteRoomAndSize) {
  auto image = new_image();
  ASSERT_EQ(image->Create(4, 4, 0x10000), S_OK);
  LONG palette = -1, info = -1;
  image->GetPaletteSize(&palette);
  image->GetInfoSize(&info);
  EXPECT_EQ(palette, 0);
  EXPECT_EQ(info, 1064);
  // The palette starts right behind the 40-byte header, so header + 1 is its first entry.
  const auto* entries = reinterpret_cast<const RGBQUAD*>(bitmap_of(image.get())->header + 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(entries[i].rgbReserved, 255);
  ASSERT_EQ(image->Create(4, 4, 0x4000), S_OK);
  image->GetPaletteSize(&palette);
  EXPECT_EQ(palette, 1024);
  // A palette picture answers that the work is not implemented; a picture without a palette
  // answers S_FALSE, as there is nothing to do.
  EXPECT_EQ(image->OptimizePalette(16), E_NOTIMPL);
  ASSERT_EQ(image->Create(4, 4, 0x400), S_OK);
  EXPECT_EQ(image->OptimizePalette(16), S_FALSE);
}

TEST(PixImage, AttachBorrowsTheCallersMemory) {
  BITMAPINFOHEADER header{};
  header.biWidth = 77;  // untouched without initHeader
  std::vector<BYTE> bits(64, 0x5A);
  {
    auto image = new_image();
    ASSERT_EQ(image->Attach(&header, 0x400, bits.data()), S_OK);
    EXPECT_EQ(bitmap_of(image.get())->header, &header);
    EXPECT_EQ(bitmap_of(image.get())->bits, bits.data());
    EXPECT_EQ(header.biWidth, 77);
  }  // releasing frees nothing of the caller's (ASan would report it)
  auto image = new_image();
  // With the last argument TRUE the header is rewritten from the format code and the given size:
  // 32 bits, 64 bytes. No width is passed in, so the 77 left by the first half becomes 0.
  ASSERT_EQ(image->AttachEx(&header, 0x800, bits.data(), 64, TRUE), S_OK);
  EXPECT_EQ(header.biWidth, 0);
  EXPECT_EQ(header.biBitCount, 32);
  EXPECT_EQ(header.biSizeImage, 64u);
  // Replacing an attached picture with an owned one leaves the caller's memory alone.
  ASSERT_EQ(image->Create(2, 2, 0x400), S_OK);
  EXPECT_EQ(bits[0], 0x5A);
}

TEST(PixImage, CloneCopiesHeaderPaletteAndBitsButNotTheSource) {
  auto image = new_image();
  ComPtr<IPixvertImage> copy;
  EXPECT_EQ(image->Clone(nullptr), E_INVALIDARG);
  ASSERT_EQ(image->Clone(copy.put()), S_OK);  // no pixels: S_OK and nothing
  EXPECT_FALSE(copy);

  ASSERT_EQ(image->Create(3, 2, 0x4000), S_OK);
  SNorvBitMap* record = bitmap_of(image.get());
  record->header->biXPelsPerMeter = 2835;
  // Entry 7 and the resolution are marked so that a copy built from the format and size alone
  // would differ from the original.
  reinterpret_cast<RGBQUAD*>(record->header + 1)[7] = RGBQUAD{1, 2, 3, 4};
  std::memset(record->bits, 0x42, 8);
  ASSERT_EQ(image->SetSource(image.get()), S_OK);  // any object will do as a source

  ASSERT_EQ(image->Duplicate(copy.put()), S_OK);
  SNorvBitMap* copied = bitmap_of(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->bits, record->bits);
  // 1064 bytes cover the header and all 256 palette entries in one comparison.
  EXPECT_EQ(std::memcmp(copied->header, record->header, 1064), 0);
  EXPECT_EQ(std::memcmp(copied->bits, record->bits, 16), 0);
  ComPtr<IUnknown> source;
  copy->GetSource(source.put());
  EXPECT_FALSE(source);
  // Takes the image out again as its own source before the pointers go away.
  image->SetSource(nullptr);
}

// A property is written under PROP_SOURCE_SIZE but read back under number 1, and writing under 1
// is refused.
TEST(PixImage, PropertyStore) {
  auto image = new_image();
  ULARGE_INTEGER value{};
  EXPECT_EQ(image->GetProperty(129, &value), E_FAIL);  // nothing ever set
  value.QuadPart = 1234;
  ASSERT_EQ(image->SetProperty(PROP_SOURCE_SIZE, &value), S_OK);
  value.QuadPart = 0;
  ASSERT_EQ(image->GetProperty(1, &value), S_OK);
  EXPECT_EQ(value.QuadPart, 1234u);
  EXPECT_EQ(image->SetProperty(1, &value), E_INVALIDARG);
  EXPECT_EQ(image->SetProperty(136, &value), E_NOTIMPL);
  // The 99 shows that a failing read still clears the caller's value to 0, both for a number that
  // is not implemented and for one that is not valid.
  value.QuadPart = 99;
  EXPECT_EQ(image->GetProperty(136, &value), E_NOTIMPL);
  EXPECT_EQ(value.QuadPart, 0u);
  value.QuadPart = 99;
  EXPECT_EQ(image->GetProperty(7, &value), E_INVALIDARG);
  EXPECT_EQ(value.QuadPart, 0u);
  EXPECT_EQ(image->GetProperty(1, nullptr), E_INVALIDARG);
}

TEST(PixImage, CopyAlphaFromChecksTheKeyPicture) {
  auto image = new_image();
  auto key = new_image();
  ASSERT_EQ(image->Create(3, 2, 0x400), S_OK);
  ASSERT_EQ(key->Create(3, 2, 0x1), S_OK);
  EXPECT_EQ(image->CopyAlphaFrom(key.get()), E_FAIL);  // not 32-bit

  ASSERT_EQ(image->Create(3, 2, 0x800), S_OK);
  // The key must match the picture exactly in width and height and have format 0x1; each row
  // breaks one of these conditions.
  struct Case {
    LONG width, height;
    DWORD code;
  } refused[] = {{2, 2, 0x1}, {3, 1, 0x1}, {3, 2, 0x400}};
  for (const Case& c : refused) {
    ASSERT_EQ(key->Create(c.width, c.height, c.code), S_OK);
    EXPECT_EQ(image->CopyAlphaFrom(key.get()), E_INVALIDARG);
  }
  EXPECT_EQ(image->CopyAlphaFrom(nullptr), E_INVALIDARG);

  ASSERT_EQ(key->Create(3, 2, 0x1), S_OK);
  auto* keyBits = static_cast<BYTE*>(bitmap_of(key.get())->bits);
  // Key rows are 4 bytes apart, 3 pixels and a byte of padding. They hold 1, 2, 3 and 11, 12, 13.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) keyBits[y * 4 + x] = static_cast<BYTE>(10 * y + x + 1);
  ASSERT_EQ(image->CopyAlphaFrom(key.get()), S_OK);
  const auto* bits = static_cast<const BYTE*>(bitmap_of(image.get())->bits);
  EXPECT_EQ(bits[3], 1);
  EXPECT_EQ(bits[4 * 2 + 3], 3);
  // The second 32-bit row starts at byte 12, so the alpha of its middle pixel is byte 12 + 4 + 3 =
  // 19, and the key there is 10 + 1 + 1 = 12.
  EXPECT_EQ(bits[12 + 4 * 1 + 3], 12);
  EXPECT_EQ(bits[0], 0);  // colour untouched
}

TEST(PixImage, ConvertWithoutPixelsFails) {
  auto image = new_image();
  ComPtr<IPixvertImage> out;
  EXPECT_EQ(image->Convert(0x400, out.put(), nullptr, nullptr, nullptr, nullptr), E_FAIL);
}

// The size query of a conversion is one rule whatever path the pair takes (two steps, a clone,
// the conversion engine) and whether or not a buffer is passed: a size below the bits needed
// answers 0x80080011 with the size; a large enough buffer receives the picture.
TEST(PixImage, ConversionSizeQueryIsOneRule) {
  auto image = new_image();
  ASSERT_EQ(image->Create(5, 3, pixvert::PF_RGB24), S_OK);
  // The source is PF_RGB24, so the middle target asks for the format the picture already has.
  const DWORD targets[] = {pixvert::PF_RGBA32, pixvert::PF_RGB24, pixvert::PF_PAL8};
  for (DWORD target : targets) {
    const DWORD needed = pixvert::GetBitsSizeForFormat(target, 5, 3);
    // 1064 bytes leave room for a header with a full palette, which the PF_PAL8 target needs.
    std::vector<std::uint8_t> info(1064), bits(needed);
    for (bool withBuffer : {false, true}) {
      // Zero is the plain question for the size; needed - 1 tests the boundary, one byte short.
      for (DWORD given : {DWORD{0}, needed - 1}) {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << target << std::dec << ", size " << given
                                        << (withBuffer ? ", with a buffer" : ", without a buffer"));
        DWORD size = given;
        ComPtr<IPixvertImage> out;
        EXPECT_EQ(image->Convert(target, out.put(), nullptr,
                                 withBuffer ? reinterpret_cast<BITMAPINFOHEADER*>(info.data()) : nullptr,
                                 withBuffer ? bits.data() : nullptr, &size),
                  PIXVERT_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(size, needed);
        EXPECT_FALSE(out);
      }
    }
  }
  const DWORD needed = pixvert::GetBitsSizeForFormat(pixvert::PF_RGBA32, 5, 3);
  std::vector<std::uint8_t> info(40), bits(needed);
  DWORD size = needed;
  ComPtr<IPixvertImage> out;
  ASSERT_EQ(image->Convert(pixvert::PF_RGBA32, out.put(), nullptr, reinterpret_cast<BITMAPINFOHEADER*>(info.data()),
                           bits.data(), &size),
            S_OK);
  // The result uses the caller's buffer itself and not a copy, so the buffer has to outlive the
  // picture.
  EXPECT_EQ(bitmap_of(out.get())->bits, bits.data());
}

TEST(PixImage, FrameInfoAndFormat) {
  auto image = new_image();
  // A non-null dummy shows that GetFormat writes null itself; the pointer is never followed.
  IPixvertFormat* format = reinterpret_cast<IPixvertFormat*>(1);
  ASSERT_EQ(image->GetFormat(&format), S_OK);
  EXPECT_EQ(format, nullptr);  // no source
  EXPECT_EQ(image->CheckFormat4(image.get()), E_NOINTERFACE);
  PixvertOptions options;
  pixvert::InitOptionsRecord(&options);
  EXPECT_EQ(image->SetFrameInfo(&options), S_OK);
  EXPECT_EQ(image->SetFrameInfo(nullptr), E_INVALIDARG);
}

}  // namespace

// 24-bit pictures to and from the clipboard as CF_DIB blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pixvert/core/image/pix_image.h"
#include "win/memory.h"
#include "win/user.h"

namespace {

using pixvert::ComPtr;

// A failed creation is only recorded by EXPECT_EQ, so the caller then gets an empty pointer and
// runs on.
ComPtr<IPixvertImage> new_image() {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(pixvert::NewPixImage(image.put()), S_OK);
  return image;
}

// The record belongs to the image and is not freed by the caller; it stays null while the image
// holds no picture.
SNorvBitMap* bitmap_of(IPixvertImage* image) {
  SNorvBitMap* record = nullptr;
  image->GetSNorvBitMap(&record);
  return record;
}

// Puts a CF_DIB block (header then `bitsBytes` bytes of 0x5A) on the clipboard, and OEM text
// when asked.
void put_dib(const BITMAPINFOHEADER& header, std::size_t bitsBytes, bool withText = false) {
  // An ASSERT in a helper returns from the helper only, so a failure here marks the test as failed
  // but does not stop the calling loop.
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof header + bitsBytes);
  auto* data = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(data, &header, sizeof header);
  std::memset(data + sizeof header, 0x5A, bitsBytes);
  // The block has to be unlocked before it is handed over; once SetClipboardData succeeds the
  // system owns it, which is why it is not freed here.
  GlobalUnlock(block);
  ASSERT_NE(SetClipboardData(CF_DIB, block), nullptr);
  if (withText) {
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(text), "hello", 6);
    GlobalUnlock(text);
    SetClipboardData(CF_OEMTEXT, text);
  }
  CloseClipboard();
}

BITMAPINFOHEADER dib_header(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  header.biCompression = compression;
  return header;
}

TEST(PixImageClipboard, RoundTripOf24BitPictures) {
  auto image = new_image();
  EXPECT_EQ(image->CopyToClipboard(), E_FAIL);  // no pixels
  // A row of three 24-bit pixels takes 9 bytes, padded to 12, so two rows give the 24 bytes filled
  // and compared below.
  ASSERT_EQ(image->Create(3, 2, 0x400), S_OK);
  auto* bits = static_cast<BYTE*>(bitmap_of(image.get())->bits);
  for (int i = 0; i < 24; ++i) bits[i] = static_cast<BYTE>(i * 7);
  bitmap_of(image.get())->header->biXPelsPerMeter = 2835;
  ASSERT_EQ(image->CopyToClipboard(), S_OK);

  // Starting from -1 shows whether the call wrote its answer, as 0 is itself a valid kind.
  LONG kind = -1;
  ASSERT_EQ(image->QueryClipboard(&kind), S_OK);
  EXPECT_EQ(kind, 1);
  auto pasted = new_image();
  ASSERT_EQ(pasted->PasteFromClipboard(), S_OK);
  const SNorvBitMap* copy = bitmap_of(pasted.get());
  EXPECT_EQ(copy->pixelFormat, 0x400u);
  EXPECT_EQ(copy->header->biWidth, 3);
  EXPECT_EQ(copy->header->biHeight, 2);
  EXPECT_EQ(copy->header->biXPelsPerMeter, 2835);
  EXPECT_EQ(std::memcmp(copy->bits, bits, 24), 0);
  // The clipboard is closed again after every call.
  EXPECT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
}

TEST(PixImageClipboard, OnlyPlain24BitPicturesAreCopied) {
  auto image = new_image();
  ASSERT_EQ(image->Create(2, 2, 0x4000), S_OK);
  EXPECT_EQ(image->CopyToClipboard(), E_FAIL);
}

TEST(PixImageClipboard, RefusedBlocksLeaveThePictureAsItWas) {
  // The kind depends on what is on offer, not on whether it can be pasted: the unusable 24-bit
  // blocks still answer 1, while an 8-bit block answers 0 alone and 2 with text beside it. The
  // short case needs 4 rows of 12 bytes, 48 in all, but carries 40.
  struct Case {
    const char* what;
    BITMAPINFOHEADER header;
    std::size_t bitsBytes;
    bool withText;
    LONG kind;
  } cases[] = {
      {"8-bit", dib_header(2, 2, 8), 8 + 1024, false, 0},
      {"8-bit with text", dib_header(2, 2, 8), 8 + 1024, true, 2},
      {"short", dib_header(4, 4, 24), 40, false, 1},
      {"top-down", dib_header(2, -2, 24), 16, false, 1},
      {"compressed", dib_header(2, 2, 24, BI_BITFIELDS), 16 + 12, false, 1},
      {"no width", dib_header(0, 2, 24), 16, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_dib(c.header, c.bitsBytes, c.withText);
    auto image = new_image();
    ASSERT_EQ(image->Create(1, 1, 0x400), S_OK);
    const SNorvBitMap* before = bitmap_of(image.get());
    EXPECT_EQ(image->PasteFromClipboard(), E_FAIL);
    // The record must be the same one at the same address, so a refusal has to come before the old
    // picture is replaced.
    EXPECT_EQ(bitmap_of(image.get()), before);
    EXPECT_EQ(before->header->biWidth, 1);
    LONG kind = -1;
    ASSERT_EQ(image->QueryClipboard(&kind), S_OK);
    EXPECT_EQ(kind, c.kind);
  }
}

TEST(PixImageClipboard, EmptyClipboard) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  auto image = new_image();
  EXPECT_EQ(image->PasteFromClipboard(), E_FAIL);
  LONG kind = -1;
  ASSERT_EQ(image->QueryClipboard(&kind), S_OK);
  EXPECT_EQ(kind, 0);
}

}  // namespace

// DecodedPicon: resizing (the box reduction by the whole ratio, growth, the unchanged size),
// borrowed bits, type conversion onto a cleared buffer, clones, and failures that leave the
// picture as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame/class_table.h"
#include "picon/decoded_picon_object.h"

namespace binsrv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picon made by the class table, released at the end.
struct Picon {
  // A constructor cannot hold a fatal assertion, so a failed creation is reported and the test
  // runs on. The cast down holds as long as this class id makes a DecodedPicon.
  Picon() {
    IDecodedPicon* made = nullptr;
    EXPECT_EQ(CreateObjectByClsid(CLSID_DecodedPicon, IID_IDecodedPicon, reinterpret_cast<void**>(&made)), S_OK);
    picon = static_cast<DecodedPicon*>(made);
  }
  ~Picon() {
    if (picon != nullptr) picon->Release();
  }
  DecodedPicon* operator->() const { return picon; }
  DecodedPicon* picon = nullptr;
};

// A picture in caller memory, rows packed.
struct Pixels {
  int width, height, bytes_per_pixel;
  Bytes bytes;
  // The product is formed as an int before the cast, so it has to fit one. The bytes start at
  // zero.
  Pixels(int w, int h, int bpp) : width(w), height(h), bytes_per_pixel(bpp), bytes(std::size_t(w * h * bpp)) {}
  // Lends the vector's memory, so the Pixels must outlive every use of the descriptor. Three bytes
  // a pixel give type 1, other sizes type 2.
  BinImageDescriptor descriptor() {
    return {bytes_per_pixel == 3 ? 1 : 2, SHORT(width), SHORT(height), bytes.data(), LONG(width * bytes_per_pixel)};
  }
};

Pixels pattern(int w, int h) {
  Pixels p(w, h, 3);
  // The i / 97 term makes rows differ. A row of 256 pixels is 768 bytes, three full cycles of i *
  // 37 modulo 256, so without the term each such row would repeat the one above.
  for (std::size_t i = 0; i < p.bytes.size(); ++i) p.bytes[i] = std::uint8_t((i * 37 + i / 97) & 0xFF);
  return p;
}

// The picture's rows without their padding.
Bytes packed(const BinImageDescriptor& image, int bytes_per_pixel) {
  Bytes out;
  for (int y = 0; y < image.height; ++y) {
    const BYTE* row = image.bits + std::ptrdiff_t(y) * image.stride;
    out.insert(out.end(), row, row + image.width * bytes_per_pixel);
  }
  return out;
}

// Owned pictures are copies in the picon's own buffers.
void own(Picon& picon, Pixels& pixels) {
  BinImageDescriptor copy{};
  // The pixels are first lent (true) so that there is an image to duplicate; the copy is then
  // handed over (false). A failed assertion leaves this helper but not the calling test.
  ASSERT_EQ(picon->SetImage(pixels.descriptor(), true), S_OK);
  ASSERT_EQ(picon->draw_surface()->DuplicateImage(&picon->image(), &copy), S_OK);
  ASSERT_EQ(picon->SetImage(copy, false), S_OK);
}

TEST(DecodedPicon, AnswersOnlyItsInterface) {
  Picon picon;
  void* out = nullptr;
  EXPECT_EQ(picon->QueryInterface(IID_IUnknown, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  // The old pointer is still in out, so the null check below shows that a refused query clears it.
  EXPECT_EQ(picon->QueryInterface(IID_IDrawSurface, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST(DecodedPicon, ResizeToTheSameSizeKeepsTheBuffer) {
  Picon picon;
  Pixels pixels = pattern(64, 48);
  own(picon, pixels);
  const BYTE* before = picon->image().bits;
  EXPECT_EQ(picon->Resize(64, 48), S_OK);
  EXPECT_EQ(picon->image().bits, before);
}

TEST(DecodedPicon, AFourfoldReductionIsTheRoundedMeanOfEachFourByFourBox) {
  Picon picon;
  Pixels pixels = pattern(256, 192);
  own(picon, pixels);
  ASSERT_EQ(picon->Resize(64, 48), S_OK);
  const BinImageDescriptor& image = picon->image();
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) {
        unsigned sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) sum += pixels.bytes[std::size_t(((4 * y + dy) * 256 + 4 * x + dx) * 3 + c)];
        // Adding half of 16 rounds halves up: a sum of 24 gives 32 / 16 = 2, a sum of 23 gives 31
        // / 16 = 1.
        ASSERT_EQ(image.bits[y * image.stride + x * 3 + c], (sum + 8) / 16) << x << "," << y << "," << c;
      }
}

TEST(DecodedPicon, BorrowedBitsSurviveResizeAndThePiconsEnd) {
  Pixels pixels = pattern(40, 30);
  const Bytes original = pixels.bytes;
  {
    Picon picon;
    ASSERT_EQ(picon->SetImage(pixels.descriptor(), true), S_OK);
    ASSERT_EQ(picon->Resize(80, 60), S_OK);
    EXPECT_NE(picon->image().bits, pixels.bytes.data());
    // Resize moved the picon to another buffer, so the bits are lent again to let it end while
    // borrowing them.
    ASSERT_EQ(picon->SetImage(pixels.descriptor(), true), S_OK);
  }
  EXPECT_EQ(pixels.bytes, original);
}

TEST(DecodedPicon, GrowingAndShrinkingBothWork) {
  // From 64x48: doubling, an uneven reduction (64 / 30 is not whole), wider but lower at once, and
  // a single pixel.
  for (auto [w, h] : {std::pair{128, 96}, std::pair{30, 20}, std::pair{100, 20}, std::pair{1, 1}}) {
    SCOPED_TRACE(w);
    Picon picon;
    Pixels pixels = pattern(64, 48);
    own(picon, pixels);
    ASSERT_EQ(picon->Resize(w, h), S_OK);
    EXPECT_EQ(picon->image().width, w);
    EXPECT_EQ(picon->image().height, h);
    EXPECT_EQ(picon->image().type, 1);
  }
}

TEST(DecodedPicon, FailuresLeaveThePictureAsItWas) {
  Picon picon;
  Pixels pixels = pattern(16, 8);
  own(picon, pixels);
  // Copies of the descriptor and of the bytes, so that a swapped buffer and an overwritten one
  // would both show.
  const BinImageDescriptor before = picon->image();
  const Bytes bytes = packed(before, 3);
  EXPECT_EQ(picon->Resize(0, 10), E_FAIL);
  EXPECT_EQ(picon->ConvertType(0), E_FAIL);
  EXPECT_EQ(picon->ConvertType(3), E_FAIL);
  Pixels eight(4, 4, 1);
  EXPECT_EQ(picon->SetImage({5, 4, 4, eight.bytes.data(), 4}, true), E_FAIL);
  EXPECT_EQ(picon->image().bits, before.bits);
  EXPECT_EQ(picon->image().type, 1);
  EXPECT_EQ(packed(picon->image(), 3), bytes);
}

TEST(DecodedPicon, ConvertTypeDrawsOntoAClearedBuffer) {
  Picon picon;
  // Premultiplied 32-bit pixels: opaque red, half-covered white, nothing.
  Pixels pixels(3, 1, 4);
  pixels.bytes = {255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0};
  ASSERT_EQ(picon->SetImage(pixels.descriptor(), true), S_OK);
  EXPECT_EQ(picon->ConvertType(2), S_OK);
  ASSERT_EQ(picon->ConvertType(1), S_OK);
  EXPECT_EQ(picon->image().type, 1);
  const Bytes onto_black = packed(picon->image(), 3);
  ASSERT_EQ(onto_black.size(), 9u);
  // The 32-bit pixel leads with its coverage byte: 255, 0, 0, 255 drops the first and leaves 0, 0,
  // 255.
  EXPECT_EQ(Bytes(onto_black.begin(), onto_black.begin() + 3), (Bytes{0, 0, 255}));
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(onto_black[std::size_t(i)], 128, 1);
  EXPECT_EQ(Bytes(onto_black.begin() + 6, onto_black.end()), (Bytes{0, 0, 0}));

  // Three-byte pixels keep no coverage, so each pixel comes back with 255 in front, even the
  // third, which began with 0.
  ASSERT_EQ(picon->ConvertType(2), S_OK);
  EXPECT_EQ(packed(picon->image(), 4), (Bytes{255, 0, 0, 255, 255, onto_black[3], onto_black[4], onto_black[5], 255, 0, 0, 0}));
}

TEST(DecodedPicon, ACloneCopiesEveryRow) {
  Picon picon;
  // Taller than wide, so a copy loop bounded by the width would lose rows 10 to 29.
  Pixels pixels = pattern(10, 30);
  own(picon, pixels);
  IDecodedPicon* clone = nullptr;
  ASSERT_EQ(picon->Clone(&clone), S_OK);
  const BinImageDescriptor& copy = static_cast<DecodedPicon*>(clone)->image();
  EXPECT_NE(copy.bits, picon->image().bits);
  EXPECT_EQ(copy.height, 30);
  EXPECT_EQ(packed(copy, 3), pixels.bytes);
  clone->Release();

  Picon empty;
  // The released pointer is still in clone, so the null check shows that a failed Clone clears it.
  EXPECT_EQ(empty->Clone(&clone), BINSRV_E_IMAGETYPE);
  EXPECT_EQ(clone, nullptr);
}

TEST(DecodedPicon, DetachHandsTheBitsOver) {
  Picon picon;
  Pixels pixels = pattern(8, 8);
  own(picon, pixels);
  IDrawSurface* draw = picon->draw_surface();
  // A reference of the test's own keeps the surface valid until FreeBuffer has taken back the
  // detached bits, which now belong to the caller.
  draw->AddRef();
  const BinImageDescriptor detached = picon->Detach();
  EXPECT_EQ(picon->image().bits, nullptr);
  EXPECT_EQ(packed(detached, 3), pixels.bytes);
  draw->FreeBuffer(detached.bits);
  draw->Release();
}

}  // namespace
}  // namespace binsrv

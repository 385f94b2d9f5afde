// Image books through the book object as a client uses it: books made by the fixture writer
// read back page by page, codec-8 output against the colour formulas, codec-9 pages in both
// directions, and damaged books that fail cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "book_writer.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/module.h"
#include "zxr/image_book.h"

namespace zxr {
namespace {

namespace fs = std::filesystem;
using imgbook_fixture::BookWriter;
using imgbook_fixture::Picture;

// The host's root stands for drive C, so the absolute path /tmp/a becomes C:\tmp\a. A relative
// path would not get a backslash after the colon.
std::string windows_path(const fs::path& host) {
  std::string path = "C:" + host.string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// A caller's picture: pixels of a format with a stride, plus room checks by guard bytes.
struct Canvas {
  // The 16 bytes behind the last row, and any row padding, start as 0xAB, so a test can tell
  // whether they were written.
  Canvas(int w, int h, LONG pixelFormat, int bytesPerPixel, int padding = 0)
      : width(w),
        height(h),
        stride(w * bytesPerPixel + padding),
        format(pixelFormat),
        pixels(std::size_t(stride) * h + 16, 0xAB) {}
  // The returned image points into this canvas's own vector, so the canvas must outlive it and the
  // vector must not be resized meanwhile.
  PageImage image(DWORD flags = PAGE_IMAGE_WIDTH | PAGE_IMAGE_HEIGHT | PAGE_IMAGE_FORMAT | PAGE_IMAGE_PIXELS) {
    return {flags, WORD(width), WORD(height), 0, 0, format, pixels.data(), 0, stride};
  }
  std::uint8_t* at(int x, int y, int bpp) { return pixels.data() + std::size_t(y) * stride + x * bpp; }
  // Members are initialised in the order declared here. The size of pixels is computed from
  // stride, so stride has to stay ahead of it.
  int width, height, stride;
  LONG format;
  std::vector<std::uint8_t> pixels;
};

Canvas canvas24(int w, int h, int padding = 0) { return Canvas(w, h, PAGE_FORMAT_RGB24, 3, padding); }
Canvas canvas32(int w, int h) { return Canvas(w, h, PAGE_FORMAT_ARGB32, 4); }

// A smooth colour picture.
Picture smooth(int w, int h) {
  // The channels stay within a byte for the sizes used here: at 20 x 12 blue ends at 116, green at
  // 93 and red goes down to 131. Blue would wrap from column 54 on.
  Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = p.bgr.data() + (std::size_t(y) * w + x) * 3;
      px[0] = std::uint8_t(40 + x * 4), px[1] = std::uint8_t(60 + y * 3), px[2] = std::uint8_t(180 - x * 2 - y);
    }
  }
  return p;
}

class ImageBook : public ::testing::Test {
 protected:
  // The order matters: COM has to be running before an object is created, and the server must have
  // registered its class before CoCreateInstance can find it. A failed ASSERT ends the set-up
  // early and the test body does not run.
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    std::string server = windows_path(norv::test::bin_dir() / "zxr_mmx.so");
    module_ = LoadLibraryA(server.c_str());
    ASSERT_NE(module_, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_TRUE(registerServer);
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ImageBook, nullptr, CLSCTX_INPROC_SERVER, IID_IImageBook,
                               reinterpret_cast<void**>(&book_)),
              S_OK);
    folder_ = norv::test::fresh_dir("books");
  }
  void TearDown() override {
    // The object's code lives in the module, so the object is released before the library is
    // freed, and COM is shut down last. TearDown also runs after a failed SetUp, when book_ may
    // still be null.
    if (book_) book_->Release();
    FreeLibrary(module_);
    CoUninitialize();
  }
  // Files saved under the same name replace each other, so a test that writes several books closes
  // the one in use first.
  std::string save(const std::vector<std::uint8_t>& bytes, const char* name = "book.nib") {
    EXPECT_TRUE(imgbook_fixture::save(folder_ / name, bytes));
    return windows_path(folder_ / name);
  }

  HMODULE module_ = nullptr;
  IImageBook* book_ = nullptr;
  fs::path folder_;
};

// Deltas that turn picture `from` into picture `to` (differences multiples of 8, 4, 8).
std::vector<std::int8_t> deltas_between(const std::vector<std::uint8_t>& from, const std::vector<std::uint8_t>& to) {
  // The division truncates, so a difference that is no multiple of its channel's scale would not
  // be reproduced. Black to 200, 40, 96 gives the deltas 25, 10, 12.
  std::vector<std::int8_t> d(from.size());
  const int scale[3] = {8, 4, 8};
  for (std::size_t i = 0; i < from.size(); ++i) d[i] = std::int8_t((int(to[i]) - int(from[i])) / scale[i % 3]);
  return d;
}

TEST_F(ImageBook, PagesReadBackInOrderForwardsAndBackwards) {
  const int w = 20, h = 12;
  const Picture first = smooth(w, h);
  // Frames 1..3 move a bright square; frame k differs from k-1 by multiples of the scales.
  std::vector<std::vector<std::uint8_t>> frames{std::vector<std::uint8_t>(std::size_t(w) * h * 3, 0)};
  for (int k = 1; k <= 3; ++k) {
    std::vector<std::uint8_t> f(std::size_t(w) * h * 3, 0);
    for (int y = k; y < k + 4; ++y) {
      for (int x = 2 * k; x < 2 * k + 5; ++x) {
        std::uint8_t* p = f.data() + (std::size_t(y) * w + x) * 3;
        // The values are chosen to divide evenly: 200 and 96 are multiples of 8, and green grows
        // by 40 per frame, a multiple of 4.
        p[0] = 200, p[1] = std::uint8_t(40 * k), p[2] = 96;
      }
    }
    frames.push_back(f);
  }
  BookWriter writer;
  writer.add_block_page(first);
  // Page k holds the step from frame k - 1 to frame k, and frame 0 is black. The block page
  // written first has number 0 and is not the base of these steps.
  for (int k = 1; k <= 3; ++k) writer.add_delta_page(w, h, deltas_between(frames[std::size_t(k - 1)], frames[std::size_t(k)]));
  const std::string path = save(writer.finish());

  ASSERT_EQ(book_->Open(path.c_str()), 0);
  ImageBookInfo info{};
  ASSERT_EQ(book_->GetInfo(&info), 0);
  EXPECT_EQ(info.flags, 15u);
  EXPECT_EQ(info.width, DWORD(w));
  EXPECT_EQ(info.height, DWORD(h));
  EXPECT_EQ(info.pageCount, 4u);

  // Page 0: the lossy picture stays close to the original.
  Canvas c = canvas24(w, h, 5);
  ASSERT_EQ(book_->SelectPage(0), 0);
  PageImage image = c.image();
  ASSERT_EQ(book_->ReadPage(0, &image, 0), 0);
  double error = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int k = 0; k < 3; ++k) error += std::abs(c.at(x, y, 3)[k] - first.bgr[(std::size_t(y) * w + x) * 3 + k]);
    }
  }
  // Block pages lose detail, so only the mean error per channel is bounded.
  EXPECT_LT(error / (w * h * 3), 12.0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.at(w, 0, 3)[i], 0xAB) << "row padding written";
  EXPECT_EQ(book_->FreePage(0), 0);

  // Pages 1..3 forwards from a black picture, then back again.
  Canvas f = canvas24(w, h);
  // The picture has to be black because page 1 is a difference from black. The last 16 bytes are
  // guards and keep their pattern.
  std::fill(f.pixels.begin(), f.pixels.end() - 16, 0);
  // Each read adds its deltas to what the canvas already holds, so the pages must be read in this
  // order into the same canvas.
  for (LONG k = 1; k <= 3; ++k) {
    ASSERT_EQ(book_->SelectPage(k), 0);
    PageImage fi = f.image();
    ASSERT_EQ(book_->ReadPage(k, &fi, 1), 0);
    ASSERT_TRUE(std::equal(frames[std::size_t(k)].begin(), frames[std::size_t(k)].end(), f.pixels.begin())) << k;
  }
  // Direction -1 takes the deltas away again, so reading page k leaves frame k - 1. Pages 1 and 2
  // are not selected anew: a selected page can still be read after others have been selected.
  for (LONG k = 3; k >= 1; --k) {
    PageImage fi = f.image();
    ASSERT_EQ(book_->ReadPage(k, &fi, -1), 0);
    ASSERT_TRUE(std::equal(frames[std::size_t(k - 1)].begin(), frames[std::size_t(k - 1)].end(), f.pixels.begin())) << k;
  }
  EXPECT_EQ(book_->Close(), 0);
  EXPECT_EQ(book_->SelectPage(0), IMGBOOK_E_NOT_READING);
}

TEST_F(ImageBook, DirectlySelectedPagesWalkFromTheFirst) {
  const int w = 9, h = 3;
  BookWriter writer;
  for (int k = 0; k < 7; ++k) {
    std::vector<std::int8_t> d(std::size_t(w) * h * 3, 0);
    d[std::size_t(k) * 3] = std::int8_t(k + 1);  // page k marks pixel k's blue
    writer.add_delta_page(w, h, d);
  }
  ASSERT_EQ(book_->Open(save(writer.finish()).c_str()), 0);
  // The order jumps forwards and backwards. Each page starts from a black canvas and must show
  // only its own mark: page 5 sets pixel 5 to 8 * 6 = 48 and leaves the others at 0, so the deltas
  // of earlier pages are not added.
  for (LONG page : {5, 2, 6, 0, 3}) {
    SCOPED_TRACE(page);
    Canvas c = canvas24(w, h);
    std::fill(c.pixels.begin(), c.pixels.end(), 0);
    ASSERT_EQ(book_->SelectPage(page), 0);
    PageImage image = c.image();
    ASSERT_EQ(book_->ReadPage(page, &image, 1), 0);
    for (int x = 0; x < w; ++x) EXPECT_EQ(c.at(x, 0, 3)[0], x == page ? 8 * (page + 1) : 0) << x;
  }
}

TEST_F(ImageBook, DeltasInThirtyTwoBitPicturesStopAtZero) {
  BookWriter writer;
  // The scales 8, 4 and 8 turn these deltas into +200 for blue, -12 for green and +8 for red.
  writer.add_delta_page(1, 1, {25, -3, 1});
  ASSERT_EQ(book_->Open(save(writer.finish()).c_str()), 0);
  ASSERT_EQ(book_->SelectPage(0), 0);
  // All channels start at 100. Forwards, blue reaches 300 and wraps to 44; backwards it would be
  // -100 and stops at 0. So only the lower end is held, while green and red show the plain sum and
  // difference.
  const struct {
    LONG direction;
    std::uint8_t blue, green, red;
  } cases[] = {{1, 44, 88, 108}, {-1, 0, 112, 92}};
  for (const auto& k : cases) {
    Canvas c = canvas32(1, 1);
    // Alpha is the first byte of a 32-bit pixel. Its odd value 7 shows whether the deltas are
    // wrongly applied from byte 0.
    c.pixels[0] = 7, c.pixels[1] = 100, c.pixels[2] = 100, c.pixels[3] = 100;
    PageImage image = c.image();
    ASSERT_EQ(book_->ReadPage(0, &image, k.direction), 0);
    EXPECT_EQ(c.pixels[0], 7) << "alpha kept";
    EXPECT_EQ(c.pixels[1], k.blue);
    EXPECT_EQ(c.pixels[2], k.green);
    EXPECT_EQ(c.pixels[3], k.red);
  }
  Canvas c = canvas32(1, 1);
  PageImage image = c.image();
  EXPECT_EQ(book_->ReadPage(0, &image, 0), IMGBOOK_FAILED) << "XOR is for 24-bit pictures";
}

TEST_F(ImageBook, BlockPageFollowsTheColourFormulas) {
  // One grey 8 x 8 block, small steps up everywhere: luma rises by 4 along the first row and
  // each row follows its prediction.
  zxr::book::PageRecord page;
  page.flags = 0x1B;
  page.width = 8, page.height = 8, page.codec = 8;
  // The single class byte 0 makes this a block with one bit per pixel, so 8 luma bytes hold its 8
  // rows. In this block a 0 bit means a step up of 4 from the prediction.
  page.blocks = {0x3E, 8, 8, {0x00}, {64, 64}, std::vector<std::uint8_t>(8, 0)};
  BookWriter writer;
  writer.add_page(page);
  ASSERT_EQ(book_->Open(save(writer.finish()).c_str()), 0);
  ASSERT_EQ(book_->SelectPage(0), 0);
  Canvas c = canvas24(8, 8);
  PageImage image = c.image();
  ASSERT_EQ(book_->ReadPage(0, &image, 0), 0);
  int luma[8][8];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The first pixel is predicted as 128, the rest of the top row from the left neighbour, the
      // first column from the pixel above, and all others from the rounded mean of above and left.
      // With steps of 4 this gives 128 + 4 * (x + y + 1), from 132 in the first corner to 188 in
      // the last.
      const int prediction = y == 0 ? (x == 0 ? 128 : luma[0][x - 1]) : (luma[y - 1][x] + (x ? luma[y][x - 1] : luma[y - 1][0]) + 1) / 2;
      luma[y][x] = prediction + 4;
      // Grey chroma (index 32): red and blue 298.082 (y - 4) / 64 and green four times the
      // green index 298.082 (y - 4) / 256, each rounded, with y the luma's top six bits.
      const double d = 298.082 * ((luma[y][x] >> 2) - 4);
      // For the first pixel, luma 132 gives 33 as its top six bits, so d is 298.082 * 29 = 8644.4.
      // Red and blue become 135, and green is 4 * 34 = 136.
      const int rb = std::clamp(int(std::trunc(d / 64 + 0.5)), 0, 255);
      const int g = 4 * std::clamp(int(std::trunc(d / 256 + 0.5)), 0, 63);
      EXPECT_EQ(c.at(x, y, 3)[0], rb) << x << "," << y;
      EXPECT_EQ(c.at(x, y, 3)[1], std::min(g, 255)) << x << "," << y;
      EXPECT_EQ(c.at(x, y, 3)[2], rb) << x << "," << y;
    }
  }
}

TEST_F(ImageBook, BlockPagesServeEveryOutputFormat) {
  BookWriter writer;
  writer.add_block_page(smooth(20, 12));
  // Sizes are rounded up to whole 8 x 8 blocks: 20 x 12 becomes 24 x 16, which is 3 x 2 = 6
  // blocks.
  EXPECT_EQ(imgbook_fixture::encode_blocks(smooth(20, 12)).width, 24);
  EXPECT_EQ(imgbook_fixture::encode_blocks(smooth(20, 12)).classes.size(), 6u);
  ASSERT_EQ(book_->Open(save(writer.finish()).c_str()), 0);
  ASSERT_EQ(book_->SelectPage(0), 0);
  Canvas reference = canvas24(20, 12);
  PageImage ri = reference.image();
  ASSERT_EQ(book_->ReadPage(0, &ri, 0), 0);
  // The same selected page is read once per format, and the second number is the format's bytes
  // per pixel.
  const struct {
    LONG format;
    int bpp;
  } formats[] = {{PAGE_FORMAT_RGB565, 2}, {PAGE_FORMAT_RGB555, 2}, {PAGE_FORMAT_INDEX8, 1}, {PAGE_FORMAT_YUYV, 2},
                 {PAGE_FORMAT_UYVY, 2}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    Canvas c(20, 12, f.format, f.bpp);
    PageImage image = c.image();
    ASSERT_EQ(book_->ReadPage(0, &image, 0), 0);
    EXPECT_EQ(c.pixels[std::size_t(c.stride) * 12], 0xAB) << "written past the picture";
    if (f.format == PAGE_FORMAT_RGB565) {
      // The top-left quarter of each block uses the same chroma as the 24-bit output.
      const unsigned v = c.pixels[0] | (c.pixels[1] << 8);
      // RGB565 keeps red in its top five bits and blue in its lowest five, so both must equal the
      // 24-bit value without its low three bits.
      EXPECT_EQ(v >> 11, unsigned(reference.pixels[2] >> 3));
      EXPECT_EQ(v & 31, unsigned(reference.pixels[0] >> 3));
    }
    if (f.format == PAGE_FORMAT_UYVY || f.format == PAGE_FORMAT_YUYV) {
      // UYVY has the luma in the second byte of each pair, YUYV in the first.
      const int luma = f.format == PAGE_FORMAT_UYVY ? 1 : 0;
      for (int x = 0; x < 20; ++x) EXPECT_GT(c.at(x, 0, 2)[luma], 16) << x;
    }
  }
  // A format number that the reader does not serve has to be refused, although the page itself is
  // sound and selected.
  Canvas other(20, 12, 3, 3);
  PageImage image = other.image();
  EXPECT_EQ(book_->ReadPage(0, &image, 0), IMGBOOK_FAILED);
}

TEST_F(ImageBook, CallersPictureMustHoldThePage) {
  BookWriter writer;
  writer.add_delta_page(10, 4, std::vector<std::int8_t>(120, 1));
  ASSERT_EQ(book_->Open(save(writer.finish()).c_str()), 0);
  EXPECT_EQ(book_->ReadPage(0, nullptr, 1), IMGBOOK_FAILED);
  Canvas unselected = canvas24(10, 4);
  PageImage ui = unselected.image();
  EXPECT_EQ(book_->ReadPage(0, &ui, 1), IMGBOOK_FAILED) << "not selected";
  ASSERT_EQ(book_->SelectPage(0), 0);
  // Each case spoils one thing about a 10 x 4 picture of 24 bits, whose rows need 30 bytes. The
  // stride is set after image() has filled in its own, so a row length of 27 can be tried with the
  // right width.
  const struct {
    const char* what;
    int width, height, stride;
    DWORD flags;
  } cases[] = {
      {"no pixels flag", 10, 4, 30, PAGE_IMAGE_WIDTH | PAGE_IMAGE_HEIGHT | PAGE_IMAGE_FORMAT},
      {"narrower", 9, 4, 30, 0x1B},
      {"lower", 10, 3, 30, 0x1B},
      {"short rows", 10, 4, 27, 0x1B},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas c = canvas24(k.width, k.height);
    // A refused read must leave the caller's bytes alone, not stop halfway through the page.
    const std::vector<std::uint8_t> before = c.pixels;
    PageImage image = c.image(k.flags);
    image.stride = k.stride;
    EXPECT_EQ(book_->ReadPage(0, &image, 1), IMGBOOK_FAILED);
    EXPECT_EQ(c.pixels, before);
  }
  // The book has one page, so 1 is the first number past its end.
  EXPECT_EQ(book_->SelectPage(1), IMGBOOK_FAILED) << "past the page count";
  EXPECT_EQ(book_->SelectPage(-1), IMGBOOK_FAILED);
  EXPECT_EQ(book_->ReadPage(1, &ui, 1), IMGBOOK_FAILED);
  EXPECT_EQ(book_->FreePage(300), IMGBOOK_FAILED) << "no tables for that page";
  // Freeing the same page twice succeeds both times, unlike freeing a number that the book has no
  // table for.
  EXPECT_EQ(book_->FreePage(0), 0);
  EXPECT_EQ(book_->FreePage(0), 0);
  EXPECT_EQ(book_->AddPage(&ui, 9, 1), IMGBOOK_E_NOT_WRITING);
}

TEST_F(ImageBook, DamagedPagesAreRefused) {
  zxr::book::PageRecord good;
  good.flags = 0x1B, good.width = 8, good.height = 8, good.codec = 8;
  good.blocks = {0x3E, 8, 8, {0x00}, {64, 64}, std::vector<std::uint8_t>(8, 0)};
  zxr::book::PageRecord delta;
  delta.flags = 0x1B, delta.width = 8, delta.height = 2, delta.codec = 9;
  // The mask has one byte per row of 8 pixels, with the top bit for the leftmost pixel. 0x80 marks
  // one pixel, which takes three deltas, one for each channel.
  delta.deltas = {0x1E, 8, 2, {0x80, 0x00}, {1, 2, 3}};
  // Each case copies a good record and breaks one rule. A block of class 1 has two bits per pixel
  // and needs 16 luma bytes, not 8. With a width of 7, mask bit 0x01 would mark an eighth pixel.
  const struct {
    const char* what;
    zxr::book::PageRecord page;
  } cases[] = {
      {"luma too short", [&] { auto p = good; p.blocks.luma.resize(7); return p; }()},
      {"a 2-bit block with 1-bit rows", [&] { auto p = good; p.blocks.classes = {0x01}; return p; }()},
      {"chroma for no block", [&] { auto p = good; p.blocks.chroma = {64}; return p; }()},
      {"blocks smaller than the page", [&] { auto p = good; p.width = 9; return p; }()},
      {"block size unset", [&] { auto p = good; p.blocks.flags = 0x38; return p; }()},
      {"deltas missing", [&] { auto p = delta; p.deltas.deltas = {1, 2}; return p; }()},
      {"mask rows missing", [&] { auto p = delta; p.deltas.mask = {0x80}; return p; }()},
      {"mask bits past the row", [&] { auto p = delta; p.width = p.deltas.width = 7; p.deltas.mask = {0x01, 0x00}; return p; }()},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    BookWriter writer;
    writer.add_page(k.page);
    // Opening and selecting still succeed; the damage is only reported when the page is read.
    ASSERT_EQ(book_->Open(save(writer.finish()).c_str()), 0);
    ASSERT_EQ(book_->SelectPage(0), 0);
    // The canvas is larger than any of these pages, so its size cannot be the reason for the
    // refusal.
    Canvas c = canvas24(16, 16);
    const std::vector<std::uint8_t> before = c.pixels;
    PageImage image = c.image();
    EXPECT_EQ(book_->ReadPage(0, &image, 1), IMGBOOK_FAILED);
    EXPECT_EQ(c.pixels, before);
    EXPECT_EQ(book_->Close(), 0);
  }
}

TEST_F(ImageBook, DamagedFilesFailCleanly) {
  const std::string signature = "IMGBOOK_IMGBOOK_";
  const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // The signature takes 16 bytes, and one 4-byte field completes a header of 20, so 19 bytes are
  // too few. The book offset follows: 0xFF lies past the end of that 24-byte file, while 0x18 = 24
  // points just behind the offset, at flags 0x80. Check still returns 0 for the last three files,
  // so its result does not vouch for the book record. Strings with zero bytes are given their
  // length, since they would otherwise end at the first zero.
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    HRESULT open, check;
  } cases[] = {
      {"19 bytes", bytes(signature + "abc"), IMGBOOK_E_SHORT_HEADER, IMGBOOK_E_SHORT_HEADER},
      {"another signature", bytes("IMGBOOK_IMGBOOKX" + std::string(12, '\0')), IMGBOOK_E_SIGNATURE, IMGBOOK_E_SIGNATURE},
      {"no book offset", bytes(signature + std::string(4, '\0')), IMGBOOK_E_BOOK_OFFSET, 0},
      {"book record past the end", bytes(signature + std::string(4, '\0') + std::string("\xFF\x00\x00\x00", 4)),
       IMGBOOK_FAILED, 0},
      {"unknown book flags", bytes(signature + std::string(4, '\0') + std::string("\x18\0\0\0\x80\0\0\0", 8)),
       IMGBOOK_FAILED, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string path = save(k.file, "damaged.nib");
    EXPECT_EQ(book_->Open(path.c_str()), k.open);
    // Close returns 0 even after a failed Open, and it clears the way for the next call on the
    // same object.
    EXPECT_EQ(book_->Close(), 0);
    EXPECT_EQ(book_->Check(path.c_str()), k.check);
    EXPECT_EQ(book_->Close(), 0);
  }
  EXPECT_EQ(book_->Check(windows_path(folder_ / "missing.nib").c_str()), IMGBOOK_E_CANNOT_OPEN);
  EXPECT_EQ(book_->Close(), 0);

  // Every truncation of a good book opens or fails, and what opens reads or fails, cleanly.
  BookWriter writer;
  writer.add_block_page(smooth(12, 9));
  writer.add_delta_page(12, 9, std::vector<std::int8_t>(12 * 9 * 3, 2));
  const std::vector<std::uint8_t> whole = writer.finish();
  // Every length from an empty file to one byte short of the whole is tried. The book has a block
  // page and a delta page, so both decoders meet missing data.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::string path = save({whole.begin(), whole.begin() + std::ptrdiff_t(size)}, "cut.nib");
    if (book_->Open(path.c_str()) == 0) {
      for (LONG page = 0; page < 2; ++page) {
        Canvas c = canvas24(12, 9);
        PageImage image = c.image();
        // The result is ignored on purpose: a cut book may still hold a complete page. What counts
        // is that the call returns and that Close succeeds afterwards.
        if (book_->SelectPage(page) == 0) book_->ReadPage(page, &image, 1);
      }
    }
    EXPECT_EQ(book_->Close(), 0);
  }
}

TEST_F(ImageBook, CheckReadsThroughTheUnbufferedReaderOrTheCallersRoutines) {
  BookWriter writer;
  writer.add_delta_page(2, 2, std::vector<std::int8_t>(12, 1));
  const std::string path = save(writer.finish());
  EXPECT_EQ(book_->Check(path.c_str()), 0);
  // The successful Check has left its file routines installed, so setting others is refused until
  // Close. After that, the same object can open the book normally.
  EXPECT_EQ(book_->SetFileIO(nullptr), IMGBOOK_FAILED) << "routines already installed";
  EXPECT_EQ(book_->Close(), 0);
  EXPECT_EQ(book_->Open(path.c_str()), 0);
  EXPECT_EQ(book_->Close(), 0);
}

}  // namespace
}  // namespace zxr

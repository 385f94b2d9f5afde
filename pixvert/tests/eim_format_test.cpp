// The studio renderer's still translator: frames made here byte by byte decode at every depth,
// saves build files of several frames one save at a time (written new, replaced, appended),
// and damaged or cut files fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/formats/eim/eim_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using Bytes = std::vector<std::uint8_t>;

// The helpers make pictures, save them as frames and read frames back as RGBA bytes. Counting,
// reading and saving each take a new translator from make_format, so what a test compares has gone
// through the file on disk and not through state left in the translator that wrote it.
class ElectricImageFormatTest : public t::TranslatorFixture {
 protected:
  ElectricImageFormatTest() : TranslatorFixture(CLSID_ElectricImageFormat, "img") {}

  // A 24-bit picture of one colour, or of the test pattern when `colour` is negative.
  static ComPtr<IPixvertImage2> picture(int width, int height, int colour = -1, DWORD format = PF_RGB24) {
    ComPtr<IPixvertImage2> image;
    // These checks are EXPECT and not ASSERT because a failed ASSERT returns without a value,
    // which a function returning a picture can't do.
    EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()), S_OK);
    EXPECT_EQ(image->Create(width, height, format), S_OK);
    SNorvBitMap* b = nullptr;
    image->GetSNorvBitMap(&b);
    const std::size_t bytes = GetBitsSizeForFormat(format, width, height);
    auto* bits = static_cast<BYTE*>(b->bits);
    // The fill covers the whole buffer, row padding included. The pattern depends on the byte
    // offset alone, so it is the same in each run: byte 13 is 13 * 7 + 1 = 92, and byte 40 is 280
    // + 3 = 283, which the mask brings down to 27.
    for (std::size_t i = 0; i < bytes; ++i) bits[i] = static_cast<BYTE>(colour >= 0 ? colour : (i * 7 + i / 13) & 0xFF);
    return image;
  }
  Bytes file_bytes(const std::string& name) {
    const std::string s = t::read_bytes(path(name));
    return Bytes(s.begin(), s.end());
  }
  LONG frame_count(const std::string& name) {
    LONG count = 0;
    EXPECT_EQ(make_format()->GetFrameCount(path(name).c_str(), &count), S_OK);
    return count;
  }
  // Frame `index` of a file loaded as 24-bit RGBA from the top row down.
  Bytes frame_rgba(const std::string& name, LONG index) {
    ComPtr<IPixvertFormat4> format = make_format();
    LONG count = 0;
    // Counting comes before SetFrame because a selected frame is clamped to the frame count the
    // translator knows. Without this call a new translator could not reach the later frames of the
    // file.
    format->GetFrameCount(path(name).c_str(), &count);
    format->SetFrame(index);
    ComPtr<IPixvertImage2> image;
    // A failed load gives an empty list, so the caller's comparison with real pixels fails there
    // and the other checks still run.
    if (format->Load4(path(name).c_str(), PF_RGB24, image.put(), nullptr) != S_OK) return {};
    return t::picture_rgba(bitmap(image));
  }
  // Saves `image` as frame `index` and returns the result of Save4 alone. The first save of a name
  // finds no file to count, so the result of GetFrameCount is ignored. An index equal to the count
  // survives the clamp and stands for the place after the last frame, which is how a save appends.
  HRESULT save_frame(const std::string& name, IPixvertImage* image, LONG index, LONG compression = 1) {
    ComPtr<IPixvertFormat4> format = make_format();
    LONG count = 0;
    format->GetFrameCount(path(name).c_str(), &count);
    format->SetFrame(index);
    format->SetCompression(compression);
    return format->Save4(path(name).c_str(), image, 0);
  }
};

// High byte first whatever the host's byte order: 0x7C00 is stored as 7C 00.
void be16(Bytes& out, unsigned v) { out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}); }
// The comma operator fixes the order, so the high half goes out before the low half.
void be32(Bytes& out, std::uint32_t v) { be16(out, v >> 16), be16(out, v & 0xFFFF); }

// A frame: header, palette (red, green, blue each entry), data.
Bytes frame(unsigned width, unsigned height, int colourBits, int compression, int alphaBits, const Bytes& palette,
            const Bytes& data) {
  // The header is 32 bytes: 4 of zero, an 8-byte rectangle, depth and a zero byte, a second
  // rectangle, compression at offset 22, alpha bits at 23, then data size, palette count and two
  // zero bytes. Other tests index saved files by these offsets.
  Bytes out;
  be32(out, 0);
  // A rectangle is stored as top, left, bottom, right, so with a zero origin the height comes
  // before the width.
  for (unsigned v : {0u, 0u, height, width}) be16(out, v);
  out.insert(out.end(), {static_cast<std::uint8_t>(colourBits), 0});
  for (unsigned v : {0u, 0u, height, width}) be16(out, v);
  out.insert(out.end(), {static_cast<std::uint8_t>(compression), static_cast<std::uint8_t>(alphaBits)});
  // The size and the palette count are taken from the arguments, so a frame built here agrees with
  // itself. Cut files are made later by shortening the finished string.
  be32(out, static_cast<std::uint32_t>(data.size()));
  be16(out, static_cast<unsigned>(palette.size() / 3));
  be16(out, 0);
  out.insert(out.end(), palette.begin(), palette.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Puts the 6-byte file header, version then frame count, before the frames. The count is a
// separate argument and need not match the frames given, which lets a test claim 0 frames and
// still supply one.
std::string eim(std::uint32_t count, std::initializer_list<Bytes> frames, unsigned version = 5) {
  Bytes out;
  be16(out, version);
  be32(out, count);
  for (const Bytes& f : frames) out.insert(out.end(), f.begin(), f.end());
  return std::string(out.begin(), out.end());
}

// Flattens pixels into the byte order of picture_rgba: red, green, blue, alpha.
Bytes rgba(std::initializer_list<std::array<int, 4>> pixels) {
  Bytes out;
  for (const auto& p : pixels)
    out.insert(out.end(), {static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]), static_cast<std::uint8_t>(p[2]),
                           static_cast<std::uint8_t>(p[3])});
  return out;
}

TEST_F(ElectricImageFormatTest, FramesOfEveryDepthDecode) {
  // Four entries, index 0 to 3. The 1-bit case uses the first two, and the 2-bit byte 0x1B is 00
  // 01 10 11, so it shows the four in order.
  const Bytes palette = {10, 20, 30, 200, 100, 0, 1, 2, 3, 4, 5, 6};
  struct Case {
    const char* name;
    std::string bytes;
    DWORD format;
    WORD bitCount;
    Bytes rgba;  // top row first
  };
  // A control byte below 0x80 repeats the next unit control + 1 times; from 0x80 up, control - 127
  // literal units follow. So 0x02 is a run of three and 0x81 two literals. The unit is a packed
  // byte up to 8 bits, and a whole pixel, alpha first, above that. The run 0x7F stands for 128
  // pixels in a row of three: the surplus is dropped and the load succeeds.
  const Case cases[] = {
      // A 1-bit run byte 0x01 with 0xAA: two copies of the pattern 1, 0, 1, 0 ... fill 16 pixels.
      {"1 bit, a run of a packed byte", eim(1, {frame(16, 1, 1, 1, 0, palette, {0x01, 0xAA})}), PF_RGB24, 1,
       [&] {
         Bytes out;
         for (int x = 0; x < 16; ++x) {
           const auto& e = x % 2 == 0 ? std::array<int, 4>{200, 100, 0, 255} : std::array<int, 4>{10, 20, 30, 255};
           out.insert(out.end(), {static_cast<std::uint8_t>(e[0]), static_cast<std::uint8_t>(e[1]), static_cast<std::uint8_t>(e[2]), 255});
         }
         return out;
       }()},
      {"2 bits, a literal", eim(1, {frame(4, 1, 2, 1, 0, palette, {0x80, 0x1B})}), PF_RGB24, 2,
       rgba({{10, 20, 30, 255}, {200, 100, 0, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}})},
      {"8 bits, a run across the row end", eim(1, {frame(2, 2, 8, 1, 0, palette, {0x02, 1, 0x80, 3})}), PF_RGB24, 8,
       rgba({{200, 100, 0, 255}, {200, 100, 0, 255}, {200, 100, 0, 255}, {4, 5, 6, 255}})},
      // The big-endian 5-5-5 pixel 0x7C00 is pure red, widened by 3 bits.
      {"16 bits", eim(1, {frame(2, 1, 16, 1, 0, {}, {0x81, 0x7C, 0x00, 0x00, 0x1F})}), PF_RGB24, 16,
       rgba({{248, 0, 0, 255}, {0, 0, 248, 255}})},
      {"24 bits, run-length", eim(1, {frame(3, 1, 24, 1, 0, {}, {0x7F, 1, 2, 3})}), PF_RGB24, 24,
       rgba({{1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}})},
      {"24 bits, plain", eim(1, {frame(1, 2, 24, 0, 0, {}, {1, 2, 3, 4, 5, 6})}), PF_RGB24, 24,
       rgba({{1, 2, 3, 255}, {4, 5, 6, 255}})},
      {"24 bits and alpha, plain", eim(1, {frame(1, 1, 24, 0, 8, {}, {9, 1, 2, 3})}), PF_RGBA32, 32, rgba({{1, 2, 3, 9}})},
      {"24 bits and alpha, run-length", eim(1, {frame(2, 1, 24, 1, 8, {}, {0x01, 9, 1, 2, 3})}), PF_RGBA32, 32,
       rgba({{1, 2, 3, 9}, {1, 2, 3, 9}})},
      // A file that counts no frames still has its first read.
      {"frame count 0", eim(0, {frame(1, 1, 24, 0, 0, {}, {7, 8, 9})}), PF_RGB24, 24, rgba({{7, 8, 9, 255}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file name and one translator, so anything kept from the case before
    // would show up as a wrong depth or wrong pixels.
    const std::string file = t::write_file(folder_, "hand.img", c.bytes);
    EXPECT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    // `format` is the pixel format to load with, while biBitCount keeps the depth stored in the
    // file: the 8-bit case reports PF_RGB24 and 8.
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(header.biBitCount, c.bitCount);
    ComPtr<IPixvertImage2> image;
    ASSERT_EQ(format_->Load4(file.c_str(), format, image.put(), nullptr), S_OK);
    EXPECT_TRUE(t::rgba_agree(t::picture_rgba(bitmap(image)), c.rgba, header.biWidth, 0));
  }
}

TEST_F(ElectricImageFormatTest, DamagedAndCutFilesFail) {
  // A sound 4 x 2 frame: 0x03 repeats one pixel four times and 0x83 brings four literal pixels,
  // eight in total. The cut cases are prefixes of it, so the cut is what makes them fail.
  const std::string good = eim(1, {frame(4, 2, 24, 1, 0, {0, 0, 0}, {0x03, 1, 2, 3, 0x83, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3})});
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe;
    HRESULT load;
  };
  // Open judges the 6-byte file header alone, so damage further in still probes as S_OK and shows
  // up in the load. The run without its pixel comes after the 1 x 1 picture is already full, so
  // coded data is checked past the last pixel needed.
  const Case cases[] = {
      {"version 4", eim(1, {frame(1, 1, 24, 0, 0, {}, {1, 2, 3})}, 4), E_FAIL, E_FAIL},
      {"a literal past the data", eim(1, {frame(2, 1, 24, 1, 0, {}, {0x81, 1, 2, 3})}), S_OK, E_FAIL},
      {"a run without its pixel", eim(1, {frame(1, 1, 24, 1, 0, {}, {0x00, 1, 2, 3, 0x00})}), S_OK, E_FAIL},
      {"8 bits plain", eim(1, {frame(1, 1, 8, 0, 0, {}, {0})}), S_OK, E_NOTIMPL},
      {"12 bits", eim(1, {frame(1, 1, 12, 1, 0, {}, {0, 0, 0})}), S_OK, E_NOTIMPL},
      {"an empty picture rectangle", eim(1, {frame(0, 1, 24, 0, 0, {}, {})}), S_OK, E_FAIL},
      {"the file header cut", good.substr(0, 5), E_FAIL, E_FAIL},
      {"the frame header cut", good.substr(0, 30), S_OK, E_FAIL},
      {"the palette cut", good.substr(0, 6 + 32 + 2), S_OK, E_FAIL},
      {"the data cut", good.substr(0, good.size() - 1), S_OK, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "bad.img", c.bytes);
    EXPECT_EQ(make_format()->Open(file.c_str()), c.probe);
    ComPtr<IPixvertImage2> image;
    const HRESULT hr = make_format()->Load4(file.c_str(), PF_RGB24, image.put(), nullptr);
    EXPECT_TRUE(FAILED(hr));
    // Rows marked E_FAIL accept any failure code; the unsupported depths must answer E_NOTIMPL
    // exactly.
    if (c.load != E_FAIL) {
      EXPECT_EQ(hr, c.load);
    }
    // A failed load must leave the caller's pointer empty.
    EXPECT_FALSE(image);
  }
  const std::string file = t::write_file(folder_, "good.img", good);
  // The uncut file loads, 4 x 2 pixels of 4 bytes, which shows that the failures above come from
  // the damage.
  EXPECT_EQ(rgba_of(file, PF_RGB24).size(), 4u * 2 * 4);
}

TEST_F(ElectricImageFormatTest, SavesBuildFilesOfSeveralFrames) {
  // `red` has 0x40 in each channel, so it codes as runs, while the pattern gives varied bytes.
  // `wide` takes 40 * 30 * 3 = 3600 bytes when plain, far more than the 72 of a plain 6 x 4 frame.
  ComPtr<IPixvertImage2> red = picture(6, 4, 0x40), pattern = picture(6, 4), wide = picture(40, 30), small = picture(2, 2, 9);
  const Bytes redPixels = t::picture_rgba(bitmap(red)), patternPixels = t::picture_rgba(bitmap(pattern));

  // Frame 0, then frame 1 selected and saved: two frames.
  ASSERT_EQ(save_frame("multi.img", red.get(), 0), S_OK);
  ASSERT_EQ(save_frame("multi.img", pattern.get(), 1), S_OK);
  EXPECT_EQ(frame_count("multi.img"), 2);
  // Frame 2 appends; frame 3 of a three-frame file appends again.
  ASSERT_EQ(save_frame("multi.img", red.get(), 2, 0), S_OK);
  ASSERT_EQ(save_frame("multi.img", pattern.get(), 3), S_OK);
  EXPECT_EQ(frame_count("multi.img"), 4);
  EXPECT_EQ(frame_rgba("multi.img", 0), redPixels);
  EXPECT_EQ(frame_rgba("multi.img", 1), patternPixels);
  EXPECT_EQ(frame_rgba("multi.img", 2), redPixels);
  EXPECT_EQ(frame_rgba("multi.img", 3), patternPixels);

  // Replacing frame 1 with a longer frame, then with a shorter one, keeps the others in order;
  // the file is as long as its frames.
  const Bytes before = file_bytes("multi.img");
  ASSERT_EQ(save_frame("multi.img", wide.get(), 1, 0), S_OK);
  EXPECT_EQ(frame_count("multi.img"), 4);
  EXPECT_EQ(frame_rgba("multi.img", 1), t::picture_rgba(bitmap(wide)));
  EXPECT_EQ(frame_rgba("multi.img", 2), redPixels);
  EXPECT_EQ(frame_rgba("multi.img", 3), patternPixels);
  ASSERT_EQ(save_frame("multi.img", pattern.get(), 1), S_OK);
  // Saving the first picture again must restore the file byte for byte. This also proves that the
  // tail left by the longer frame has been cut off.
  EXPECT_EQ(file_bytes("multi.img"), before);
  ASSERT_EQ(save_frame("multi.img", small.get(), 1), S_OK);
  EXPECT_EQ(frame_rgba("multi.img", 1), t::picture_rgba(bitmap(small)));
  EXPECT_EQ(frame_rgba("multi.img", 3), patternPixels);
  EXPECT_LT(file_bytes("multi.img").size(), before.size());

  // A frame past the end is taken as the next one: an append that keeps the frames before.
  const Bytes kept = file_bytes("multi.img");
  // Index 9 is clamped to the count, 4, and so becomes the append position.
  ASSERT_EQ(save_frame("multi.img", red.get(), 9), S_OK);
  EXPECT_EQ(frame_count("multi.img"), 5);
  const Bytes appended = file_bytes("multi.img");
  // This has to be an ASSERT, because std::equal below reads as many bytes from `appended` as
  // `kept` holds.
  ASSERT_GT(appended.size(), kept.size());
  // The comparison starts at byte 6 because the frame count in the file header changes from 4 to
  // 5.
  EXPECT_TRUE(std::equal(kept.begin() + 6, kept.end(), appended.begin() + 6));

  // Frame 0 of a one-frame file: the file is written anew.
  ASSERT_EQ(save_frame("single.img", wide.get(), 0), S_OK);
  ASSERT_EQ(save_frame("single.img", small.get(), 0), S_OK);
  EXPECT_EQ(frame_count("single.img"), 1);
  EXPECT_EQ(frame_rgba("single.img", 0), t::picture_rgba(bitmap(small)));
}

TEST_F(ElectricImageFormatTest, SavedFramesHoldTheirCodingAndSize) {
  // A row of 300 equal pixels: runs of 127, 127 and 46 (controls 126, 126, 45).
  ASSERT_EQ(save_frame("runs.img", picture(300, 1, 5).get(), 0), S_OK);
  const Bytes runs = file_bytes("runs.img");
  // The 3 is one palette entry, which the saver writes even for a 24-bit picture.
  const std::size_t data = 6 + 32 + 3;
  EXPECT_EQ(Bytes(runs.begin() + data, runs.end()), (Bytes{126, 5, 5, 5, 126, 5, 5, 5, 45, 5, 5, 5}));
  EXPECT_EQ(runs[6 + 22], 1);  // compression
  DWORD stored = 0;
  EXPECT_EQ(format_->GetStoredSize(path("runs.img").c_str(), &stored), S_OK);
  // The stored size counts the coded data without headers or palette: three groups of 4 bytes.
  EXPECT_EQ(stored, 12u);
  // Plain: every pixel red, green, blue; with alpha, alpha first.
  ASSERT_EQ(save_frame("plain.img", picture(3, 1, 7, PF_RGBA32).get(), 0, 0), S_OK);
  const Bytes plain = file_bytes("plain.img");
  EXPECT_EQ(plain[6 + 22], 0);
  EXPECT_EQ(plain[6 + 23], 8);  // alpha bits
  // Three pixels of 4 bytes, with no control bytes.
  EXPECT_EQ(plain.size(), data + 12);
  ComPtr<IPixvertImage2> back;
  ASSERT_EQ(format_->Load4(path("plain.img").c_str(), PF_RGBA32, back.put(), nullptr), S_OK);
  EXPECT_EQ(t::picture_rgba(bitmap(back)), Bytes(12, 7));
  // Stretches close before a pair: 1 2 2 3 is a stretch of one, a run of two, a stretch of one.
  ComPtr<IPixvertImage2> mixed = picture(4, 1, 0);
  BYTE* bits = static_cast<BYTE*>(bitmap(mixed).bits);
  const BYTE values[] = {1, 2, 2, 3};
  // The three channels get the same value, so the expected bytes don't depend on channel order. A
  // row of 4 pixels is 12 bytes and has no padding to step over.
  for (int x = 0; x < 4; ++x) std::fill_n(bits + 3 * x, 3, values[x]);
  ASSERT_EQ(save_frame("mixed.img", mixed.get(), 0), S_OK);
  const Bytes coded = file_bytes("mixed.img");
  EXPECT_EQ(Bytes(coded.begin() + data, coded.end()), (Bytes{128, 1, 1, 1, 1, 2, 2, 2, 128, 3, 3, 3}));
}

TEST_F(ElectricImageFormatTest, LoadsConvertAndCarryTheDisplayShape) {
  ASSERT_EQ(save_frame("video.img", picture(720, 486).get(), 0), S_OK);
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(format_->Load4(path("video.img").c_str(), PF_RGB24, image.put(), nullptr), S_OK);
  // The resolutions are 720 * 3 and 486 * 4. They make the picture 720 / 2160 = 1/3 metre wide and
  // 486 / 1944 = 1/4 metre high, a 4:3 shape from pixels that are not square.
  EXPECT_EQ(bitmap(image).header->biXPelsPerMeter, 2160);
  EXPECT_EQ(bitmap(image).header->biYPelsPerMeter, 1944);
  ComPtr<IPixvertImage2> palette;
  // The file holds 24-bit pixels, so asking for PF_PAL8 makes the load convert them.
  ASSERT_EQ(format_->Load4(path("video.img").c_str(), PF_PAL8, palette.put(), nullptr), S_OK);
  EXPECT_EQ(bitmap(palette).pixelFormat, PF_PAL8);
  LONG capabilities = 0;
  EXPECT_EQ(format_->GetCapabilities(&capabilities), S_OK);
  EXPECT_EQ(capabilities, 2);
}

}  // namespace

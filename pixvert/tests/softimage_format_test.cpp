// The 3-D studio still translator. No outside tool reads or writes the format, so this test
// carries a second small writer of its own, made from the format's description alone: its
// files of one and two packets, mixed runs and every field mode load as the pictures they were
// made from, and the translator's saves are byte for byte what it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/formats/softimage/softimage_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;
using Bytes = std::vector<std::uint8_t>;

class SoftImageFormatTest : public t::TranslatorFixture {
 protected:
  SoftImageFormatTest() : TranslatorFixture(CLSID_SoftImageFormat, "pic") {}
};

// ---- the test's own writer ----------------------------------------------------------------

// A picture as the writer takes it: rows from the top, red, green, blue, alpha per pixel.
struct Rgba {
  int width = 0, height = 0;
  Bytes pixels;
  const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

struct Packet {
  std::uint8_t chained, size, type, channels;
};

void be16(Bytes& out, unsigned v) { out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}); }
void be32(Bytes& out, std::uint32_t v) { be16(out, v >> 16), be16(out, v & 0xFFFF); }

Bytes header(unsigned width, unsigned height, unsigned fields) {
  Bytes out;
  be32(out, 0x5380F634);
  be32(out, 0x3F800000);
  out.resize(out.size() + 80, 0);
  out.insert(out.end(), {'P', 'I', 'C', 'T'});
  be16(out, width);
  be16(out, height);
  be32(out, 0x3F800000);
  be16(out, fields);
  be16(out, 0);
  return out;
}

// The samples of one pixel for a packet's channels, in the order red, green, blue, alpha.
Bytes samples(const std::uint8_t* rgba, std::uint8_t channels) {
  Bytes out;
  for (int c = 0; c < 4; ++c)
    if (channels & (0x80 >> c)) out.push_back(rgba[c]);
  return out;
}

// One packet over one row: plain, or mixed (runs of two or more as n + 127 or 128 and a 16-bit
// n, other pixels in stretches of at most 128 as n - 1).
void packet_row(Bytes& out, const Rgba& picture, int y, const Packet& packet) {
  std::vector<Bytes> px;
  for (int x = 0; x < picture.width; ++x) px.push_back(samples(picture.at(x, y), packet.channels));
  if (packet.type == 0) {
    for (const Bytes& p : px) out.insert(out.end(), p.begin(), p.end());
    return;
  }
  std::size_t x = 0;
  while (x < px.size()) {
    std::size_t same = 1;
    while (x + same < px.size() && px[x + same] == px[x]) ++same;
    if (same > 1) {
      if (same <= 127) {
        out.push_back(static_cast<std::uint8_t>(same + 127));
      } else {
        out.push_back(128);
        be16(out, static_cast<unsigned>(same));
      }
      out.insert(out.end(), px[x].begin(), px[x].end());
      x += same;
      continue;
    }
    Bytes stretch;
    std::size_t n = 0;
    while (x < px.size() && !(x + 1 < px.size() && px[x] == px[x + 1])) {
      stretch.insert(stretch.end(), px[x].begin(), px[x].end());
      ++x;
      if (++n == 128) {
        out.push_back(127);
        out.insert(out.end(), stretch.begin(), stretch.end());
        stretch.clear();
        n = 0;
      }
    }
    if (n > 0) {
      out.push_back(static_cast<std::uint8_t>(n - 1));
      out.insert(out.end(), stretch.begin(), stretch.end());
    }
  }
}

// A whole file; for single fields (1 odd lines, 2 even lines) only the picture's lines of that
// field are stored, in a header of half the height.
Bytes write_file(const Rgba& picture, const std::vector<Packet>& packets, unsigned fields = 3) {
  const bool single = fields == 1 || fields == 2;
  Bytes out = header(static_cast<unsigned>(picture.width), static_cast<unsigned>(single ? picture.height / 2 : picture.height), fields);
  for (const Packet& p : packets) out.insert(out.end(), {p.chained, p.size, p.type, p.channels});
  for (int y = 0; y < picture.height; ++y) {
    if ((fields == 1 && y % 2 == 0) || (fields == 2 && y % 2 == 1)) continue;
    for (const Packet& p : packets) packet_row(out, picture, y, p);
  }
  return out;
}

// A picture with runs of equal pixels (pairs, so chroma sharing keeps them) and stretches that
// differ, including a run longer than 127.
Rgba test_picture(int width, int height) {
  Rgba r{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int block = x < width / 2 ? 0 : x / 2;
      r.pixels.insert(r.pixels.end(), {static_cast<std::uint8_t>(40 + 10 * y), static_cast<std::uint8_t>(block * 5 + 60),
                                       static_cast<std::uint8_t>(200 - 3 * block), static_cast<std::uint8_t>(x * 3 + y)});
    }
  return r;
}

Bytes rgba_without_alpha(const Rgba& r) {
  Bytes out = r.pixels;
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  return out;
}

// ---- tests --------------------------------------------------------------------------------

TEST_F(SoftImageFormatTest, FilesOfOneAndTwoPacketsAndMixedRunsLoad) {
  const Rgba picture = test_picture(300, 4);
  struct Case {
    const char* name;
    std::vector<Packet> packets;
    bool alpha;
  };
  const Case cases[] = {
      {"one mixed packet", {{0, 8, 2, 0xE0}}, false},
      {"one plain packet", {{0, 8, 0, 0xE0}}, false},
      {"colour and alpha packets", {{1, 8, 2, 0xE0}, {0, 8, 2, 0x10}}, true},
      {"one packet of all four", {{0, 8, 2, 0xF0}}, true},
      {"a channel a packet, mixed and plain", {{1, 8, 0, 0x80}, {1, 8, 2, 0x40}, {1, 8, 2, 0x20}, {0, 8, 0, 0x10}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = write_file(picture, c.packets);
    const std::string file = t::write_file(folder_, "written.pic", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(format, c.alpha ? PF_RGBA32 : PF_RGB24);
    EXPECT_EQ(header.biBitCount, c.alpha ? 32 : 24);
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, format), c.alpha ? picture.pixels : rgba_without_alpha(picture), 300, 0));
  }
}

TEST_F(SoftImageFormatTest, EveryFieldModeLoads) {
  const Rgba picture = test_picture(16, 6);
  const std::vector<Packet> packets = {{0, 8, 2, 0xE0}};
  // Fields 0 is a whole frame, as 3 is.
  for (unsigned fields : {0u, 3u}) {
    SCOPED_TRACE(fields);
    const Bytes bytes = write_file(picture, packets, fields);
    const std::string file = t::write_file(folder_, "frame.pic", std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(t::rgba_agree(rgba_of(file, PF_RGB24), rgba_without_alpha(picture), 16, 0));
  }
  // A single field makes a picture of twice its height: the field's own lines come back through
  // the video layout (whose colour is coarser: within 16), the others are made from them.
  for (unsigned fields : {1u, 2u}) {
    SCOPED_TRACE(fields);
    const Bytes bytes = write_file(picture, packets, fields);
    const std::string file = t::write_file(folder_, "field.pic", std::string(bytes.begin(), bytes.end()));
    BITMAPINFOHEADER header{};
    DWORD format = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &format), S_OK);
    EXPECT_EQ(header.biHeight, 6);
    const Bytes loaded = rgba_of(file, PF_RGB24);
    ASSERT_EQ(loaded.size(), picture.pixels.size());
    const Bytes expected = rgba_without_alpha(picture);
    for (int y = fields == 1 ? 1 : 0; y < 6; y += 2)
      for (std::size_t i = static_cast<std::size_t>(y) * 64; i < static_cast<std::size_t>(y + 1) * 64; ++i)
        EXPECT_NEAR(loaded[i], expected[i], 16) << "line " << y;
    // A made line between two kept ones is near their mean.
    const std::size_t made = fields == 1 ? 2 : 1;
    for (std::size_t i = made * 64; i < (made + 1) * 64; ++i)
      EXPECT_NEAR(loaded[i], (loaded[i - 64] + loaded[i + 64]) / 2, 16);
  }
}

TEST_F(SoftImageFormatTest, ProbeRefusesWhatTheFormatDoesNotHold) {
  const Rgba picture = test_picture(4, 2);
  struct Case {
    const char* name;
    Bytes bytes;
    HRESULT probe;
  };
  Bytes identifier = write_file(picture, {{0, 8, 2, 0xE0}});
  identifier[91] = 'X';
  const Case cases[] = {
      {"pure run-length packets", write_file(picture, {{0, 8, 1, 0xE0}}), S_FALSE},
      {"16-bit samples", write_file(picture, {{0, 16, 0, 0xE0}}), S_FALSE},
      {"a packet without channels", write_file(picture, {{0, 8, 0, 0x0F}}), S_FALSE},
      {"five chained packets", write_file(picture, {{1, 8, 0, 0x80}, {1, 8, 0, 0x40}, {1, 8, 0, 0x20}, {1, 8, 0, 0x10}, {0, 8, 0, 0x10}}),
       S_FALSE},
      {"fields 4", write_file(picture, {{0, 8, 2, 0xE0}}, 4), S_FALSE},
      {"another identifier", identifier, S_FALSE},
      {"four packets", write_file(picture, {{1, 8, 0, 0x80}, {1, 8, 0, 0x40}, {1, 8, 0, 0x20}, {0, 8, 0, 0x10}}), S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = t::write_file(folder_, "probe.pic", std::string(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(format_->Open(file.c_str()), c.probe);
  }
}

TEST_F(SoftImageFormatTest, RowsThatBreakOffFailWithNoPicture) {
  const Bytes head = [] {
    Bytes h = header(4, 1, 3);
    h.insert(h.end(), {0, 8, 2, 0xE0});
    return h;
  }();
  struct Case {
    const char* name;
    Bytes rows;
  };
  const Case cases[] = {
      {"data ends inside the row", {0x01, 1, 2, 3, 4, 5, 6}},
      {"a run past the row's end", {0x84, 1, 2, 3}},
      {"a long run past the row's end", {128, 0, 5, 1, 2, 3}},
      {"a stretch past the row's end", {0x04, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}},
      {"a run without its pixel", {0x83, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = head;
    bytes.insert(bytes.end(), c.rows.begin(), c.rows.end());
    const std::string file = t::write_file(folder_, "bad.pic", std::string(bytes.begin(), bytes.end()));
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), E_FAIL);
    EXPECT_FALSE(image);
  }
}

// Saves agree with the test's writer byte for byte: packets by depth and compression, and the
// coding of runs and stretches.
TEST_F(SoftImageFormatTest, SavesAreWhatTheSecondWriterWrites) {
  Rgba picture = test_picture(300, 3);
  // A row of the coding's corner cases: 2 equal pixels, 128 equal, 130 that differ, 40 equal.
  for (int x = 0; x < 300; ++x) {
    std::uint8_t* p = &picture.pixels[static_cast<std::size_t>(2 * 300 + x) * 4];
    const int v = x < 2 ? 9 : x < 130 ? 17 : x < 260 ? x : 5;
    p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8), p[2] = 3, p[3] = 255;
  }
  ComPtr<IPixvertImage2> image;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()), S_OK);
  ASSERT_EQ(image->Create(300, 3, PF_RGBA32), S_OK);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 300; ++x) {
      BYTE* out = static_cast<BYTE*>(bitmap(image).bits) + static_cast<std::size_t>(2 - y) * 1200 + static_cast<std::size_t>(x) * 4;
      const std::uint8_t* in = picture.at(x, y);
      out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
    }
  struct Case {
    const char* name;
    LONG depth;
    WORD compression;
    std::vector<Packet> packets;
  };
  const Case cases[] = {
      {"32 bits without a chosen depth", 0, 1, {{1, 8, 2, 0xE0}, {0, 8, 2, 0x10}}},
      {"24 bits chosen: one packet", 0x20, 1, {{0, 8, 2, 0xE0}}},
      {"uncompressed", 0x40, 0, {{1, 8, 0, 0xE0}, {0, 8, 0, 0x10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("saved.pic");
    ASSERT_EQ(save_picture(file, image.get(), c.depth, c.compression), S_OK);
    const std::string saved = t::read_bytes(file);
    const Bytes expected = write_file(picture, c.packets);
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), expected);
  }
  // The corner row, coded: 129 and a pixel; 128, 0x00 0x80 and a pixel; 127 and 128 pixels;
  // 1 and 2 pixels; 167 and a pixel.
  ASSERT_EQ(save_picture(path("corner.pic"), image.get(), 0x20, 1), S_OK);
  const std::string corner = t::read_bytes(path("corner.pic"));
  Bytes rows(corner.begin() + 108, corner.end());
  Bytes third;
  Rgba rowPicture{300, 1, Bytes(picture.pixels.begin() + 2 * 1200, picture.pixels.end())};
  packet_row(third, rowPicture, 0, {0, 8, 2, 0xE0});
  ASSERT_GE(third.size(), 10u);
  EXPECT_EQ(Bytes(third.begin(), third.begin() + 10), (Bytes{129, 9, 0, 3, 128, 0x00, 0x80, 17, 0, 3}));
  EXPECT_EQ(third[10], 127);
  EXPECT_EQ(third[11 + 128 * 3], 1);
  EXPECT_EQ(third.size(), 10u + 1 + 128 * 3 + 1 + 2 * 3 + 1 + 3);
  EXPECT_EQ(third[third.size() - 4], 167);
  EXPECT_EQ(Bytes(rows.end() - static_cast<std::ptrdiff_t>(third.size()), rows.end()), third);
}

}  // namespace

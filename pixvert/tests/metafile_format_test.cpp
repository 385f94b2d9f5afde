// The metafile translator over hand-made placeable and enhanced metafiles: the sizes its probe
// works out, what a load draws, loads from memory, damaged files, and its capability table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/formats/metafile/metafile_format.h"
#include "support/memory_source.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

void put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

// A Windows metafile built record by record, with or without the placeable header.
class WmfBuilder {
 public:
  WmfBuilder& record(std::uint16_t function, std::initializer_list<std::uint16_t> params) {
    put32(records_, static_cast<std::uint32_t>(3 + params.size()));
    put16(records_, function);
    for (std::uint16_t p : params) put16(records_, p);
    return *this;
  }
  WmfBuilder& window(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
    record(0x020B, {static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x)});
    return record(0x020C, {static_cast<std::uint16_t>(height), static_cast<std::uint16_t>(width)});
  }
  // A solid brush of `rgb` (0x00BBGGRR), no outline unless asked for, and a rectangle filled with it.
  WmfBuilder& filled_rectangle(std::uint32_t rgb, std::int16_t left, std::int16_t top, std::int16_t right,
                               std::int16_t bottom, bool outline = false) {
    select_fill(rgb, outline);
    return record(0x041B, {static_cast<std::uint16_t>(bottom), static_cast<std::uint16_t>(right),
                           static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(left)});
  }
  // The same fill for a polygon.
  WmfBuilder& filled_triangle(std::uint32_t rgb, std::array<std::int16_t, 6> points) {
    select_fill(rgb);
    put32(records_, 4 + 6);
    put16(records_, 0x0324);
    put16(records_, 3);
    for (std::int16_t v : points) put16(records_, static_cast<std::uint16_t>(v));
    return *this;
  }
  std::string plain() const {
    std::string body = records_;
    put32(body, 3);
    put16(body, 0);  // end of file
    std::string out;
    put16(out, 1);       // in memory
    put16(out, 9);       // header words
    put16(out, 0x0300);  // version
    put32(out, static_cast<std::uint32_t>((18 + body.size()) / 2));
    put16(out, static_cast<std::uint16_t>(objects_));
    put32(out, 8);  // largest record, in words
    put16(out, 0);
    return out + body;
  }
  std::string placeable(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                        std::uint16_t unitsPerInch) const {
    std::array<std::uint8_t, kPlaceableHeaderSize> head = placeable_header_bytes(0, 0);
    const auto set = [&head](std::size_t at, std::uint16_t v) {
      head[at] = static_cast<std::uint8_t>(v);
      head[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    set(6, static_cast<std::uint16_t>(left));
    set(8, static_cast<std::uint16_t>(top));
    set(10, static_cast<std::uint16_t>(right));
    set(12, static_cast<std::uint16_t>(bottom));
    set(14, unitsPerInch);
    set(20, placeable_checksum(head));
    return std::string(head.begin(), head.end()) + plain();
  }

 private:
  // Objects are not deleted, so each takes the next slot of the object table.
  void select_fill(std::uint32_t rgb, bool outline = false) {
    const auto low = static_cast<std::uint16_t>(rgb), high = static_cast<std::uint16_t>(rgb >> 16);
    record(0x02FC, {0, low, high, 0});
    record(0x012D, {static_cast<std::uint16_t>(objects_++)});
    // An outline of the fill's colour, or the null pen.
    if (outline)
      record(0x02FA, {0, 1, 0, low, high});
    else
      record(0x02FA, {5, 0, 0, 0, 0});
    record(0x012D, {static_cast<std::uint16_t>(objects_++)});
  }

  std::string records_;
  int objects_ = 0;
};

// An enhanced metafile of a header record and the end record; the frame in 0.01 mm and the
// reference device's size in pixels and millimetres.
std::string emf_file(std::array<std::int32_t, 4> frame, std::array<std::int32_t, 2> devicePixels,
                     std::array<std::int32_t, 2> deviceMillimetres) {
  std::string header;
  put32(header, 1);    // EMR_HEADER
  put32(header, 108);  // its size
  for (int k = 0; k < 4; ++k) put32(header, 0);  // bounds
  for (std::int32_t v : frame) put32(header, static_cast<std::uint32_t>(v));
  put32(header, kEnhancedSignature);
  put32(header, 0x10000);  // version
  put32(header, 108 + 20);  // file size
  put32(header, 2);         // records
  put16(header, 1);         // handles
  put16(header, 0);
  put32(header, 0);  // description length
  put32(header, 0);  // description offset
  put32(header, 0);  // palette entries
  for (std::int32_t v : devicePixels) put32(header, static_cast<std::uint32_t>(v));
  for (std::int32_t v : deviceMillimetres) put32(header, static_cast<std::uint32_t>(v));
  put32(header, 0);  // pixel format size
  put32(header, 0);  // pixel format offset
  put32(header, 0);  // OpenGL
  for (std::int32_t v : deviceMillimetres) put32(header, static_cast<std::uint32_t>(v * 1000));
  std::string end;
  put32(end, 14);  // EMR_EOF
  put32(end, 20);
  put32(end, 0);
  put32(end, 16);
  put32(end, 20);
  return header + end;
}

ComPtr<IPixvertFormat4> new_translator() {
  HRESULT hr = S_OK;
  ComUtilsObject* object = MetafileFormat::CreateObject(nullptr, &hr);
  ComPtr<IPixvertFormat4> format;
  if (object != nullptr && FAILED(object->NonDelegatingQueryInterface(IID_IPixvertFormat4, format.put_void())))
    delete object;
  return format;
}

class MetafileFormatTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(t::register_library("pixvert2.so"), S_OK);
    format_ = new_translator();
    ASSERT_TRUE(format_);
    folder_ = norv::test::fresh_dir("metafile").string();
    const std::optional<ScreenMetrics> screen = screen_metrics();
    ASSERT_TRUE(screen.has_value());
    screen_ = *screen;
  }
  void TearDown() override {
    format_.reset();
    CoUninitialize();
  }
  std::string file(const std::string& name, const std::string& bytes) const {
    return t::write_file(folder_, name, bytes);
  }
  std::optional<t::Raster> load(const std::string& path, HRESULT expected = S_OK) {
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(format_->Load4(path.c_str(), PF_RGB24, image.put(), nullptr), expected) << path;
    if (FAILED(expected)) {
      EXPECT_FALSE(image);
    }
    return t::raster_of(image.get());
  }

  ComPtr<IPixvertFormat4> format_;
  std::string folder_;
  ScreenMetrics screen_;
};

// The scenes below draw a red square over the left half of a 192 x 96 picture, without an
// outline, which leaves the square's last column and row unfilled; the rest stays white.
t::Raster red_square_on_white() {
  t::Raster r{192, 96, 3, {}};
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      const std::uint8_t other = x < 95 && y < 95 ? 0 : 255;
      r.samples.insert(r.samples.end(), {255, other, other});
    }
  return r;
}

TEST_F(MetafileFormatTest, ProbeWorksOutTheSizeFromTheHeaderAndTheScreen) {
  ASSERT_EQ(screen_.pixelsPerInchX, 96);
  const std::string drawing = WmfBuilder().filled_rectangle(0xFF, 0, 0, 100, 100).placeable(0, 0, 2880, 1440, 1440);
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe;
    LONG width, height;
  };
  const Case cases[] = {
      {"two by one inches.wmf", drawing, S_OK, 192, 96},
      {"units per inch 0.wmf", WmfBuilder().placeable(0, 0, 2880, 1440, 0), S_OK, 192, 96},
      {"box of width 0.wmf", WmfBuilder().placeable(100, 0, 100, 1440, 1440), S_OK, 640, 480},
      {"box from right to left.wmf", WmfBuilder().placeable(2880, 1440, 0, 0, 1440), S_OK, 192, 96},
      {"reference device.emf", emf_file({0, 0, 16000, 12000}, {1024, 768}, {320, 240}), S_OK, 512, 384},
      // A frame wider than 655.35 mm keeps its width.
      {"large sheet.emf", emf_file({0, 0, 84100, 59400}, {1000, 1000}, {100, 100}), S_OK, 8410, 5940},
      {"no reference device.emf", emf_file({0, 0, 10000, 5000}, {0, 0}, {0, 0}), S_OK,
       static_cast<LONG>(std::lround(screen_.pixelsX * 100.0 / screen_.millimetresX)),
       static_cast<LONG>(std::lround(screen_.pixelsY * 50.0 / screen_.millimetresY))},
      {"emf extension, placeable content.emf", drawing, S_OK, 192, 96},
      {"without the placeable header.wmf", WmfBuilder().filled_rectangle(0xFF, 0, 0, 100, 100).plain(), S_FALSE, 0, 0},
      {"words.wmf", "plain words, not a picture", S_FALSE, 0, 0},
      {"emf signature missing.emf", emf_file({0, 0, 16000, 12000}, {1024, 768}, {320, 240}).replace(40, 4, "EMF?"),
       S_FALSE, 0, 0},
      {"empty frame.emf", emf_file({0, 0, 0, 0}, {1024, 768}, {320, 240}), E_FAIL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file(c.name, c.bytes);
    EXPECT_EQ(format_->Open(path.c_str()), c.probe);
    BITMAPINFOHEADER header{};
    DWORD pixelFormat = 0;
    EXPECT_EQ(format_->GetInfo(path.c_str(), &header, &pixelFormat), c.probe == S_OK ? S_OK : E_FAIL);
    EXPECT_EQ(header.biWidth, c.width);
    EXPECT_EQ(header.biHeight, c.height);
    if (c.probe != S_OK) continue;
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biSizeImage, GetImageBytesForFormat(PF_RGB24, c.width) * static_cast<DWORD>(c.height));
    EXPECT_EQ(pixelFormat, PF_RGB24);
  }
  BITMAPINFOHEADER header{};
  EXPECT_EQ(format_->GetInfo(file("no pointer.wmf", drawing).c_str(), &header, nullptr), E_FAIL);
}

// The box of the placeable header is the part of the metafile's space that becomes the
// picture, whether or not the records set a window of their own.
TEST_F(MetafileFormatTest, LoadDrawsTheBoxOfThePlaceableHeader) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"box only", WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(0, 0, 2880, 1440, 1440)},
      {"own window", WmfBuilder().window(0, 0, 2880, 1440).filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(
                         0, 0, 2880, 1440, 1440)},
      {"box away from the origin",
       WmfBuilder().filled_rectangle(0x0000FF, 1000, 500, 2440, 1940).placeable(1000, 500, 3880, 1940, 1440)},
      {"other units", WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 100, 100).placeable(0, 0, 200, 100, 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<t::Raster> loaded = load(file(std::string(c.name) + ".wmf", c.bytes));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(t::rasters_match(red_square_on_white(), *loaded));
  }
}

// The share of the pixels of `a` whose colour no pixel of `b` at most one pixel away matches
// within `threshold` in every channel (renderers place shape edges a pixel apart); 1 when the
// sizes differ.
double share_unmatched(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                       int threshold) {
  if (a.size() != b.size() || a.empty() || width <= 0) return 1;
  const int height = static_cast<int>(a.size() / 4) / width;
  const auto close = [&](std::size_t i, std::size_t j) {
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(a[i + c] - b[j + c]) > threshold) return false;
    return true;
  };
  std::size_t unmatched = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= width || v >= height) continue;
          matched = close((static_cast<std::size_t>(y) * width + x) * 4, (static_cast<std::size_t>(v) * width + u) * 4);
        }
      if (!matched) ++unmatched;
    }
  return static_cast<double>(unmatched) / (static_cast<double>(width) * height);
}

// The tolerance against an outside renderer: colours within 8 in every channel, edges a pixel
// apart, and at most 0.5 % of the pixels beyond that.
constexpr int kColourThreshold = 8;
constexpr double kUnmatchedShare = 0.005;

bool have_wmf2gd() {
  if (norv::test::have_tool("wmf2gd")) return true;
  ADD_FAILURE() << "wmf2gd is not on PATH: install the Debian package libwmf-bin";
  return false;
}

// What libwmf draws of a placeable metafile at `width` x `height`, as RGBA from the top.
std::vector<std::uint8_t> libwmf_rgba(const std::string& file, int width, int height) {
  const std::string png = file + ".png";
  std::string progressText;
  if (norv::test::run_tool({"wmf2gd", "-t", "png", "--maxsize", "--maxwidth=" + std::to_string(width),
                            "--maxheight=" + std::to_string(height), "-o", png, file},
                           &progressText) != 0)
    return {};
  return t::magick_rgba(png, {"-background", "white", "-alpha", "remove", "-alpha", "on"});
}

std::vector<std::uint8_t> rgba_of(const t::Raster& r) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < r.samples.size(); i += 3) out.insert(out.end(), {r.samples[i], r.samples[i + 1], r.samples[i + 2], 255});
  return out;
}

// libwmf fits the picture to what the records draw rather than to the placeable box, so the
// scene covers the whole box with its background.
TEST_F(MetafileFormatTest, LoadDrawsAsLibwmfDoes) {
  if (!have_wmf2gd()) return;
  const std::string drawing = WmfBuilder()
                                  .window(0, 0, 2880, 1440)
                                  .filled_rectangle(0x80FFFF, 0, 0, 2880, 1440, true)
                                  .filled_rectangle(0x0000FF, 100, 100, 1300, 1300)
                                  .filled_rectangle(0xFF0000, 1500, 200, 2700, 1000)
                                  .filled_triangle(0x00A000, {200, 1400, 2600, 1400, 1400, 700})
                                  .placeable(0, 0, 2880, 1440, 1440);
  const std::string path = file("shapes.wmf", drawing);
  const std::optional<t::Raster> ours = load(path);
  ASSERT_TRUE(ours.has_value());
  ASSERT_EQ(ours->width, 192);
  ASSERT_EQ(ours->height, 96);
  const std::vector<std::uint8_t> theirs = libwmf_rgba(path, 192, 96);
  ASSERT_EQ(theirs.size(), 192u * 96u * 4u);
  EXPECT_LE(share_unmatched(rgba_of(*ours), theirs, 192, kColourThreshold), kUnmatchedShare);
}

TEST_F(MetafileFormatTest, LoadsFromMemoryAsFromAFile) {
  std::string bytes = WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(0, 0, 2880, 1440, 1440);
  const std::optional<t::Raster> fromFile = load(file("drawing.wmf", bytes));
  ASSERT_TRUE(fromFile.has_value());
  ComPtr<IPixvertStream> memory = t::memory_source(bytes);
  ASSERT_TRUE(memory);
  format_->SetStream(memory.get());
  const std::optional<t::Raster> fromMemory = load("in memory");
  ASSERT_TRUE(fromMemory.has_value());
  EXPECT_TRUE(t::rasters_match(*fromFile, *fromMemory));
}

TEST_F(MetafileFormatTest, DamagedRecordsFailWithNoPicture) {
  const std::string whole = WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(0, 0, 2880, 1440, 1440);
  std::string longRecord = whole;
  longRecord[kPlaceableHeaderSize + 18 + 2] = 0x7F;  // the first record claims most of 16 MB
  const std::string cases[] = {whole.substr(0, kPlaceableHeaderSize), whole.substr(0, whole.size() - 6),
                               longRecord};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    load(file("damaged.wmf", bytes), E_FAIL);
  }
}

TEST_F(MetafileFormatTest, StoppedLoadHandsOutNothing) {
  const std::string path =
      file("drawing.wmf", WmfBuilder().filled_rectangle(0x0000FF, 0, 0, 1440, 1440).placeable(0, 0, 2880, 1440, 1440));
  t::StoppingProgress stop(1, S_FALSE);
  ComPtr<IPixvertImage2> image;
  EXPECT_EQ(format_->Load4(path.c_str(), PF_RGB24, image.put(), &stop), E_ABORT);
  EXPECT_FALSE(image);
  EXPECT_EQ(stop.begun, 1);
  EXPECT_EQ(stop.ended, 1);
}

TEST_F(MetafileFormatTest, CompressionValueChoosesTheKindOfMetafileASaveWrites) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  WORD value = 9, largest = 9;
  EXPECT_EQ(info->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, kSaveWindowsMetafile);  // a new translator writes placeable metafiles
  EXPECT_EQ(info->GetCompressionMax(&largest), S_FALSE);
  EXPECT_EQ(largest, 1);
  EXPECT_EQ(info->SetCompressionValue(2), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(kSaveEnhancedMetafile), S_OK);
  LONG choice = 0;
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, kSaveEnhancedMetafile);
  EXPECT_EQ(format_->SetCompression(kSaveWindowsMetafile), S_OK);
  EXPECT_EQ(info->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, kSaveWindowsMetafile);
  // A probe that finds an enhanced metafile makes the next save write one.
  EXPECT_EQ(format_->Open(file("a.emf", emf_file({0, 0, 1000, 1000}, {100, 100}, {10, 10})).c_str()), S_OK);
  EXPECT_EQ(info->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, kSaveEnhancedMetafile);
  // With the edit flag set the value is the base's own, apart from the kind.
  EXPECT_EQ(format_->SetEditFlag(1), S_OK);
  EXPECT_EQ(info->GetCompressionMax(&largest), S_OK);
  EXPECT_EQ(largest, 0);
  EXPECT_EQ(info->SetCompressionValue(40), S_OK);
  EXPECT_EQ(format_->GetCompression(&choice), S_OK);
  EXPECT_EQ(choice, kSaveEnhancedMetafile);
  EXPECT_EQ(info->GetCompressionValue(&value), S_OK);
  EXPECT_EQ(value, 40);
}

TEST_F(MetafileFormatTest, CapabilityTableAndOptionList) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  EXPECT_EQ(info->SetDepth(0x20), S_OK);
  EXPECT_EQ(info->SetDepth(0x08), S_FALSE);
  EXPECT_EQ(info->SetInfoValue6(1), S_OK);
  EXPECT_EQ(info->SetInfoValue6(2), S_FALSE);
  LONG bits = 0;
  EXPECT_EQ(format_->GetCapabilities(&bits), S_OK);
  EXPECT_EQ(bits, 1);
  DWORD key = 0;
  EXPECT_EQ(format_->GetFormatKey(&key), S_OK);
  EXPECT_EQ(key, kMetafileFormatKey);
  EXPECT_EQ(format_->GetFormatKey(nullptr), E_FAIL);

  ComPtr<IPixvertOptionList> list;
  ASSERT_EQ(format_->GetOptionList(list.put()), S_OK);
  struct Entry {
    std::string name, description;
    LONG a, b, c;
  };
  std::vector<Entry> entries;
  char name[16] = {}, description[128] = {};
  LONG a = 0, b = 0, c = 0;
  while (list->Next(name, description, &a, &b, &c) == S_OK) entries.push_back({name, description, a, b, c});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "EMF");
  EXPECT_EQ(entries[0].description, "EMF File");
  EXPECT_EQ(entries[1].name, "WMF");
  EXPECT_EQ(entries[1].description, "WMF File");
  for (const Entry& e : entries) {
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(e.b, kMetafileDepthMask);
  }
  // Each choice's third value is the compression value that selects it.
  EXPECT_EQ(entries[0].c, kSaveEnhancedMetafile);
  EXPECT_EQ(entries[1].c, kSaveWindowsMetafile);
  EXPECT_EQ(info->CountChoices(), S_FALSE);
}

}  // namespace

// The frame-store translator against compound files written by an independent writer and read
// with olefile, its video planes against ffmpeg's 4:2:2 frames of the same picture, and the
// corners no tool writes: key planes without video, both standards in one file, stale streams.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "pixvert/formats/framestore/framestore_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

constexpr const char* kPython = "/usr/bin/python3";
using Streams = std::map<std::string, std::string>;

class FrameStoreFormatTest : public t::TranslatorFixture {
 protected:
  FrameStoreFormatTest() : TranslatorFixture(CLSID_FrameStoreFormat, "mfs") {}

  // A compound file holding `streams`, written by the fixture tool.
  std::string store(const std::string& name, const std::vector<std::pair<std::string, std::string>>& streams) {
    std::vector<std::string> argv{kPython,
                                  (norv::test::source_dir() / "tools/framestore_fixtures/make_frame_store.py").string(),
                                  path(name)};
    for (const auto& [stream, bytes] : streams) {
      t::write_bytes(path(stream + ".part"), bytes);
      argv.push_back(stream + "=" + path(stream + ".part"));
    }
    EXPECT_EQ(norv::test::run_tool(argv), 0);
    return path(name);
  }

  // The root streams of a compound file as olefile lists and reads them.
  Streams olefile_streams(const std::string& file) {
    const char* script =
        "import olefile, sys\n"
        "o = olefile.OleFileIO(sys.argv[1])\n"
        "for entry in o.listdir():\n"
        "    name = '/'.join(entry)\n"
        "    open(sys.argv[2] + '/' + name + '.read', 'wb').write(o.openstream(entry).read())\n"
        "    print(name)\n";
    std::string listing;
    EXPECT_EQ(norv::test::run_tool({kPython, "-c", script, file, folder_}, &listing), 0);
    Streams streams;
    std::istringstream lines(listing);
    for (std::string name; std::getline(lines, name);) streams[name] = t::read_bytes(path(name + ".read"));
    return streams;
  }

  // A picture of smooth colours whose neighbouring lines differ, so that lines out of their
  // place show, as ffmpeg makes it into one 4:2:2 frame (Cb Y0 Cr Y1, lines from the top) or,
  // from that frame, into RGB.
  std::string ffmpeg_frame(int lines, const char* pixelFormat) {
    const std::string out = path(std::string("frame_") + std::to_string(lines) + pixelFormat);
    t::Raster source{720, lines, 3, {}};
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < 720; ++x)
        source.samples.insert(source.samples.end(), {static_cast<std::uint8_t>(y * 37 % 200 + 20),
                                                     static_cast<std::uint8_t>(x * 255 / 719),
                                                     static_cast<std::uint8_t>(255 - y * 255 / lines)});
    t::write_netpbm(out + ".ppm", source);
    EXPECT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-i", out + ".ppm", "-pix_fmt", "uyvy422", "-f",
                                    "rawvideo", out + ".uyvy"}),
              0);
    if (std::string(pixelFormat) != "uyvy422") {
      EXPECT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s",
                                      "720x" + std::to_string(lines), "-i", out + ".uyvy", "-pix_fmt", pixelFormat,
                                      "-f", "rawvideo", out}),
                0);
    }
    return t::read_bytes(std::string(pixelFormat) == "uyvy422" ? out + ".uyvy" : out);
  }

  std::string save_and_read(const std::string& name, IPixvertImage* image, Streams* streams) {
    const std::string file = path(name);
    EXPECT_EQ(make_format()->Save4(file.c_str(), image, 0), S_OK);
    *streams = olefile_streams(file);
    return file;
  }
};

bool have_tools() { return norv::test::have_tool("ffmpeg") && norv::test::run_tool({kPython, "-c", "import olefile"}) == 0; }

#define REQUIRE_TOOLS() \
  if (!have_tools()) GTEST_SKIP() << "ffmpeg and python3-olefile are needed"

// Frame lines from the top (`width` bytes each) in the order the picture memory keeps them:
// the field whose first line is line `firstFieldLine` (0 or 1), then the other one.
std::string in_field_order(const std::string& lines, std::size_t width, int firstFieldLine) {
  const std::size_t count = lines.size() / width;
  std::string out;
  for (int field : {firstFieldLine, 1 - firstFieldLine})
    for (std::size_t y = static_cast<std::size_t>(field); y < count; y += 2) out += lines.substr(y * width, width);
  return out;
}

std::string bits_of(const ComPtr<IPixvertImage>& image, std::size_t size) {
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  return std::string(static_cast<const char*>(bitmap->bits), size);
}

// The top-down RGB samples of a 24-bit picture, as ffmpeg's rgb24 frames hold them.
std::string rgb_of(const ComPtr<IPixvertImage>& image) {
  const std::optional<t::Raster> raster = t::raster_of(image.get());
  return raster ? std::string(raster->samples.begin(), raster->samples.end()) : std::string();
}

double mean_difference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<int>(static_cast<std::uint8_t>(a[i])) - static_cast<std::uint8_t>(b[i]));
  return sum / static_cast<double>(a.size());
}

TEST_F(FrameStoreFormatTest, VideoPlanesAreFfmpegsFramesInFieldOrder) {
  REQUIRE_TOOLS();
  struct Case {
    const char* stream;
    int lines;
    int firstFieldLine;
    DWORD format;
  };
  for (const Case c : {Case{"NTSC601", 486, 1, PF_YUV422}, Case{"PAL601", 576, 0, PF_YUV422_F1}}) {
    SCOPED_TRACE(c.stream);
    const std::string frame = ffmpeg_frame(c.lines, "uyvy422");
    ASSERT_EQ(frame.size(), 1440u * c.lines);
    const std::string stored = in_field_order(frame, 1440, c.firstFieldLine);
    const std::string file = store("video.mfs", {{c.stream, stored}});
    ASSERT_EQ(format_->Open(file.c_str()), S_OK);
    BITMAPINFOHEADER header{};
    DWORD produced = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &produced), S_OK);
    EXPECT_EQ(produced, c.format);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biSizeImage, 3u * 720 * c.lines);

    // Loaded as it is, the memory is the stream; converted, the picture is ffmpeg's.
    ComPtr<IPixvertImage> own = load(file, c.format);
    ASSERT_TRUE(own);
    EXPECT_EQ(bits_of(own, stored.size()), stored);
    ComPtr<IPixvertImage> rgb = load(file, PF_RGB24);
    ASSERT_TRUE(rgb);
    // Lines out of their place differ by about 20 on average.
    EXPECT_LT(mean_difference(rgb_of(rgb), ffmpeg_frame(c.lines, "rgb24")), 3.0);

    // Saved back, olefile reads the same stream and nothing else.
    Streams streams;
    save_and_read("again.mfs", own.get(), &streams);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[c.stream], stored);
  }
}

TEST_F(FrameStoreFormatTest, KeyedFramesLoadAsTheirStreamsSay) {
  REQUIRE_TOOLS();
  std::string key(720 * 576, '\0');
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(i * 7 % 251);
  const std::string video(1440 * 486, '\x55');
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> streams;
    int lines;
    DWORD format;
    // The first pixel: chroma, luma, key.
    int cb, y, k;
  };
  const Case cases[] = {
      // Only a key plane: the picture takes colour 2, white by default.
      {"key alone", {{"PALALPHA", key}}, 576, PF_YUVA4224_F1, 128, 235, 0},
      {"video and key", {{"NTSC601", video}, {"NTSCALPHA", key.substr(0, 720 * 486)}}, 486, PF_YUVA4224, 0x55, 0x55, 0},
      // The NTSC streams win over the PAL ones.
      {"both standards", {{"PAL601", std::string(1440 * 576, '\x10')}, {"NTSC601", video}}, 486, PF_YUV422, 0x55, 0x55, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = store("keyed.mfs", c.streams);
    BITMAPINFOHEADER header{};
    DWORD produced = 0;
    ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &produced), S_OK);
    EXPECT_EQ(produced, c.format);
    EXPECT_EQ(header.biWidth, 720);
    EXPECT_EQ(header.biHeight, c.lines);
    const bool keyed = c.k >= 0;
    EXPECT_EQ(header.biBitCount, keyed ? 32 : 24);
    EXPECT_EQ(header.biSizeImage, (keyed ? 4u : 3u) * 720 * c.lines);
    ComPtr<IPixvertImage> image = load(file, c.format);
    ASSERT_TRUE(image);
    const std::size_t pixel = keyed ? 3 : 2;
    const std::string bits = bits_of(image, pixel * 720 * c.lines);
    EXPECT_EQ(static_cast<std::uint8_t>(bits[0]), c.cb);
    EXPECT_EQ(static_cast<std::uint8_t>(bits[1]), c.y);
    if (!keyed) continue;
    std::string loadedKey;
    for (std::size_t i = 2; i < bits.size(); i += 3) loadedKey += bits[i];
    EXPECT_EQ(loadedKey, key.substr(0, 720 * static_cast<std::size_t>(c.lines)));
  }
}

TEST_F(FrameStoreFormatTest, SavesWriteThePicturesStreamsOnly) {
  REQUIRE_TOOLS();
  // A 32-bit PAL picture keeps its alpha as the key plane, line for line in field order.
  ComPtr<IPixvertImage> keyed = t::alpha_pattern_picture(720, 576);
  Streams streams;
  const std::string file = save_and_read("saved.mfs", keyed.get(), &streams);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams["PAL601"].size(), 1440u * 576);
  const std::vector<std::uint8_t> rgba = t::picture_rgba(t::TranslatorFixture::bitmap(keyed));
  std::string alpha;
  for (std::size_t i = 3; i < rgba.size(); i += 4) alpha += static_cast<char>(rgba[i]);
  EXPECT_EQ(streams["PALALPHA"], in_field_order(alpha, 720, 0));

  // Saved over it without a key, the old key and the other standard's stream go; a stream that
  // is not a frame stream stays.
  const std::string withNote = store("noted.mfs", {{"PAL601", streams["PAL601"]}, {"PALALPHA", streams["PALALPHA"]},
                                                   {"Notes", "kept"}});
  ComPtr<IPixvertImage> plain = load(store("plain.mfs", {{"NTSC601", ffmpeg_frame(486, "uyvy422")}}), PF_RGB24);
  ASSERT_TRUE(plain);
  ASSERT_EQ(make_format()->Save4(withNote.c_str(), plain.get(), 0), S_OK);
  streams = olefile_streams(withNote);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams["NTSC601"].size(), 1440u * 486);
  EXPECT_EQ(streams["Notes"], "kept");
  BITMAPINFOHEADER header{};
  DWORD produced = 0;
  ASSERT_EQ(format_->GetInfo(withNote.c_str(), &header, &produced), S_OK);
  EXPECT_EQ(produced, PF_YUV422);
}

TEST_F(FrameStoreFormatTest, OnlyFrameSizesAreSaved) {
  struct Case {
    int width, height;
    HRESULT expected;
  };
  for (const Case c : {Case{720, 480, E_INVALIDARG}, Case{640, 486, E_INVALIDARG}, Case{720, 486, S_OK},
                       Case{720, -576, S_OK}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ComPtr<IPixvertImage2> image;
    ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()), S_OK);
    ASSERT_EQ(image->Create(c.width, c.height, PF_RGB24), S_OK);
    const std::string file = path("size.mfs");
    EXPECT_EQ(make_format()->Save4(file.c_str(), image.get(), 0), c.expected);
  }
  EXPECT_EQ(format_->Save4(path("none.mfs").c_str(), nullptr, 0), E_FAIL);
}

TEST_F(FrameStoreFormatTest, DamagedFilesFailCleanly) {
  REQUIRE_TOOLS();
  const std::string whole = t::read_bytes(store("whole.mfs", {{"NTSC601", std::string(1440 * 486, '\x20')}}));
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT probe;
  };
  const Case cases[] = {
      {"not a compound file", "plain words, not a frame", S_FALSE},
      {"cut inside the header", whole.substr(0, 300), S_FALSE},
      {"cut inside the frame", whole.substr(0, whole.size() / 2), S_FALSE},
      {"no frame streams", t::read_bytes(store("other.mfs", {{"Other", "x"}})), S_FALSE},
      {"short video stream", t::read_bytes(store("short.mfs", {{"NTSC601", std::string(1000, 'a')}})), S_OK},
      {"short key stream",
       t::read_bytes(store("shortkey.mfs", {{"NTSC601", std::string(1440 * 486, 'a')}, {"NTSCALPHA", "k"}})), S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t::write_bytes(path("damaged.mfs"), c.bytes);
    const std::string file = path("damaged.mfs");
    const HRESULT probe = format_->Open(file.c_str());
    // A file cut inside its frame may still open: its streams then come up short.
    if (c.probe == S_OK) {
      EXPECT_EQ(probe, S_OK);
    }
    ComPtr<IPixvertImage2> image;
    EXPECT_TRUE(FAILED(format_->Load4(file.c_str(), PF_RGB24, image.put(), nullptr)));
    EXPECT_FALSE(image);
  }
}

TEST_F(FrameStoreFormatTest, StoppedSaveKeepsTheOldFile) {
  ComPtr<IPixvertImage> keyed = t::alpha_pattern_picture(720, 486);
  const std::string file = path("kept.mfs");
  t::write_bytes(file, "old");
  t::StoppingProgress stop(3, S_FALSE);
  EXPECT_EQ(make_format()->Save4(file.c_str(), keyed.get(), stop.as_argument()), E_ABORT);
  EXPECT_EQ(stop.begun, stop.ended);
  EXPECT_EQ(t::read_bytes(file), "old");
}

TEST_F(FrameStoreFormatTest, ChoicesAndCapabilities) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  LONG value = 0;
  EXPECT_EQ(info->GetDepthMask(&value), S_OK);
  EXPECT_EQ(value, 0x30);
  EXPECT_EQ(info->SetDepth(0x20), S_OK);
  EXPECT_EQ(info->SetDepth(0x40), S_OK);
  EXPECT_EQ(info->SetDepth(0x10), S_FALSE);
  EXPECT_EQ(info->GetInfoValue5(&value), S_OK);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(info->SetInfoValue6(2), S_OK);
  EXPECT_EQ(info->SetInfoValue6(1), E_FAIL);
  EXPECT_EQ(info->SetCompressionValue(0x10000 & 0xFFFF), S_OK);
  EXPECT_EQ(info->SetCompressionValue(3), S_FALSE);
  EXPECT_EQ(info->CountChoices(), S_FALSE);
  LONG standard = 0;
  EXPECT_EQ(format_->GetCompression(&standard), S_OK);
  EXPECT_EQ(standard, 255);
  EXPECT_EQ(format_->SetCompression(1), S_OK);
  EXPECT_EQ(format_->GetCompression(&standard), S_OK);
  EXPECT_EQ(standard, 1);
  // A standard that disagrees with the picture does not change what is written.
  ComPtr<IPixvertImage> picture = t::alpha_pattern_picture(720, 486);
  ASSERT_EQ(format_->Save4(path("ntsc.mfs").c_str(), picture.get(), 0), S_OK);
  BITMAPINFOHEADER header{};
  DWORD produced = 0;
  ASSERT_EQ(make_format()->GetInfo(path("ntsc.mfs").c_str(), &header, &produced), S_OK);
  EXPECT_EQ(produced, PF_YUVA4224);
}

}  // namespace

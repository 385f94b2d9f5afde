// pixconv on fixtures made by outside tools: conversions through the library, its settings,
// and the clear failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norv/picture_files.h"
#include "norv/test_support.h"
#include "support/raster_compare.h"

namespace {

namespace t = pixvert::test;

class PixconvTest : public testing::Test {
 protected:
  void SetUp() override {
    // The sanitizer runtime mistakes some dynamic thread-local blocks for an old C library's
    // layout, at addresses that vary from run to run, and its leak check then crashes at exit.
    // The pixconv runs keep their leak check without following dynamic thread-local storage.
    if (const char* options = std::getenv("ASAN_OPTIONS"); options == nullptr || !std::strstr(options, "intercept_tls_get_addr"))
      setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":intercept_tls_get_addr=0").c_str(), 1);
    for (const char* tool : {"cjpeg", "djpeg"})
      if (!norv::test::have_tool(tool)) GTEST_SKIP() << tool << " is needed";
    folder_ = norv::test::fresh_dir("pixconv").string();
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  int pixconv(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), (norv::test::bin_dir() / "pixconv").string());
    return norv::test::run_tool(arguments);
  }

  std::string jpeg(const std::string& name, int width, int height, std::vector<std::string> options = {}) {
    t::write_netpbm(path(name + ".ppm"), t::pattern_raster(width, height, 3));
    std::vector<std::string> argv{"cjpeg"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-outfile", path(name), path(name + ".ppm")});
    EXPECT_EQ(norv::test::run_tool(argv), 0);
    return path(name);
  }

  std::optional<t::Raster> djpeg(const std::string& file) {
    if (norv::test::run_tool({"djpeg", "-pnm", "-outfile", file + ".pnm", file}) != 0) return std::nullopt;
    return t::read_netpbm(file + ".pnm");
  }

  std::string folder_;
};

TEST_F(PixconvTest, ConvertsJpegWithItsSettings) {
  const std::string input = jpeg("photo.jpg", 64, 40, {"-progressive"});
  struct Case {
    const char* output;
    std::vector<std::string> settings;
    int width, height;
  } cases[] = {
      {"copy.jpg", {}, 64, 40},
      {"rough.JPEG", {"quality=10"}, 64, 40},
      {"quarter.jpe", {"scale=1/4"}, 16, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> arguments{input, path(c.output)};
    arguments.insert(arguments.end(), c.settings.begin(), c.settings.end());
    ASSERT_EQ(pixconv(arguments), 0);
    std::optional<t::Raster> decoded = djpeg(path(c.output));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(decoded->channels, 3);
  }
  // A lower quality gives a smaller file.
  EXPECT_LT(t::read_bytes(path("rough.JPEG")).size(), t::read_bytes(path("copy.jpg")).size());
}

TEST_F(PixconvTest, JpegAndPngBothWays) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  const std::string input = jpeg("photo.jpg", 48, 32);
  ASSERT_EQ(pixconv({input, path("photo.png")}), 0);
  // The PNG holds exactly what djpeg decodes.
  ASSERT_EQ(norv::test::run_tool({"convert", path("photo.png"), "-depth", "8", "PPM:" + path("photo_png.ppm")}), 0);
  std::optional<t::Raster> png = t::read_netpbm(path("photo_png.ppm"));
  ASSERT_TRUE(png.has_value());
  EXPECT_TRUE(t::rasters_match(*djpeg(input), *png));
  // Back to JPEG: as cjpeg makes it from the same pixels at the same quality.
  ASSERT_EQ(pixconv({path("photo.png"), path("back.jpg"), "quality=95"}), 0);
  ASSERT_EQ(norv::test::run_tool({"cjpeg", "-quality", "95", "-outfile", path("reference.jpg"), path("photo_png.ppm")}), 0);
  std::optional<t::Raster> back = djpeg(path("back.jpg"));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(t::rasters_match(*djpeg(path("reference.jpg")), *back));
  // Alpha survives a PNG to PNG conversion.
  t::write_netpbm(path("alpha.pam"), t::pattern_raster(20, 10, 4));
  ASSERT_EQ(norv::test::run_tool({"convert", path("alpha.pam"), "-define", "png:color-type=6", path("alpha.png")}), 0);
  ASSERT_EQ(pixconv({path("alpha.png"), path("alpha_copy.png")}), 0);
  ASSERT_EQ(norv::test::run_tool({"convert", path("alpha_copy.png"), "-depth", "8", "PAM:" + path("alpha_copy.pam")}),
            0);
  std::optional<t::Raster> copy = t::read_netpbm(path("alpha_copy.pam"));
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE(t::rasters_match(t::pattern_raster(20, 10, 4), *copy));
}

// Every pair of the four main formats and the older raster formats, both ways: a small
// picture made by outside tools in each format, converted by pixconv into each format and
// decoded by outside tools again. The lossless formats must hold exactly the pixels the input
// decodes to; a JPEG output must decode as cjpeg's file of those pixels at the same quality does.
struct FormatFixture {
  const char* extension;
  bool lossy;
  // How an outside tool writes the format from "input.ppm" (the file name last, or standard
  // output when `toStdout`), and how one decodes it to PPM on standard output (ImageMagick
  // when empty).
  std::vector<std::string> make;
  bool toStdout;
  std::vector<std::string> decoder;
};
const FormatFixture kFormats[] = {
    {"jpg", true, {}, false, {}},
    // Plain 40-byte-header BMP and uncompressed TIFF: the forms every reader takes.
    {"png", false, {"convert", "@input.ppm", "PNG24:@"}, false, {}},
    {"bmp", false, {"convert", "@input.ppm", "BMP3:@"}, false, {}},
    {"tif", false, {"convert", "@input.ppm", "-compress", "None", "TIFF:@"}, false, {}},
    {"pcx", false, {"ppmtopcx", "-24bit", "@input.ppm"}, true, {"pcxtoppm"}},
    {"ras", false, {"pnmtorast", "-rle", "@input.ppm"}, true, {"rasttopnm"}},
    {"sgi", false, {"pnmtosgi", "-rle", "@input.ppm"}, true, {"sgitopnm"}},
    {"tga", false, {"pamtotga", "-rgb", "@input.ppm"}, true, {"tgatoppm"}},
    {"iff", false, {"ppmtoilbm", "-24force", "-compress", "@input.ppm"}, true, {"ilbmtoppm"}},
    {"pct", false, {"convert", "@input.ppm", "PICT:@"}, false, {}},
};
void PrintTo(const FormatFixture& format, std::ostream* out) { *out << format.extension; }

class PixconvPairsTest : public PixconvTest, public testing::WithParamInterface<FormatFixture> {
 protected:
  static constexpr int kWidth = 23, kHeight = 9;  // odd, so that padded rows show

  void SetUp() override {
    PixconvTest::SetUp();
    if (IsSkipped()) return;
    for (const char* tool : {"convert", "ppmtopcx", "pnmtorast", "pnmtosgi", "pamtotga", "ppmtoilbm"})
      if (!norv::test::have_tool(tool)) GTEST_SKIP() << tool << " (ImageMagick, netpbm) is needed";
  }

  // The input file in `format`, and the pixels that outside tools decode from it.
  std::string make_input(const FormatFixture& format, t::Raster* pixels) {
    const std::string file = path(std::string("input.") + format.extension);
    if (format.lossy) {
      const std::string jpegFile = jpeg("input.jpg", kWidth, kHeight, {"-quality", "95"});
      *pixels = djpeg(jpegFile).value_or(t::Raster{});
      return jpegFile;
    }
    *pixels = t::pattern_raster(kWidth, kHeight, 3);
    t::write_netpbm(path("input.ppm"), *pixels);
    std::vector<std::string> argv;
    for (const std::string& a : format.make)
      argv.push_back(a == "@input.ppm" ? path("input.ppm") : a.ends_with(":@") ? a.substr(0, a.size() - 1) + file : a);
    std::string output;
    EXPECT_EQ(norv::test::run_tool(argv, format.toStdout ? &output : nullptr), 0) << argv[0];
    if (format.toStdout) t::write_bytes(file, output);
    return file;
  }

  // What a decoder outside the library reads from `file`.
  std::optional<t::Raster> decode(const std::string& file, const FormatFixture& format) {
    if (format.lossy) return djpeg(file);
    if (!format.decoder.empty()) {
      std::string ppm;
      if (norv::test::run_tool({format.decoder[0], file}, &ppm) != 0) return std::nullopt;
      t::write_bytes(file + ".pnm", ppm);
      if (norv::test::run_tool({"convert", file + ".pnm", "-depth", "8", "PPM:" + file + ".ppm"}) != 0) return std::nullopt;
      return t::read_netpbm(file + ".ppm");
    }
    if (norv::test::run_tool({"convert", file, "-depth", "8", "PPM:" + file + ".ppm"}) != 0) return std::nullopt;
    return t::read_netpbm(file + ".ppm");
  }
};

TEST_P(PixconvPairsTest, ConvertsIntoEachFormat) {
  const FormatFixture& from = GetParam();
  t::Raster pixels;
  const std::string input = make_input(from, &pixels);
  ASSERT_EQ(pixels.width, kWidth);
  // A JPEG output is compared with cjpeg's file of the same pixels at the same quality.
  t::write_netpbm(path("expected.ppm"), pixels);
  ASSERT_EQ(norv::test::run_tool({"cjpeg", "-quality", "90", "-outfile", path("expected.jpg"), path("expected.ppm")}), 0);
  const std::optional<t::Raster> expectedJpeg = djpeg(path("expected.jpg"));
  ASSERT_TRUE(expectedJpeg.has_value());

  for (const FormatFixture& to : kFormats) {
    const std::string output = path(std::string("output.") + to.extension);
    SCOPED_TRACE(std::string(from.extension) + " to " + to.extension);
    std::vector<std::string> arguments{input, output};
    if (to.lossy) arguments.push_back("quality=90");
    ASSERT_EQ(pixconv(arguments), 0);
    const std::optional<t::Raster> decoded = decode(output, to);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(t::rasters_match(to.lossy ? *expectedJpeg : pixels, *decoded));
  }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, PixconvPairsTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatFixture>& param) {
                           return std::string("From") + param.param.extension;
                         });

TEST_F(PixconvTest, FailuresExitWithTheirStatus) {
  const std::string input = jpeg("photo.jpg", 8, 8);
  t::write_bytes(path("empty.jpg"), "");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"no output", {input}, 1},
      {"not a setting", {input, path("out.jpg"), "quality"}, 1},
      {"unknown setting", {input, path("out.jpg"), "colour=red"}, 1},
      {"bad quality", {input, path("out.jpg"), "quality=high"}, 1},
      {"quality out of range", {input, path("out.jpg"), "quality=101"}, 1},
      {"scale the format lacks", {input, path("out.jpg"), "scale=1/3"}, 1},
      {"missing input", {path("missing.jpg"), path("out.jpg")}, 3},
      {"empty input", {path("empty.jpg"), path("out.jpg")}, 3},
      {"unknown output extension", {input, path("out.xyz")}, 4},
      {"a format without quality", {input, path("out.png"), "quality=50"}, 1},
      {"no output extension", {input, path("out")}, 4},
      {"output folder missing", {input, path("missing/out.jpg")}, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(pixconv(c.arguments), c.status) << c.name;
  EXPECT_FALSE(std::filesystem::exists(path("out.jpg")));
  EXPECT_FALSE(std::filesystem::exists(path("out.png")));
}

// Sun raster and SGI pictures saved uncompressed and run-length encoded: the header names the
// compression, the packed file is the smaller one, and ImageMagick reads the pixels back whole.
// A choice the format lacks is refused.
TEST_F(PixconvTest, SunRasterAndSgiSaveWithAndWithoutTheirCompression) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  // The upper half of each picture is one flat colour of 0x80 bytes (runs, and Sun raster's
  // escape byte); the lower half changes from pixel to pixel, in colour or in grey. Rows of an
  // even width need no padding, which ImageMagick leaves out of byte-encoded Sun rasters.
  auto make = [&](const std::string& name, bool grey) {
    t::Raster pixels = t::pattern_raster(40, 12, 3);
    std::fill(pixels.samples.begin(), pixels.samples.begin() + pixels.samples.size() / 2, std::uint8_t{0x80});
    for (std::size_t i = 0; grey && i < pixels.samples.size(); i += 3)
      pixels.samples[i + 1] = pixels.samples[i + 2] = pixels.samples[i];
    t::write_netpbm(path(name + ".ppm"), pixels);
    EXPECT_EQ(norv::test::run_tool({"convert", path(name + ".ppm"), "PNG24:" + path(name + ".png")}), 0);
    return pixels;
  };
  const t::Raster colour = make("colour", false), grey = make("grey", true);
  struct Case {
    const char* extension;
    int compression;
    std::size_t marker_offset;  // the header byte that names the compression, and its value
    char marker;
    // ImageMagick reads byte-encoded full-colour Sun rasters red first, not blue first as they
    // are written (netpbm and the translator's own tests read the colours of such files).
    bool colour_read_back;
  } cases[] = {
      {"ras", 0, 23, 1, true},   // the low byte of the big-endian type: 1 standard
      {"ras", 1, 23, 2, false},  // 2 byte-encoded
      {"sgi", 0, 2, 0, true},    // the storage byte: 0 verbatim
      {"sgi", 1, 2, 1, true},    // 1 run-length encoded
  };
  std::size_t uncompressed_size = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " compression " + std::to_string(c.compression));
    for (const auto& [name, pixels] : {std::pair{"grey", &grey}, std::pair{"colour", &colour}}) {
      if (pixels == &colour && !c.colour_read_back) continue;
      const std::string output = path(std::string(name) + std::to_string(c.compression) + "." + c.extension);
      ASSERT_EQ(pixconv({path(std::string(name) + ".png"), output, "compression=" + std::to_string(c.compression)}), 0);
      const std::string bytes = t::read_bytes(output);
      ASSERT_GT(bytes.size(), c.marker_offset);
      EXPECT_EQ(bytes[c.marker_offset], c.marker);
      if (pixels == &grey && c.compression == 0) uncompressed_size = bytes.size();
      if (pixels == &grey && c.compression == 1) {
        EXPECT_LT(bytes.size(), uncompressed_size);
      }
      ASSERT_EQ(norv::test::run_tool({"convert", output, "-depth", "8", "PPM:" + output + ".ppm"}), 0);
      const std::optional<t::Raster> decoded = t::read_netpbm(output + ".ppm");
      ASSERT_TRUE(decoded.has_value());
      EXPECT_TRUE(t::rasters_match(*pixels, *decoded)) << name;
    }
    const std::string refused = path(std::string("refused.") + c.extension);
    EXPECT_EQ(pixconv({path("grey.png"), refused, "compression=2"}), 1);
    EXPECT_FALSE(std::filesystem::exists(refused));
  }
}

// What pixconv writes on standard error (standard output thrown away) and its exit status.
std::pair<int, std::string> pixconv_errors(const std::vector<std::string>& arguments) {
  std::string command = "'";
  command += (norv::test::bin_dir() / "pixconv").string() + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  std::string errors;
  const int status = norv::test::run_tool({"/bin/sh", "-c", command + " 2>&1 >/dev/null"}, &errors);
  return {status, errors};
}

// A refused file gives exactly one line naming it and the reason; the coding libraries and the
// translators that probed it print nothing of their own.
TEST_F(PixconvTest, RefusedFilesGiveOneLineNamingFileAndReason) {
  const std::string photo = jpeg("photo.jpg", 16, 8);
  ASSERT_EQ(pixconv({photo, path("whole.png")}), 0);
  const std::string png = t::read_bytes(path("whole.png"));
  t::write_bytes(path("cut.png"), png.substr(0, png.size() / 2));
  t::write_bytes(path("notes.dat"), "plain words, not a picture of any kind\n");
  // A bitmap with a later, 124-byte information header.
  std::string bmp = "BM" + std::string(8, '\0') + std::string("\x8A\0\0\0\x7C\0\0\0", 8) + std::string(128, '\0');
  t::write_bytes(path("later.bmp"), bmp);
  // Movies: one whose video no decompressor reads, one with sound only; and kept fixtures: a
  // GIF cut short before its first picture, a PNG whose library message names the library.
  ASSERT_TRUE(norv::test::have_tool("ffmpeg"));
  const std::vector<std::string> source{"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i"};
  std::vector<std::string> video = source, sound = source;
  video.insert(video.end(), {"testsrc=size=32x24:rate=5:duration=1", "-c:v", "mjpeg", path("video.avi")});
  sound.insert(sound.end(), {"sine=duration=1", path("sound.avi")});
  ASSERT_EQ(norv::test::run_tool(video), 0);
  ASSERT_EQ(norv::test::run_tool(sound), 0);
  std::string unknown = t::read_bytes(path("video.avi"));
  for (std::size_t at = unknown.find("MJPG"); at != std::string::npos; at = unknown.find("MJPG", at)) unknown.replace(at, 4, "ZZZZ");
  t::write_bytes(path("unknown.avi"), unknown);
  const std::filesystem::path fixtures = norv::test::source_dir() / "tools/pixconv/tests/hostile";
  for (const char* kept : {"gif-cut-short.gif", "png-width-out-of-range.png"})
    std::filesystem::copy_file(fixtures / kept, path(kept));
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"notes.dat", "no translator recognises this file"},
      {"cut.png", "Read Error"},
      {"later.bmp", "information header of 124 bytes"},
      {"unknown.avi", "frame 0 of the movie cannot be decoded (compressor \"ZZZZ\")"},
      {"sound.avi", "the movie has no video stream"},
      {"gif-cut-short.gif", "no picture of the movie can be decoded at frame 0"},
      {"png-width-out-of-range.png", ": PNG unsigned integer out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto [status, errors] = pixconv_errors({path(c.file), path("out.bmp")});
    EXPECT_EQ(status, 3);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(errors.starts_with("pixconv: \"" + path(c.file) + "\": ")) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
  }
}

// A 24-bit BMP file as colours; nothing when it is no such file.
std::optional<norv::test::Picture> read_bmp24(const std::string& path) {
  const std::string bytes = norv::test::read_file_bytes(path);
  if (bytes.size() < 54 || bytes[28] != 24) return std::nullopt;
  return norv::test::read_bmp(bytes);
}

// A still picture is saved only by a still-picture translator: a name whose extension only a
// movie translator takes (or none) is refused before anything is written, and --help lists
// what pixconv writes.
TEST_F(PixconvTest, WritesStillPicturesOnlyAndListsTheirFormats) {
  const std::string photo = jpeg("photo.jpg", 16, 8);
  const struct {
    const char* output;
    const char* reason;
  } cases[] = {
      {"out.gif", "cannot write a still picture as GIF"},
      {"out.Gif", "cannot write a still picture as GIF"},
      {"out.mov", "cannot write a still picture as MOV"},
      {"out.avi", "cannot write a still picture as AVI"},
      {"out.mpg", "cannot write a still picture as MPG"},
      {"out.xyz", "cannot write a still picture as XYZ"},
      {"out", "no extension"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const auto [status, errors] = pixconv_errors({photo, path(c.output)});
    EXPECT_EQ(status, 4);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_NE(errors.find("pixconv --help"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(path(c.output)));
  }
  std::string help;
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "pixconv").string(), "--help"}, &help), 0);
  for (const char* written : {" .JPG", " .PNG", " .BMP", " .TIF"}) EXPECT_NE(help.find(written), std::string::npos) << written;
  for (const char* movie : {" .GIF", " .MOV", " .AVI"}) EXPECT_EQ(help.find(movie), std::string::npos) << movie;
}

// A JPEG cut short still gives what can be decoded of it, as viewers show it; pixconv saves
// that, says on standard error that the picture is incomplete and whether it replaced a file,
// and exits 5.
TEST_F(PixconvTest, CutJpegIsSavedAsFarAsItGoesAndReported) {
  const std::string whole = t::read_bytes(jpeg("photo.jpg", 64, 48));
  const struct {
    const char* name;
    std::size_t length;
    bool existingOutput;
  } cases[] = {
      {"a third", whole.size() / 3, false},
      {"all but its end marker", whole.size() - 2, false},
      {"half, over an older file", whole.size() / 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = path("cut.jpg"), output = path("cut.bmp");
    t::write_bytes(input, whole.substr(0, c.length));
    std::filesystem::remove(output);
    if (c.existingOutput) t::write_bytes(output, "an older file");
    const auto [status, errors] = pixconv_errors({input, output});
    EXPECT_EQ(status, 5);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(errors.starts_with("pixconv: \"" + input + "\": the picture is incomplete or damaged")) << errors;
    EXPECT_NE(errors.find("Premature end of JPEG file"), std::string::npos) << errors;
    EXPECT_NE(errors.find("saved as \"" + output + "\""), std::string::npos) << errors;
    EXPECT_EQ(errors.find("replacing") != std::string::npos, c.existingOutput) << errors;
    const std::optional<norv::test::Picture> saved = read_bmp24(output);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->width, 64);
    EXPECT_EQ(saved->height, 48);
  }
  // The whole file converts without a word.
  const auto [status, errors] = pixconv_errors({path("photo.jpg"), path("whole.bmp")});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors, "");
}

// When no translator takes a file, the message says what is wrong with it: it cannot be read,
// or it is a kind the suite reads with a feature that none of its translators takes.
TEST_F(PixconvTest, RefusalsSayWhatIsWrongWithTheFile) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  t::write_netpbm(path("pixels.ppm"), t::pattern_raster(32, 24, 3));
  const auto make = [&](std::vector<std::string> options, const std::string& output) {
    std::vector<std::string> argv{"convert", path("pixels.ppm")};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(output);
    ASSERT_EQ(norv::test::run_tool(argv), 0) << output;
  };
  make({"-compress", "LZW"}, "TIFF:" + path("lzw.tif"));
  make({"-compress", "None", "-define", "tiff:tile-geometry=16x16"}, "TIFF:" + path("tiled.tif"));
  make({"-colorspace", "CMYK"}, "JPEG:" + path("cmyk.jpg"));
  t::write_bytes(path("empty.png"), "");
  std::filesystem::create_directory(path("folder.png"));
  t::write_bytes(path("locked.png"), t::read_bytes(path("pixels.ppm")));
  std::filesystem::permissions(path("locked.png"), std::filesystem::perms::none);
  const bool mayReadAnything = geteuid() == 0;
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"missing.jpg", "no such file"},
      {"folder.png", "a folder, not a file"},
      {"empty.png", "the file is empty"},
      {"locked.png", "permission denied"},
      {"lzw.tif", "TIFF with LZW compression is not supported"},
      {"tiled.tif", "tiled TIFF is not supported"},
      {"cmyk.jpg", "CMYK JPEG is not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (mayReadAnything && std::string(c.file) == "locked.png") continue;  // the superuser reads it
    const auto [status, errors] = pixconv_errors({path(c.file), path("out.bmp")});
    EXPECT_EQ(status, 3);
    EXPECT_EQ(errors, "pixconv: \"" + path(c.file) + "\": " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(path("out.bmp")));
  }
}

// A GIF's transparent colour stays see-through in a PNG: the pixels of the transparent index
// come out with alpha 0, the others opaque in their colours.
TEST_F(PixconvTest, TransparentGifKeepsItsTransparencyInPng) {
  if (!norv::test::have_tool("convert")) GTEST_SKIP() << "ImageMagick is needed";
  t::Raster drawn{12, 8, 4, {}};
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x) {
      const bool clear = x >= 6 && y >= 2;
      const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(clear ? 0 : 255), 0, static_cast<std::uint8_t>(y < 2 ? 255 : 0),
                                     static_cast<std::uint8_t>(clear ? 0 : 255)};
      drawn.samples.insert(drawn.samples.end(), pixel, pixel + 4);
    }
  t::write_netpbm(path("drawn.pam"), drawn);
  ASSERT_EQ(norv::test::run_tool({"convert", path("drawn.pam"), "GIF:" + path("clear.gif")}), 0);
  ASSERT_EQ(pixconv({path("clear.gif"), path("clear.png")}), 0);
  ASSERT_EQ(norv::test::run_tool({"convert", path("clear.png"), "-depth", "8", "PAM:" + path("clear.pam")}), 0);
  const std::optional<t::Raster> copy = t::read_netpbm(path("clear.pam"));
  ASSERT_TRUE(copy.has_value());
  ASSERT_EQ(copy->channels, 4);
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(copy->at(x, y, 3), drawn.at(x, y, 3));
      if (drawn.at(x, y, 3) != 0) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(copy->at(x, y, c), drawn.at(x, y, c));
      }
    }
}

// A photo whose EXIF block says how it is to be turned comes out upright: a picture red on its
// stored left half and blue on its right, written with each orientation.
TEST_F(PixconvTest, PhotoIsTurnedUprightAsItsExifSays) {
  t::Raster stored{32, 16, 3, {}};
  for (int y = 0; y < stored.height; ++y)
    for (int x = 0; x < stored.width; ++x) {
      const std::uint8_t pixel[3] = {static_cast<std::uint8_t>(x < 16 ? 255 : 0), 0, static_cast<std::uint8_t>(x < 16 ? 0 : 255)};
      stored.samples.insert(stored.samples.end(), pixel, pixel + 3);
    }
  t::write_netpbm(path("halves.ppm"), stored);
  ASSERT_EQ(norv::test::run_tool({"cjpeg", "-quality", "95", "-outfile", path("halves.jpg"), path("halves.ppm")}), 0);
  const std::string plain = t::read_bytes(path("halves.jpg"));
  // An EXIF block of one big-endian TIFF directory with the orientation tag, after the SOI.
  const auto with_orientation = [&](int orientation) {
    std::string exif("\xFF\xE1\x00\x22" "Exif\0\0" "MM\x00\x2A\x00\x00\x00\x08" "\x00\x01"
                     "\x01\x12\x00\x03\x00\x00\x00\x01\x00?\x00\x00" "\x00\x00\x00\x00", 36);
    exif[29] = static_cast<char>(orientation);
    return plain.substr(0, 2) + exif + plain.substr(2);
  };
  constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
  const struct {
    int orientation;
    int width, height;
    std::uint32_t topLeft, bottomRight;  // the colours near two corners of the upright picture
  } cases[] = {
      {1, 32, 16, kRed, kBlue},
      {3, 32, 16, kBlue, kRed},
      {6, 16, 32, kRed, kBlue},   // turned a quarter clockwise: the stored left half on top
      {8, 16, 32, kBlue, kRed},   // turned a quarter back: the stored left half below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    t::write_bytes(path("turned.jpg"), with_orientation(c.orientation));
    ASSERT_EQ(pixconv({path("turned.jpg"), path("turned.bmp")}), 0);
    const std::optional<norv::test::Picture> upright = read_bmp24(path("turned.bmp"));
    ASSERT_TRUE(upright.has_value());
    ASSERT_EQ(upright->width, c.width);
    ASSERT_EQ(upright->height, c.height);
    const auto near = [](std::uint32_t seen, std::uint32_t wanted) {
      for (int shift : {0, 8, 16})
        if (std::abs(int(seen >> shift & 0xFF) - int(wanted >> shift & 0xFF)) > 16) return false;
      return true;
    };
    EXPECT_TRUE(near(upright->at(2, 2), c.topLeft)) << std::hex << upright->at(2, 2);
    EXPECT_TRUE(near(upright->at(c.width - 3, c.height - 3), c.bottomRight)) << std::hex << upright->at(c.width - 3, c.height - 3);
  }
}

// A save that fails leaves the file it was to replace byte for byte: a 1 x 32,768 picture is
// valid but more rows than a BMP save converts.
TEST_F(PixconvTest, FailedSaveKeepsTheOldFile) {
  t::write_netpbm(path("tall.ppm"), t::pattern_raster(1, 32768, 3));
  if (!norv::test::have_tool("pnmtopng")) GTEST_SKIP() << "pnmtopng (netpbm) is needed";
  std::string tall;
  ASSERT_EQ(norv::test::run_tool({"pnmtopng", path("tall.ppm")}, &tall), 0);
  t::write_bytes(path("tall.png"), tall);
  const std::string old = t::read_bytes(jpeg("old.jpg", 8, 8));
  t::write_bytes(path("old.bmp"), old);
  const auto [status, errors] = pixconv_errors({path("tall.png"), path("old.bmp")});
  EXPECT_EQ(status, 4);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(t::read_bytes(path("old.bmp")), old);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_))
    files += entry.path().extension() == ".bmp" || entry.path().filename().string().starts_with("pxv");
  EXPECT_EQ(files, 1u);
}

// A pixconv run with the most memory it held: its peak resident size as the kernel counted it
// for this one child.
struct MeasuredRun {
  int status = -1;
  std::string errors;
  long peakKilobytes = 0;
};

MeasuredRun pixconv_measured(const std::vector<std::string>& arguments) {
  MeasuredRun run;
  std::vector<std::string> argv{(norv::test::bin_dir() / "pixconv").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  int errors[2];
  if (pipe(errors) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, errors[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(errors[1]);
  if (spawned == 0) {
    std::array<char, 4096> buffer;
    for (ssize_t n; (n = read(errors[0], buffer.data(), buffer.size())) > 0;) run.errors.append(buffer.data(), static_cast<std::size_t>(n));
  }
  close(errors[0]);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

// Pictures of a few dozen bytes that once drew for minutes or took gigabytes (pens thousands
// of pixels wide, canvases of hundreds of megapixels, bitmaps their data cannot fill) convert or
// are refused with their reason, holding no more than 100 MB beyond what converting a tiny
// picture holds.
TEST_F(PixconvTest, HostilePicturesConvertOrAreRefusedInBoundedMemory) {
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  struct Drawn {
    int width, height;
    std::vector<Probe> probes;
  };
  struct Case {
    const char* file;
    std::variant<Drawn, const char*> outcome;  // the picture drawn, or the reason of the refusal
  } cases[] = {
      {"wide-pen-polyline.wmf", Drawn{1807, 2608, {{0, 0, 0x00FF00}, {1806, 2607, 0x00FF00}, {900, 1300, 0x00FF00}}}},
      {"wide-pen-polyline-2.wmf", Drawn{1887, 1980, {{0, 0, 0x00FF00}, {1886, 1979, 0x00FF00}, {1400, 1000, 0xFFFFFF}}}},
      {"huge-canvas.wmf", "a metafile of 14495 x 13414 pixels is larger than"},
      {"huge-canvas-2.wmf", "a metafile of 15360 x 22176 pixels is larger than"},
      {"emf-huge-bounds.emf", "a metafile of 2409 x 30962 pixels is larger than"},
      {"wpg-huge-bitmap.wpg", "0 bytes of data cannot hold a picture of 67631104 bytes"},
      {"wpg-huge-bitmap-2.wpg", "0 bytes of data cannot hold a picture of"},
  };
  const std::filesystem::path fixtures = norv::test::source_dir() / "tools/pixconv/tests/hostile";
  const MeasuredRun baseline = pixconv_measured({jpeg("tiny.jpg", 8, 8), path("tiny.bmp")});
  ASSERT_EQ(baseline.status, 0) << baseline.errors;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string input = (fixtures / c.file).string(), output = path(std::string(c.file) + ".bmp");
    const MeasuredRun run = pixconv_measured({input, output});
    EXPECT_LT(run.peakKilobytes - baseline.peakKilobytes, 100 * 1024) << "peak " << run.peakKilobytes << " KB";
    if (const auto* drawn = std::get_if<Drawn>(&c.outcome)) {
      ASSERT_EQ(run.status, 0) << run.errors;
      const std::optional<norv::test::Picture> picture = read_bmp24(output);
      ASSERT_TRUE(picture.has_value());
      EXPECT_EQ(picture->width, drawn->width);
      EXPECT_EQ(picture->height, drawn->height);
      for (const Probe& p : drawn->probes) EXPECT_EQ(picture->at(p.x, p.y), p.colour) << p.x << "," << p.y;
    } else {
      EXPECT_EQ(run.status, 3);
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
      EXPECT_NE(run.errors.find(std::get<const char*>(c.outcome)), std::string::npos) << run.errors;
      EXPECT_FALSE(std::filesystem::exists(output));
    }
  }
}

}  // namespace

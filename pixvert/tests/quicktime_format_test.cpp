// The movie translator against FFmpeg and ImageMagick: movies and GIFs they make load frame by
// frame as ffmpeg decodes them, with the translator's own frame counts and rates; movies built
// from saved pictures and recompressed movies read back in ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/qt_movie.h"
#include "norv/test_support.h"
#include "pixvert/manager.h"
#include "pixvert/formats/quicktime/quicktime_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/server_registration.h"
#include "support/stopping_progress.h"
#include "support/translator_fixture.h"
#include "win/com.h"

namespace {

using namespace pixvert;
using Bytes = std::vector<std::uint8_t>;
using norv::qt::four_cc;

// RGB bytes, top row first.
Bytes rgb_of_rgba(const Bytes& rgba) {
  // Testing k + 3 against the size, not k against size - 3, keeps an empty vector from wrapping
  // round to a huge bound. A trailing group of fewer than four bytes is dropped; 8 bytes in give 6
  // out, with each fourth byte (alpha) left behind.
  Bytes rgb;
  for (std::size_t k = 0; k + 3 < rgba.size(); k += 4) rgb.insert(rgb.end(), rgba.begin() + k, rgba.begin() + k + 3);
  return rgb;
}

// ffmpeg's own decode of frame `n` of `file`, as RGB bytes from the top row down.
Bytes ffmpeg_frame(const std::string& file, int n) {
  // The comma inside eq() carries a backslash because a bare comma would end the select filter in
  // ffmpeg's filter syntax. Passthrough stops ffmpeg from repeating or dropping frames to keep a
  // steady rate, so exactly the selected frame, counted from 0, reaches standard output.
  std::string out;
  EXPECT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-i", file, "-vf", "select=eq(n\\," + std::to_string(n) + ")",
                                  "-fps_mode", "passthrough", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                                 &out),
            0);
  return Bytes(out.begin(), out.end());
}

// Asks ffprobe for one field of the first video stream and returns the bare value as text. The
// count_frames option makes ffprobe decode the whole stream, which nb_read_frames needs.
std::string ffprobe(const std::string& file, const std::string& entry) {
  std::string out;
  // The exit code is not looked at: when the tool fails, whatever it printed, often nothing, is
  // returned and the caller's comparison fails on it.
  norv::test::run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                        "stream=" + entry, "-of", "default=nw=1:nk=1", file},
                       &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Peak signal-to-noise ratio in decibels, higher meaning closer. Equal buffers give 99 in place of
// infinity. Buffers of unequal size, or empty ones, give 0 and so fail any positive threshold.
double psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  // The byte operands promote to int before the subtraction, so a negative difference survives,
  // and squaring in double keeps the sum from overflowing.
  for (std::size_t k = 0; k < a.size(); ++k) sum += (a[k] - b[k]) * double(a[k] - b[k]);
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// A size mismatch returns 256, one more than two bytes can differ, so no tolerance up to 255 lets
// it through. Two empty buffers return 0, which is why callers must check the size on their own.
int largest_difference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (std::size_t k = 0; k < a.size(); ++k) most = std::max(most, std::abs(a[k] - b[k]));
  return most;
}

// The directory iterator gives entries in no particular order; sorting makes the result comparable
// with a literal list.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Common ground for the movie tests: the base class supplies format_, folder_ and path(), while
// the two helpers here load one frame as RGB bytes and make pictures that differ from phase to
// phase.
class QuickTimeFormatTest : public test::TranslatorFixture {
 protected:
  QuickTimeFormatTest() : TranslatorFixture(CLSID_QuickTimeFormat, "quicktime") {}
  // The base set-up runs first. A skip raised in SetUp keeps the test body from running at all, so
  // the tests themselves need no check for these tools.
  void SetUp() override {
    TranslatorFixture::SetUp();
    if (!norv::test::have_tool("ffmpeg") || !norv::test::have_tool("convert")) GTEST_SKIP() << "ffmpeg and ImageMagick are needed";
  }

  // The frame is chosen on the translator with SetFrame and then read by Load4, so the two calls
  // must stay in this order. A failed load returns an empty buffer, which the size check in the
  // caller then catches.
  Bytes loaded_frame(IPixvertFormat4* format, const std::string& file, int n) {
    EXPECT_EQ(format->SetFrame(n), S_OK);
    ComPtr<IPixvertImage> image;
    EXPECT_EQ(format->Load4(file.c_str(), PF_RGB24, image.put(), nullptr), S_OK) << file << " frame " << n;
    return image ? rgb_of_rgba(test::picture_rgba(bitmap(image))) : Bytes{};
  }

  // A picture of `width` x `height` whose colours move with `phase`.
  static ComPtr<IPixvertImage2> moving_picture(int width, int height, int phase) {
    ComPtr<IPixvertImage2> image;
    EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, image.put_void()), S_OK);
    EXPECT_EQ(image->Create(width, height, PF_RGB24), S_OK);
    SNorvBitMap* b = nullptr;
    image->GetSNorvBitMap(&b);
    // Rows are stepped by the computed row size instead of width * 3, so any padding at the end of
    // a row is skipped and not taken for pixels.
    const std::size_t pitch = GetImageBytesForFormat(PF_RGB24, width);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE* p = static_cast<BYTE*>(b->bits) + pitch * std::size_t(y) + std::size_t(x) * 3;
        // One phase shifts this ramp by 40, which is five pixels at 8 a pixel. The mask wraps it:
        // x = 47 at phase 0 gives 376, stored as 120.
        p[0] = BYTE((x * 8 + phase * 40) & 0xFF);
        p[1] = BYTE(y * 10);
        // Squares of 8 x 8 pixels alternate between 20 and 220 and swap with each phase, so a
        // frame loaded or saved under the wrong number differs plainly from its neighbour.
        p[2] = BYTE(((x / 8 + y / 8 + phase) % 2) * 200 + 20);
      }
    return image;
  }
};

// ---- loading what the outside tools make ----

struct MovieCase {
  // Becomes the last part of the test's name through the generator at the end of the suite, so it
  // must be unique and hold only letters, digits or underscores.
  const char* name;
  // A placeholder is replaced only when it is the whole argument; text that merely contains one is
  // passed on as it stands.
  std::vector<std::vector<std::string>> make;  // tools run in turn; "@out" is the file made, "@raw" a scratch file
  const char* file;
  LONG frames;     // by the translator's counting rules
  LONG rate;       // -1: not compared
  int tolerance;   // per sample, against ffmpeg's decode
  int probeAgrees;  // ffprobe states the same: 0 nothing compared, 1 the count, 2 count and rate
};

// ffmpeg's test pattern of `frames` frames at a whole-number rate.
std::vector<std::string> test_source(int rate, int frames) {
  // The list stops before any codec or output name; callers add those with with(). A size of 48 x
  // 32 divides evenly into both 4 x 4 and 16 x 16 blocks, so block codecs have no partial blocks
  // at the edges.
  return {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=48x32:rate=" + std::to_string(rate),
          "-frames:v", std::to_string(frames)};
}
const std::vector<std::string> kTestSource = test_source(25, 6);

// Both lists are taken by value, so appending to head leaves a shared list such as kTestSource
// unchanged for the next caller.
std::vector<std::string> with(std::vector<std::string> head, std::vector<std::string> tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class MovieLoads : public QuickTimeFormatTest, public testing::WithParamInterface<MovieCase> {};

// Runs the tools to make the file, checks the translator's count and rate against the row and,
// where asked, against ffprobe, then compares the pixels frame by frame. The pixel loop uses the
// translator's own count, so a wrong count is reported first and the frames are still looked at.
TEST_P(MovieLoads, EveryFrameAsFfmpegDecodesIt) {
  const MovieCase& c = GetParam();
  const std::string file = path(c.file);
  // Each command is copied because its placeholders are overwritten, while the parameter row is
  // const.
  for (std::vector<std::string> argv : c.make) {
    for (std::string& a : argv) {
      if (a == "@out") a = file;
      if (a == "@raw") a = path("frames.raw");
    }
    // A tool that fails ends the test here; the checks below would otherwise report a missing file
    // as many separate faults.
    ASSERT_EQ(norv::test::run_tool(argv), 0) << argv[0];
  }

  EXPECT_EQ(format_->Open(file.c_str()), S_OK);
  LONG count = 0;
  ASSERT_EQ(format_->GetFrameCount(file.c_str(), &count), S_OK);
  EXPECT_EQ(count, c.frames);
  LONG rate = 0, scale = 0;
  ASSERT_EQ(format_->GetFrameRate(file.c_str(), &rate, &scale), S_OK);
  // The rate is a fraction, rate over scale. Whole rates are expected with a scale of 1, so 25
  // frames a second reads as 25 and 1, the same as ffprobe's "25/1" below.
  if (c.rate >= 0) {
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(scale, 1);
  }
  // The levels build on each other: a row with 2 passes through this check and the next, a row
  // with 1 only through this one.
  if (c.probeAgrees >= 1) {
    EXPECT_EQ(ffprobe(file, "nb_read_frames"), std::to_string(count));
  }
  if (c.probeAgrees >= 2) {
    EXPECT_EQ(ffprobe(file, "r_frame_rate"), std::to_string(rate) + "/1");
  }
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &pixelFormat), S_OK);
  EXPECT_EQ(pixelFormat, DWORD{PF_RGB24});
  EXPECT_EQ(header.biBitCount, 24);
  for (int n = 0; n < count; ++n) {
    SCOPED_TRACE(testing::Message() << "frame " << n);
    const Bytes ours = loaded_frame(format_.get(), file, n);
    const Bytes theirs = ffmpeg_frame(file, n);
    // This assertion must come before the comparison, because two empty buffers would count as
    // equal. The absolute value is taken since a bitmap header may mark top-down rows with a
    // negative height. For 48 x 32 the size is 4608 bytes.
    ASSERT_EQ(ours.size(), std::size_t(header.biWidth) * std::size_t(std::abs(header.biHeight)) * 3);
    EXPECT_LE(largest_difference(ours, theirs), c.tolerance);
  }
}

// Rows with tolerance 0 must match ffmpeg bit for bit. The JPEG and MPEG rows allow 3 a sample,
// since decoders may round the inverse transform and the colour conversion differently. GIF delays
// are in hundredths of a second, so a delay of 10 is 0.1 s and gives rate 10; GIFs made without a
// delay are expected to report 15.
INSTANTIATE_TEST_SUITE_P(
    Files, MovieLoads,
    testing::Values(
        MovieCase{"MovAnimation", {with(kTestSource, {"-c:v", "qtrle", "@out"})}, "anim.mov", 6, 25, 0, 2},
        // Frame 15 of 22 starts at a time a share of the duration taken first falls short of.
        MovieCase{"MovTwentyTwoFrames", {with(test_source(25, 22), {"-c:v", "qtrle", "@out"})}, "long.mov", 22, 25, 0, 2},
        MovieCase{"MovPng", {with(kTestSource, {"-c:v", "png", "@out"})}, "png.mov", 6, 25, 0, 2},
        // ffmpeg's own RPZA encoder overruns padded rows: it is given frames of exact rows.
        MovieCase{"MovRoadPizza",
                  {with(test_source(10, 4), {"-pix_fmt", "rgb555le", "-f", "rawvideo", "@raw"}),
                   {"ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb555le", "-s", "48x32", "-r", "10", "-i",
                    "@raw", "-c:v", "rpza", "@out"}},
                  "rpza.mov", 4, 10, 0, 2},
        MovieCase{"MovMotionJpeg", {with(kTestSource, {"-c:v", "mjpeg", "-q:v", "3", "@out"})}, "mjpeg.mov", 6, 25, 3, 2},
        // MPEG files hold no movie atoms: the counting rules find no frames, so the one frame
        // the translator offers is the first.
        MovieCase{"Mpeg1", {with(kTestSource, {"-c:v", "mpeg1video", "-q:v", "2", "-f", "mpeg", "@out"})}, "clip.mpg", 1, -1, 3, 0},
        MovieCase{"GifWithDelays",
                  {{"convert", "-delay", "10", "-size", "20x14", "xc:red", "gradient:blue-yellow", "pattern:checkerboard",
                   "xc:green", "gradient:white-black", "xc:navy", "gradient:red-cyan", "xc:gray50", "pattern:gray25",
                   "xc:orange", "@out"}},
                  "delays.gif", 10, 10, 0, 1},
        MovieCase{"GifWithoutDelays",
                  {{"convert", "-size", "20x14", "xc:red", "pattern:checkerboard", "gradient:blue-yellow", "@out"}},
                  "still.gif", 3, 15, 0, 1},
        MovieCase{"StillGif", {{"convert", "-size", "9x5", "pattern:checkerboard", "@out"}}, "one.gif", 1, 15, 0, 1}),
    [](const testing::TestParamInfo<MovieCase>& row) { return std::string(row.param.name); });

// The cut files are not required to fail. What is required is agreement: a failed load hands out
// no picture, a successful one does, and Open gives the same verdict as Load4.
TEST_F(QuickTimeFormatTest, DamagedMoviesFailCleanly) {
  ASSERT_EQ(norv::test::run_tool(with(kTestSource, {"-c:v", "qtrle", path("whole.mov")})), 0);
  const std::string bytes = test::read_bytes(path("whole.mov"));
  // The lengths cover an empty file, one of a few bytes, one cut in the middle and one that lacks
  // just its last 9 bytes.
  for (std::size_t size : {std::size_t{0}, std::size_t{16}, bytes.size() / 2, bytes.size() - 9}) {
    SCOPED_TRACE(testing::Message() << "cut to " << size);
    test::write_file(folder_, "cut.mov", bytes.substr(0, size));
    // A new translator for each length, since all the cuts share one file name and nothing kept
    // from the previous cut may answer for this one.
    ComPtr<IPixvertFormat4> format = make_format();
    ComPtr<IPixvertImage> image;
    const HRESULT hr = format->Load4(path("cut.mov").c_str(), PF_RGB24, image.put(), nullptr);
    EXPECT_EQ(FAILED(hr), !image);
    EXPECT_EQ(format->Open(path("cut.mov").c_str()), FAILED(hr) ? E_FAIL : S_OK);
  }
  test::write_file(folder_, "words.mov", "plain words, not a movie");
  EXPECT_EQ(format_->Open(path("words.mov").c_str()), E_FAIL);
  load(path("words.mov"), PF_RGB24, E_FAIL);
  LONG count = 0;
  // The frame count answers differently from Open and Load4: a file that is no movie still
  // succeeds here with one frame, the same fallback the MPEG row above relies on.
  EXPECT_EQ(format_->GetFrameCount(path("words.mov").c_str(), &count), S_OK);
  EXPECT_EQ(count, 1);
}

TEST_F(QuickTimeFormatTest, NamesTooLongForTheNameFieldsAreRefused) {
  // The file name alone is 304 characters. No such file is made, so the E_INVALIDARG expected
  // below, unlike the E_FAIL given for unreadable contents, shows that the length itself is
  // refused.
  const std::string name = path(std::string(300, 'm') + ".mov");
  BITMAPINFOHEADER header{};
  DWORD pixelFormat = 0;
  LONG count = 0, rate = 0, scale = 0;
  EXPECT_EQ(format_->Open(name.c_str()), E_INVALIDARG);
  EXPECT_EQ(format_->GetInfo(name.c_str(), &header, &pixelFormat), E_INVALIDARG);
  EXPECT_EQ(format_->GetFrameCount(name.c_str(), &count), E_INVALIDARG);
  EXPECT_EQ(format_->GetFrameRate(name.c_str(), &rate, &scale), E_INVALIDARG);
  // The picture is a valid one, so only the name can be the cause of the refusal. The temporary
  // picture lives until the end of the whole expression, which keeps the raw pointer good during
  // the call.
  EXPECT_EQ(format_->Save4(name.c_str(), moving_picture(8, 8, 0).get(), 0), E_INVALIDARG);
}

// ---- building movies ----

struct BuildCase {
  const char* name;
  std::uint32_t codec;
  // Zero means SetDepth is not called and the translator keeps the depth it starts with.
  LONG depth;
  // At 99 the frames must be identical: one byte off by 1 in a 48 x 32 frame already lowers the
  // result to about 85. A threshold of 30 allows a root mean square error of about 8, and 22 one
  // of about 20.
  double psnr;  // of ffmpeg's decode against the saved pictures
};

class MovieBuilds : public QuickTimeFormatTest, public testing::WithParamInterface<BuildCase> {};

TEST_P(MovieBuilds, FiveSavedPicturesMakeAFiveFrameMovieAndNoOtherFile) {
  const BuildCase& c = GetParam();
  constexpr int kW = 48, kH = 32;
  const std::string file = path("built.mov");
  std::vector<Bytes> saved;
  {
    // The translator lives only in this block. Releasing it finishes the movie, so the checks on
    // the file must stay after the closing brace.
    ComPtr<IPixvertFormat4> format = make_format();
    ASSERT_EQ(format->SetCompression(static_cast<LONG>(c.codec)), S_OK);
    ComPtr<IPixvertFormatInfo> info;
    ASSERT_EQ(format->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
    if (c.depth != 0) {
      EXPECT_EQ(info->SetDepth(c.depth), S_OK);
    }
    for (int k = 0; k < 5; ++k) {
      ComPtr<IPixvertImage2> picture = moving_picture(kW, kH, k);
      // The pixels are taken before saving and through the same conversion as loaded frames, so
      // both sides of the later comparison are RGB from the top row down.
      saved.push_back(rgb_of_rgba(test::picture_rgba(bitmap(picture))));
      ASSERT_EQ(format->SetFrame(k), S_OK);
      ASSERT_EQ(format->Save4(file.c_str(), picture.get(), 0), S_OK);
    }
  }
  // The two source pictures are not made by this test; they are in the folder already. Listing the
  // folder exactly shows that building leaves no temporary file behind.
  EXPECT_EQ(files_in(folder_), (std::vector<std::string>{"built.mov", "source.pbm", "source.ppm"}));
  EXPECT_EQ(ffprobe(file, "nb_read_frames"), "5");
  // No rate is set anywhere in this test, so 20 frames a second is what the translator gives a
  // movie it builds; five frames last a quarter of a second.
  EXPECT_EQ(ffprobe(file, "r_frame_rate"), "20/1");
  for (int k = 0; k < 5; ++k) EXPECT_GE(psnr(ffmpeg_frame(file, k), saved[std::size_t(k)]), c.psnr) << "frame " << k;
  LONG count = 0;
  ASSERT_EQ(format_->GetFrameCount(file.c_str(), &count), S_OK);
  EXPECT_EQ(count, 5);
  // No tolerance here, even for the JPEG row: the translator's decode of a movie it built must
  // equal ffmpeg's exactly.
  EXPECT_EQ(loaded_frame(format_.get(), file, 3), ffmpeg_frame(file, 3));
}

// Codec codes are four characters long, so the trailing space in "png " and "rle " belongs to the
// code.
INSTANTIATE_TEST_SUITE_P(Codecs, MovieBuilds,
                         testing::Values(BuildCase{"RoadPizza", four_cc("rpza"), 0, 22},
                                         BuildCase{"Png", four_cc("png "), 0, 99},
                                         BuildCase{"AnimationAt32Bits", four_cc("rle "), 0x20, 99},
                                         BuildCase{"MotionJpeg", four_cc("jpeg"), 0, 30}),
                         [](const testing::TestParamInfo<BuildCase>& row) { return std::string(row.param.name); });

TEST_F(QuickTimeFormatTest, ANewNameFinishesTheMovieBeingBuilt) {
  // A separate translator is used because its release, further down, is itself one of the steps
  // under test.
  ComPtr<IPixvertFormat4> format = make_format();
  ASSERT_EQ(format->Save4(path("first.mov").c_str(), moving_picture(16, 8, 0).get(), 0), S_OK);
  ASSERT_EQ(format->Save4(path("first.mov").c_str(), moving_picture(16, 8, 1).get(), 0), S_OK);
  // A picture of another size cannot join the movie.
  EXPECT_EQ(format->Save4(path("first.mov").c_str(), moving_picture(8, 8, 2).get(), 0), E_FAIL);
  // Nothing appears under the final name while the movie is being built. The save to second.mov
  // below is what completes it, and the count of 2 then shows that the refused picture was not
  // added.
  EXPECT_FALSE(std::filesystem::exists(path("first.mov")));
  ASSERT_EQ(format->Save4(path("second.mov").c_str(), moving_picture(8, 8, 2).get(), 0), S_OK);
  EXPECT_EQ(ffprobe(path("first.mov"), "nb_read_frames"), "2");
  EXPECT_FALSE(std::filesystem::exists(path("second.mov")));
  // Letting go of the translator completes the movie still open, just as a new name does.
  format.reset();
  EXPECT_EQ(ffprobe(path("second.mov"), "nb_read_frames"), "1");
}

// ---- recompression ----

TEST_F(QuickTimeFormatTest, RecompressesWithTheDialogsSettings) {
  const std::string source = path("source.mov"), target = path("target.mov");
  ASSERT_EQ(norv::test::run_tool(with(kTestSource, {"-c:v", "qtrle", source})), 0);
  ComPtr<IPixvertMovie> movie;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertMovie, movie.put_void()), S_OK);
  // Source and target may not be the same file; the call is refused before any codec is chosen.
  EXPECT_EQ(movie->WriteMovie(source.c_str(), source.c_str(), nullptr), E_INVALIDARG);
  EXPECT_EQ(movie->CopyMovie(target.c_str(), source.c_str()), E_NOTIMPL);

  // The variable answers in place of the compression dialog. Cancelling must make the call fail
  // and leave no target file.
  setenv("NORV_QT_CODEC", "cancel", 1);
  EXPECT_EQ(movie->WriteMovie(target.c_str(), source.c_str(), nullptr), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(target));

  setenv("NORV_QT_CODEC", "jpeg", 1);
  setenv("NORV_QT_QUALITY", "90", 1);
  // The limit is far above the six updates expected, so this progress object only counts and does
  // not stop the work.
  test::StoppingProgress watch(1 << 30);
  EXPECT_EQ(movie->WriteMovie(target.c_str(), source.c_str(), &watch), S_OK);
  // Cleared before the checks so that the settings do not reach later tests in the same process.
  // Only non-fatal checks stand between setting and clearing, so no early return can skip this.
  unsetenv("NORV_QT_CODEC");
  unsetenv("NORV_QT_QUALITY");
  EXPECT_EQ(watch.begun, 1);
  EXPECT_EQ(watch.ended, 1);
  // One update for each of the six frames.
  EXPECT_EQ(watch.updates, 6);
  EXPECT_EQ(ffprobe(target, "codec_name"), "mjpeg");
  EXPECT_EQ(ffprobe(target, "nb_read_frames"), "6");
  // The source runs at 25 frames a second and the result at 20. The number of frames is kept and
  // the playing time is not: 0.24 s becomes 0.30 s. The comparison below therefore pairs frames by
  // number, not by time.
  EXPECT_EQ(ffprobe(target, "r_frame_rate"), "20/1");
  for (int n = 0; n < 6; ++n) EXPECT_GE(psnr(ffmpeg_frame(target, n), ffmpeg_frame(source, n)), 30) << "frame " << n;
  EXPECT_EQ(files_in(folder_), (std::vector<std::string>{"source.mov", "source.pbm", "source.ppm", "target.mov"}));
}

// ---- the capability table and the codec choices ----

TEST_F(QuickTimeFormatTest, CapabilityTableAndCodecChoices) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  // S_FALSE is a success code in COM, so a refusal shows only when the exact value is compared;
  // SUCCEEDED would accept it.
  const std::pair<LONG, HRESULT> depths[] = {{8, S_FALSE}, {0x20, S_OK}, {0x10, S_OK}, {0x40, S_OK}, {0x80, S_FALSE}};
  for (const auto& [depth, answer] : depths) EXPECT_EQ(info->SetDepth(depth), answer) << depth;
  EXPECT_EQ(info->SetCompressionValue(101), S_FALSE);
  EXPECT_EQ(info->SetCompressionValue(60), S_OK);
  WORD quality = 0;
  EXPECT_EQ(info->GetCompressionValue(&quality), S_OK);
  EXPECT_EQ(quality, 60);
  DWORD key = 0;
  EXPECT_EQ(format_->GetFormatKey(&key), S_OK);
  EXPECT_EQ(key, kQuickTimeFormatKey);
  LONG codec = 0;
  EXPECT_EQ(format_->GetCompression(&codec), S_OK);
  // No codec has been chosen on this translator, so this is its default.
  EXPECT_EQ(static_cast<std::uint32_t>(codec), four_cc("rpza"));

  ComPtr<IUnknown> unknown;
  ASSERT_EQ(format_->CreateOptionList(unknown.put()), S_OK);
  ComPtr<IPixvertOptionList> list;
  ASSERT_EQ(unknown->QueryInterface(IID_IPixvertOptionList, list.put_void()), S_OK);
  char name[kOptionNameSize] = {}, description[kOptionDescriptionSize] = {};
  LONG a = 0, b = 0, c = 0;
  std::vector<std::uint32_t> types;
  // The list is walked until Next returns anything but S_OK; each entry's last number is the codec
  // code that SetCompression takes.
  while (list->Next(name, description, &a, &b, &c) == S_OK) {
    EXPECT_LE(std::strlen(name), 15u);
    EXPECT_EQ(a, 0);
    // 0x70 is 0x10, 0x20 and 0x40 together, the same three depths that SetDepth accepts above.
    EXPECT_EQ(b, 0x70);
    types.push_back(static_cast<std::uint32_t>(c));
  }
  // The four codecs must be among those listed; further entries are allowed.
  for (std::uint32_t wanted : {four_cc("rpza"), four_cc("jpeg"), four_cc("png "), four_cc("rle ")})
    EXPECT_NE(std::find(types.begin(), types.end(), wanted), types.end()) << std::hex << wanted;
}

// Without a movie toolbox the translator offers nothing, and the format manager finds no
// translator for a movie. The toolbox is made ready once per process and given up when the last
// translator that listed the codecs goes.
TEST(QuickTimeToolbox, AbsentToolboxRefusesEverything) {
  // This test does not use the fixture, so it starts COM, registers the library and makes its
  // folder by itself.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  ASSERT_EQ(test::register_library("pixvert2.so"), S_OK);
  const std::string movie = (norv::test::fresh_dir("toolbox") / "clip.mov").string();
  ASSERT_EQ(norv::test::run_tool(with(test_source(5, 2), {"-c:v", "qtrle", movie})), 0);
  ComPtr<IPixvertManager4> manager;
  ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager4, manager.put_void()),
            S_OK);
  // The result is tested first, so the class id is read only when a translator was really handed
  // out.
  const auto found = [&] {
    ComPtr<IPixvertFormat4> format;
    const HRESULT hr = manager->FindFormatForFile(movie.c_str(), 0, nullptr, format.put(), 1);
    return hr == S_OK && *format->GetClassId() == CLSID_QuickTimeFormat;
  };
  // Listing the codecs is what makes the toolbox ready, so the translator returned here holds it
  // until it is released.
  const auto lister = [] {
    ComPtr<IPixvertFormat4> format;
    EXPECT_EQ(CoCreateInstance(CLSID_QuickTimeFormat, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertFormat4, format.put_void()), S_OK);
    ComPtr<IUnknown> list;
    EXPECT_EQ(format->CreateOptionList(list.put()), S_OK);
    return format;
  };
  // One translator lists the codecs with the toolbox present and goes at once, giving the toolbox
  // up. The next one must then look for it afresh and notice the variable set below.
  lister().reset();
  setenv("NORV_MOVIE_TOOLBOX", "absent", 1);
  {
    ComPtr<IPixvertFormat4> format = lister();
    EXPECT_EQ(format->CanLoad(), S_FALSE);
    EXPECT_EQ(format->CanSave(), S_FALSE);
    LONG count = 0;
    // With a toolbox, an unreadable file still counts as one frame; without one, the call fails.
    EXPECT_EQ(format->GetFrameCount("any.mov", &count), E_FAIL);
    ComPtr<IPixvertImage> image;
    EXPECT_EQ(format->Load4(movie.c_str(), PF_RGB24, image.put(), nullptr), E_FAIL);
    EXPECT_FALSE(found());
  }
  // The block above has released its translator by now, so the absence is not held on to and the
  // next lister finds the toolbox again.
  unsetenv("NORV_MOVIE_TOOLBOX");
  {
    ComPtr<IPixvertFormat4> format = lister();
    EXPECT_EQ(format->CanLoad(), S_OK);
    EXPECT_TRUE(found());
  }
  // The interface pointer must be released before COM is shut down; left to its destructor it
  // would go afterwards.
  manager.reset();
  CoUninitialize();
}

}  // namespace

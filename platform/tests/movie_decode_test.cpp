// Movies made by ffmpeg decode frame by frame to the same pictures as ffmpeg's own decode.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "norv/movie_decode.h"
#include "norv/test_support.h"

namespace {

// Has ffmpeg make a short clip in several containers and codecs, then checks that the decoder
// gives the same pixels as ffmpeg's own decode of the same file. Each MovieCase drives one run:
// encode the clip, dump its pictures with reference_pictures, open it, and compare frames in a
// jumbled order through same_picture. The constants must agree with the source filter in the
// command: 46x30 at 25 frames a second for 0.24 seconds, which makes 6 frames. A last test gives
// the decoder files it must refuse.
constexpr int kWidth = 46;  // 138 bytes of pixels a row: rows need padding to 4 bytes
constexpr int kHeight = 30;
constexpr int kFrames = 6;

// One way of encoding the clip and what the decoder should report about it. `name` is also the
// scratch folder and the test's name, so it must be unique and made of letters, digits and
// underscores.
struct MovieCase {
  const char* name;
  const char* file;
  std::vector<std::string> encode;  // ffmpeg arguments between the input and the output
  const char* codec;
  // Passed to decode_frame as the wish for palette pixels, and decides whether 8 or 24 bits a
  // pixel are expected back.
  bool paletted;
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ffmpeg's own pictures of a movie: top-down rows of packed BGR, frame after frame.
std::vector<std::uint8_t> reference_pictures(const std::filesystem::path& movie) {
  const std::filesystem::path raw = movie.string() + ".bgr";
  // ASSERT needs a function returning void, so a failed run is noted and the test goes on. The
  // missing pictures then show up in same_picture as too few frames.
  EXPECT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-f", "rawvideo",
                                  "-pix_fmt", "bgr24", raw.string()}),
            0);
  return read_all(raw);
}

// The bottom-up rows of a decoded frame against frame `n` of ffmpeg's pictures.
::testing::AssertionResult same_picture(const norv::MovieFrame& frame, const std::vector<std::uint8_t>& reference,
                                        int n) {
  const std::size_t pictureBytes = std::size_t{kWidth} * kHeight * 3;
  // Frame n ends at pictureBytes * (n + 1). A picture is 46 * 30 * 3 = 4140 bytes, so frame 5
  // needs 24840. This check must come before the reads below.
  if (reference.size() < pictureBytes * (n + 1)) return ::testing::AssertionFailure() << "ffmpeg gave too few frames";
  if (frame.width != kWidth || frame.height != kHeight) return ::testing::AssertionFailure() << "size";
  for (int y = 0; y < kHeight; ++y) {
    // The decoded rows run bottom-up, so y = 0 is stored row 29. They also step by the padded
    // stride, at least 140 bytes for 24-bit pixels, while ffmpeg's rows are packed at 138.
    const std::uint8_t* row = frame.bits.data() + frame.stride * static_cast<std::size_t>(kHeight - 1 - y);
    const std::uint8_t* expected = reference.data() + pictureBytes * n + std::size_t{kWidth} * 3 * y;
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t pixel[3];
      if (frame.bitCount == 8) {
        // Palette entries are 4 bytes long, with the colours in the same order as in ffmpeg's
        // bgr24, so the fourth byte is left out of the comparison.
        for (int c = 0; c < 3; ++c) pixel[c] = frame.palette[4 * row[x] + c];
      } else {
        for (int c = 0; c < 3; ++c) pixel[c] = row[3 * x + c];
      }
      for (int c = 0; c < 3; ++c) {
        if (pixel[c] != expected[3 * x + c]) {
          return ::testing::AssertionFailure() << "frame " << n << " differs at " << x << "," << y
                                             << ": " << int{pixel[c]} << " against " << int{expected[3 * x + c]};
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class MovieDecodeTest : public ::testing::TestWithParam<MovieCase> {};

TEST_P(MovieDecodeTest, FramesMatchFfmpegInAnyOrder) {
  ASSERT_TRUE(norv::test::have_tool("ffmpeg"));
  const MovieCase& movieCase = GetParam();
  const std::filesystem::path folder = norv::test::fresh_dir(movieCase.name);
  const std::filesystem::path movie = folder / movieCase.file;
  // The tone gives the decoder a second stream to tell from the video. Rows with -an leave it out
  // of the file.
  std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                      "testsrc2=size=46x30:rate=25:duration=0.24", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=8000:duration=0.24"};
  command.insert(command.end(), movieCase.encode.begin(), movieCase.encode.end());
  command.push_back(movie.string());
  ASSERT_EQ(norv::test::run_tool(command), 0);
  const std::vector<std::uint8_t> reference = reference_pictures(movie);

  DWORD error = 0;
  const std::unique_ptr<norv::MovieDecoder> decoder = norv::MovieDecoder::open(movie.string(), &error);
  ASSERT_TRUE(decoder) << error;
  const int video = decoder->first_video_stream();
  ASSERT_GE(video, 0);
  const norv::MovieStreamInfo info = decoder->stream(video);
  EXPECT_EQ(info.codec, movieCase.codec);
  EXPECT_EQ(info.width, kWidth);
  EXPECT_EQ(info.height, kHeight);
  EXPECT_EQ(info.paletted, movieCase.paletted);
  EXPECT_EQ(decoder->count_frames(video), kFrames);

  // Forwards, the same frame again, backwards, and a jump ahead.
  for (const int n : {0, 1, 2, 2, 5, 3, 0, 4}) {
    norv::MovieFrame frame;
    // Codecs such as mpeg1video store changes between frames, so a step back from 5 to 3 cannot
    // build on the current picture. Decoding has to start again from an earlier complete frame.
    ASSERT_TRUE(decoder->decode_frame(video, n, frame, movieCase.paletted)) << n;
    EXPECT_EQ(frame.bitCount, movieCase.paletted ? 8 : 24);
    EXPECT_EQ(frame.stride % 4, 0U);
    EXPECT_TRUE(same_picture(frame, reference, n));
  }
  norv::MovieFrame beyond;
  // Frames count from 0, so kFrames is the first number past the end. An unknown stream is
  // likewise refused and not replaced by another.
  EXPECT_FALSE(decoder->decode_frame(video, kFrames, beyond));
  EXPECT_FALSE(decoder->decode_frame(video + 100, 0, beyond));
}

// The arguments go between the inputs and the output file, and the codec is the name the decoder
// should report. The function at the end names each test after its row instead of its number.
INSTANTIATE_TEST_SUITE_P(
    Movies, MovieDecodeTest,
    ::testing::Values(
        MovieCase{"avi_bgr24", "a.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le"}, "rawvideo", false},
        MovieCase{"avi_pal8", "a.avi", {"-c:v", "rawvideo", "-pix_fmt", "pal8", "-c:a", "pcm_u8"}, "rawvideo", true},
        MovieCase{"avi_mjpeg", "a.avi", {"-c:v", "mjpeg", "-q:v", "3", "-an"}, "mjpeg", false},
        MovieCase{"mpeg1", "a.mpg", {"-c:v", "mpeg1video", "-q:v", "4", "-c:a", "mp2"}, "mpeg1video", false},
        MovieCase{"mov_qtrle", "a.mov", {"-c:v", "qtrle", "-an"}, "qtrle", false},
        MovieCase{"gif", "a.gif", {"-an"}, "gif", false}),
    [](const ::testing::TestParamInfo<MovieCase>& param) { return std::string(param.param.name); });

TEST(MovieDecode, FilesThatAreNoMoviesAreRefused) {
  const std::filesystem::path folder = norv::test::fresh_dir("not_movies");
  const std::filesystem::path text = folder / "a.avi";
  // The text opens with RIFF as a real AVI does, so matching those four bytes is not enough to
  // accept a file.
  std::ofstream(text) << "RIFF this is not a movie at all";
  DWORD error = 0;
  EXPECT_FALSE(norv::MovieDecoder::open(text.string(), &error));
  EXPECT_NE(error, 0U);
  EXPECT_FALSE(norv::MovieDecoder::open((folder / "missing.avi").string(), &error));
  EXPECT_NE(error, 0U);
  // A playlist naming another file is not followed.
  const std::filesystem::path list = folder / "list.m3u8";
  std::ofstream(list) << "#EXTM3U\n#EXTINF:1,\n" << text.string() << "\n";
  EXPECT_FALSE(norv::MovieDecoder::open(list.string(), &error));
}

}  // namespace

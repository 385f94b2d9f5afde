// AVI files through the AVIFile and ICxxx calls, checked against ffmpeg and ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "win/vfw.h"

namespace {

// A row of 46 pixels takes 138 bytes, which is no multiple of four. Stored rows therefore carry
// two bytes of padding, and a reader that forgets them gives a skewed picture.
constexpr int kWidth = 46;
constexpr int kHeight = 30;
// The size of a packed picture without padding, 46 * 30 * 3 = 4140 bytes; frame n of ffmpeg's raw
// output starts at n times this.
constexpr std::size_t kPicture = std::size_t{kWidth} * kHeight * 3;

// A file that cannot be opened gives an empty vector, which the size checks in the tests then
// report.
std::vector<std::uint8_t> read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failing tool marks the test as failed but does not stop it. Newlines and commas at the end are
// stripped so that ffprobe's CSV lines can be compared as plain strings.
std::string run(const std::vector<std::string>& argv) {
  std::string output;
  EXPECT_EQ(norv::test::run_tool(argv, &output), 0);
  while (!output.empty() && (output.back() == '\n' || output.back() == ',')) output.pop_back();
  return output;
}

// Makes `frames` pictures at 25 a second, 5 frames being 0.2 seconds, and a tone of the same
// length. The size in the command repeats kWidth and kHeight and must change with them. The
// `encode` arguments come after both inputs and so apply to the output file. A failed assertion
// leaves only this helper, not the test that called it.
void make_movie(const std::filesystem::path& movie, const std::vector<std::string>& encode, int frames) {
  std::vector<std::string> command = {
      "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
      "testsrc2=size=46x30:rate=25:duration=" + std::to_string(frames / 25.0), "-f", "lavfi", "-i",
      "sine=frequency=440:sample_rate=8000:duration=" + std::to_string(frames / 25.0)};
  command.insert(command.end(), encode.begin(), encode.end());
  command.push_back(movie.string());
  ASSERT_EQ(norv::test::run_tool(command), 0);
}

// ffmpeg's pictures of a movie: top-down packed BGR rows, frame after frame.
std::vector<std::uint8_t> ffmpeg_pictures(const std::filesystem::path& movie) {
  const std::filesystem::path raw = movie.string() + ".bgr";
  // With passthrough ffmpeg neither repeats nor drops frames to keep a steady rate, so the raw
  // file holds one picture for each decoded frame and can be indexed by frame number.
  run({"ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgr24", raw.string()});
  return read_all(raw);
}

// A packed bottom-up 24-bit or 8-bit frame as top-down packed BGR rows.
std::vector<std::uint8_t> top_down_bgr(const void* packed) {
  // Copied out rather than read in place, so the packed bytes need no particular alignment.
  BITMAPINFOHEADER header{};
  std::memcpy(&header, packed, sizeof header);
  const auto* table = static_cast<const std::uint8_t*>(packed) + sizeof header;
  // An 8-bit frame is expected to carry a full table of 256 entries of four bytes between the
  // header and the pixels.
  const std::size_t tableSize = header.biBitCount == 8 ? 1024 : 0;
  const auto* bits = table + tableSize;
  // Rounds the bits of a row up to whole 32-bit words: 46 pixels of 24 bits are 1104 bits, so 35
  // words or 140 bytes; at 8 bits they are 368 bits, 12 words or 48 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  std::vector<std::uint8_t> out;
  // The last stored row is the top of the picture, so walking backwards gives ffmpeg's order. This
  // relies on a positive height.
  for (LONG y = header.biHeight - 1; y >= 0; --y) {
    const std::uint8_t* row = bits + stride * static_cast<std::size_t>(y);
    for (LONG x = 0; x < header.biWidth; ++x) {
      // Table entries and 24-bit pixels both store blue, green, red, so the same channel index
      // serves both. The fourth byte of an entry is skipped.
      for (int c = 0; c < 3; ++c) out.push_back(header.biBitCount == 8 ? table[4 * row[x] + c] : row[3 * x + c]);
    }
  }
  return out;
}

// Peak signal-to-noise ratio in decibels; `b` must be at least as long as `a`. Equal pictures
// answer 99 in place of infinity. For one picture of 4140 bytes the closest unequal result, a
// single byte off by one, is about 84.3, so asking for 99 asks for equality.
double psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) squared += (a[i] - b[i]) * (a[i] - b[i]);
  if (squared == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squared);
}

// `name` serves as both the test's name and its folder. `exact` chooses a byte comparison over the
// one by psnr.
struct ReadCase {
  const char* name;
  std::vector<std::string> encode;
  WORD bitCount;  // of the frames given by default
  bool exact;
};

class AviReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(AviReadTest, StreamsAndFramesMatchFfprobeAndFfmpeg) {
  ASSERT_TRUE(norv::test::have_tool("ffmpeg"));
  const ReadCase& readCase = GetParam();
  const std::filesystem::path movie = norv::test::fresh_dir(readCase.name) / "a.avi";
  make_movie(movie, readCase.encode, 5);
  // Decoded by ffmpeg before the file is opened through AVIFile, so the reference owes nothing to
  // the calls under test.
  const std::vector<std::uint8_t> reference = ffmpeg_pictures(movie);
  const std::string probed = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "stream=nb_frames,r_frame_rate", "-of", "csv=p=0", movie.string()});

  AVIFileInit();
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpenA(&file, movie.string().c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM video = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
  AVISTREAMINFOA info{};
  ASSERT_EQ(AVIStreamInfoA(video, &info, sizeof info), AVIERR_OK);
  // ffprobe prints the rate as a fraction and then the frame count, here "25/1,5". The
  // whole-number division reduces rate and scale to that form and works only for whole frame
  // rates.
  EXPECT_EQ(probed, std::to_string(info.dwRate / info.dwScale) + "/1," + std::to_string(info.dwLength));
  EXPECT_EQ(AVIStreamLength(video), 5);

  PGETFRAME reader = AVIStreamGetFrameOpen(video, nullptr);
  ASSERT_NE(reader, nullptr);
  // Jumps forward, steps back, then asks for the last frame twice. In MPEG-1 a frame can depend on
  // earlier ones, so a reader that only decoded the next frame in the file would give wrong
  // pictures here.
  for (const LONG n : {0, 3, 1, 4, 4}) {
    const void* frame = AVIStreamGetFrame(reader, n);
    ASSERT_NE(frame, nullptr) << n;
    EXPECT_EQ(static_cast<const BITMAPINFOHEADER*>(frame)->biBitCount, readCase.bitCount);
    const std::vector<std::uint8_t> picture = top_down_bgr(frame);
    ASSERT_EQ(picture.size(), kPicture);
    // The expected picture is found by frame number and not by the order of the requests.
    const std::span<const std::uint8_t> expected(reference.data() + kPicture * static_cast<std::size_t>(n), kPicture);
    if (readCase.exact) {
      EXPECT_TRUE(std::equal(picture.begin(), picture.end(), expected.begin())) << n;
    } else {
      EXPECT_GE(psnr(picture, expected), 99) << n;  // the same decoder and conversion as ffmpeg's
    }
  }
  // Frames count from 0, so 5 is the first position past the end and must give no picture.
  EXPECT_EQ(AVIStreamGetFrame(reader, 5), nullptr);
  // Released from the inside out: the frame reader, the stream it reads, the file, then the
  // library opened by AVIFileInit.
  AVIStreamGetFrameClose(reader);
  AVIStreamRelease(video);
  AVIFileRelease(file);
  AVIFileExit();
}

// The raw cases cover 24-bit frames and frames with a colour table, with 16-bit and 8-bit sound
// beside them. The compressed ones must come out as 24-bit frames, and the MPEG-1 movie has no
// sound stream at all.
INSTANTIATE_TEST_SUITE_P(
    Movies, AviReadTest,
    ::testing::Values(ReadCase{"bgr24", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le"}, 24, true},
                      ReadCase{"pal8", {"-c:v", "rawvideo", "-pix_fmt", "pal8", "-c:a", "pcm_u8"}, 8, true},
                      ReadCase{"mjpeg", {"-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le"}, 24, false},
                      ReadCase{"mpeg1", {"-c:v", "mpeg1video", "-q:v", "4", "-an"}, 24, false}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// A bottom-up 24-bit picture whose pixels depend on the frame number.
std::vector<std::uint8_t> test_bits(int frame) {
  // 46 * 3 = 138 rounded up to 140; the two spare bytes of each row stay 0.
  const std::size_t stride = (kWidth * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> bits(stride * kHeight, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Every coordinate changes the value, so swapped channels, flipped rows or the wrong frame
      // show up. For x = 1, y = 2, c = 1, frame 3 it is 5 + 14 + 40 + 90 = 149; larger sums wrap
      // at 256. Row y = 0 is the bottom of the picture.
      for (int c = 0; c < 3; ++c) bits[stride * y + 3 * x + c] = static_cast<std::uint8_t>(x * 5 + y * 7 + c * 40 + frame * 30);
    }
  }
  return bits;
}

// Puts a header before the bits so that the written pictures go through the same flip and padding
// removal as the frames read back, and can be compared with ffmpeg's output.
std::vector<std::uint8_t> top_down(const std::vector<std::uint8_t>& bits) {
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, static_cast<DWORD>(bits.size()),
                          0, 0, 0, 0};
  std::vector<std::uint8_t> packed(sizeof header);
  std::memcpy(packed.data(), &header, sizeof header);
  packed.insert(packed.end(), bits.begin(), bits.end());
  return top_down_bgr(packed.data());
}

// Writes `frames` frames (and, with sound, a second of 8-bit sound) into a new movie.
void write_movie(const std::filesystem::path& movie, int frames, bool sound, DWORD sound_start = 0) {
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpenA(&file, movie.string().c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
  AVISTREAMINFOA info{};
  info.fccType = streamtypeVIDEO;
  // Rate over scale is frames a second, here 15, which the tests later look for as "15/1".
  info.dwScale = 1;
  info.dwRate = 15;
  PAVISTREAM video = nullptr;
  ASSERT_EQ(AVIFileCreateStreamA(file, &video, &info), AVIERR_OK);
  BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // The format comes before the first frame, because the frames are written as bare bits with no
  // header to describe them.
  ASSERT_EQ(AVIStreamSetFormat(video, 0, &header, sizeof header), AVIERR_OK);
  for (int i = 0; i < frames; ++i) {
    std::vector<std::uint8_t> bits = test_bits(i);
    ASSERT_EQ(AVIStreamWrite(video, i, 1, bits.data(), static_cast<LONG>(bits.size()), AVIIF_KEYFRAME, nullptr,
                             nullptr),
              AVIERR_OK);
  }
  // Samples are only appended.
  std::vector<std::uint8_t> bits = test_bits(0);
  // Position 0 is taken once a frame has been written, so this expects `frames` to be at least 1.
  EXPECT_EQ(AVIStreamWrite(video, 0, 1, bits.data(), static_cast<LONG>(bits.size()), 0, nullptr, nullptr), AVIERR_BADPARAM);
  if (sound) {
    AVISTREAMINFOA audio{};
    audio.fccType = streamtypeAUDIO;
    audio.dwScale = 1;
    audio.dwRate = 8000;
    // With one byte a sample, stream positions, samples and bytes are all the same count.
    audio.dwSampleSize = 1;
    audio.dwStart = sound_start;
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileCreateStreamA(file, &stream, &audio), AVIERR_OK);
    // PCM, one channel, 8000 samples and 8000 bytes a second, blocks of one byte, 8 bits a sample,
    // no extra bytes.
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    ASSERT_EQ(AVIStreamSetFormat(stream, 0, &wave, sizeof wave), AVIERR_OK);
    std::vector<std::uint8_t> samples(8000);
    // A sine around 128, the middle of unsigned 8-bit sound, between 28 and 228. Other tests work
    // out the expected sample from the same formula, so both must change together.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(128 + 100 * std::sin(i * 0.3));
    ASSERT_EQ(AVIStreamWrite(stream, 0, 8000, samples.data(), 8000, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
    AVIStreamRelease(stream);
  }
  // The callers hand the movie to other programs as soon as this returns, so the streams and the
  // file are all released here.
  AVIStreamRelease(video);
  AVIFileRelease(file);
}

// ffprobe prints the fields in its own order, the rate before the count, whatever order they are
// asked for in: "15/1,3" for three frames.
std::string probe_video(const std::filesystem::path& movie) {
  return run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=nb_frames,r_frame_rate",
              "-of", "csv=p=0", movie.string()});
}

TEST(AviFile, WrittenMoviesReadInFfmpegAndSurviveAnAppend) {
  ASSERT_TRUE(norv::test::have_tool("ffprobe"));
  const std::filesystem::path movie = norv::test::fresh_dir("written") / "w.avi";
  write_movie(movie, 3, true);
  EXPECT_EQ(probe_video(movie), "15/1,3");
  std::vector<std::uint8_t> decoded = ffmpeg_pictures(movie);
  // The size is asserted before the loop, which steps through the buffer a picture at a time and
  // would run past a short one.
  ASSERT_EQ(decoded.size(), 3 * kPicture);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::equal(decoded.begin() + i * kPicture, decoded.begin() + (i + 1) * kPicture, top_down(test_bits(i)).begin()));
  }
  // A digest of the decoded sound, to be compared with the one taken after the append.
  const std::string soundBefore = run({"ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:a", "-f", "md5", "-"});

  // Appending a frame rewrites the file; the sound stream's chunks and index entries stay.
  PAVIFILE file = nullptr;
  // Opened for reading and writing without OF_CREATE, which would start an empty file.
  ASSERT_EQ(AVIFileOpenA(&file, movie.string().c_str(), OF_READWRITE, nullptr), AVIERR_OK);
  PAVISTREAM video = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
  std::vector<std::uint8_t> bits = test_bits(3);
  // Frames 0 to 2 exist, so 3 is the next free position and the only one where this counts as
  // appending.
  EXPECT_EQ(AVIStreamWrite(video, 3, 1, bits.data(), static_cast<LONG>(bits.size()), AVIIF_KEYFRAME, nullptr, nullptr),
            AVIERR_OK);
  AVIStreamRelease(video);
  AVIFileRelease(file);
  EXPECT_EQ(probe_video(movie), "15/1,4");
  decoded = ffmpeg_pictures(movie);
  ASSERT_EQ(decoded.size(), 4 * kPicture);
  EXPECT_TRUE(std::equal(decoded.begin() + 3 * kPicture, decoded.end(), top_down(test_bits(3)).begin()));
  EXPECT_EQ(run({"ffmpeg", "-v", "error", "-i", movie.string(), "-map", "0:a", "-f", "md5", "-"}), soundBefore);

  // The sound reads back sample-addressed.
  ASSERT_EQ(AVIFileOpenA(&file, movie.string().c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM audio = nullptr;
  ASSERT_EQ(AVIFileGetStream(file, &audio, streamtypeAUDIO, 0), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(audio), 8000);
  std::vector<std::uint8_t> samples(100);
  LONG bytes = 0;
  LONG read = 0;
  // Only positions 7950 to 7999 are left, so a request for 100 samples succeeds with 50 and does
  // not fail.
  ASSERT_EQ(AVIStreamRead(audio, 7950, 100, samples.data(), 100, &bytes, &read), AVIERR_OK);
  EXPECT_EQ(read, 50);
  EXPECT_EQ(samples[0], static_cast<std::uint8_t>(128 + 100 * std::sin(7950 * 0.3)));
  AVIStreamRelease(audio);
  AVIFileRelease(file);
}

// A sound stream that starts late is read by the same positions its start and length give,
// and a whole-file save keeps every sample of it.
TEST(AviFile, SoundThatStartsLateReadsFromItsStart) {
  const std::filesystem::path folder = norv::test::fresh_dir("late-sound");
  const std::filesystem::path movie = folder / "late.avi";
  // Static, so the lambda below can use it without capturing it. The sound covers positions 500 to
  // 8499.
  static constexpr LONG kStart = 500;
  write_movie(movie, 2, true, kStart);
  // Run on the movie and again on its copy, so both must meet the same expectations. Its
  // assertions leave only the lambda when they fail.
  auto expect_sound = [](const std::filesystem::path& path) {
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, path.string().c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM audio = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &audio, streamtypeAUDIO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamStart(audio), kStart);
    EXPECT_EQ(AVIStreamLength(audio), 8000);
    std::vector<std::uint8_t> samples(100);
    LONG bytes = 0;
    LONG read = 0;
    // One position before the start is refused as a whole, although the ten samples asked for
    // would reach into the sound.
    EXPECT_EQ(AVIStreamRead(audio, kStart - 1, 10, samples.data(), 100, &bytes, &read), AVIERR_NODATA);
    ASSERT_EQ(AVIStreamRead(audio, kStart, 10, samples.data(), 100, &bytes, &read), AVIERR_OK);
    EXPECT_EQ(read, 10);
    EXPECT_EQ(samples[1], static_cast<std::uint8_t>(128 + 100 * std::sin(1 * 0.3)));
    // Position 8490 is sample 7990 of the sound, so ten samples remain and the last one read is
    // number 7999.
    ASSERT_EQ(AVIStreamRead(audio, kStart + 7990, 100, samples.data(), 100, &bytes, &read), AVIERR_OK);
    EXPECT_EQ(read, 10);
    EXPECT_EQ(samples[9], static_cast<std::uint8_t>(128 + 100 * std::sin(7999 * 0.3)));
    // The end is the start plus the length: 8500 is the first position without sound, while 8499
    // still has some.
    EXPECT_EQ(AVIStreamRead(audio, kStart + 8000, 1, samples.data(), 100, &bytes, &read), AVIERR_NODATA);
    AVIStreamRelease(audio);
    AVIFileRelease(file);
  };
  expect_sound(movie);

  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpenA(&file, movie.string().c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM streams[2] = {};
  ASSERT_EQ(AVIFileGetStream(file, &streams[0], streamtypeVIDEO, 0), AVIERR_OK);
  ASSERT_EQ(AVIFileGetStream(file, &streams[1], streamtypeAUDIO, 0), AVIERR_OK);
  // Zeroed options name no compressor for either stream.
  AVICOMPRESSOPTIONS options[2] = {};
  LPAVICOMPRESSOPTIONS chosen[2] = {&options[0], &options[1]};
  const std::filesystem::path copy = folder / "copy.avi";
  // The array form of the save call, with no callback for progress; the test below uses the form
  // that takes streams and options in pairs.
  EXPECT_EQ(AVISaveVA(copy.string().c_str(), nullptr, nullptr, 2, streams, chosen), AVIERR_OK);
  AVIStreamRelease(streams[0]);
  AVIStreamRelease(streams[1]);
  AVIFileRelease(file);
  expect_sound(copy);
}

TEST(AviFile, SavedThroughACompressorDecodesCloseToTheSource) {
  const std::filesystem::path folder = norv::test::fresh_dir("compressed");
  const std::filesystem::path source = folder / "s.avi";
  const std::filesystem::path target = folder / "t.avi";
  write_movie(source, 4, true);
  // AVISaveOptions gets its choices from these variables here, so the test needs no one to answer
  // a dialog. Video for Windows qualities run up to 10000.
  setenv("NORV_AVI_COMPRESSOR", "MJPG", 1);
  setenv("NORV_AVI_QUALITY", "9000", 1);
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpenA(&file, source.string().c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM streams[2] = {};
  ASSERT_EQ(AVIFileGetStream(file, &streams[0], streamtypeVIDEO, 0), AVIERR_OK);
  ASSERT_EQ(AVIFileGetStream(file, &streams[1], streamtypeAUDIO, 0), AVIERR_OK);
  AVICOMPRESSOPTIONS options[2] = {};
  LPAVICOMPRESSOPTIONS chosen[2] = {&options[0], &options[1]};
  ASSERT_TRUE(AVISaveOptions(nullptr, 0, 2, streams, chosen));
  EXPECT_EQ(options[0].fccHandler, mmioFOURCC('M', 'J', 'P', 'G'));
  // The choice of compressor applies to the video only; the sound keeps a handler of 0.
  EXPECT_EQ(options[1].fccHandler, 0U);
  std::vector<int> percents;
  // The progress callback is a plain function pointer, which a lambda with captures cannot become,
  // so it reaches the local vector through this static pointer. The pointer is good only while
  // this test runs.
  static std::vector<int>* seen = nullptr;
  seen = &percents;
  // FALSE from the callback lets the save go on; TRUE would ask for it to be cancelled.
  ASSERT_EQ(AVISaveA(target.string().c_str(), nullptr, [](int percent) -> BOOL { seen->push_back(percent); return FALSE; },
                     2, streams[0], chosen[0], streams[1], chosen[1]),
            AVIERR_OK);
  EXPECT_FALSE(percents.empty());
  // Stands for a user who leaves the dialog with Cancel. The variables are removed right after, so
  // that later tests do not see them.
  setenv("NORV_AVI_SAVE_OPTIONS", "cancel", 1);
  EXPECT_FALSE(AVISaveOptions(nullptr, 0, 2, streams, chosen));
  unsetenv("NORV_AVI_SAVE_OPTIONS");
  unsetenv("NORV_AVI_COMPRESSOR");
  unsetenv("NORV_AVI_QUALITY");
  AVIStreamRelease(streams[0]);
  AVIStreamRelease(streams[1]);
  AVIFileRelease(file);

  EXPECT_EQ(probe_video(target), "15/1,4");
  EXPECT_EQ(run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of",
                 "csv=p=0", target.string()}),
            "mjpeg");
  const std::vector<std::uint8_t> decoded = ffmpeg_pictures(target);
  ASSERT_EQ(decoded.size(), 4 * kPicture);
  for (int i = 0; i < 4; ++i) {
    const std::vector<std::uint8_t> expected = top_down(test_bits(i));
    // Motion JPEG loses detail, so the pictures need only be close: 30 dB is a mean squared error
    // of about 65, or some 8 levels a byte.
    EXPECT_GE(psnr(std::span(decoded).subspan(i * kPicture, kPicture), expected), 30.0) << i;
  }
  // The sound was not to be compressed, so its decoded samples must be the same in both files.
  EXPECT_EQ(run({"ffmpeg", "-v", "error", "-i", target.string(), "-map", "0:a", "-f", "md5", "-"}),
            run({"ffmpeg", "-v", "error", "-i", source.string(), "-map", "0:a", "-f", "md5", "-"}));
}

TEST(AviFile, CompressorListComesFromTheEncoders) {
  ICINFO info{};
  std::vector<DWORD> handlers;
  // Counts up until ICInfo answers 0, which marks the end of the list.
  for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info) != 0; ++i) handlers.push_back(info.fccHandler);
  EXPECT_NE(std::find(handlers.begin(), handlers.end(), mmioFOURCC('M', 'J', 'P', 'G')), handlers.end());
  // Asked for in small letters although the list gives capitals: the handler code has to be
  // matched without regard to case.
  HIC compressor = ICOpen(ICTYPE_VIDEO, mmioFOURCC('m', 'j', 'p', 'g'), ICMODE_QUERY);
  ASSERT_NE(compressor, nullptr);
  // Success is the number of bytes filled in, not a status code.
  EXPECT_EQ(ICGetInfo(compressor, &info, sizeof info), static_cast<LRESULT>(sizeof info));
  EXPECT_EQ(std::u16string(info.szName), u"mjpeg");
  EXPECT_NE(info.dwFlags & VIDCF_QUALITY, 0U);
  struct Query {
    WORD bitCount;
    LRESULT answer;
  };
  // Depths of 1 and 4 bits must be refused and those from 8 to 32 accepted.
  for (const Query query : {Query{1, ICERR_BADFORMAT}, Query{4, ICERR_BADFORMAT}, Query{8, ICERR_OK},
                            Query{16, ICERR_OK}, Query{24, ICERR_OK}, Query{32, ICERR_OK}}) {
    // Width and height are both odd, so a compressor that took only even sizes would fail the
    // accepted depths.
    BITMAPINFOHEADER input{sizeof(BITMAPINFOHEADER), 721, 487, 1, query.bitCount, BI_RGB, 0, 0, 0, 256, 0};
    EXPECT_EQ(ICSendMessage(compressor, ICM_COMPRESS_QUERY, reinterpret_cast<DWORD_PTR>(&input), 0), query.answer)
        << query.bitCount;
  }
  EXPECT_EQ(ICClose(compressor), ICERR_OK);
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioFOURCC('n', 'o', 'n', 'e'), ICMODE_COMPRESS), nullptr);
}

TEST(AviFile, DamagedFilesFailCleanly) {
  const std::filesystem::path folder = norv::test::fresh_dir("damaged");
  const std::filesystem::path movie = folder / "w.avi";
  write_movie(movie, 3, true);
  const std::vector<std::uint8_t> whole = read_all(movie);
  // Cut inside the headers, inside the frames, inside the index; and a header that claims more.
  for (const std::size_t cut : {std::size_t{11}, std::size_t{100}, whole.size() / 2, whole.size() - 20}) {
    const std::filesystem::path damaged = folder / ("cut" + std::to_string(cut) + ".avi");
    // The stream is a temporary that is closed at the end of this statement, so the shortened file
    // is complete on disk before it is opened below.
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(cut));
    PAVIFILE file = nullptr;
    const HRESULT opened = AVIFileOpenA(&file, damaged.string().c_str(), OF_READ, nullptr);
    // Picks out the cuts at 11 and 100 bytes, which end inside the headers and leave nothing to
    // open. The other two are far larger, as the frames and the sound alone take over 20000 bytes.
    if (cut < 200) {
      EXPECT_EQ(opened, AVIERR_BADFORMAT) << cut;
      continue;
    }
    ASSERT_EQ(opened, AVIERR_OK) << cut;
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &video, streamtypeVIDEO, 0), AVIERR_OK);
    // Only the frames that are there whole are offered.
    EXPECT_LE(AVIStreamLength(video), 3);
    PGETFRAME reader = AVIStreamGetFrameOpen(video, nullptr);
    // However many frames the stream claims to have, each of them must decode; a count that
    // included a frame cut short would fail here.
    for (LONG n = 0; n < AVIStreamLength(video); ++n) EXPECT_NE(AVIStreamGetFrame(reader, n), nullptr);
    AVIStreamGetFrameClose(reader);
    AVIStreamRelease(video);
    AVIFileRelease(file);
  }
}

}  // namespace

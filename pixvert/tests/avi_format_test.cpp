// The AVI translator against movies made and read by ffmpeg and ffprobe: frames loaded one by
// one, frames saved, overwritten and appended, movies copied, recompressed and given sound, the
// frame rate patched, and damaged movies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "pixvert/formats/avi/avi_format.h"
#include "pixvert/pixel_format.h"
#include "support/picture_pixels.h"
#include "support/raster_compare.h"
#include "support/translator_fixture.h"
#include "win/com.h"
#include "win/commdlg.h"
#include "win/user.h"

namespace {

using namespace pixvert;
namespace t = pixvert::test;

// The tests drive one AVI translator through its interfaces and let ffmpeg or ffprobe judge the
// result, so neither reading nor writing is checked against itself alone. Movies come either from
// ffmpeg's test source or from seeded pictures that the translator saves. Both sides are then
// turned into top-down RGBA and compared exactly, or by signal-to-noise ratio where a lossy codec
// is involved. The translator remembers the chosen frame between calls, so the order of SetFrame,
// load and save matters throughout.
constexpr int kWidth = 46;
constexpr int kHeight = 30;
// This is ffmpeg's packed frame size, 46 x 30 x 3 = 4140 bytes. The library's own 24-bit rows are
// padded from 138 to 140 bytes, so this constant must not be used to step through its bitmaps.
constexpr std::size_t kPicture = std::size_t{kWidth} * kHeight * 3;

std::vector<std::uint8_t> read_all(const std::string& path) {
  const std::string bytes = t::read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

// A failing tool marks the test as failed but does not stop it, and the caller still gets whatever
// was printed. Trailing newlines and commas are stripped so that the answer can be compared with a
// plain literal.
std::string run(const std::vector<std::string>& argv) {
  std::string output;
  EXPECT_EQ(norv::test::run_tool(argv, &output), 0);
  while (!output.empty() && (output.back() == '\n' || output.back() == ',')) output.pop_back();
  return output;
}

// The csv writer with p=0 leaves out the section name, so the answer is just the values joined by
// commas, such as "rawvideo,30/1,3" for codec, rate and frame count.
std::string probe(const std::string& movie, const std::string& stream, const std::string& entries) {
  return run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "stream=" + entries, "-of",
              "csv=p=0", movie});
}

// ffmpeg decodes the sound before hashing it, so two files agree when their samples agree, even if
// their chunks are laid out differently.
std::string sound_md5(const std::string& movie) {
  return run({"ffmpeg", "-v", "error", "-i", movie, "-map", "0:a", "-f", "md5", "-"});
}

// ffmpeg's pictures of a movie as top-down RGBA, frame after frame.
std::vector<std::vector<std::uint8_t>> ffmpeg_frames(const std::string& movie) {
  const std::string raw = movie + ".bgr";
  // Passthrough hands on each decoded frame once. Without it ffmpeg could repeat or drop frames to
  // suit the output rate, and the frame counts the tests rely on would no longer be the movie's
  // own.
  run({"ffmpeg", "-v", "error", "-y", "-i", movie, "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgr24", raw});
  const std::vector<std::uint8_t> bytes = read_all(raw);
  std::vector<std::vector<std::uint8_t>> frames;
  // Only whole pictures are taken; a remainder shorter than 4140 bytes at the end is ignored.
  for (std::size_t at = 0; at + kPicture <= bytes.size(); at += kPicture) {
    std::vector<std::uint8_t> rgba;
    // Blue, green, red becomes red, green, blue with an opaque fourth byte, the layout the
    // library's pictures are compared in.
    for (std::size_t i = at; i < at + kPicture; i += 3) rgba.insert(rgba.end(), {bytes[i + 2], bytes[i + 1], bytes[i], 255});
    frames.push_back(std::move(rgba));
  }
  return frames;
}

// Peak signal-to-noise ratio in decibels over all bytes, the fourth ones included. Pictures of
// different size, or empty ones, give 0 and so fail any threshold; identical ones give 99 instead
// of a division by zero. A mean squared error of 65.025 gives 10 x log10(65025 / 65.025) = 30, the
// limit used for JPEG frames.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) squared += (a[i] - b[i]) * (a[i] - b[i]);
  return squared == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squared);
}

// A 24-bit picture whose pixels depend on `seed`.
ComPtr<IPixvertImage> picture(int seed) {
  ComPtr<IPixvertImage> image;
  EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, image.put_void()), S_OK);
  EXPECT_EQ(image->Create(kWidth, kHeight, PF_RGB24), S_OK);
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  // Rows must be stepped by the padded length, 140 bytes here, although only 138 are filled;
  // stepping by 138 would skew the picture.
  const std::size_t pitch = GetImageBytesForFormat(PF_RGB24, kWidth);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth * 3; ++x) {
      // Here x counts bytes, not pixels, and the sum wraps at 256: byte 10 of row 2 with seed 7 is
      // 30 + 10 + 280 = 320, stored as 64. The seeds 0 to 9 used here all give different pictures,
      // so a frame stored in the wrong place is noticed.
      bits[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)] = static_cast<BYTE>(x * 3 + y * 5 + seed * 40);
    }
  }
  return image;
}

std::vector<std::uint8_t> rgba(const ComPtr<IPixvertImage>& image) {
  SNorvBitMap* bitmap = nullptr;
  image->GetSNorvBitMap(&bitmap);
  return t::picture_rgba(*bitmap);
}

// The inherited format_ is one translator kept for the whole test, so what it has learned about
// one movie can affect later calls. Tests that need a translator without such knowledge call
// make_format.
class AviFormatTest : public t::TranslatorFixture {
 protected:
  AviFormatTest() : TranslatorFixture(CLSID_AviFormat, "avi") {}

  // Makes a movie of `frames` pictures at 25 a second, with a 440 Hz tone of the same length. The
  // length is passed in seconds, so 5 frames become 0.200000. The `encode` options follow both
  // inputs and therefore apply to the output; "-an" among them leaves the tone out.
  std::string movie(const std::string& name, const std::vector<std::string>& encode, int frames = 5) {
    const std::string file = path(name);
    const std::string seconds = std::to_string(frames / 25.0);
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=46x30:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=8000:duration=" + seconds};
    argv.insert(argv.end(), encode.begin(), encode.end());
    argv.push_back(file);
    EXPECT_EQ(norv::test::run_tool(argv), 0);
    return file;
  }

  // Saves the picture of `seed` as frame `frame`; the two are separate so that an overwritten
  // frame can be told from the first one. The answer of SetFrame is not looked at, so a test sees
  // a refused frame number only through the save's result.
  HRESULT save_frame(IPixvertFormat4* format, const std::string& file, LONG frame, int seed) {
    format->SetFrame(frame);
    ComPtr<IPixvertImage> image = picture(seed);
    return format->Save4(file.c_str(), image.get(), 0);
  }

  // The movie calls are made on the same object as format_, reached through a second interface, so
  // settings made on one side belong to the same translator.
  ComPtr<IPixvertMovie> movie_interface() {
    ComPtr<IPixvertMovie> movieTable;
    EXPECT_EQ(format_->QueryInterface(IID_IPixvertMovie, movieTable.put_void()), S_OK);
    return movieTable;
  }
};

// One kind of movie: the ffmpeg options that make it and the pixel format GetInfo must report for
// it. The name becomes the test's suffix, so it may hold only letters, digits and underscores.
struct LoadCase {
  const char* name;
  std::vector<std::string> encode;
  DWORD produced;
};

class AviLoadTest : public AviFormatTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(AviLoadTest, FramesLoadAsFfmpegDecodesThem) {
  ASSERT_TRUE(norv::test::have_tool("ffmpeg"));
  const std::string file = movie("m.avi", GetParam().encode);
  const auto reference = ffmpeg_frames(file);
  ASSERT_EQ(reference.size(), 5U);
  LONG count = 0;
  EXPECT_EQ(format_->GetFrameCount(file.c_str(), &count), S_OK);
  LONG scale = 0;
  LONG rate = 0;
  EXPECT_EQ(format_->GetFrameRate(file.c_str(), &scale, &rate), S_OK);
  ASSERT_NE(scale, 0);
  // The library answers scale and rate separately while ffprobe prints a fraction. The
  // whole-number division is exact because these movies run at 25 frames a second: rate 25 over
  // scale 1 gives "25/1,5". The check above keeps a zero scale from reaching the division.
  EXPECT_EQ(probe(file, "v:0", "r_frame_rate,nb_frames"), std::to_string(rate / scale) + "/1," + std::to_string(count));
  BITMAPINFOHEADER header{};
  DWORD produced = 0;
  ASSERT_EQ(format_->GetInfo(file.c_str(), &header, &produced), S_OK);
  EXPECT_EQ(produced, GetParam().produced);
  EXPECT_EQ(header.biWidth, kWidth);
  // Forwards, back, the same frame again; in the movie's own format and as 32 bits.
  for (const LONG n : {0, 1, 4, 2, 2}) {
    format_->SetFrame(n);
    for (const DWORD asked : {produced, DWORD{PF_RGBA32}}) {
      const ComPtr<IPixvertImage> frame = load(file, asked);
      ASSERT_TRUE(frame) << n;
      std::vector<std::uint8_t> loaded = rgba(frame);
      // A colour table keeps the movie's own fourth bytes: colours are compared.
      for (std::size_t i = 3; i < loaded.size(); i += 4) loaded[i] = 255;
      EXPECT_TRUE(t::rgba_agree(loaded, reference[static_cast<std::size_t>(n)], kWidth, 0)) << n;
    }
  }
  // Five frames are numbered 0 to 4, so 5 is the first number past the end.
  format_->SetFrame(5);
  load(file, produced, E_FAIL);
  // The frame that is not there is not described either; the movie answers again for frame 0.
  EXPECT_EQ(format_->GetInfo(file.c_str(), &header, &produced), E_FAIL);
  format_->SetFrame(0);
  EXPECT_EQ(format_->GetInfo(file.c_str(), &header, &produced), S_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Movies, AviLoadTest,
    testing::Values(LoadCase{"bgr24", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le"}, PF_RGB24},
                    LoadCase{"pal8", {"-c:v", "rawvideo", "-pix_fmt", "pal8", "-c:a", "pcm_u8"}, PF_PAL8},
                    LoadCase{"mjpeg", {"-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le"}, PF_RGB24},
                    LoadCase{"mpeg1", {"-c:v", "mpeg1video", "-q:v", "4", "-an"}, PF_RGB24}),
    [](const testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

// Follows one uncompressed movie through creation, overwriting and appending. A save is accepted
// for a frame that exists or for the number equal to the count, which appends; anything higher
// would leave a gap and is refused.
TEST_F(AviFormatTest, ThreeFramesSavedThenOneOverwrittenAndOneBeyondTheEndRefused) {
  const std::string file = path("saved.avi");
  // A new movie starts at frame 0; the refused save leaves no file in the way of the next one.
  EXPECT_EQ(save_frame(format_.get(), file, 1, 0), E_INVALIDARG);
  EXPECT_FALSE(std::filesystem::exists(file));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(save_frame(format_.get(), file, i, i), S_OK) << i;
  // No rate was set, so the new movie carries the translator's 30 frames a second.
  EXPECT_EQ(probe(file, "v:0", "codec_name,r_frame_rate,nb_frames"), "rawvideo,30/1,3");
  auto frames = ffmpeg_frames(file);
  ASSERT_EQ(frames.size(), 3U);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(t::rgba_agree(frames[i], rgba(picture(i)), kWidth, 0)) << i;

  // Uncompressed frames of one size take equally many bytes, so an overwrite in place must leave
  // the file's length as it is.
  const auto size = std::filesystem::file_size(file);
  {
    // A translator that knows nothing of the movie yet: the frame it overwrites counts.
    ComPtr<IPixvertFormat4> fresh = make_format();
    EXPECT_EQ(save_frame(fresh.get(), file, 1, 7), S_OK);
    // Frame 2 is the last of three. The new translator was never asked for a count, so accepting
    // this number shows that the save made it learn how long the movie is.
    fresh->SetFrame(2);
    LONG current = 0;
    EXPECT_EQ(fresh->GetFrame(&current), S_OK);
    EXPECT_EQ(current, 2);
  }
  EXPECT_EQ(std::filesystem::file_size(file), size);  // in place
  // Frame 5 can be chosen once a longer movie's count is known.
  LONG count = 0;
  EXPECT_EQ(format_->GetFrameCount(movie("long.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-an"}, 6).c_str(), &count), S_OK);
  EXPECT_EQ(count, 6);
  // The file holds three frames, so 5 is refused although the translator let it be chosen; the
  // count that matters is that of the file being written.
  EXPECT_EQ(save_frame(format_.get(), file, 5, 8), E_INVALIDARG);
  EXPECT_EQ(save_frame(format_.get(), file, 3, 9), S_OK);  // at the end: appended
  frames = ffmpeg_frames(file);
  ASSERT_EQ(frames.size(), 4U);
  // Frame 1 still holds the picture with seed 7, so the later append did not disturb the earlier
  // overwrite.
  EXPECT_TRUE(t::rgba_agree(frames[1], rgba(picture(7)), kWidth, 0));
  EXPECT_TRUE(t::rgba_agree(frames[3], rgba(picture(9)), kWidth, 0));
  EXPECT_EQ(probe(file, "v:0", "nb_frames"), "4");
}

TEST_F(AviFormatTest, OverwritingAnFfmpegMovieKeepsItsSound) {
  const std::string file = movie("sound.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le"});
  // The hash is taken before any frame is written, to be compared once the translator has let go
  // of the file.
  const std::string sound = sound_md5(file);
  {
    ComPtr<IPixvertFormat4> format = make_format();
    LONG count = 0;
    EXPECT_EQ(format->GetFrameCount(file.c_str(), &count), S_OK);
    // Asking for the count first lets frames 2 and 5 be chosen. The movie has five frames, so 2 is
    // overwritten and 5 is added at the end.
    EXPECT_EQ(save_frame(format.get(), file, 2, 3), S_OK);
    EXPECT_EQ(save_frame(format.get(), file, 5, 4), S_OK);  // appended after the last frame
  }  // the translator's end renames its frames in the index: the sound's entries stay
  const auto frames = ffmpeg_frames(file);
  ASSERT_EQ(frames.size(), 6U);
  EXPECT_TRUE(t::rgba_agree(frames[2], rgba(picture(3)), kWidth, 0));
  EXPECT_TRUE(t::rgba_agree(frames[5], rgba(picture(4)), kWidth, 0));
  // Frames and sound share one file and one index, so a misplaced write or a lost index entry
  // would change the decoded samples.
  EXPECT_EQ(sound_md5(file), sound);
  // A frame of another size is not written into the movie.
  ComPtr<IPixvertImage> small;
  ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage, small.put_void()), S_OK);
  ASSERT_EQ(small->Create(10, 10, PF_RGB24), S_OK);
  format_->SetFrame(1);
  EXPECT_EQ(format_->Save4(file.c_str(), small.get(), 0), E_INVALIDARG);
}

TEST_F(AviFormatTest, CompressedFramesAreOnlyAppended) {
  const std::string file = path("mjpeg.avi");
  ASSERT_EQ(format_->SetCompression(static_cast<LONG>(mmioFOURCC('M', 'J', 'P', 'G'))), S_OK);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(save_frame(format_.get(), file, i, i), S_OK) << i;
  // A newly compressed frame need not have the length of the old one, so frame 0 cannot be
  // replaced in place. The probe below confirms that the refusal left both frames and the count of
  // 2 alone.
  EXPECT_EQ(save_frame(format_.get(), file, 0, 5), E_INVALIDARG);
  EXPECT_EQ(probe(file, "v:0", "codec_name,r_frame_rate,nb_frames"), "mjpeg,30/1,2");
  const auto frames = ffmpeg_frames(file);
  ASSERT_EQ(frames.size(), 2U);
  // JPEG loses detail, so the frames are held to 30 decibels instead of being compared exactly.
  for (int i = 0; i < 2; ++i) EXPECT_GE(psnr(frames[i], rgba(picture(i))), 30.0) << i;
}

TEST_F(AviFormatTest, FrameRateIsPatchedInBothHeaders) {
  const std::string file = movie("rate.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_u8"});
  // The arguments are scale, then rate: 2 and 1 mean one frame in two seconds, which ffprobe
  // prints as 1/2. A rate below one frame a second also shows that the pair is kept as a fraction
  // and not rounded to a whole number.
  EXPECT_EQ(format_->SetFileFrameRate(file.c_str(), 2, 1), S_OK);
  LONG scale = 0;
  LONG rate = 0;
  EXPECT_EQ(format_->GetFrameRate(file.c_str(), &scale, &rate), S_OK);
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(rate, 1);
  EXPECT_EQ(probe(file, "v:0", "r_frame_rate"), "1/2");
  EXPECT_EQ(probe(file, "a:0", "sample_rate"), "8000");  // the sound stream's header is left alone
  const std::string text = path("text.avi");
  // The text has RIFF at byte 0 and "AVI " at byte 8, so its first twelve bytes look like a movie
  // while no chunks follow. Patching the rate fails, and Open answers S_FALSE, which a plain
  // success test such as SUCCEEDED would take for a good file.
  std::ofstream(text) << "RIFF....AVI not really";
  EXPECT_EQ(format_->SetFileFrameRate(text.c_str(), 1, 1), E_FAIL);
  EXPECT_EQ(format_->Open(text.c_str()), S_FALSE);
  EXPECT_EQ(format_->Open(file.c_str()), S_OK);
}

TEST_F(AviFormatTest, SlowMovieRecompressedWithSoundKeepsItsRate) {
  const std::string source = movie("slow.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-an"}, 3);
  ASSERT_EQ(format_->SetFileFrameRate(source.c_str(), 2, 1), S_OK);
  const std::string wave = path("tone.wav");
  run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=11025:duration=1", "-c:a",
       "pcm_s16le", wave});
  // The variable picks the compressor without a dialog. It belongs to the process and not to the
  // test, so it is removed right after the call; otherwise later tests would also run with it.
  setenv("NORV_AVI_COMPRESSOR", "MJPG", 1);
  const std::string target = path("recompressed.avi");
  EXPECT_EQ(movie_interface()->WriteMovieEx(target.c_str(), source.c_str(), wave.c_str(), nullptr), S_OK);
  unsetenv("NORV_AVI_COMPRESSOR");
  for (const std::string& file : {source, target}) EXPECT_EQ(probe(file, "v:0", "r_frame_rate"), "1/2") << file;
  EXPECT_EQ(probe(target, "v:0", "codec_name,nb_frames"), "mjpeg,3");
  // Three frames at 1/2 a second last six seconds and the tone only one. Equal hashes show that
  // the sound is added as it is, neither stretched nor padded to the length of the pictures.
  EXPECT_EQ(sound_md5(target), sound_md5(wave));
  const auto original = ffmpeg_frames(source);
  const auto recompressed = ffmpeg_frames(target);
  ASSERT_EQ(recompressed.size(), 3U);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_GE(psnr(recompressed[i], original[i]), 30.0) << i;

  // A WAVE file whose format chunk is longer than a wave format is not added.
  std::vector<std::uint8_t> longFormat = read_all(wave);
  // The format data of this file fills bytes 20 to 35. Four bytes inserted at 36 extend it, and
  // the low byte of the chunk size at offset 16 goes from 16 to 20 to match, so a reader that
  // follows the sizes still finds the next chunk.
  longFormat.insert(longFormat.begin() + 36, {0, 0, 0, 0});
  longFormat[16] = 20;
  const std::string odd = path("odd.wav");
  std::ofstream(odd, std::ios::binary).write(reinterpret_cast<const char*>(longFormat.data()),
                                             static_cast<std::streamsize>(longFormat.size()));
  EXPECT_EQ(movie_interface()->WriteMovieEx(path("second.avi").c_str(), source.c_str(), odd.c_str(), nullptr), E_FAIL);
  setenv("NORV_AVI_SAVE_OPTIONS", "cancel", 1);
  // Cancelling is not an error: the call answers S_FALSE and must leave no target file behind.
  EXPECT_EQ(movie_interface()->WriteMovieEx(path("none.avi").c_str(), source.c_str(), nullptr, nullptr), S_FALSE);
  unsetenv("NORV_AVI_SAVE_OPTIONS");
  EXPECT_FALSE(std::filesystem::exists(path("none.avi")));
}

// Recompressed with the compressor a user chose in the compression-options dialog.
TEST_F(AviFormatTest, RecompressedWithTheCompressorChosenInTheDialog) {
  const std::string source = movie("to-choose.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-an"}, 3);
  std::string title;
  // WriteMovieEx does not return while its dialog is open, so the choices are made from this hook.
  // It stores the caption, picks the entry ending in "(MJPG)", enters 80 and presses OK.
  norv::desktop::set_modal_dialog_hook([&](HWND dialog) {
    char text[64] = {};
    GetWindowTextA(dialog, text, sizeof text);
    title = text;
    HWND list = GetDlgItem(dialog, cmb1);
    const auto count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char label[256] = {};
      SendMessageA(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(label));
      if (std::string(label).ends_with("(MJPG)")) SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
    }
    // Setting the selection with CB_SETCURSEL sends the parent no notification, so the message a
    // user's click would cause is sent by hand. Without it the dialog would not be told of the new
    // choice.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    SetDlgItemTextA(dialog, edt1, "80");
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  });
  const std::string target = path("chosen.avi");
  EXPECT_EQ(movie_interface()->WriteMovieEx(target.c_str(), source.c_str(), nullptr, nullptr), S_OK);
  // The hook holds a reference to the local title, so it must be removed before this test returns.
  norv::desktop::set_modal_dialog_hook({});
  // An empty title would mean that the dialog never appeared and the compressor was chosen some
  // other way.
  EXPECT_EQ(title, "Video Compression");
  EXPECT_EQ(probe(target, "v:0", "codec_name,nb_frames"), "mjpeg,3");
}

TEST_F(AviFormatTest, CopiedMovieHoldsTheSameFramesAndSound) {
  const std::string source = movie("copy-source.avi", {"-c:v", "mjpeg", "-q:v", "2", "-c:a", "pcm_s16le"});
  const std::string target = path("copy.avi");
  EXPECT_EQ(movie_interface()->CopyMovie(target.c_str(), source.c_str()), S_OK);
  // The source is Motion JPEG but the copy is uncompressed: copying decodes the pictures and
  // stores the result, which is why the frames can be compared exactly below.
  EXPECT_EQ(probe(target, "v:0", "codec_name,nb_frames"), "rawvideo,5");
  const auto original = ffmpeg_frames(source);
  const auto copied = ffmpeg_frames(target);
  ASSERT_EQ(copied.size(), original.size());
  for (std::size_t i = 0; i < copied.size(); ++i) EXPECT_TRUE(t::rgba_agree(copied[i], original[i], kWidth, 0)) << i;
  EXPECT_EQ(sound_md5(target), sound_md5(source));
  // Two refused pairs: a movie copied onto itself, and an empty destination name.
  for (const auto& [to, from] : {std::pair{target, target}, std::pair{std::string(), source}}) {
    EXPECT_EQ(movie_interface()->CopyMovie(to.c_str(), from.c_str()), E_INVALIDARG);
  }
  EXPECT_EQ(movie_interface()->CopyMovie(target.c_str(), path("missing.avi").c_str()), E_INVALIDARG);

  // A compressed movie whose second frame is larger than its first is not copied.
  const std::string mixed = path("mixed.avi");
  {
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, mixed.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
    info.dwScale = 1;
    info.dwRate = 25;
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileCreateStreamA(file, &stream, &info), AVIERR_OK);
    // The stream's format promises 46 x 30 pictures for all of its frames; the second one written
    // below is a JPEG of 92 x 60.
    BITMAPINFOHEADER format{sizeof format, kWidth, kHeight, 1, 24, info.fccHandler, 0, 0, 0, 0, 0};
    EXPECT_EQ(AVIStreamSetFormat(stream, 0, &format, sizeof format), AVIERR_OK);
    for (const int scale : {1, 2}) {
      const std::string still = path("still" + std::to_string(scale) + ".jpg");
      run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
           "testsrc2=size=" + std::to_string(kWidth * scale) + "x" + std::to_string(kHeight * scale), "-frames:v", "1",
           still});
      std::vector<std::uint8_t> jpeg = read_all(still);
      // The scale also gives the position: 1 writes frame 0 and 2 writes frame 1. Each JPEG stands
      // alone, so both are marked as key frames.
      EXPECT_EQ(AVIStreamWrite(stream, scale - 1, 1, jpeg.data(), static_cast<LONG>(jpeg.size()), AVIIF_KEYFRAME,
                               nullptr, nullptr),
                AVIERR_OK);
    }
    // The stream is released before its file, and both before CopyMovie opens the movie, since the
    // file is completed only when the last reference to it goes.
    AVIStreamRelease(stream);
    AVIFileRelease(file);
  }
  EXPECT_EQ(movie_interface()->CopyMovie(path("mixed-copy.avi").c_str(), mixed.c_str()), E_FAIL);
}

TEST_F(AviFormatTest, CapabilitiesAndCompressorList) {
  ComPtr<IPixvertFormatInfo> info;
  ASSERT_EQ(format_->QueryInterface(IID_IPixvertFormatInfo, info.put_void()), S_OK);
  EXPECT_EQ(info->SetCompressionValue(80), S_OK);
  WORD value = 0;
  // This getter hands the value back twice, in the parameter and as its result, so a successful
  // call answers 80 here and not S_OK.
  EXPECT_EQ(info->GetCompressionValue(&value), 80);
  EXPECT_EQ(value, 80);
  // Values above 100 are turned down with S_FALSE, which is not a failure code, so callers have to
  // compare with S_OK.
  EXPECT_EQ(info->SetCompressionValue(101), S_FALSE);
  DWORD key = 0;
  EXPECT_EQ(format_->GetFormatKey(&key), S_OK);
  EXPECT_EQ(key, kAviFormatKey);
  ComPtr<IUnknown> object;
  ASSERT_EQ(format_->CreateOptionList(object.put()), S_OK);
  ComPtr<IPixvertOptionList> list;
  ASSERT_EQ(object->QueryInterface(IID_IPixvertOptionList, list.put_void()), S_OK);
  char name[kOptionNameSize] = {};
  char description[kOptionDescriptionSize] = {};
  LONG capabilities = 0;
  LONG depths = 0;
  LONG handler = 0;
  // The list is read front to back by Next, and the uncompressed choice must come first. The loop
  // below carries on from the second entry and ends at the first answer other than S_OK.
  ASSERT_EQ(list->Next(name, description, &capabilities, &depths, &handler), S_OK);
  EXPECT_STREQ(name, "Uncompressed");
  EXPECT_EQ(depths, 0x78);
  bool mjpeg = false;
  while (list->Next(name, description, &capabilities, &depths, &handler) == S_OK) {
    // Which other compressors appear depends on the system, so only the Motion JPEG entry is
    // examined, and the flag makes sure it was met.
    if (handler != static_cast<LONG>(mmioFOURCC('M', 'J', 'P', 'G'))) continue;
    mjpeg = true;
    EXPECT_EQ(depths, 0x78);  // 8, 16, 24 and 32 bits; never 1 or 4
    EXPECT_NE(capabilities & 1, 0);
  }
  EXPECT_TRUE(mjpeg);
}

TEST_F(AviFormatTest, DamagedMoviesFailCleanly) {
  const std::string file = movie("whole.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_u8"});
  const std::vector<std::uint8_t> bytes = read_all(file);
  // Cut inside the headers, inside the frames, inside the index; the last keeps every frame
  // but no index, so no frame can be overwritten.
  struct Cut {
    std::size_t length;
    // What saving over frame 0 must answer; when empty, no save is tried for that cut.
    std::optional<HRESULT> overwrite;
  };
  for (const Cut cut : {Cut{30, E_INVALIDARG}, Cut{bytes.size() / 3, std::nullopt}, Cut{bytes.size() - 10, E_FAIL}}) {
    const std::string damaged = path("cut" + std::to_string(cut.length) + ".avi");
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(cut.length));
    ComPtr<IPixvertFormat4> format = make_format();
    LONG count = 0;
    format->GetFrameCount(damaged.c_str(), &count);
    // The bound is inclusive on purpose: each counted frame must load and the one after them must
    // not. If counting fails, count stays 0 and frame 0 alone is tried, which then has to fail. A
    // count that promised more than the cut file holds would be caught here.
    for (LONG n = 0; n <= count; ++n) {
      format->SetFrame(n);
      ComPtr<IPixvertImage> image;
      const HRESULT loaded = format->Load4(damaged.c_str(), PF_RGB24, image.put(), nullptr);
      EXPECT_EQ(loaded == S_OK, n < count) << cut.length << " frame " << n;
    }
    if (cut.overwrite) {
      // The save comes after the loads because it may change the file. Its picture has the movie's
      // own size and depth, so the refusal comes from the damage and not from a mismatched frame.
      EXPECT_EQ(save_frame(format.get(), damaged, 0, 1), *cut.overwrite) << cut.length;
    }
  }
}

}  // namespace

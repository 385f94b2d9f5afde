// The MCI movie window on the virtual clock: an AVI file with pictures and sound opened, played
// to its end (its pictures on the window, its sound on the audio output) and stopped early, with
// the mode changes sent to the parent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "norv/clock.h"
#include "norv/desktop_test.h"
#include "norv/test_audio.h"
#include "norv/test_support.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/vfw.h"

namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// Five frames at ten a second make a movie of 0.5 s, the length the timing checks below rest on.
constexpr int kWidth = 32, kHeight = 24, kFrames = 5, kFramesPerSecond = 10;
constexpr DWORD kSoundRate = 44100;  // the output's own rate, so the tone reaches the file as it was
// Each frame is one colour (blue, green, red bytes).
constexpr std::uint8_t kFrameColours[kFrames][3] = {
    {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}};

// Half a second of pictures at ten a second and of a 440 Hz tone at half scale.
void WriteMovie(const std::string& path) {
  // Writes both streams through the AVIFile calls. A stream gets its format before its data, and
  // both streams are released before the file that holds them.
  AVIFileInit();
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
  AVISTREAMINFOA video_info{};
  video_info.fccType = streamtypeVIDEO;
  // Rate over scale is the speed: 10 / 1 gives ten pictures a second.
  video_info.dwScale = 1;
  video_info.dwRate = kFramesPerSecond;
  video_info.rcFrame = RECT{0, 0, kWidth, kHeight};
  PAVISTREAM video = nullptr;
  ASSERT_EQ(AVIFileCreateStreamA(file, &video, &video_info), AVIERR_OK);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kWidth;
  header.biHeight = kHeight;
  header.biPlanes = 1;
  header.biBitCount = 24;
  // Bitmap rows are padded to four bytes, but 32 * 3 = 96 already divides by four, so the plain
  // product, 2304 bytes, is exact.
  header.biSizeImage = kWidth * kHeight * 3;
  ASSERT_EQ(AVIStreamSetFormat(video, 0, &header, sizeof header), AVIERR_OK);
  for (int frame = 0; frame < kFrames; ++frame) {
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 3);
    // i % 3 walks through blue, green and red, giving all pixels of the frame one colour.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = kFrameColours[frame][i % 3];
    ASSERT_EQ(AVIStreamWrite(video, frame, 1, pixels.data(), LONG(pixels.size()), AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_OK);
  }
  WAVEFORMATEX format = norv::test::pcm_format(kSoundRate, 1, 16);
  AVISTREAMINFOA audio_info{};
  audio_info.fccType = streamtypeAUDIO;
  // For sound, rate over scale gives samples a second: 88200 bytes a second / 2 bytes a sample =
  // 44100.
  audio_info.dwScale = format.nBlockAlign;
  audio_info.dwRate = format.nAvgBytesPerSec;
  audio_info.dwSampleSize = format.nBlockAlign;
  PAVISTREAM audio = nullptr;
  ASSERT_EQ(AVIFileCreateStreamA(file, &audio, &audio_info), AVIERR_OK);
  ASSERT_EQ(AVIStreamSetFormat(audio, 0, &format, sizeof format), AVIERR_OK);
  // 22050 samples last half a second, as long as the pictures.
  std::vector<std::int16_t> tone(kSoundRate / 2);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = std::int16_t(16384 * std::sin(2 * M_PI * 440.0 * double(i) / kSoundRate));
  // The length is passed twice, as 22050 samples and as 44100 bytes.
  ASSERT_EQ(AVIStreamWrite(audio, 0, LONG(tone.size()), tone.data(), LONG(tone.size() * 2), 0, nullptr, nullptr),
            AVIERR_OK);
  AVIStreamRelease(audio);
  AVIStreamRelease(video);
  AVIFileRelease(file);
}

// The modes reported to the owner window, in order of arrival. A global, because the window
// procedure is a plain function without access to the fixture; SetUp empties it for the next test.
std::vector<LPARAM> g_modes;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == MCIWNDM_NOTIFYMODE) {
    g_modes.push_back(lparam);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Writes the movie afresh and makes a visible owner window for the movie window to sit in.
// Destroying the owner also destroys a child window that a test left open.
class MovieWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("mci_window");
    movie_ = (folder_ / "movie.avi").string();
    WriteMovie(movie_);
    WNDCLASSA owner_class{};
    owner_class.lpfnWndProc = &OwnerProc;
    owner_class.lpszClassName = "MovieOwner";
    // The result is not checked, as an earlier test in the same process may have registered the
    // class already.
    RegisterClassA(&owner_class);
    owner_ = CreateWindowExA(0, "MovieOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    g_modes.clear();
  }
  void TearDown() override { DestroyWindow(owner_); }

  // The style the capture control's viewer passes.
  HWND MakeMovieWindow() {
    return MCIWndCreateA(owner_, nullptr, WS_CHILD | MCIWNDF_NOOPEN | MCIWNDF_NOTIFYMODE | MCIWNDF_NOMENU | MCIWNDF_NOPLAYBAR,
                         nullptr);
  }
  // Runs the thread's messages until the movie window reports that it stopped.
  static void RunUntilStopped() {
    // The list is searched before a message is fetched, so a stop that was already reported does
    // not leave the loop waiting. It also ends on WM_QUIT or an error from GetMessageA.
    MSG message;
    while (std::find(g_modes.begin(), g_modes.end(), MCI_MODE_STOP) == g_modes.end() &&
           GetMessageA(&message, nullptr, 0, 0) > 0)
      DispatchMessageA(&message);
  }
  std::uint32_t CentreColour() const {
    // Pending painting is finished first, so the capture shows the current frame. The point is
    // (16, 12) of the owner's picture, the middle of a movie placed in its top left corner.
    norv::desktop::run_until_idle();
    return norv::desktop::capture_window(owner_).at(kWidth / 2, kHeight / 2);
  }

  std::filesystem::path folder_;
  std::string movie_;
  HWND owner_ = nullptr;
};

TEST_F(MovieWindowTest, PlaysPicturesAndSoundToTheEndAndTellsItsParent) {
  const std::string wav = (folder_ / "out.wav").string();
  // Set before the movie window exists, so that the sound goes to this file.
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  HWND movie = MakeMovieWindow();
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(GetParent(movie), owner_);
  // Without a movie, realizing succeeds, CAN_PLAY says no, and playing returns an error, which is
  // any value but zero.
  EXPECT_EQ(SendMessageA(movie, MCIWNDM_REALIZE, 0, 0), 0);
  EXPECT_EQ(SendMessageA(movie, MCIWNDM_CAN_PLAY, 0, 0), 0);
  EXPECT_NE(SendMessageA(movie, MCI_PLAY, 0, 0), 0);
  const std::string missing = (folder_ / "missing.avi").string();
  // A failed open must leave the window usable, as the next open is made on the same one.
  EXPECT_NE(SendMessageA(movie, MCIWNDM_OPEN, 0, reinterpret_cast<LPARAM>(missing.c_str())), 0);

  ASSERT_EQ(SendMessageA(movie, MCIWNDM_OPEN, 0, reinterpret_cast<LPARAM>(movie_.c_str())), 0);
  EXPECT_NE(SendMessageA(movie, MCIWNDM_CAN_PLAY, 0, 0), 0);
  RECT client{};
  GetClientRect(movie, &client);
  // Opening fits the window to the movie's picture, even before it is shown.
  EXPECT_EQ(client.right, kWidth);
  EXPECT_EQ(client.bottom, kHeight);
  ShowWindow(movie, SW_SHOW);
  // Captured colours read 0xRRGGBB, while the frame table lists blue first: {00, 00, FF} becomes
  // 0xFF0000.
  EXPECT_EQ(CentreColour(), 0xFF0000u);  // the first frame, red

  const std::int64_t start = norv::clock::now_ns();
  ASSERT_EQ(SendMessageA(movie, MCI_PLAY, 0, 0), 0);
  RunUntilStopped();
  const double seconds = double(norv::clock::now_ns() - start) / 1e9;
  // Five frames take 0.5 s; the upper bound leaves 0.2 s for the stop to be noticed and reported.
  EXPECT_GE(seconds, 0.5);
  EXPECT_LT(seconds, 0.7);
  // Exactly two reports: the failed open and the good one add none.
  EXPECT_EQ(g_modes, (std::vector<LPARAM>{MCI_MODE_PLAY, MCI_MODE_STOP}));
  EXPECT_EQ(CentreColour(), 0x00FFFFu);  // the last frame, blue and green
  DestroyWindow(movie);

  // Skipped this late so that the picture and timing checks above still count without sox.
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  std::string report;
  // The path is handed to the shell as $0, so its characters are not parsed as shell text. sox
  // writes its figures to the error stream, hence 2>&1.
  ASSERT_EQ(norv::test::run_tool({"sh", "-c", "sox \"$0\" -n remix 1 stat 2>&1", wav}, &report), 0) << report;
  EXPECT_NEAR(norv::test::sox_stat(report, "Rough   frequency"), 440.0, 5.0) << report;
  // The tone's peak of 16384 out of 32768 is 0.5, so the sound was neither scaled nor clipped.
  EXPECT_NEAR(norv::test::sox_stat(report, "Maximum amplitude"), 0.5, 0.01) << report;
  EXPECT_GE(norv::test::sox_stat(report, "Length (seconds)"), 0.5) << report;
  setenv("NORV_AUDIO", "null", 1);
}

TEST_F(MovieWindowTest, StopEndsPlayingEarlyAndTellsItsParent) {
  HWND movie = MakeMovieWindow();
  ASSERT_EQ(SendMessageA(movie, MCIWNDM_OPEN, 0, reinterpret_cast<LPARAM>(movie_.c_str())), 0);
  const std::int64_t start = norv::clock::now_ns();
  ASSERT_EQ(SendMessageA(movie, MCI_PLAY, 0, 0), 0);
  EXPECT_EQ(SendMessageA(movie, MCI_PLAY, 0, 0), 0);  // already playing: nothing new
  // The timer fires at 200 ms, while the 0.5 s movie is still running. The loop dispatches the
  // movie's own messages until then, so it really plays.
  SetTimer(owner_, 7, 200, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == owner_ && message.message == WM_TIMER) break;
    DispatchMessageA(&message);
  }
  KillTimer(owner_, 7);
  EXPECT_EQ(SendMessageA(movie, MCI_STOP, 0, 0), 0);
  // The bound lies below the movie's 0.5 s, so reaching the natural end would fail here.
  EXPECT_LT(double(norv::clock::now_ns() - start) / 1e9, 0.4);
  // A single play report shows that the second MCI_PLAY did not start anything again.
  EXPECT_EQ(g_modes, (std::vector<LPARAM>{MCI_MODE_PLAY, MCI_MODE_STOP}));
  // A closed window goes with its movie.
  SendMessageA(movie, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(movie));
}

TEST_F(MovieWindowTest, AFileGivenAtCreationIsOpened) {
  HWND movie = MCIWndCreateA(owner_, nullptr, WS_CHILD, movie_.c_str());
  ASSERT_NE(movie, nullptr);
  EXPECT_NE(SendMessageA(movie, MCIWNDM_CAN_PLAY, 0, 0), 0);
  // Without MCIWNDF_NOTIFYMODE the parent hears nothing.
  ASSERT_EQ(SendMessageA(movie, MCI_PLAY, 0, 0), 0);
  EXPECT_EQ(SendMessageA(movie, MCI_STOP, 0, 0), 0);
  // Playing and stopping both succeeded above, so an empty list means that the reports were
  // withheld.
  EXPECT_TRUE(g_modes.empty());
  DestroyWindow(movie);
}

}  // namespace

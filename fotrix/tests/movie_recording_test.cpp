// Movies on the virtual clock: pictures collected into an AVI in the temporary folder that plays
// in real time (frames over the seconds recorded) or at 30 frames a second, a second movie made
// while the first is held getting a numbered name, and sound notes recorded beside a movie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "movie/movie_recording.h"
#include "save_test_host.h"
#include "win/timing.h"

namespace fotrix::test {
namespace {

namespace fs = std::filesystem;

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class RecordedHost final : public MovieHost {
 public:
  void RaiseError(HRESULT code, const std::string& text) override { errors.push_back({code, text}); }
  void FramesRecorded(int count, const std::string& text) override {
    counts.push_back(count);
    status = text;
  }
  void RecordingFinished() override { ++finished; }

  std::vector<std::pair<HRESULT, std::string>> errors;
  std::vector<int> counts;
  std::string status;
  int finished = 0;
};

// The host path of a Windows path the layer gave.
fs::path HostPath(const std::string& windows) {
  std::string text = windows.substr(2);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// "rate,frames" of the movie (a Windows path) as ffprobe reads them.
std::string Probe(const std::string& movie) { return ProbeMovie(HostPath(movie)); }

class MovieRecordingTest : public SavingFixture {
 protected:
  // `count` pictures, `gap_ms` apart on the clock, then the end of the recording.
  HRESULT Record(MovieRecording& movie, int count, DWORD gap_ms) {
    EXPECT_EQ(movie.CreateMovie(), S_OK);
    movie.StartMovieClock();
    for (int i = 0; i < count; ++i) {
      if (i > 0) Sleep(gap_ms);
      EXPECT_EQ(movie.AddMovieFrame(host_.picture), S_OK) << i;
    }
    Sleep(gap_ms);
    return movie.FinishRecording();
  }

  RecordedHost movie_host_;
};

TEST_F(MovieRecordingTest, TheRateFollowsTheClockOnlyInRealTime) {
  ASSERT_TRUE(g_virtual);
  ASSERT_TRUE(norv::test::have_tool("ffprobe"));
  const struct {
    bool real_time;
    int count;
    DWORD gap_ms;
    HRESULT finished;
    const char* probed;  // r_frame_rate, frames
  } cases[] = {
      {true, 50, 200, S_OK, "5/1,50"},    // 50 pictures over 10 s
      {false, 50, 200, S_OK, "30/1,50"},  // without real time
      {true, 4, 200, E_FAIL, "30/1,4"},   // under one second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.real_time ? " in real time" : ""));
    MovieRecording movie(movie_host_, {});
    movie.SetRealTimeRate(c.real_time);
    EXPECT_EQ(Record(movie, c.count, c.gap_ms), c.finished);
    EXPECT_FALSE(movie.recording());
    ASSERT_TRUE(movie.movie_file());
    EXPECT_EQ(Probe(movie.movie_file()->path()), c.probed);
  }
  EXPECT_TRUE(movie_host_.errors.empty());
  EXPECT_EQ(movie_host_.finished, 3);
  EXPECT_EQ(movie_host_.status, "Movie frames: 4");
}

TEST_F(MovieRecordingTest, ASecondMovieWhileTheFirstIsHeldGetsANumberedName) {
  MovieRecording movie(movie_host_, {});
  ASSERT_EQ(movie.CreateMovie(), S_OK);
  movie.StartMovieClock();
  ASSERT_EQ(movie.AddMovieFrame(host_.picture), S_OK);
  movie.FinishRecording();
  std::shared_ptr<TempFile> first = movie.movie_file();  // the viewer keeps it
  EXPECT_EQ(first->path(), TempFolderPath("FtxMovie.avi"));
  ASSERT_EQ(movie.CreateMovie(), S_OK);
  EXPECT_EQ(movie.movie_file()->path(), TempFolderPath("FtxMovie(0002).avi"));
  EXPECT_TRUE(fs::exists(HostPath(first->path())));
  movie.SetMovieFile(nullptr);
  EXPECT_TRUE(fs::exists(HostPath(first->path())));
  const std::string path = first->path();
  // Once nobody holds it, the movie goes.
  first.reset();
  EXPECT_FALSE(fs::exists(HostPath(path)));
}

TEST_F(MovieRecordingTest, FramesNeedARecordingMovie) {
  MovieRecording movie(movie_host_, {});
  EXPECT_EQ(movie.AddMovieFrame(host_.picture), E_FAIL);
  ASSERT_EQ(movie.CreateMovie(), S_OK);
  EXPECT_EQ(movie.AddMovieFrame(host_.picture), E_FAIL);  // the clock has not started
  movie.StartMovieClock();
  EXPECT_EQ(movie.AddMovieFrame(std::span<const std::uint8_t>()), E_FAIL);
  EXPECT_EQ(movie.frame_count(), 0);
  EXPECT_EQ(movie.FinishRecording(), E_FAIL);  // nothing recorded within a second
}

TEST_F(MovieRecordingTest, ANoteIsRecordedBesideTheMovieWhileArmed) {
  ASSERT_TRUE(g_virtual);
  ASSERT_TRUE(norv::test::have_tool("soxi"));
  const fs::path input = folder_ / "sine.wav";
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44000", "-c", "1", "-b", "16", input.string(), "synth", "3",
                                  "sine", "440"}),
            0);
  setenv("NORV_AUDIO_INPUT", input.c_str(), 1);
  MovieRecording movie(movie_host_, {});
  EXPECT_EQ(movie.PrepareSound(nullptr, 0), E_FAIL);  // not armed
  movie.SetSoundArmed(true);
  ASSERT_EQ(movie.PrepareSound(nullptr, 1000), S_OK);
  ASSERT_TRUE(movie.sound_file());
  EXPECT_EQ(movie.sound_file()->path(), TempFolderPath("FtxSound.wav"));
  ASSERT_EQ(movie.CreateMovie(), S_OK);
  movie.StartMovieClock();
  EXPECT_TRUE(movie.sound_recording());
  ASSERT_EQ(movie.AddMovieFrame(host_.picture), S_OK);
  Sleep(3000);
  movie.FinishRecording();
  std::string info;
  ASSERT_EQ(norv::test::run_tool({"soxi", HostPath(movie.sound_file()->path()).string()}, &info), 0) << info;
  EXPECT_NE(info.find("Sample Rate    : 44000"), std::string::npos) << info;
  EXPECT_NE(info.find("Channels       : 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
  // The 1000 ms limit is one whole buffer.
  EXPECT_EQ(fs::file_size(HostPath(movie.sound_file()->path())), 44u + 64000u);
  // Disarming lets the note go.
  const std::string note = movie.sound_file()->path();
  movie.SetSoundArmed(false);
  EXPECT_FALSE(movie.sound_file());
  EXPECT_FALSE(movie.sound_on());
  EXPECT_FALSE(fs::exists(HostPath(note)));
}

}  // namespace
}  // namespace fotrix::test

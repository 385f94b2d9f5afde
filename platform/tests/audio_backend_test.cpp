// The audio output's backend table: NORV_AUDIO picks a backend by name, and one that is named
// but cannot start (or does not exist) stops the process with a message naming it, never a
// quiet fall-back to silence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/audio_device.h"
#include "audio/output.h"
#include "norv/test_support.h"

namespace {

using norv::audio::audio_backends;

// The order is part of what is checked. The size is asserted first, so the indexing below cannot
// run past a shorter table.
TEST(AudioBackends, TableListsTheCardThenSilenceThenTheFileOnDemand) {
  auto backends = audio_backends();
  ASSERT_EQ(backends.size(), 3u);
  EXPECT_STREQ(backends[0].name, "sdl");
  EXPECT_STREQ(backends[1].name, "null");
  EXPECT_STREQ(backends[2].name, "file");
  EXPECT_FALSE(backends[0].demand_only);
  EXPECT_FALSE(backends[1].demand_only);
  EXPECT_TRUE(backends[2].demand_only);
}

TEST(AudioBackends, NamedBackendsStartAsAsked) {
  setenv("NORV_AUDIO", "null", 1);
  auto silent = norv::audio::start_audio_device(44100);
  EXPECT_STREQ(silent->name(), "null");
  EXPECT_FALSE(silent->pulls_frames());
  EXPECT_TRUE(norv::audio::audio_is_silent());

  auto wav = norv::test::fresh_dir("audio") / "out.wav";
  setenv("NORV_AUDIO", ("file:" + wav.string()).c_str(), 1);
  auto file = norv::audio::start_audio_device(44100);
  EXPECT_STREQ(file->name(), "file");
  EXPECT_FALSE(norv::audio::audio_is_silent());
  // Letting the device go before looking for the file means the check does not depend on when the
  // device writes it.
  file.reset();
  EXPECT_TRUE(std::filesystem::exists(wav));
  // Puts the variable back to silence, so that later tests in this process do not inherit the file
  // backend.
  setenv("NORV_AUDIO", "null", 1);
}

// `what` becomes the test's name, so it may hold only letters, digits and underscores. `message`
// is a regular expression searched for in the error output of the dying process.
struct FailingCase {
  const char* what;
  const char* audio;
  const char* sdl_driver;  // SDL's audio driver, to have no sound card
  const char* message;
};

class AudioBackendFailure : public testing::TestWithParam<FailingCase> {};

TEST_P(AudioBackendFailure, StopsNamingTheBackend) {
  // In this style the child process runs the test program afresh up to the death statement instead
  // of going on from a bare fork, which matters once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FailingCase& c = GetParam();
  // The statement runs in the child, so its changes to the environment do not reach the other
  // tests.
  EXPECT_DEATH(
      {
        setenv("NORV_AUDIO", c.audio, 1);
        if (c.sdl_driver) setenv("SDL_AUDIODRIVER", c.sdl_driver, 1);
        norv::audio::Output::instance();
      },
      c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBackendFailure,
    testing::Values(FailingCase{"unknown", "bogus", nullptr, "no audio output \"bogus\""},
                    FailingCase{"sdl_without_a_device", "sdl", "no-such-driver", "audio output \"sdl\" .* not available"},
                    FailingCase{"file_that_cannot_be_written", "file:/nonexistent-folder/out.wav", nullptr,
                                "audio output \"file:/nonexistent-folder/out.wav\" .* not available"}),
    [](const testing::TestParamInfo<FailingCase>& param_info) { return std::string(param_info.param.what); });

}  // namespace

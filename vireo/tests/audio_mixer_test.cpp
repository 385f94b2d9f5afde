// The mixer on the layer's sound device, on the virtual clock, with everything it plays written
// to a WAV file: sources of every kind at the right pitch, level and length as sox measures
// them, the byte-exact direct path, the overlay's take-back, the fade-out ramp, overlay waits,
// aborts, the master volume, and a stop on a device that has stalled.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio/vsq_audio.h"
#include "audio_test_support.h"
#include "norv/clock.h"
#include "norv/test_audio.h"
#include "vireo/audio_codes.h"
#include "win/com.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/wait.h"

namespace vireo::audio {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

constexpr double kRate = 44100.0;

double Now() { return double(norv::clock::now_ns()) * 1e-9; }

// Everything the process plays goes to this file; set before the first sound.
std::string CaptureTo(const std::string& name) {
  const std::string wav = (norv::test::root() / name).string();
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  return wav;
}

struct Mixer {
  IVSQAudio* mixer = nullptr;
  explicit Mixer(DWORD bytes = 0x100000, SoundDeviceFactory factory = {}) {
    EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    EXPECT_EQ(factory ? CreateVSQOnDevice(std::move(factory), &mixer) : CreateVSQ(&mixer), S_OK);
    EXPECT_EQ(mixer->Open(GetDesktopWindow(), bytes), S_OK);
  }
  ~Mixer() {
    mixer->Close();
    mixer->Release();
  }
  IVSQAudio* operator->() const { return mixer; }
  VsqAudio::Counters counters() const { return static_cast<VsqAudio*>(mixer)->counters(); }
};

// Index of the first and one past the last frame whose left sample reaches `level` of full scale.
std::pair<std::size_t, std::size_t> LoudStretch(const std::vector<std::int16_t>& samples, double level) {
  std::size_t first = samples.size(), last = 0;
  for (std::size_t i = 0; i < samples.size(); i += 2) {
    if (std::abs(samples[i]) >= level * 32767) {
      first = std::min(first, i / 2);
      last = i / 2 + 1;
    }
  }
  return {first, last};
}

double PeakAround(const std::vector<std::int16_t>& samples, double seconds, double width = 0.01) {
  const auto from = std::size_t(std::max(0.0, (seconds - width / 2) * kRate));
  const auto to = std::min(samples.size() / 2, std::size_t((seconds + width / 2) * kRate));
  int peak = 0;
  for (std::size_t f = from; f < to; ++f) peak = std::max(peak, std::abs(int(samples[2 * f])));
  return peak / 32767.0;
}

struct Kind {
  unsigned rate, channels, bits;
};

class SoundOfEveryKind : public testing::TestWithParam<Kind> {};

TEST_P(SoundOfEveryKind, PlaysAtItsPitchLevelAndLength) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const Kind k = GetParam();
  const std::string wav = CaptureTo("out.wav");
  const std::string source = test::SoxTone("in.wav", k.rate, k.channels, k.bits, 0.5, 440, 0.5);
  {
    Mixer mixer;
    ASSERT_EQ(mixer->PlayBackground(source.c_str(), 1.0f, 0.0f, FALSE), S_OK);
    Sleep(1500);
    ASSERT_EQ(mixer->Stop(0), S_OK);
  }
  for (const char* channel : {"1", "2"}) {
    std::string report;
    ASSERT_EQ(norv::test::run_tool({"sh", "-c",
                                    "sox \"$0\" -n remix \"$1\" silence 1 1s 0.2% reverse silence 1 1s 0.2% reverse "
                                    "stat 2>&1",
                                    wav, channel},
                                   &report),
              0)
        << report;
    EXPECT_NEAR(norv::test::sox_stat(report, "Length (seconds)"), 0.5, 0.004) << report;
    EXPECT_NEAR(norv::test::sox_stat(report, "Rough   frequency"), 440.0, 4.0) << report;
    EXPECT_NEAR(norv::test::sox_stat(report, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.006) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SoundOfEveryKind,
    testing::ValuesIn([] {
      std::vector<Kind> kinds;
      for (unsigned rate : {8000u, 11025u, 22050u, 44100u, 48000u})
        for (unsigned channels : {1u, 2u})
          for (unsigned bits : {8u, 16u}) kinds.push_back({rate, channels, bits});
      return kinds;
    }()),
    [](const auto& param_info) {
      const Kind& k = param_info.param;
      return std::to_string(k.rate) + "Hz_" + std::to_string(k.channels) + "ch_" + std::to_string(k.bits) + "bit";
    });

TEST(Mixer, SixteenBitSourceAtTheOutputRateIsCopiedByteForByte) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string wav = CaptureTo("out.wav");
  const std::string source = test::SoxTone("in.wav", 44100, 2, 16, 0.7, 1001, 0.9);
  {
    Mixer mixer;
    ASSERT_EQ(mixer->PlayBackground(source.c_str(), 1.0f, 0.0f, FALSE), S_OK);
    Sleep(1500);
    ASSERT_EQ(mixer->Stop(0), S_OK);
  }
  const auto in = test::Samples16(source);
  const auto out = test::Samples16(wav);
  ASSERT_GT(in.size(), 1000u);
  auto first_sound = [](const std::vector<std::int16_t>& s) {
    return std::size_t(std::find_if(s.begin(), s.end(), [](std::int16_t v) { return v != 0; }) - s.begin());
  };
  const std::size_t at = first_sound(out) - first_sound(in);
  ASSERT_EQ(at % 2, 0u);
  ASSERT_LE(at + in.size(), out.size());
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin() + std::ptrdiff_t(at)));
  EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(at + in.size()), out.end(), [](std::int16_t v) { return v == 0; }));
}

TEST(Mixer, BufferBelowThreeSecondsIsRefused) {
  IVSQAudio* mixer = nullptr;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(CreateVSQ(&mixer), S_OK);
  EXPECT_EQ(mixer->Open(GetDesktopWindow(), 529199), audio_codes::kBufferTooSmall);
  EXPECT_EQ(mixer->Open(GetDesktopWindow(), 529200), S_OK);
  EXPECT_EQ(mixer->Release(), 0u);
}

TEST(Mixer, UnreadableFilesAreRefusedWithTheirTrackCodes) {
  Mixer mixer;
  EXPECT_EQ(mixer->PlayBackground("/no/such.wav", 1.0f, 0.0f, TRUE), audio_codes::kBadBackgroundFile);
  EXPECT_EQ(mixer->PlayOverlay(0.0f, "/no/such.wav", 1.0f, 0.0f), audio_codes::kBadOverlayFile);
  EXPECT_EQ(mixer->WaitForOverlay(), S_OK);
}

// Sounds the mixers cannot play (24-bit, float, three channels) are refused with the track codes,
// never played as noise; a 96 kHz sound and the extensible form of 16-bit PCM play.
TEST(Mixer, FormatsItCannotPlayAreRefusedAndTheOthersPlay) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const struct {
    const char* name;
    std::vector<std::string> format;  // sox's output options
    bool plays;
  } cases[] = {
      {"24bit.wav", {"-b", "24"}, false},
      {"float.wav", {"-e", "floating-point", "-b", "32"}, false},
      {"three.wav", {"-c", "3", "-b", "16"}, false},
      {"96k.wav", {"-r", "96000", "-b", "16"}, true},
      // Rewritten below into the extensible form, which sox and ffmpeg write for many files.
      {"extensible.wav", {"-b", "16"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (norv::test::root() / c.name).string();
    std::vector<std::string> command = {"sox", "-D", "-n", "-r", "44100", "-c", "2"};
    command.insert(command.end(), c.format.begin(), c.format.end());
    command.insert(command.end(), {path, "synth", "0.5", "sine", "440", "vol", "0.5"});
    ASSERT_EQ(norv::test::run_tool(command), 0);
    if (std::string(c.name) == "extensible.wav") test::WriteFile(c.name, test::AsExtensible(path));
    Mixer mixer;
    EXPECT_EQ(mixer->PlayBackground(path.c_str(), 1.0f, 0.0f, TRUE), c.plays ? S_OK : audio_codes::kBadBackgroundFile);
    EXPECT_EQ(mixer->PlayOverlay(0.0f, path.c_str(), 1.0f, 0.0f), c.plays ? S_OK : audio_codes::kBadOverlayFile);
  }
}

TEST(Mixer, OverlayTakesBackQueuedBlocksAndIsHeardWhenPlayOverlayReturns) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string wav = CaptureTo("out.wav");
  const std::string background = test::SoxTone("bg.wav", 22050, 1, 16, 2.0, 300, 0.1);
  const std::string overlay = test::SoxTone("ov.wav", 11025, 1, 8, 0.5, 1000, 0.8);
  double played_from = 0, called = 0, returned = 0;
  {
    Mixer mixer;
    played_from = Now();
    ASSERT_EQ(mixer->PlayBackground(background.c_str(), 1.0f, 0.0f, TRUE), S_OK);
    Sleep(1000);
    // The whole buffer is queued: far more than the two blocks an overlay leaves in place.
    const auto before = mixer.counters();
    ASSERT_GT(before.bytes_written - before.bytes_played, std::int64_t(20 * kBlockBytes));
    called = Now();
    ASSERT_EQ(mixer->PlayOverlay(0.0f, overlay.c_str(), 1.0f, 0.0f), S_OK);
    returned = Now();
    const auto after = mixer.counters();
    EXPECT_EQ(after.overlay_start_target % kBlockBytes, kBlockBytes - 1764);
    Sleep(1000);
    ASSERT_EQ(mixer->Stop(0), S_OK);
  }
  const auto out = test::Samples16(wav);
  const double onset = played_from + double(LoudStretch(out, 0.3).first) / kRate;
  // Heard after the two whole blocks left queued (and the part of a block playing), not after
  // the whole buffer.
  const double block = double(kBlockBytes) / kOutputBytesPerSecond;
  EXPECT_GT(onset - called, 2 * block);
  EXPECT_LE(onset - called, 3 * block);
  // PlayOverlay returns as the overlay is about to be heard: 10 ms ahead, less one poll.
  EXPECT_GE(onset - returned, -0.001);
  EXPECT_LE(onset - returned, 0.011);
  // The background goes on under the overlay without a gap.
  EXPECT_NEAR(PeakAround(out, onset - played_from - 0.05, 0.02), 0.1, 0.01);
}

TEST(Mixer, FadeOutRampsTheQueuedSoundDownAfterAQuarterSecond) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string wav = CaptureTo("out.wav");
  const std::string background = test::SoxTone("bg.wav", 44100, 2, 16, 1.0, 1000, 0.8);
  double played_from = 0, stop_called = 0, stop_returned = 0;
  {
    Mixer mixer;
    played_from = Now();
    ASSERT_EQ(mixer->PlayBackground(background.c_str(), 1.0f, 0.0f, TRUE), S_OK);
    Sleep(1000);
    stop_called = Now();
    ASSERT_EQ(mixer->Stop(1.0f), S_OK);
    stop_returned = Now();
  }
  // Stop waits until the quarter second, the fade and nothing more have been heard.
  EXPECT_NEAR(stop_returned - stop_called, 1.25, 0.011);
  const auto out = test::Samples16(wav);
  const double fade_start = stop_called - played_from + 0.25;
  EXPECT_NEAR(PeakAround(out, fade_start - 0.05), 0.8, 0.01);
  for (double x : {0.25, 0.5, 0.75}) EXPECT_NEAR(PeakAround(out, fade_start + x), 0.8 * (1.0 - x), 0.02) << x;
  EXPECT_LT(PeakAround(out, fade_start + 1.0 - 0.005), 0.01);
}

TEST(Mixer, ShortFadeStopsAtOnce) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  CaptureTo("out.wav");
  const std::string background = test::SoxTone("bg.wav", 22050, 1, 16, 1.0, 500, 0.5);
  Mixer mixer;
  ASSERT_EQ(mixer->PlayBackground(background.c_str(), 1.0f, 0.0f, TRUE), S_OK);
  Sleep(500);
  const double called = Now();
  ASSERT_EQ(mixer->Stop(0.2f), S_OK);  // 35280 bytes: below the quarter second a fade needs
  EXPECT_LT(Now() - called, 0.002);
}

TEST(Mixer, HalfBlockOverlayIsWaitedForUntilItsBlockHasPlayed) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string wav = CaptureTo("out.wav");
  // 4096 frames: half a block.
  const std::string overlay = test::SoxTone("ov.wav", 44100, 1, 16, 4096.0 / 44100.0, 1000, 0.8);
  double played_from = 0, returned = 0;
  {
    Mixer mixer;
    played_from = Now();
    ASSERT_EQ(mixer->PlayOverlay(0.0f, overlay.c_str(), 1.0f, 0.0f), S_OK);
    const auto counters = mixer.counters();
    ASSERT_EQ(mixer->WaitForOverlay(), S_OK);
    returned = Now();
    EXPECT_GE(mixer.counters().bytes_played, counters.overlay_end);
    EXPECT_EQ(counters.overlay_end % kBlockBytes, 0);
    Sleep(300);
    ASSERT_EQ(mixer->Stop(0), S_OK);
  }
  const auto out = test::Samples16(wav);
  const auto [first, last] = LoudStretch(out, 0.3);
  const double heard_to = played_from + double(last) / kRate;
  // Its block ends about half a block after the sound; the wait polls every 50 ms.
  EXPECT_GT(returned - heard_to, 0.09);
  EXPECT_LT(returned - heard_to, 0.093 + 0.051);
  EXPECT_NEAR(double(last - first) / kRate, 4096.0 / kRate, 0.001);
}

DWORD WINAPI AbortLater(LPVOID mixer) {
  Sleep(100);
  static_cast<IVSQAudio*>(mixer)->Abort();
  return 0;
}

TEST(Mixer, AbortEndsAnOverlayWaitUntilTheNextOverlay) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  CaptureTo("out.wav");
  const std::string overlay = test::SoxTone("ov.wav", 22050, 2, 16, 3.0, 700, 0.5);
  Mixer mixer;
  ASSERT_EQ(mixer->PlayOverlay(0.0f, overlay.c_str(), 1.0f, 0.0f), S_OK);
  const double started = Now();
  HANDLE thread = CreateThread(nullptr, 0, AbortLater, mixer.mixer, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(mixer->WaitForOverlay(), S_FALSE);
  EXPECT_LE(Now() - started, 0.1 + 0.051);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  // The request stays until the next overlay: a wait that has sound to wait for ends after its
  // first sleep.
  const double again = Now();
  EXPECT_EQ(mixer->WaitForOverlay(), S_FALSE);
  EXPECT_NEAR(Now() - again, 0.05, 0.002);
}

TEST(Mixer, MasterSettingsComeBackThroughTheWaveDevice) {
  Mixer mixer;
  ASSERT_EQ(mixer->SetMasterSettings(0.8f, 0.75f), S_OK);
  float volume = 0, balance = 0;
  ASSERT_EQ(mixer->GetMasterSettings(&volume, &balance), S_OK);
  EXPECT_NEAR(volume, 0.8f, 1e-4);
  EXPECT_NEAR(balance, 0.75f, 1e-4);
  ASSERT_EQ(mixer->SetMasterSettings(0.5f, 0.25f), S_OK);
  ASSERT_EQ(mixer->GetMasterSettings(&volume, &balance), S_OK);
  EXPECT_NEAR(volume, 0.5f, 1e-4);
  EXPECT_NEAR(balance, 0.25f, 1e-4);
  ASSERT_EQ(mixer->SetMasterSettings(0.0f, 0.5f), S_OK);
  ASSERT_EQ(mixer->GetMasterSettings(&volume, &balance), S_OK);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(balance, 0.5f);
  ASSERT_EQ(mixer->SetMasterSettings(1.0f, 0.5f), S_OK);
}

}  // namespace
}  // namespace vireo::audio

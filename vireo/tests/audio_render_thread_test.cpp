// The engine's audio driver on the virtual clock: the render thread's rounds, the pause
// handshake with the effects, its priorities, and starting and stopping sound for a session.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/render_thread.h"
#include "audio_test_support.h"
#include "norv/clock.h"
#include "norv/test_audio.h"
#include "vireo/audio_codes.h"
#include "win/com.h"
#include "win/user.h"
#include "win/thread.h"
#include "win/timing.h"

namespace vireo::audio {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

double Now() { return double(norv::clock::now_ns()) * 1e-9; }

// A mixer that only counts what the driver asks of it.
class CountingMixer final : public IVSQAudio {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT Open(HWND, DWORD bytes) override {
    opened_with = bytes;
    return open_result;
  }
  HRESULT Close() override {
    ++closes;
    return S_OK;
  }
  HRESULT Start() override {
    ++starts;
    return S_OK;
  }
  HRESULT Stop(float fade) override {
    stopped_with = fade;
    stopped_while_rendering = rendering.load();
    return S_OK;
  }
  HRESULT PlayBackground(const char*, float, float, BOOL) override { return S_OK; }
  HRESULT PlayOverlay(float, const char*, float, float) override { return S_OK; }
  HRESULT StopBackground() override { return S_OK; }
  HRESULT StopOverlay() override { return S_OK; }
  HRESULT WaitForOverlay() override { return S_OK; }
  HRESULT Abort() override { return S_OK; }
  HRESULT Render() override {
    rendering = true;
    priority = GetThreadPriority(GetCurrentThread());
    Sleep(5);  // a round of mixing takes a moment
    ++renders;
    rendering = false;
    return S_OK;
  }
  HRESULT RenderOnce() override { return S_OK; }
  HRESULT SetMasterSettings(float, float) override { return S_OK; }
  HRESULT GetMasterSettings(float*, float*) override { return S_OK; }
  HRESULT PlayBackgroundEx(float, const char*, float, float, BOOL) override { return S_OK; }

  std::atomic<ULONG> references{1};
  std::atomic<int> renders{0};
  std::atomic<bool> rendering{false};
  std::atomic<int> priority{0};
  std::atomic<DWORD> opened_with{0};
  std::atomic<int> closes{0}, starts{0};
  std::atomic<float> stopped_with{-1};
  std::atomic<bool> stopped_while_rendering{false};
  HRESULT open_result = S_OK;
};

constexpr AudioPriorities kPriorities{THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_BELOW_NORMAL};

TEST(AudioDriver, RendersOnceEveryFiftyMilliseconds) {
  CountingMixer mixer;
  {
    AudioDriver driver(&mixer, kPriorities);
    ASSERT_EQ(driver.StartRenderThread(), S_OK);
    Sleep(1000);
    // Each round renders, then sleeps 50 ms.
    EXPECT_NEAR(mixer.renders.load(), 1000 / 55, 1);
    EXPECT_EQ(mixer.priority.load(), THREAD_PRIORITY_HIGHEST);
    driver.StopRenderThread();
    EXPECT_FALSE(driver.running());
    const int after = mixer.renders;
    Sleep(200);
    EXPECT_EQ(mixer.renders.load(), after);
  }
  EXPECT_EQ(mixer.references.load(), 1u);
}

TEST(AudioDriver, PauseReturnsOnlyOnceTheThreadHasStoppedMixing) {
  CountingMixer mixer;
  AudioDriver driver(&mixer, kPriorities);
  ASSERT_EQ(driver.StartRenderThread(), S_OK);
  Sleep(120);
  for (int round = 0; round < 3; ++round) {
    const double called = Now();
    driver.Pause();
    // One tick to be sure of a round, one more for the thread to see the pause.
    EXPECT_LE(Now() - called, 0.131);
    EXPECT_FALSE(mixer.rendering.load());
    const int renders = mixer.renders;
    const std::uint32_t ticks = driver.ticks();
    Sleep(300);
    EXPECT_EQ(mixer.renders.load(), renders);
    EXPECT_GE(driver.ticks(), ticks + 5);  // the thread keeps ticking while paused
    ASSERT_EQ(driver.Resume(), S_OK);
    Sleep(200);
    EXPECT_GT(mixer.renders.load(), renders);
  }
}

TEST(AudioDriver, LowerAndRaiseChangeTheThreadsPriority) {
  CountingMixer mixer;
  AudioDriver driver(&mixer, kPriorities);
  EXPECT_EQ(driver.Lower(), S_OK);  // without a thread: nothing to do
  ASSERT_EQ(driver.StartRenderThread(), S_OK);
  ASSERT_EQ(driver.Lower(), S_OK);
  Sleep(120);
  EXPECT_EQ(mixer.priority.load(), THREAD_PRIORITY_BELOW_NORMAL);
  ASSERT_EQ(driver.Raise(), S_OK);
  Sleep(120);
  EXPECT_EQ(mixer.priority.load(), THREAD_PRIORITY_HIGHEST);
}

// A thread asked to stop during its pause between rounds ends at once: a session that only
// learns whether sound works does not wait out the pause.
TEST(AudioDriver, StopEndsTheThreadWithoutWaitingOutItsPause) {
  CountingMixer mixer;
  AudioDriver driver(&mixer, kPriorities);
  ASSERT_EQ(driver.StartRenderThread(), S_OK);
  driver.WaitForNextTick();
  ASSERT_EQ(mixer.renders.load(), 1);
  const std::int64_t before = norv::clock::now_ns();
  driver.StopRenderThread();
  EXPECT_LT(norv::clock::now_ns() - before, 1'000'000);
  EXPECT_FALSE(driver.running());
  EXPECT_EQ(mixer.renders.load(), 1);
}

// The waits for a tick end with the tick, not at the next of the 10 ms looks, and a stop does
// not wait for a tick at all: the engine's start-up check of sound (a start and a stop) takes no
// more than the round of mixing it may find under way.
TEST(AudioDriver, WaitsForATickEndWithTheTick) {
  constexpr std::int64_t kMs = 1'000'000;
  struct Case {
    const char* what;
    void (*run)(AudioDriver&);
    std::int64_t takes;
  };
  const Case cases[] = {
      {"the next tick after a start: the first round's mixing",
       [](AudioDriver& d) {
         ASSERT_EQ(d.StartRenderThread(), S_OK);
         d.WaitForNextTick();
       },
       5 * kMs},
      {"a stop between two rounds ends the thread at once",
       [](AudioDriver& d) {
         ASSERT_EQ(d.StartAudio(nullptr, true), S_OK);
         d.WaitForNextTick();
         const std::int64_t stopped = norv::clock::now_ns();
         d.StopAudio(0);
         EXPECT_EQ(norv::clock::now_ns(), stopped);
       },
       5 * kMs},
      {"a pause right after a start: the first round and the round that sees the pause",
       [](AudioDriver& d) {
         ASSERT_EQ(d.StartRenderThread(), S_OK);
         d.Pause();
       },
       55 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountingMixer mixer;  // each round mixes for 5 ms
    AudioDriver driver(&mixer, kPriorities);
    const std::int64_t before = norv::clock::now_ns();
    c.run(driver);
    EXPECT_EQ(norv::clock::now_ns() - before, c.takes);
    driver.StopRenderThread();
  }
}

TEST(AudioDriver, StartOpensTheBufferForTheModeAndStopEndsTheThreadFirst) {
  for (bool small : {true, false}) {
    CountingMixer mixer;
    AudioDriver driver(&mixer, kPriorities);
    ASSERT_EQ(driver.StartAudio(nullptr, small), S_OK);
    EXPECT_EQ(mixer.opened_with.load(), small ? kSmallAudioBuffer : kLargeAudioBuffer);
    EXPECT_EQ(mixer.starts.load(), 1);
    EXPECT_TRUE(driver.started() && driver.running());
    ASSERT_EQ(driver.StartAudio(nullptr, small), S_OK);  // already started: nothing more
    EXPECT_EQ(mixer.starts.load(), 1);
    Sleep(100);
    driver.StopAudio(0.5f);
    EXPECT_FALSE(driver.running() || driver.started());
    EXPECT_FLOAT_EQ(mixer.stopped_with.load(), 0.5f);
    EXPECT_FALSE(mixer.stopped_while_rendering.load());
    EXPECT_EQ(mixer.closes.load(), 1);
  }
}

TEST(AudioDriver, FailedStartIsRememberedForTheSession) {
  CountingMixer mixer;
  mixer.open_result = audio_codes::kNoDevice;
  AudioDriver driver(&mixer, kPriorities);
  EXPECT_EQ(driver.StartAudio(nullptr, true), audio_codes::kNoDevice);
  EXPECT_TRUE(driver.failed());
  EXPECT_FALSE(driver.running());
  mixer.open_result = S_OK;
  EXPECT_EQ(driver.StartAudio(nullptr, true), kAudioFailedEarlier);
  driver.NewSession();
  EXPECT_EQ(driver.StartAudio(nullptr, true), S_OK);
  driver.StopAudio(0);
}

TEST(AudioDriver, WithoutAMixerThereIsNothingToStart) {
  AudioDriver driver(nullptr, kPriorities);
  EXPECT_EQ(driver.StartAudio(nullptr, true), S_OK);
  EXPECT_FALSE(driver.started());
  driver.StopAudio(1.0f);
}

TEST(AudioDriver, RenderThreadFeedsTheMixerThroughASoundLongerThanItsBuffer) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string wav = (norv::test::root() / "out.wav").string();
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  // Eight seconds: the small buffer holds less than six.
  const std::string tone = test::SoxTone("long.wav", 22050, 1, 16, 8.0, 440, 0.5);
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IVSQAudio* mixer = nullptr;
  ASSERT_EQ(CreateVSQ(&mixer), S_OK);
  double started = 0, asked = 0;
  {
    AudioDriver driver(mixer, kPriorities);
    mixer->Release();
    started = Now();
    ASSERT_EQ(driver.StartAudio(GetDesktopWindow(), true), S_OK);
    // The thread has filled the buffer with silence by now.
    Sleep(200);
    asked = Now();
    ASSERT_EQ(mixer->PlayBackground(tone.c_str(), 1.0f, 0.0f, FALSE), S_OK);
    Sleep(3000);
    // An effect pauses the mixing for a second; what is queued carries the sound meanwhile.
    driver.Pause();
    Sleep(1000);
    ASSERT_EQ(driver.Resume(), S_OK);
    Sleep(5500);
    driver.StopAudio(0);
  }
  const auto out = test::Samples16(wav);
  std::size_t first = out.size(), last = 0;
  for (std::size_t i = 0; i < out.size(); i += 2)
    if (std::abs(out[i]) > 1000) first = std::min(first, i / 2), last = i / 2;
  ASSERT_LT(first, last);
  // Heard after the two blocks left queued, not after the buffer of silence.
  EXPECT_LE(started + double(first) / 44100.0 - asked, 3 * 32768.0 / 176400.0);
  EXPECT_NEAR(double(last - first) / 44100.0, 8.0, 0.002);
  // No gap anywhere: every 10 ms of the sound reaches its peak.
  for (std::size_t from = first; from + 441 <= last; from += 441) {
    int peak = 0;
    for (std::size_t f = from; f < from + 441; ++f) peak = std::max(peak, std::abs(int(out[2 * f])));
    ASSERT_GT(peak, 16000) << "at " << double(from) / 44100.0 << " s";
  }
}

}  // namespace
}  // namespace vireo::audio

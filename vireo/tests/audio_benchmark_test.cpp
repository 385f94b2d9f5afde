/*
 * Runs AudioBenchmark on a real AudioDriver over a fake mixer whose Open gives a fixed answer.
 * Each test then reads the returned code, the usage written through the reference and the number
 * of opens, which together show how far the benchmark went. The successful runs also check that
 * the driver is left idle.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "analysis/audio_benchmark.h"
#include "norv/clock.h"
#include "vireo/audio_codes.h"

namespace vireo {
namespace {

// Initialised before main, so the variable is set before the first test runs; two tests assert
// that setting it worked.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// A mixer whose opening succeeds or fails as told and which mixes nothing.
class QuietMixer final : public audio::IVSQAudio {
 public:
  explicit QuietMixer(HRESULT openResult) : openResult_(openResult) {}
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the tests keep the mixer on the stack: no Release may delete
  // it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Open(HWND, DWORD) override {
    // Counted before the answer is given, so failed attempts are included.
    ++opens;
    return openResult_;
  }
  HRESULT Close() override { return S_OK; }
  HRESULT Start() override { return S_OK; }
  HRESULT Stop(float) override { return S_OK; }
  HRESULT PlayBackground(const char*, float, float, BOOL) override { return S_OK; }
  HRESULT PlayOverlay(float, const char*, float, float) override { return S_OK; }
  HRESULT StopBackground() override { return S_OK; }
  HRESULT StopOverlay() override { return S_OK; }
  HRESULT WaitForOverlay() override { return S_OK; }
  HRESULT Abort() override { return S_OK; }
  HRESULT Render() override { return S_OK; }
  HRESULT RenderOnce() override { return S_OK; }
  HRESULT SetMasterSettings(float, float) override { return S_OK; }
  HRESULT GetMasterSettings(float*, float*) override { return S_OK; }
  HRESULT PlayBackgroundEx(float, const char*, float, float, BOOL) override { return S_OK; }
  int opens = 0;

 private:
  HRESULT openResult_;
};

constexpr audio::AudioPriorities kPriorities{2, 0};

TEST(AudioBenchmark, WorkingAudioGivesAShareOfTheProcessorAndLeavesAudioStopped) {
  ASSERT_TRUE(g_virtual);
  QuietMixer mixer(S_OK);
  audio::AudioDriver driver(&mixer, kPriorities);
  // Starts outside the range 0 to 100, so a benchmark that never writes the share fails the checks
  // below.
  double usage = -1;
  ASSERT_EQ(AudioBenchmark(driver, nullptr, usage), S_OK);
  EXPECT_GE(usage, 0.0);
  EXPECT_LE(usage, 100.0);
  // Measuring the share opens the mixer twice, against once when only the start is tried.
  EXPECT_EQ(mixer.opens, 2);
  EXPECT_FALSE(driver.started() || driver.running() || driver.failed());
}

// Without the share measured (nobody would read it), the benchmark only learns whether audio
// works: one start, no counting at raised priority.
TEST(AudioBenchmark, WithoutTheShareOnlyTheStartIsTried) {
  ASSERT_TRUE(g_virtual);
  QuietMixer mixer(S_OK);
  audio::AudioDriver driver(&mixer, kPriorities);
  double usage = -1;
  // Taken from the same clock the process was switched to above, so the limit below is in virtual
  // time.
  const std::int64_t before = norv::clock::now_ns();
  ASSERT_EQ(AudioBenchmark(driver, nullptr, usage, false), S_OK);
  EXPECT_LT(norv::clock::now_ns() - before, 200'000'000);  // one count alone takes 0.2 s
  // The share is written as 0 even when it is not measured, replacing the -1.
  EXPECT_EQ(usage, 0.0);
  EXPECT_EQ(mixer.opens, 1);
  EXPECT_FALSE(driver.started() || driver.running() || driver.failed());
  // Leaving out the measurement must not hide a failed start: the mixer's code still comes back.
  QuietMixer broken(audio_codes::kNoDevice);
  audio::AudioDriver failing(&broken, kPriorities);
  EXPECT_EQ(AudioBenchmark(failing, nullptr, usage, false), audio_codes::kNoDevice);
}

TEST(AudioBenchmark, FailedStartIsTheResult) {
  QuietMixer mixer(audio_codes::kNoDevice);
  audio::AudioDriver driver(&mixer, kPriorities);
  double usage = -1;
  EXPECT_EQ(AudioBenchmark(driver, nullptr, usage), audio_codes::kNoDevice);
  EXPECT_EQ(usage, 0.0);
  // One open only: a failed start is not tried again.
  EXPECT_EQ(mixer.opens, 1);
}

}  // namespace
}  // namespace vireo

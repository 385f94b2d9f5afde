// The mixer on a sound device that fails: each step of opening and starting it answers its own
// code and leaves nothing behind, a failed lock leaves the block for the next round, and when
// the play cursor stops moving (a lost or stalled device) the stop and the overlay start end
// within their bounds instead of holding the show for ever.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "audio/vsq_audio.h"
#include "audio_test_support.h"
#include "norv/clock.h"
#include "vireo/audio_codes.h"
#include "win/com.h"
#include "win/timing.h"
#include "win/user.h"

namespace vireo::audio {
namespace {

// Wanted for its side effect before main: the environment is set by the time the first test runs.
// The value itself is not read here.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

double Now() { return double(norv::clock::now_ns()) * 1e-9; }

// Shared by all buffers and left true by PlayThenStall, so each stalled test clears it before
// making its mixer. Atomic, so that another thread may read it while a test changes it.
std::atomic<bool> g_stalled{false};

// Each value picks one place in the wrappers or the device factory that fails; g_fault holds a
// single one, so faults are never combined.
enum class Fault { kNone, kCreate, kDeviceCaps, kNo16Bit, kCooperativeLevel, kPrimary, kPrimaryFormat, kSecondary,
                   kSecondaryCaps, kPlay, kCursor, kLock };
std::atomic<Fault> g_fault{Fault::kNone};

// The second argument is evaluated before this runs, so the inner call has already taken place
// when the fault replaces its result. Under kPlay, for example, the inner buffer has been told to
// play. Calls that must not reach the inner object test g_fault themselves.
HRESULT Failing(Fault fault, HRESULT otherwise) { return g_fault == fault ? DSERR_GENERIC : otherwise; }

// Counts references to a wrapper of one of the layer's objects and hands the inner one back
// with the last.
template <class Interface, const IID& kIid>
class Wrapper : public Interface {
 public:
  // Takes over the caller's reference to the inner object without adding one; the matching release
  // comes with the wrapper's last.
  explicit Wrapper(Interface* inner) : inner_(inner) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Answers with the wrapper and not the inner object, so a caller that queries cannot get round
    // the faults.
    if (riid == IID_IUnknown || riid == kIid) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // Kept in a local because the member is gone after the delete, yet the count must still be
    // returned.
    const ULONG left = --references_;
    if (left == 0) {
      inner_->Release();
      delete this;
    }
    return left;
  }

 protected:
  virtual ~Wrapper() = default;
  Interface* inner_;

 private:
  std::atomic<ULONG> references_{1};
};

// The layer's sound buffer, except for the faults asked for; its cursors stand still once the
// device has stalled.
class FaultyBuffer final : public Wrapper<IDirectSoundBuffer, IID_IDirectSoundBuffer> {
 public:
  using Wrapper::Wrapper;
  // Every successful read is stored in the members first, and while stalled the inner buffer is
  // not asked, so the caller gets the last stored positions again and again. A buffer never read
  // before the stall reports 0 for both. Reading into the members also lets either pointer be
  // null.
  HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    if (g_fault == Fault::kCursor) return DSERR_GENERIC;
    if (!g_stalled) {
      HRESULT hr = inner_->GetCurrentPosition(&play_, &write_);
      if (FAILED(hr)) return hr;
    }
    if (play) *play = play_;
    if (write) *write = write_;
    return S_OK;
  }
  HRESULT GetCaps(LPDSBCAPS caps) override { return Failing(Fault::kSecondaryCaps, inner_->GetCaps(caps)); }
  HRESULT GetFormat(LPWAVEFORMATEX f, DWORD size, LPDWORD written) override { return inner_->GetFormat(f, size, written); }
  HRESULT GetVolume(LPLONG volume) override { return inner_->GetVolume(volume); }
  HRESULT GetPan(LPLONG pan) override { return inner_->GetPan(pan); }
  HRESULT GetFrequency(LPDWORD frequency) override { return inner_->GetFrequency(frequency); }
  HRESULT GetStatus(LPDWORD status) override { return inner_->GetStatus(status); }
  HRESULT Initialize(IDirectSound* sound, LPCDSBUFFERDESC desc) override { return inner_->Initialize(sound, desc); }
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* p1, LPDWORD b1, LPVOID* p2, LPDWORD b2, DWORD flags) override {
    // Fails before the inner call: a lock granted inside but reported as failed would get no
    // matching Unlock from the caller.
    if (g_fault == Fault::kLock) return DSERR_GENERIC;
    return inner_->Lock(offset, bytes, p1, b1, p2, b2, flags);
  }
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override {
    return Failing(Fault::kPlay, inner_->Play(reserved, priority, flags));
  }
  HRESULT SetCurrentPosition(DWORD position) override { return inner_->SetCurrentPosition(position); }
  HRESULT SetFormat(LPCWAVEFORMATEX format) override { return Failing(Fault::kPrimaryFormat, inner_->SetFormat(format)); }
  HRESULT SetVolume(LONG volume) override { return inner_->SetVolume(volume); }
  HRESULT SetPan(LONG pan) override { return inner_->SetPan(pan); }
  HRESULT SetFrequency(DWORD frequency) override { return inner_->SetFrequency(frequency); }
  HRESULT Stop() override { return inner_->Stop(); }
  HRESULT Unlock(LPVOID p1, DWORD b1, LPVOID p2, DWORD b2) override { return inner_->Unlock(p1, b1, p2, b2); }
  HRESULT Restore() override { return inner_->Restore(); }

 private:
  DWORD play_ = 0, write_ = 0;
};

class FaultyDevice final : public Wrapper<IDirectSound, IID_IDirectSound> {
 public:
  using Wrapper::Wrapper;
  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, IUnknown* outer) override {
    const bool primary = (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
    // One method makes both kinds of buffer, so the descriptor's flag decides which fault applies.
    // Returning before the inner call means there is no buffer to release.
    if (g_fault == (primary ? Fault::kPrimary : Fault::kSecondary)) return DSERR_GENERIC;
    HRESULT hr = inner_->CreateSoundBuffer(desc, buffer, outer);
    // The wrapper takes over the reference just returned, and the caller sees only the wrapper.
    // Primary buffers are wrapped too, which is how kPrimaryFormat reaches SetFormat.
    if (SUCCEEDED(hr)) *buffer = new FaultyBuffer(*buffer);
    return hr;
  }
  HRESULT GetCaps(LPDSCAPS caps) override {
    if (g_fault == Fault::kDeviceCaps) return DSERR_GENERIC;
    HRESULT hr = inner_->GetCaps(caps);
    // The call still succeeds; only the flag is removed, so the mixer has to look at the
    // capabilities and not just at the result.
    if (g_fault == Fault::kNo16Bit) caps->dwFlags &= ~DSCAPS_PRIMARY16BIT;
    return hr;
  }
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override {
    return inner_->DuplicateSoundBuffer(original, duplicate);
  }
  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    return Failing(Fault::kCooperativeLevel, inner_->SetCooperativeLevel(window, level));
  }
  HRESULT Compact() override { return inner_->Compact(); }
  HRESULT GetSpeakerConfig(LPDWORD config) override { return inner_->GetSpeakerConfig(config); }
  HRESULT SetSpeakerConfig(DWORD config) override { return inner_->SetSpeakerConfig(config); }
  HRESULT Initialize(const GUID* device) override { return inner_->Initialize(device); }
};

// Given to CreateVSQOnDevice as the source of its device. On failure the output pointer is left
// untouched; on success the wrapper owns the inner device's reference.
HRESULT MakeFaultyDevice(IDirectSound** device) {
  if (g_fault == Fault::kCreate) return DSERR_NODRIVER;
  IDirectSound* inner = nullptr;
  HRESULT hr = DirectSoundCreate(nullptr, &inner, nullptr);
  if (FAILED(hr)) return hr;
  *device = new FaultyDevice(inner);
  return S_OK;
}

// An opened mixer for one test, closed and released at the end of the scope, also when an
// assertion leaves the test early. The constructor uses EXPECT because gtest's ASSERT macros
// return from the function and cannot be used in constructors.
struct StalledMixer {
  IVSQAudio* mixer = nullptr;
  StalledMixer() {
    EXPECT_EQ(CreateVSQOnDevice(MakeFaultyDevice, &mixer), S_OK);
    EXPECT_EQ(mixer->Open(GetDesktopWindow(), 0x100000), S_OK);
  }
  ~StalledMixer() {
    mixer->Close();
    mixer->Release();
  }
  IVSQAudio* operator->() const { return mixer; }
  // Plays a looping background for a moment, then stalls the device.
  void PlayThenStall(const std::string& background) {
    ASSERT_EQ(mixer->PlayBackground(background.c_str(), 1.0f, 0.0f, TRUE), S_OK);
    // Gives the cursor time to move, so that it freezes during play and not at the start.
    Sleep(300);
    g_stalled = true;
  }
};

TEST(FaultyDevice, EachOpeningStepAnswersItsCodeAndLeavesNothingBehind) {
  struct Case {
    Fault fault;
    HRESULT code;
  };
  // Some faults share a code: a missing device and unreadable capabilities both answer kNoDevice,
  // and a refused primary format answers the same as a missing secondary buffer.
  for (const Case c : {Case{Fault::kCreate, audio_codes::kNoDevice}, Case{Fault::kDeviceCaps, audio_codes::kNoDevice},
                       Case{Fault::kNo16Bit, audio_codes::kNo16BitStereo},
                       Case{Fault::kCooperativeLevel, audio_codes::kNoExclusiveLevel},
                       Case{Fault::kPrimary, audio_codes::kNoPrimaryBuffer},
                       Case{Fault::kPrimaryFormat, audio_codes::kNoPlayBuffer},
                       Case{Fault::kSecondary, audio_codes::kNoPlayBuffer},
                       Case{Fault::kSecondaryCaps, audio_codes::kNoBufferCaps}}) {
    IVSQAudio* mixer = nullptr;
    ASSERT_EQ(CreateVSQOnDevice(MakeFaultyDevice, &mixer), S_OK);
    // Set after the mixer is made and before Open. That kCreate is then answered by Open shows
    // that the device is created there, not in CreateVSQOnDevice.
    g_fault = c.fault;
    EXPECT_EQ(mixer->Open(GetDesktopWindow(), 0x100000), c.code) << int(c.fault);
    // After a failed open there is nothing to play, and Start must say so instead of using what
    // was half made.
    EXPECT_EQ(mixer->Start(), audio_codes::kWouldNotPlay);
    g_fault = Fault::kNone;
    // The same mixer opens once the fault is gone, so the failed attempt has not spoiled it. It is
    // then released without a Close, and the count must still reach zero.
    EXPECT_EQ(mixer->Open(GetDesktopWindow(), 0x100000), S_OK);
    EXPECT_EQ(mixer->Release(), 0u);  // what the failed open made is gone (the leak check sees)
  }
}

TEST(FaultyDevice, StartAndRenderFailuresAnswerTheirCodes) {
  // The constructor below opens the mixer and expects success, so no fault may be left over from
  // another test.
  g_fault = Fault::kNone;
  StalledMixer mixer;
  g_fault = Fault::kPlay;
  EXPECT_EQ(mixer->Start(), audio_codes::kWouldNotPlay);
  g_fault = Fault::kCursor;
  // Play succeeds this time and the cursor query after it fails, giving a different code. The
  // later successful Start shows that neither failure needs a new Open.
  EXPECT_EQ(mixer->Start(), audio_codes::kCursorQueryFailed);
  g_fault = Fault::kNone;
  ASSERT_EQ(mixer->Start(), S_OK);
  // The counter baseline is taken after the successful start, so whatever Start wrote is not
  // counted as output of the rounds below.
  const auto before = static_cast<VsqAudio*>(mixer.mixer)->counters();
  g_fault = Fault::kLock;
  EXPECT_EQ(mixer->Render(), audio_codes::kLockFailed);
  EXPECT_EQ(mixer->RenderOnce(), audio_codes::kLockFailed);
  // A cursor that cannot be read ends the round quietly.
  g_fault = Fault::kCursor;
  EXPECT_EQ(mixer->Render(), S_OK);
  g_fault = Fault::kNone;
  // The blocks that could not be locked are written on the next round.
  EXPECT_EQ(static_cast<VsqAudio*>(mixer.mixer)->counters().bytes_written, before.bytes_written);
  EXPECT_EQ(mixer->RenderOnce(), S_OK);
  // Exactly one block more: the failed rounds neither advanced the count nor left extra blocks for
  // this single round to write.
  EXPECT_EQ(static_cast<VsqAudio*>(mixer.mixer)->counters().bytes_written, before.bytes_written + kBlockBytes);
  g_fault = Fault::kLock;
  // A stop that cannot lock reports failure, and the mixer must stay in a state where the next
  // Stop succeeds.
  EXPECT_EQ(mixer->Stop(0), audio_codes::kStopFailed);
  g_fault = Fault::kNone;
  EXPECT_EQ(mixer->Stop(0), S_OK);
}

TEST(StalledDevice, FadedStopEndsAfterTheFadeAndASecond) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string tone = test::SoxTone("bg.wav", 22050, 2, 16, 1.0, 440, 0.5);
  // One fade below the two-second cap and one above it: 1 gives 1 + 1 = 2 seconds, while 5 is cut
  // to 2 and gives 3.
  for (float fade : {1.0f, 5.0f}) {
    // The previous round left the device stalled; without this the new mixer's cursor would stand
    // still from the beginning.
    g_stalled = false;
    StalledMixer mixer;
    mixer.PlayThenStall(tone);
    const double called = Now();
    EXPECT_EQ(mixer->Stop(fade), S_OK);
    // Fades are at most two seconds long.
    EXPECT_NEAR(Now() - called, std::min(fade, 2.0f) + 1.0, 0.011) << fade;
  }
}

TEST(StalledDevice, OverlayStartDoesNotWaitForEver) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  const std::string tone = test::SoxTone("bg.wav", 22050, 1, 16, 1.0, 440, 0.5);
  const std::string overlay = test::SoxTone("ov.wav", 11025, 1, 8, 0.5, 880, 0.5);
  g_stalled = false;
  StalledMixer mixer;
  mixer.PlayThenStall(tone);
  const double called = Now();
  EXPECT_EQ(mixer->PlayOverlay(0.0f, overlay.c_str(), 1.0f, 0.0f), S_OK);
  // Only an upper bound: the overlay may start sooner, but with the cursor frozen the call must
  // give up waiting after about two seconds and still answer S_OK.
  EXPECT_LE(Now() - called, 2.02);
}

}  // namespace
}  // namespace vireo::audio

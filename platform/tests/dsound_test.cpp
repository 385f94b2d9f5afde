// DirectSound on the virtual clock: buffers, locks, cursors, and what the output plays.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "norv/test_audio.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/dinput.h"
#include "win/dsound.h"
#include "win/module.h"
#include "win/timing.h"
#include "win/user.h"

namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using norv::test::pcm_format;
using norv::test::sox_stat;

struct Device {
  IDirectSound* sound = nullptr;
  Device() {
    EXPECT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
    EXPECT_EQ(sound->SetCooperativeLevel(GetDesktopWindow(), DSSCL_EXCLUSIVE), DS_OK);
  }
  ~Device() { sound->Release(); }

  IDirectSoundBuffer* secondary(DWORD bytes, WAVEFORMATEX format, DWORD flags = DSBCAPS_GETCURRENTPOSITION2) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(sound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    return buffer;
  }
};

TEST(DirectSound, EnumerationListsThePrimaryDriver) {
  struct Seen {
    int count = 0;
    bool null_guid = false;
    std::string description;
  } seen;
  auto callback = [](GUID* guid, LPCSTR description, LPCSTR, LPVOID context) -> BOOL {
    auto* s = static_cast<Seen*>(context);
    ++s->count;
    s->null_guid = guid == nullptr;
    s->description = description;
    return TRUE;
  };
  ASSERT_EQ(DirectSoundEnumerateA(callback, &seen), DS_OK);
  EXPECT_EQ(seen.count, 1);
  EXPECT_TRUE(seen.null_guid);
  EXPECT_EQ(seen.description, "Primary Sound Driver");
}

TEST(DirectSound, MadeByClassIdentifierAnswersOnlyOnceInitialised) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IDirectSound* sound = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                             reinterpret_cast<void**>(&sound)),
            S_OK);
  DSCAPS caps{};
  caps.dwSize = sizeof caps;
  EXPECT_EQ(sound->GetCaps(&caps), DSERR_UNINITIALIZED);
  GUID other{1, 2, 3, {4}};
  EXPECT_EQ(sound->Initialize(&other), DSERR_NODRIVER);
  EXPECT_EQ(sound->Initialize(nullptr), DS_OK);
  EXPECT_EQ(sound->Initialize(nullptr), DSERR_ALREADYINITIALIZED);
  ASSERT_EQ(sound->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwFlags & (DSCAPS_PRIMARY16BIT | DSCAPS_PRIMARYSTEREO), DSCAPS_PRIMARY16BIT | DSCAPS_PRIMARYSTEREO);
  caps.dwSize = 20;
  EXPECT_EQ(sound->GetCaps(&caps), DSERR_INVALIDPARAM);
  sound->Release();
  CoUninitialize();
}

// The probe for DirectX 3 looks for DirectInputCreateA in DINPUT and may call it.
TEST(DirectInput, CreatedThroughTheBuiltInModule) {
  HMODULE dinput = LoadLibraryA("DINPUT.DLL");
  ASSERT_NE(dinput, nullptr);
  auto create = reinterpret_cast<decltype(&DirectInputCreateA)>(GetProcAddress(dinput, "DirectInputCreateA"));
  ASSERT_NE(create, nullptr);
  IDirectInputA* input = nullptr;
  ASSERT_EQ(create(nullptr, DIRECTINPUT_VERSION, &input, nullptr), S_OK);
  IUnknown* device = nullptr;
  EXPECT_EQ(input->CreateDevice(GUID{}, &device, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(input->Release(), 0u);
  FreeLibrary(dinput);
}

TEST(DirectSound, PrimaryFormatNeedsThePriorityLevel) {
  IDirectSound* sound = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &sound, nullptr), DS_OK);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  EXPECT_EQ(sound->CreateSoundBuffer(&desc, &primary, nullptr), DSERR_INVALIDCALL);  // no level yet

  WAVEFORMATEX cd = pcm_format(44100, 2, 16);
  struct Case {
    DWORD level;
    WAVEFORMATEX format;
    HRESULT expected;
  };
  WAVEFORMATEX odd_align = cd;
  odd_align.nBlockAlign = 3;
  WAVEFORMATEX compressed = cd;
  compressed.wFormatTag = 2;
  const Case cases[] = {
      {DSSCL_NORMAL, cd, DSERR_PRIOLEVELNEEDED},
      {DSSCL_PRIORITY, cd, DS_OK},
      {DSSCL_EXCLUSIVE, cd, DS_OK},
      {DSSCL_EXCLUSIVE, pcm_format(22050, 1, 8), DS_OK},
      {DSSCL_EXCLUSIVE, pcm_format(44100, 2, 24), DSERR_BADFORMAT},
      {DSSCL_EXCLUSIVE, odd_align, DSERR_BADFORMAT},
      {DSSCL_EXCLUSIVE, compressed, DSERR_BADFORMAT},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(sound->SetCooperativeLevel(GetDesktopWindow(), c.level), DS_OK);
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    EXPECT_EQ(primary->SetFormat(&c.format), c.expected) << c.level << " " << c.format.wBitsPerSample;
    if (c.expected == DS_OK) {
      WAVEFORMATEX back{};
      DWORD written = 0;
      ASSERT_EQ(primary->GetFormat(&back, sizeof back, &written), DS_OK);
      EXPECT_EQ(std::memcmp(&back, &c.format, 16), 0);
    }
    // The device object has one primary buffer.
    IDirectSoundBuffer* again = nullptr;
    ASSERT_EQ(sound->CreateSoundBuffer(&desc, &again, nullptr), DS_OK);
    EXPECT_EQ(again, primary);
    again->Release();
    primary->Release();
  }
  sound->Release();
}

TEST(DirectSound, LocksComeInOneOrTwoPartsAtAnyOffset) {
  Device device;
  IDirectSoundBuffer* buffer = device.secondary(4000, pcm_format(44100, 2, 16));
  DSBCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(buffer->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwBufferBytes, 4000u);
  EXPECT_EQ(caps.dwFlags & DSBCAPS_GETCURRENTPOSITION2, DSBCAPS_GETCURRENTPOSITION2);

  struct Case {
    DWORD offset, bytes, flags;
    HRESULT expected;
    DWORD first_offset, first_bytes, second_bytes;
  };
  const Case cases[] = {
      {0, 4000, 0, DS_OK, 0, 4000, 0},
      {1000, 1000, 0, DS_OK, 1000, 1000, 0},
      {3000, 2000, 0, DS_OK, 3000, 1000, 1000},
      {3996, 4000, 0, DS_OK, 3996, 4, 3996},
      {124, 0, DSBLOCK_ENTIREBUFFER, DS_OK, 124, 3876, 124},  // the size is ignored
      {777, 100, DSBLOCK_FROMWRITECURSOR, DS_OK, 0, 100, 0},  // stopped: the write cursor is at 0
      {4000, 4, 0, DSERR_INVALIDPARAM, 0, 0, 0},
      {0, 4001, 0, DSERR_INVALIDPARAM, 0, 0, 0},
      {0, 0, 0, DSERR_INVALIDPARAM, 0, 0, 0},
  };
  void* whole = nullptr;
  DWORD whole_bytes = 0;
  ASSERT_EQ(buffer->Lock(0, 4000, &whole, &whole_bytes, nullptr, nullptr, 0), DS_OK);
  ASSERT_EQ(buffer->Unlock(whole, whole_bytes, nullptr, 0), DS_OK);
  auto* base = static_cast<std::uint8_t*>(whole);
  for (const Case& c : cases) {
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &part1, &bytes1, &part2, &bytes2, c.flags), c.expected)
        << c.offset << "+" << c.bytes;
    if (c.expected != DS_OK) continue;
    EXPECT_EQ(part1, base + c.first_offset);
    EXPECT_EQ(bytes1, c.first_bytes);
    EXPECT_EQ(bytes2, c.second_bytes);
    EXPECT_EQ(part2, c.second_bytes ? base : nullptr);
    EXPECT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);
  }
  // A stretch that wraps needs somewhere to put its second part.
  void* part1 = nullptr;
  DWORD bytes1 = 0;
  EXPECT_EQ(buffer->Lock(3000, 2000, &part1, &bytes1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  buffer->Release();
}

long MinorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// A new buffer holds silence (the middle value for 8-bit samples); a 16-bit one, such as the
// engine's megabyte that every start opens to learn whether sound works, is made without a write
// over its pages.
TEST(DirectSound, NewBuffersAreSilentAndSixteenBitOnesCostNoPage) {
  constexpr DWORD kBytes = 1 << 20;
  struct Case {
    int bits;
    std::uint8_t silence;
  };
  for (const Case& c : {Case{16, 0x00}, Case{8, 0x80}}) {
    SCOPED_TRACE(c.bits);
    Device device;
    const long before = MinorFaultsOfThisThread();
    IDirectSoundBuffer* buffer = device.secondary(kBytes, pcm_format(44100, 2, c.bits));
    ASSERT_NE(buffer, nullptr);
    const long faults = MinorFaultsOfThisThread() - before;
    if (c.bits == 16) {
      EXPECT_LT(faults, long(kBytes / 4096 / 2)) << "of " << kBytes / 4096 << " pages";
    }
    void* bytes = nullptr;
    DWORD size = 0;
    ASSERT_EQ(buffer->Lock(0, kBytes, &bytes, &size, nullptr, nullptr, 0), DS_OK);
    ASSERT_EQ(size, kBytes);
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    EXPECT_TRUE(std::all_of(first, first + size, [&](std::uint8_t b) { return b == c.silence; }));
    EXPECT_EQ(buffer->Unlock(bytes, size, nullptr, 0), DS_OK);
    buffer->Release();
  }
}

// A mixer's first fill writes round the whole buffer ahead of the play cursor, against the
// output's clock: the buffer's first lock maps every page at once, so those writes take no page
// fault each. (Counted against a quarter of the pages: a sanitizer's shadow memory takes its own.)
TEST(DirectSound, WritingABufferThroughItsFirstLockTakesNoPageFaults) {
  constexpr DWORD kBytes = 1 << 20;
  Device device;
  IDirectSoundBuffer* buffer = device.secondary(kBytes, pcm_format(44100, 2, 16));
  ASSERT_NE(buffer, nullptr);
  void* bytes = nullptr;
  DWORD size = 0;
  ASSERT_EQ(buffer->Lock(0, kBytes, &bytes, &size, nullptr, nullptr, 0), DS_OK);
  ASSERT_EQ(size, kBytes);
  const long before = MinorFaultsOfThisThread();
  std::memset(bytes, 0x11, size);
  const long faults = MinorFaultsOfThisThread() - before;
  EXPECT_EQ(buffer->Unlock(bytes, size, nullptr, 0), DS_OK);
  buffer->Release();
  EXPECT_LT(faults, long(kBytes / 4096 / 4)) << "of " << kBytes / 4096 << " pages";
}

TEST(DirectSound, PlayCursorFollowsTheVirtualClock) {
  Device device;
  const DWORD bytes = 44100 * 4;  // one second
  IDirectSoundBuffer* looping = device.secondary(bytes, pcm_format(44100, 2, 16));
  IDirectSoundBuffer* once = device.secondary(22050, pcm_format(22050, 1, 8));  // one second too
  ASSERT_EQ(looping->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  DWORD status = 0;
  ASSERT_EQ(looping->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

  DWORD start = 0, write = 0;
  ASSERT_EQ(looping->GetCurrentPosition(&start, &write), DS_OK);
  Sleep(250);
  DWORD play = 0;
  ASSERT_EQ(looping->GetCurrentPosition(&play, &write), DS_OK);
  // A quarter of a second on, give or take the output's frame and the moments the calls took.
  EXPECT_NEAR(double(play - start), 44100.0, 8.0);
  EXPECT_EQ(play % 4, 0u);
  EXPECT_EQ((write - play + bytes) % bytes, 441u * 4);  // the 10 ms the output has taken already
  DWORD once_play = 0;
  ASSERT_EQ(once->GetCurrentPosition(&once_play, nullptr), DS_OK);
  EXPECT_NEAR(double(once_play), 5512.0, 4.0);

  Sleep(1000);  // past the end of both
  ASSERT_EQ(looping->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_NEAR(double((play + bytes - start) % bytes), 44100.0, 16.0);  // wrapped round once
  ASSERT_EQ(looping->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  ASSERT_EQ(once->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);  // played to its end and stopped

  ASSERT_EQ(looping->Stop(), DS_OK);
  DWORD stopped = 0;
  ASSERT_EQ(looping->GetCurrentPosition(&stopped, &write), DS_OK);
  Sleep(100);
  ASSERT_EQ(looping->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, stopped);
  EXPECT_EQ(write, stopped);
  once->Release();
  looping->Release();
}

TEST(DirectSound, LoopedToneIsWrittenToTheAudioFile) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  std::string wav = (norv::test::fresh_dir("audio") / "out.wav").string();
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  Device device;
  // A tenth of a second of a 440 Hz tone at half the full scale: 44 whole periods, so the
  // loop has no seam. Written in two locks that wrap round the buffer's end.
  const DWORD frames = 4410;
  IDirectSoundBuffer* buffer = device.secondary(frames * 4, pcm_format(44100, 2, 16));
  std::vector<std::int16_t> tone(frames * 2);
  for (DWORD i = 0; i < frames; ++i)
    tone[2 * i] = tone[2 * i + 1] = std::int16_t(std::lround(16384.0 * std::sin(2 * M_PI * 440.0 * i / 44100.0)));
  const DWORD offset = 1000 * 4;
  void *part1 = nullptr, *part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  ASSERT_EQ(buffer->Lock(offset, frames * 4, &part1, &bytes1, &part2, &bytes2, 0), DS_OK);
  auto* source = reinterpret_cast<const std::uint8_t*>(tone.data());
  std::memcpy(part1, source + offset, bytes1);
  std::memcpy(part2, source, bytes2);
  ASSERT_EQ(buffer->Unlock(part1, bytes1, part2, bytes2), DS_OK);

  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  Sleep(2000);
  ASSERT_EQ(buffer->Stop(), DS_OK);
  buffer->Release();

  std::string report;
  // sox reports on stderr; its frequency estimate wants one channel, so the left one is measured.
  ASSERT_EQ(norv::test::run_tool({"sh", "-c", "sox \"$0\" -n remix 1 stat 2>&1", wav}, &report), 0) << report;
  EXPECT_NEAR(sox_stat(report, "Length (seconds)"), 2.0, 0.001) << report;
  EXPECT_NEAR(sox_stat(report, "Rough   frequency"), 440.0, 5.0) << report;
  EXPECT_NEAR(sox_stat(report, "Maximum amplitude"), 0.5, 0.001) << report;
  EXPECT_NEAR(sox_stat(report, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.002) << report;
}

}  // namespace

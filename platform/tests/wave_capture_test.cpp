// The wave input device on the desktop's sound (NORV_AUDIO "sdl"), here SDL's "disk" driver:
// what the driver's input file holds is what the device records. Runs on the real clock, since
// SDL's audio thread is not one of the layer's threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "norv/test_audio.h"
#include "norv/test_support.h"
#include "win/mmsystem.h"
#include "win/sync.h"
#include "win/wait.h"

namespace {

// Chosen before the audio output starts.
const bool g_disk_audio = [] {
  return setenv("NORV_AUDIO", "sdl", 1) == 0 && setenv("SDL_AUDIODRIVER", "disk", 1) == 0 &&
         setenv("SDL_DISKAUDIOFILE", "/dev/null", 1) == 0;
}();

TEST(WaveCapture, RecordsTheDesktopsInput) {
  // A third of a second at 8,000 Hz: what the disk driver's "microphone" hears.
  std::vector<std::uint8_t> heard(2667);
  for (std::size_t i = 0; i < heard.size(); ++i) heard[i] = std::uint8_t(i * 13 + (i >> 8));
  std::filesystem::path input = norv::test::fresh_dir("capture") / "input.raw";
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(heard.data()), std::streamsize(heard.size()));
  setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);

  WAVEFORMATEX format = norv::test::pcm_format(8000, 1, 8);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEIN device = nullptr;
  ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(event), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
  // Blocks of 1,001 bytes: the device's own deliveries do not line up with them.
  std::vector<std::uint8_t> buffer(2 * 1001);
  WAVEHDR headers[2]{};
  for (int i = 0; i < 2; ++i) {
    headers[i].lpData = reinterpret_cast<LPSTR>(buffer.data() + i * 1001);
    headers[i].dwBufferLength = 1001;
    ASSERT_EQ(waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  std::vector<std::uint8_t> recorded;
  for (int current = 0; recorded.size() < heard.size() + 1001; current ^= 1) {
    WAVEHDR& header = headers[current];
    while (!(header.dwFlags & WHDR_DONE)) ASSERT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    ASSERT_EQ(header.dwBytesRecorded, 1001u);
    recorded.insert(recorded.end(), header.lpData, header.lpData + header.dwBytesRecorded);
    ASSERT_EQ(waveInAddBuffer(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  for (auto& header : headers) {
    EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
    ASSERT_EQ(waveInUnprepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  CloseHandle(event);

  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), recorded.begin()));
  // Once the input has nothing more to give, the device records silence.
  EXPECT_TRUE(std::all_of(recorded.begin() + std::ptrdiff_t(heard.size()), recorded.end(),
                          [](std::uint8_t b) { return b == 0x80; }));
}

TEST(WaveCapture, NoInputToRecordFromIsNoDriver) {
  setenv("SDL_DISKAUDIOFILEIN", (norv::test::root() / "absent.raw").c_str(), 1);
  WAVEFORMATEX format = norv::test::pcm_format(8000, 1, 8);
  HWAVEIN device = nullptr;
  EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(device, nullptr);
}

}  // namespace

// Wave devices, RIFF files and PlaySoundA on the virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "norv/clock.h"
#include "norv/desktop_test.h"
#include "norv/test_audio.h"
#include "norv/test_support.h"
#include "win/file.h"
#include "win/mmsystem.h"
#include "win/sync.h"
#include "win/user.h"
#include "win/wait.h"

namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using norv::test::pcm_format;

// Plays, records and parses sound, then compares the bytes and the timing with what was supplied.
// NORV_AUDIO with a "file:" path collects the output in a WAVE file, NORV_AUDIO_INPUT names the
// file a recording hears, and both are set before the device or sound that uses them starts. Time
// comes from the virtual clock, read here in milliseconds, which lets durations be checked to a
// fraction of a millisecond. Sample data comes from pattern(), and results are read back with
// read_file and compared from byte 44, after the header.
double now_ms() { return double(norv::clock::now_ns()) / 1e6; }

// A file that cannot be opened gives an empty vector, so a missing output shows up as a wrong size
// in the caller.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A canonical 44-byte WAVE file.
void write_wav(const std::filesystem::path& path, const WAVEFORMATEX& format, const std::vector<std::uint8_t>& data) {
  std::ofstream file(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
  file.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte start: 44 - 8 = 36 header bytes, plus the data. No pad
  // byte follows the data, so callers pass an even number of bytes.
  u32(std::uint32_t(36 + data.size()));
  file.write("WAVEfmt ", 8);
  // The size of the format chunk, made up of the six fields below: 2 + 2 + 4 + 4 + 2 + 2 bytes.
  u32(16);
  u16(format.wFormatTag);
  u16(format.nChannels);
  u32(format.nSamplesPerSec);
  u32(format.nAvgBytesPerSec);
  u16(format.nBlockAlign);
  u16(format.wBitsPerSample);
  file.write("data", 4);
  u32(std::uint32_t(data.size()));
  file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::vector<std::uint8_t> pattern(std::size_t bytes, unsigned seed) {
  std::vector<std::uint8_t> data(bytes);
  // The factor 7 alone would repeat every 256 bytes; adding i >> 8 shifts each further run by one,
  // so data that is moved or repeated does not compare equal. With seed 1, byte 0 is 31, byte 1 is
  // 38 and byte 256 is 32.
  for (std::size_t i = 0; i < bytes; ++i) data[i] = std::uint8_t((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
  return data;
}

TEST(WaveOut, TwoBlocksPlayInTurnWithTheDoneEventProtocol) {
  std::string wav = (norv::test::fresh_dir("audio") / "out.wav").string();
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  WAVEFORMATEX format = pcm_format(44100, 2, 16);
  // An auto-reset event, not signalled at first: each successful wait uses up the signal.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(event), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
  // A timeout of 0 only tests the event. The successful wait also takes the opening signal away,
  // so it is not left over for the waits on the blocks.
  ASSERT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // opening signals too

  // A tenth of a second each (4410 frames).
  std::vector<std::uint8_t> blocks[2] = {pattern(17640, 1), pattern(17640, 2)};
  WAVEHDR headers[2]{};
  for (int i = 0; i < 2; ++i) {
    headers[i].lpData = reinterpret_cast<LPSTR>(blocks[i].data());
    headers[i].dwBufferLength = DWORD(blocks[i].size());
    // A header must be prepared before it is written. The refused write leaves it usable, as the
    // same header is prepared and queued next.
    EXPECT_EQ(waveOutWrite(device, &headers[i], sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // Taken just before the first write, since the expected end times of both blocks count from
  // here.
  double start = now_ms();
  for (auto& header : headers) ASSERT_EQ(waveOutWrite(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  EXPECT_EQ(headers[0].dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
  // While a block is queued it can be neither written again nor unprepared, and its device cannot
  // be closed. Each attempt is refused without disturbing playback.
  EXPECT_EQ(waveOutWrite(device, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(device, &headers[0], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

  // Each wake-up of the event finds the next block done, a tenth of a second apart.
  for (int i = 0; i < 2; ++i) {
    while (!(headers[i].dwFlags & WHDR_DONE)) ASSERT_EQ(WaitForSingleObject(event, 1000), WAIT_OBJECT_0);
    // The first block ends at 100 ms and the second at 200 ms, so the second starts without a gap.
    EXPECT_NEAR(now_ms() - start, 100.0 * (i + 1), 0.05) << i;
    // The queue flag is gone once the block is done, which is what allows the header to be
    // unprepared below.
    EXPECT_EQ(headers[i].dwFlags, WHDR_PREPARED | WHDR_DONE);
  }
  for (auto& header : headers) ASSERT_EQ(waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // Closing ends the handle's life, so even a reset is refused afterwards.
  EXPECT_EQ(waveOutReset(device), MMSYSERR_INVALHANDLE);
  CloseHandle(event);

  // What was played is the two blocks, one after the other, exactly.
  std::vector<std::uint8_t> played = read_file(wav);
  // A 44-byte header and two blocks of 17,640 bytes: no silence was added before, between or after
  // them.
  ASSERT_EQ(played.size(), 44u + 2 * 17640u);
  EXPECT_TRUE(std::equal(blocks[0].begin(), blocks[0].end(), played.begin() + 44));
  EXPECT_TRUE(std::equal(blocks[1].begin(), blocks[1].end(), played.begin() + 44 + 17640));
}

// Collects what the callback is told, in order of arrival. The device holds a plain pointer to it,
// so it must outlive the device.
struct Heard {
  std::vector<std::pair<UINT, DWORD_PTR>> messages;
};

// The instance value given to waveOutOpen comes back with each call and carries the log's address.
// For WOM_DONE the first parameter is the finished header, which tells the blocks apart.
void CALLBACK heard(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  reinterpret_cast<Heard*>(instance)->messages.emplace_back(message, param1);
}

TEST(WaveOut, FunctionCallbackHearsOpenEachDoneAndClose) {
  WAVEFORMATEX format = pcm_format(8000, 1, 8);
  Heard log;
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, 0, &format, DWORD_PTR(&heard), DWORD_PTR(&log), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  // All three headers share the first 400 bytes of this silence; 0x80 is the middle level of
  // unsigned 8-bit sound. At 8,000 bytes a second each block lasts 50 ms.
  std::vector<std::uint8_t> data(800, 0x80);
  WAVEHDR headers[3]{};
  for (auto& header : headers) {
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = 400;
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  Sleep(60);  // the first block (50 ms) has played
  ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);  // the others are handed back at once
  // Blocks that were cut short or never started carry the same flags as the one that played to its
  // end.
  for (const auto& header : headers) EXPECT_EQ(header.dwFlags, WHDR_PREPARED | WHDR_DONE);
  Sleep(1);  // the output's thread tells the callback
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  // The reset reports the remaining blocks in the order they were queued, and the close message
  // comes last.
  std::vector<std::pair<UINT, DWORD_PTR>> expected = {{WOM_OPEN, 0},
                                                      {WOM_DONE, DWORD_PTR(&headers[0])},
                                                      {WOM_DONE, DWORD_PTR(&headers[1])},
                                                      {WOM_DONE, DWORD_PTR(&headers[2])},
                                                      {WOM_CLOSE, 0}};
  EXPECT_EQ(log.messages, expected);
}

TEST(WaveOut, OpenRefusesWhatTheDeviceCannotPlay) {
  WAVEFORMATEX good = pcm_format(22050, 1, 8);
  WAVEFORMATEX wide = pcm_format(44100, 2, 24);
  // The rate contradicts the other fields: 22,050 frames of one byte need 22,050 bytes a second,
  // not 1.
  WAVEFORMATEX bad_rate = good;
  bad_rate.nAvgBytesPerSec = 1;
  struct Case {
    UINT id;
    const WAVEFORMATEX* format;
    DWORD flags;
    MMRESULT expected;
  };
  // WAVE_FORMAT_QUERY only asks about the format and opens nothing, so no case leaves a device to
  // close. The last two have no query flag but fail before a device exists.
  const Case cases[] = {
      {WAVE_MAPPER, &good, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
      {0, &good, WAVE_FORMAT_QUERY, MMSYSERR_NOERROR},
      {1, &good, WAVE_FORMAT_QUERY, MMSYSERR_BADDEVICEID},
      {0, &wide, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
      {0, &bad_rate, WAVE_FORMAT_QUERY, WAVERR_BADFORMAT},
      {0, nullptr, 0, MMSYSERR_INVALPARAM},
      {0, &good, 0x00020000, MMSYSERR_INVALFLAG},  // callback by thread: not offered
  };
  for (const Case& c : cases) {
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, c.id, c.format, 0, 0, c.flags), c.expected) << c.id << " " << c.flags;
  }
}

TEST(WaveOut, VolumeIsTheProcesssOwnGain) {
  std::string wav = (norv::test::fresh_dir("audio") / "out.wav").string();
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  DWORD volume = 0;
  // The volume can be read without an open device. Both 16-bit halves at 0xFFFF mean full level on
  // both sides.
  ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0xFFFFFFFFu);
  WAVEFORMATEX format = pcm_format(44100, 1, 16);
  HWAVEOUT device = nullptr;
  ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutSetVolume(device, 0x40008000), MMSYSERR_NOERROR);  // left about half, right a quarter
  // Read through the mapper's number instead of the handle it was set with, to show that both
  // reach the same setting.
  ASSERT_EQ(waveOutGetVolume(HWAVEOUT(std::uintptr_t(WAVE_MAPPER)), &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x40008000u);
  // 441 samples at 44,100 Hz last 10 ms, so the 20 ms sleep below outlasts the block.
  std::vector<std::int16_t> samples(441, 20000);
  WAVEHDR header{};
  header.lpData = reinterpret_cast<LPSTR>(samples.data());
  header.dwBufferLength = DWORD(samples.size() * 2);
  ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(device, &header, sizeof header), MMSYSERR_NOERROR);
  Sleep(20);
  ASSERT_TRUE(header.dwFlags & WHDR_DONE);
  ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
  std::vector<std::uint8_t> played = read_file(wav);
  // The mono sound is written as stereo, 4 bytes for each frame, which lets the two gains be seen
  // apart.
  ASSERT_EQ(played.size(), 44u + 441u * 4);
  std::int16_t left = 0, right = 0;
  std::memcpy(&left, &played[44], 2);
  std::memcpy(&right, &played[46], 2);
  // The low word of the volume is the left gain and the high word the right one. In whole numbers,
  // 20000 becomes 10000 on the left and 5000 on the right.
  EXPECT_EQ(left, 20000 * 0x8000 / 0xFFFF);
  EXPECT_EQ(right, 20000 * 0x4000 / 0xFFFF);
}

TEST(WaveIn, RecordsTheSuppliedFileByteForByte) {
  // Half a second of 22,050 Hz 16-bit mono: 22,050 bytes, not a whole number of blocks.
  WAVEFORMATEX format = pcm_format(22050, 1, 16);
  std::vector<std::uint8_t> supplied = pattern(22050, 5);
  std::filesystem::path input = norv::test::fresh_dir("input") / "voice.wav";
  write_wav(input, format, supplied);
  setenv("NORV_AUDIO_INPUT", input.c_str(), 1);

  // Two halves of one buffer, handed back and forth as a recorder does.
  const DWORD half = 4000;
  std::vector<std::uint8_t> buffer(2 * half);
  WAVEHDR headers[2]{};
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEIN device = nullptr;
  ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(event), 0, CALLBACK_EVENT), MMSYSERR_NOERROR);
  for (int i = 0; i < 2; ++i) {
    headers[i].lpData = reinterpret_cast<LPSTR>(buffer.data() + i * half);
    headers[i].dwBufferLength = half;
    ASSERT_EQ(waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  }
  // One buffer waits before the start and the second joins while the device is recording, so both
  // ways of queuing are covered.
  ASSERT_EQ(waveInAddBuffer(device, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(device, &headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  double start = now_ms();
  std::vector<std::uint8_t> recorded;
  int current = 0;
  std::vector<double> done_at;
  // Goes on for at least one block's length beyond the supplied sound, so that there is silence to
  // check. It stops after seven blocks, 28,000 bytes.
  while (recorded.size() < supplied.size() + half) {
    WAVEHDR& header = headers[current];
    while (!(header.dwFlags & WHDR_DONE)) ASSERT_EQ(WaitForSingleObject(event, 5000), WAIT_OBJECT_0);
    done_at.push_back(now_ms() - start);
    // The bytes are copied out before the buffer goes back, since the device may then overwrite
    // them.
    recorded.insert(recorded.end(), header.lpData, header.lpData + header.dwBytesRecorded);
    ASSERT_EQ(waveInAddBuffer(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    current ^= 1;
  }
  ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  // The reset hands back the buffers still queued. They must be back before their headers can be
  // unprepared and the device closed.
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  for (auto& header : headers) ASSERT_EQ(waveInUnprepareHeader(device, &header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInClose(device), MMSYSERR_NOERROR);
  CloseHandle(event);

  ASSERT_GE(recorded.size(), supplied.size());
  EXPECT_TRUE(std::equal(supplied.begin(), supplied.end(), recorded.begin()));
  // After the file's end the device hears silence.
  EXPECT_TRUE(std::all_of(recorded.begin() + std::ptrdiff_t(supplied.size()), recorded.end(),
                          [](std::uint8_t b) { return b == 0; }));
  // Each block of 2,000 frames fills in 2000/22050 s.
  for (std::size_t i = 0; i < done_at.size(); ++i)
    EXPECT_NEAR(done_at[i], (i + 1) * 2000.0 * 1000.0 / 22050.0, 0.1) << i;
}

TEST(Mmio, WritesAndFindsRiffChunks) {
  std::filesystem::path folder = norv::test::fresh_dir("mmio");
  // A string of its own rather than a temporary, because mmioOpenA takes a pointer to writable
  // characters.
  std::string name = (folder / "note.wav").string();
  WAVEFORMATEX format = pcm_format(11025, 1, 8);
  std::vector<std::uint8_t> samples = pattern(1001, 3);  // odd: the chunk gets a pad byte

  HMMIO file = mmioOpenA(name.data(), nullptr, MMIO_CREATE | MMIO_WRITE);
  ASSERT_NE(file, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioCreateChunk(file, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  MMCKINFO chunk{};
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  ASSERT_EQ(mmioCreateChunk(file, &chunk, 0), MMSYSERR_NOERROR);
  // Only the first 16 bytes are written, up to the bits per sample; the size field at the end of
  // WAVEFORMATEX stays out of a plain PCM chunk.
  ASSERT_EQ(mmioWrite(file, reinterpret_cast<const char*>(&format), 16), 16);
  // Ascending completes the chunk by filling in its size, so it has to happen before the next
  // chunk is created.
  ASSERT_EQ(mmioAscend(file, &chunk, 0), MMSYSERR_NOERROR);
  chunk = MMCKINFO{};
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  ASSERT_EQ(mmioCreateChunk(file, &chunk, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioWrite(file, reinterpret_cast<const char*>(samples.data()), LONG(samples.size())), 1001);
  ASSERT_EQ(mmioAscend(file, &chunk, 0), MMSYSERR_NOERROR);
  // The size counts the samples alone. The pad byte after the odd length shows up only in the
  // parent's size below.
  EXPECT_EQ(chunk.cksize, 1001u);
  ASSERT_EQ(mmioAscend(file, &riff, 0), MMSYSERR_NOERROR);
  // The form type, the format chunk with its 8-byte start, the start of the data chunk, and 1,001
  // samples with their pad byte: 1,038 in all.
  EXPECT_EQ(riff.cksize, 4u + 24u + 8u + 1002u);
  ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(read_file(name).size(), 8u + riff.cksize);

  // Read back the way a program finds its way to the samples.
  file = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
  ASSERT_NE(file, nullptr);
  MMCKINFO parent{};
  parent.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  // Enters the RIFF chunk first; parent then marks the end beyond which the searches below do not
  // look.
  ASSERT_EQ(mmioDescend(file, &parent, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO found{};
  found.ckid = mmioFOURCC('d', 'a', 't', 'a');  // skips "fmt "
  ASSERT_EQ(mmioDescend(file, &found, &parent, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(found.cksize, 1001u);
  std::vector<char> back(1001);
  ASSERT_EQ(mmioRead(file, back.data(), 1001), 1001);
  EXPECT_EQ(std::memcmp(back.data(), samples.data(), 1001), 0);
  // Leaves the data chunk, so the next search begins behind it and runs into the end of the
  // parent.
  ASSERT_EQ(mmioAscend(file, &found, 0), MMSYSERR_NOERROR);
  MMCKINFO missing{};
  missing.ckid = mmioFOURCC('s', 'm', 'p', 'l');
  EXPECT_EQ(mmioDescend(file, &missing, &parent, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);

  // A failed open returns only a null handle; the reason comes back in this structure. The code
  // checked below stands for a file that was not found.
  MMIOINFO info{};
  std::string absent = (folder / "absent.wav").string();
  EXPECT_EQ(mmioOpenA(absent.data(), &info, MMIO_READ), nullptr);
  EXPECT_EQ(info.wErrorRet, MMIOERR_BASE + 1);

  // A second opinion from an independent reader, where one is installed: sox must find the same
  // number of samples and the same rate.
  if (norv::test::have_tool("sox")) {
    std::string report;
    // The path is passed as the shell's $0 instead of being pasted into the command, so spaces or
    // special characters in it do no harm.
    ASSERT_EQ(norv::test::run_tool({"sh", "-c", "soxi -s \"$0\" && soxi -r \"$0\"", name}, &report), 0);
    EXPECT_EQ(report, "1001\n11025\n");
  }
}

TEST(PlaySound, PlaysFilesOnceLoopedOrNotAtAll) {
  std::string wav = (norv::test::fresh_dir("audio") / "out.wav").string();
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  std::filesystem::path folder = norv::test::fresh_dir("sounds");
  WAVEFORMATEX format = pcm_format(44100, 2, 16);
  std::vector<std::uint8_t> tenth = pattern(17640, 9);
  write_wav(folder / "ding.wav", format, tenth);
  std::string ding = (folder / "ding.wav").string();

  // Synchronous: returns when played.
  double start = now_ms();
  ASSERT_TRUE(PlaySoundA(ding.c_str(), nullptr, SND_SYNC | SND_NODEFAULT));
  EXPECT_NEAR(now_ms() - start, 100.0, 0.05);
  // Looping in the background until stopped.
  ASSERT_TRUE(PlaySoundA(ding.c_str(), nullptr, SND_ASYNC | SND_LOOP | SND_NODEFAULT));
  // SND_NOSTOP gives up when a sound is already playing. The loop must go on untouched, as the
  // byte count below also shows.
  EXPECT_FALSE(PlaySoundA(ding.c_str(), nullptr, SND_ASYNC | SND_NOSTOP));
  Sleep(250);
  ASSERT_TRUE(PlaySoundA(nullptr, nullptr, SND_PURGE));
  // Nothing plays after the purge, so this wait must add nothing to the file.
  Sleep(100);
  // Without SND_NODEFAULT a missing file could fall back to the default sound; with it the call
  // has to fail.
  EXPECT_FALSE(PlaySoundA((folder / "absent.wav").c_str(), nullptr, SND_ASYNC | SND_NODEFAULT));

  std::vector<std::uint8_t> played = read_file(wav);
  // 0.1 s once, then 0.25 s of the loop: three and a half copies of the sound.
  ASSERT_EQ(played.size(), 44u + 17640u * 35 / 10);
  // Copy 0 is the synchronous sound and the next two are full rounds of the loop. The half round
  // at the end is covered by the size alone.
  for (int copy = 0; copy < 3; ++copy)
    EXPECT_TRUE(std::equal(tenth.begin(), tenth.end(), played.begin() + 44 + copy * 17640)) << copy;
}

}  // namespace

namespace {

// One figure of sox's statistics of a part of a sound file's left channel.
double sox_stat_of(const std::string& file, double start, double length, const std::string& name) {
  std::string report;
  // sox prints these figures on its error stream, hence the redirection. "remix 1" keeps the left
  // channel and "trim" picks the part by start and length in seconds.
  const std::string command =
      "sox \"$0\" -n trim " + std::to_string(start) + " " + std::to_string(length) + " remix 1 stat 2>&1";
  // NAN compares as near to nothing, so a failed run of the tool fails the caller's check.
  if (norv::test::run_tool({"sh", "-c", command, file}, &report) != 0) return NAN;
  return norv::test::sox_stat(report, name);
}

TEST(MessageBeep, EachKindOfMessageHasItsOwnShortTone) {
  if (!norv::test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
  std::string wav = (norv::test::fresh_dir("audio") / "out.wav").string();
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  const struct {
    UINT type;
    double frequency;
  } kinds[] = {{MB_ICONHAND, 440}, {MB_ICONQUESTION, 660}, {MB_ICONEXCLAMATION, 587}, {MB_ICONASTERISK, 880},
               {0xFFFFFFFF, 750}};
  // The log is shared by the whole process, so beeps from earlier would spoil the count below.
  norv::desktop::clear_beep_log();
  for (const auto& kind : kinds) {
    ASSERT_TRUE(MessageBeep(kind.type));
    Sleep(200);  // the beep lasts 150 ms; the file keeps only what was played
  }
  // Played beeps are logged as well.
  EXPECT_EQ(norv::desktop::beep_log().size(), std::size(kinds));
  // A beep never cuts into a sound that is playing: the looping sound goes on alone.
  std::filesystem::path folder = norv::test::fresh_dir("sounds");
  write_wav(folder / "hum.wav", pcm_format(44100, 2, 16), pattern(17640, 3));
  ASSERT_TRUE(PlaySoundA((folder / "hum.wav").c_str(), nullptr, SND_ASYNC | SND_LOOP | SND_NODEFAULT));
  ASSERT_TRUE(MessageBeep(MB_ICONHAND));
  // 100 ms is exactly one round of the 17,640-byte loop, so the file ends with one whole copy of
  // the sound.
  Sleep(100);
  ASSERT_TRUE(PlaySoundA(nullptr, nullptr, SND_PURGE));

  const std::vector<std::uint8_t> played = read_file(wav);
  // Five beeps of 6,615 frames (0.15 s) at 4 bytes each, then one round of the loop. The sixth
  // beep adds nothing.
  ASSERT_EQ(played.size(), 44u + 5 * 6615 * 4 + 17640u);
  // Any beep mixed into the loop would change these bytes.
  EXPECT_TRUE(std::equal(played.end() - 17640, played.end(), pattern(17640, 3).begin()));
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(kinds[i].type);
    // Beeps follow each other every 0.15 s in the file. The measured part starts 10 ms into each
    // and ends 10 ms before the next, which keeps neighbouring tones out; 2 percent of 440 Hz
    // allows 8.8 Hz either way.
    EXPECT_NEAR(sox_stat_of(wav, 0.15 * double(i) + 0.01, 0.13, "Rough   frequency"), kinds[i].frequency,
                kinds[i].frequency * 0.02);
    EXPECT_NEAR(sox_stat_of(wav, 0.15 * double(i) + 0.01, 0.13, "Maximum amplitude"), 0.25, 0.01);
  }
}

}  // namespace

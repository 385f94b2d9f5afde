// The PCM player and recorder on the layer's file sound devices and the virtual clock: what is
// played is what the output file receives, what the input file holds is what is recorded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/wave_io.h"
#include "norv/test_audio.h"
#include "norv/test_support.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using norv::foundation::wave::PcmLayout;
using norv::foundation::wave::ReadPcmLayout;
using norv::foundation::wave::RunState;
using norv::foundation::wave::WavePlayer;
using norv::foundation::wave::WaveRecorder;
using norv::foundation::wave::WaveRecorderListener;
using Bytes = std::vector<std::uint8_t>;

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// One output file for the whole process, since the layer starts its output once; named in the
// test's own folder, which exists only once the tests run.
std::filesystem::path g_output;
class OutputFile final : public testing::Environment {
 public:
  // GoogleTest calls this after main has begun and before the first test, so NORV_AUDIO names the
  // file before a player can open the output. The framework owns the registered environment and
  // deletes it.
  void SetUp() override {
    g_output = norv::test::fresh_dir("wave_output") / "played.wav";
    setenv("NORV_AUDIO", ("file:" + g_output.string()).c_str(), 1);
  }
};
[[maybe_unused]] testing::Environment* const g_output_file = testing::AddGlobalTestEnvironment(new OutputFile);

constexpr UINT kSoundEnded = WM_USER + 20;

// A file that cannot be opened reads as empty, so callers check the size before they look at
// fields.
Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes the low byte first, as RIFF numbers are stored: 16 becomes 10 00 00 00 in hex.
void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(Bytes& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
// The copy avoids an unaligned read. The caller must have made sure that four bytes follow the
// offset.
std::uint32_t Get32(const Bytes& in, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, in.data() + at, 4);
  return v;
}

// The declared size is separate from the body so that a fixture can claim a wrong one. The pad
// byte follows the real length: a 37-byte body gets one zero after it, which the declared size
// does not count.
void PutChunk(Bytes& out, const char* id, const Bytes& body, std::uint32_t declared) {
  out.insert(out.end(), id, id + 4);
  Put32(out, declared);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
}

Bytes FormatBody(const WAVEFORMATEX& f, std::size_t size = 16) {
  Bytes body;
  Put16(body, f.wFormatTag);
  Put16(body, f.nChannels);
  Put32(body, f.nSamplesPerSec);
  Put32(body, f.nAvgBytesPerSec);
  Put16(body, f.nBlockAlign);
  Put16(body, f.wBitsPerSample);
  // The fields above fill 16 bytes. A size of 18 adds two zeros, and 14 cuts off the bits per
  // sample.
  body.resize(size, 0);
  return body;
}

// A WAVE file built chunk by chunk, the RIFF size left as the writer of a fixture chooses.
struct WaveFixture {
  Bytes bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  WaveFixture& chunk(const char* id, const Bytes& body) { return chunk(id, body, std::uint32_t(body.size())); }
  WaveFixture& chunk(const char* id, const Bytes& body, std::uint32_t declared) {
    PutChunk(bytes, id, body, declared);
    return *this;
  }
  Bytes done() {
    // Works on a copy and fills only bytes 4 to 7, so damage done to other header bytes survives.
    // The RIFF size leaves out the first 8 bytes: a 44-byte header with 4,000 bytes of data gives
    // 4,036.
    Bytes out = bytes;
    const std::uint32_t riff = std::uint32_t(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
  }
};

Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes data(size);
  // Without the i >> 8 term the bytes would repeat every 256, and a lost or doubled block of that
  // length could go unseen. With seed 1, byte 0 is 31 and byte 256 is 32.
  for (std::size_t i = 0; i < size; ++i) data[i] = std::uint8_t((i * 7 + seed * 31 + (i >> 8)) & 0xFF);
  return data;
}

const WAVEFORMATEX kCd = norv::test::pcm_format(44100, 2, 16);

class Notified {
 public:
  Notified() {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = &DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "WaveIoTestWindow";
    // The class stays registered after the first object, so later registrations fail; the result
    // is ignored because the window can use the class already there.
    RegisterClassA(&window_class);
    window_ = CreateWindowExA(0, "WaveIoTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~Notified() { DestroyWindow(window_); }
  HWND window() const { return window_; }
  // Waits for the end-of-sound message and counts any more already queued.
  int WaitForEnd() {
    // Blocks until the first end message, then empties the queue of further ones without waiting.
    // A sound that notifies twice gives 2 if the second message is already queued. Other messages
    // fetched here are dropped, not dispatched.
    MSG msg{};
    int seen = 0;
    while (seen == 0 && GetMessageA(&msg, window_, 0, 0) > 0)
      if (msg.message == kSoundEnded) ++seen;
    while (PeekMessageA(&msg, window_, kSoundEnded, kSoundEnded, PM_REMOVE)) ++seen;
    return seen;
  }

 private:
  HWND window_ = nullptr;
};

void WaitIdle(const WavePlayer& player) {
  while (player.busy()) Sleep(1);
}

std::uint64_t OutputSize() {
  // The error overload keeps a missing output file from throwing; it counts as size 0 before the
  // first sound is played.
  std::error_code error;
  const auto size = std::filesystem::file_size(g_output, error);
  return error ? 0 : size;
}

// Plays a file and returns what the output received meanwhile, with the count of end messages.
std::pair<Bytes, int> Play(const Bytes& file_bytes) {
  static int count = 0;
  std::filesystem::path path = norv::test::fresh_dir("wave_play") / ("sound" + std::to_string(++count) + ".wav");
  WriteAll(path, file_bytes);
  // The output file grows across all tests, so only what follows this position belongs to this
  // sound. The minimum of 44 skips the output's own WAVE header when the file does not exist yet
  // at this point.
  const std::uint64_t before = std::max<std::uint64_t>(OutputSize(), 44);
  Notified notified;
  WavePlayer player;
  EXPECT_EQ(player.Start(path.string(), notified.window(), kSoundEnded), S_OK);
  const int ends = notified.WaitForEnd();
  // Waiting for idle as well as for the message keeps the reading of the output from racing the
  // player's thread.
  WaitIdle(player);
  Bytes output = ReadAll(g_output);
  return {output.size() > before ? Bytes(output.begin() + std::ptrdiff_t(before), output.end()) : Bytes{}, ends};
}

TEST(WavePlayer, PlaysExactlyTheDeclaredDataAndPostsOneMessage) {
  // Two full buffers and a part one; a chunk after the data is not sound.
  const Bytes data = Pattern(2 * 32000 + 6004, 1);
  // The data is 70,004 bytes, or 17,501 whole frames of 4 bytes. Comparing it exactly would show
  // both a lost tail and any LIST bytes played as sound.
  auto [played, ends] = Play(WaveFixture().chunk("fmt ", FormatBody(kCd)).chunk("data", data).chunk("LIST", Pattern(400, 2)).done());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(played, data);
}

TEST(WavePlayer, EmptyDataPlaysNothingAndStillNotifies) {
  auto [played, ends] = Play(WaveFixture().chunk("fmt ", FormatBody(kCd)).chunk("data", {}).done());
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(played.empty());
}

TEST(WavePlayer, WalksPastOtherChunksAndCutsTheDataToTheFile) {
  // The samples start at byte 92: 12 for the RIFF header, 26 for the format chunk, 46 for LIST and
  // 8 for the data header. LIST holds 37 bytes and a pad byte, so a walk that forgets the padding
  // looks for the next chunk one byte early. The data chunk claims 1,000,000 bytes where 4,000
  // follow.
  const Bytes data = Pattern(4000, 3);
  // A longer format chunk and a LIST chunk before the data, whose size claims more than is there.
  auto [played, ends] = Play(WaveFixture()
                                 .chunk("fmt ", FormatBody(kCd, 18))
                                 .chunk("LIST", Pattern(37, 4))
                                 .chunk("data", data, 1'000'000)
                                 .done());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(played, data);
}

// Start() answers S_OK even for these files, as Play() checks; a bad header shows only as silence
// followed by the one end message.
TEST(WavePlayer, BadHeadersPlayNothing) {
  const Bytes data = Pattern(4000, 5);
  // Takes the format by value, so each case changes its own copy and kCd stays intact.
  auto with = [](WAVEFORMATEX f, auto change) {
    change(f);
    return f;
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  WaveFixture wrong_riff = WaveFixture().chunk("fmt ", FormatBody(kCd)).chunk("data", data);
  // Byte 0 lies in the RIFF id and byte 8 in the WAVE id; done() rewrites neither.
  wrong_riff.bytes[0] = 'X';
  WaveFixture wrong_wave = WaveFixture().chunk("fmt ", FormatBody(kCd)).chunk("data", data);
  wrong_wave.bytes[8] = 'X';
  // Each file breaks one rule. The byte rate case claims 176,401 where 44,100 frames of 4 bytes
  // make 176,400. The format chunk past the end starts its body at byte 20 and claims 5,000 bytes
  // in a 36-byte file. The truncated file stops inside the RIFF size.
  const std::vector<Case> cases = {
      {"RIFF id", wrong_riff.done()},
      {"WAVE id", wrong_wave.done()},
      {"float tag", WaveFixture().chunk("fmt ", FormatBody(with(kCd, [](auto& f) { f.wFormatTag = 3; }))).chunk("data", data).done()},
      {"no channels", WaveFixture().chunk("fmt ", FormatBody(with(kCd, [](auto& f) { f.nChannels = 0; }))).chunk("data", data).done()},
      {"24 bits", WaveFixture().chunk("fmt ", FormatBody(norv::test::pcm_format(44100, 2, 24))).chunk("data", data).done()},
      {"rate 0", WaveFixture().chunk("fmt ", FormatBody(norv::test::pcm_format(0, 2, 16))).chunk("data", data).done()},
      {"byte rate off", WaveFixture().chunk("fmt ", FormatBody(with(kCd, [](auto& f) { f.nAvgBytesPerSec += 1; }))).chunk("data", data).done()},
      {"short fmt", WaveFixture().chunk("fmt ", FormatBody(kCd, 14)).chunk("data", data).done()},
      {"fmt past the end", WaveFixture().chunk("fmt ", FormatBody(kCd), 5000).done()},
      {"data before fmt", WaveFixture().chunk("data", data).chunk("fmt ", FormatBody(kCd)).done()},
      {"no data", WaveFixture().chunk("fmt ", FormatBody(kCd)).done()},
      {"truncated", Bytes{'R', 'I', 'F', 'F', 4, 0}},
  };
  for (const Case& c : cases) {
    auto [played, ends] = Play(c.file);
    EXPECT_EQ(ends, 1) << c.name;
    EXPECT_TRUE(played.empty()) << c.name << " " << played.size();
  }
}

TEST(WavePlayer, CanonicalHeaderReadsAsItsFields) {
  std::filesystem::path path = norv::test::fresh_dir("wave_layout") / "mono.wav";
  const WAVEFORMATEX mono8 = norv::test::pcm_format(11025, 1, 8);
  WriteAll(path, WaveFixture().chunk("fmt ", FormatBody(mono8)).chunk("data", Pattern(1001, 6)).done());
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::optional<PcmLayout> layout = ReadPcmLayout(file);
  CloseHandle(file);
  ASSERT_TRUE(layout);
  // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data header make 44.
  EXPECT_EQ(layout->data_offset, 44u);
  // The odd length is reported as declared; the pad byte after it is not sound.
  EXPECT_EQ(layout->data_bytes, 1001u);
  EXPECT_EQ(layout->format.nSamplesPerSec, 11025u);
  EXPECT_EQ(layout->format.nChannels, 1);
  EXPECT_EQ(layout->format.wBitsPerSample, 8);
  EXPECT_EQ(layout->format.nBlockAlign, 1);
  EXPECT_EQ(layout->format.nAvgBytesPerSec, 11025u);
}

TEST(WavePlayer, BusyPlayerRefusesAndStopEndsWithinASecond) {
  // Ten seconds of sound.
  std::filesystem::path folder = norv::test::fresh_dir("wave_busy");
  WriteAll(folder / "long.wav", WaveFixture().chunk("fmt ", FormatBody(kCd)).chunk("data", Bytes(1'764'000, 0)).done());
  WriteAll(folder / "short.wav", WaveFixture().chunk("fmt ", FormatBody(kCd)).chunk("data", Bytes(400, 0)).done());
  Notified notified;
  WavePlayer player;
  ASSERT_EQ(player.Start((folder / "long.wav").string(), notified.window(), kSoundEnded), S_OK);
  // A busy player refuses the second sound rather than queueing it or replacing the first.
  EXPECT_EQ(player.Start((folder / "short.wav").string(), notified.window(), kSoundEnded), E_FAIL);
  Sleep(500);
  EXPECT_EQ(player.state(), RunState::kRunning);  // the first sound goes on
  const DWORD asked = GetTickCount();
  EXPECT_EQ(player.Stop(), S_OK);
  // Unsigned subtraction gives the right span even if the tick count wraps between the two
  // readings.
  EXPECT_LE(GetTickCount() - asked, 1000u);
  // A stopped sound still posts its message. The refused one was given the same window, so a
  // message from it could raise the count to 2.
  EXPECT_EQ(notified.WaitForEnd(), 1);
  WaitIdle(player);
  // Idle again, it takes the next sound.
  EXPECT_EQ(player.Start((folder / "short.wav").string(), notified.window(), kSoundEnded), S_OK);
  EXPECT_EQ(notified.WaitForEnd(), 1);
}

TEST(WavePlayer, DestroyingAPlayingPlayerCutsTheSoundOffAndWaitsForItsThread) {
  // Ten seconds at 8,000 bytes a second: each 32,000-byte buffer lasts four seconds.
  std::filesystem::path path = norv::test::fresh_dir("wave_destroy") / "slow.wav";
  WriteAll(path, WaveFixture().chunk("fmt ", FormatBody(norv::test::pcm_format(8000, 1, 8))).chunk("data", Bytes(80'000, 0x80)).done());
  // The three rounds destroy the player 0, 50 and 100 ms after its start, so the destructor meets
  // the thread at different stages, the very beginning included.
  for (int i = 0; i < 3; ++i) {
    DWORD destroyed_at = 0;
    {
      WavePlayer player;
      ASSERT_EQ(player.Start(path.string(), nullptr, 0), S_OK);
      Sleep(DWORD(50 * i));
      // Taken as the last step of the block, so the span measured after it covers just the
      // destructor.
      destroyed_at = GetTickCount();
    }
    EXPECT_LT(GetTickCount() - destroyed_at, 1000u) << i;
  }
}

// ---- Recorder -----------------------------------------------------------------------------

// Counts what the record thread tells.
class CountingListener final : public WaveRecorderListener {
 public:
  void OnRecordingFinished(WaveRecorder*) override { ++finished; }
  void OnRecordingTick(WaveRecorder*) override { ++ticks; }
  // The record thread raises these counters while the test's thread reads them, hence the atomics.
  std::atomic<int> finished{0};
  std::atomic<int> ticks{0};
};

void WaitIdle(const WaveRecorder& recorder) {
  while (recorder.busy()) Sleep(1);
}

// A spoken sentence in the format asked for, the recorder's input.
Bytes SpokenInput(const std::filesystem::path& folder, const WAVEFORMATEX& format) {
  // A missing tool fails the test here, and the empty result makes the caller's assertion end it
  // before it records.
  if (!norv::test::have_tool("espeak-ng") || !norv::test::have_tool("sox")) {
    ADD_FAILURE() << "install espeak-ng and sox";
    return {};
  }
  const std::string voice = (folder / "voice.wav").string();
  const std::string input = (folder / "input.wav").string();
  EXPECT_EQ(norv::test::run_tool({"espeak-ng", "-w", voice, "Narration for a beach picture."}), 0);
  // Converting to the recorder's own rate, channels and sample width lets the recording be
  // compared with the input byte for byte.
  EXPECT_EQ(norv::test::run_tool({"sox", voice, "-t", "wavpcm", "-r", std::to_string(format.nSamplesPerSec), "-c",
                                  std::to_string(format.nChannels), "-b", std::to_string(format.wBitsPerSample), input}),
            0);
  setenv("NORV_AUDIO_INPUT", input.c_str(), 1);
  HANDLE file = CreateFileA(input.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The samples are located by the chunk walk instead of assuming a 44-byte header, since another
  // program wrote this file.
  std::optional<PcmLayout> layout = ReadPcmLayout(file);
  CloseHandle(file);
  if (!layout) return {};
  Bytes all = ReadAll(input);
  return Bytes(all.begin() + layout->data_offset, all.begin() + layout->data_offset + layout->data_bytes);
}

TEST(WaveRecorder, RecordsTheInputWithItsTailInBothQualities) {
  struct Quality {
    DWORD rate;
    WORD channels, bits;
  };
  for (const Quality q : {Quality{11025, 1, 16}, Quality{22050, 1, 8}}) {
    const WAVEFORMATEX format = norv::test::pcm_format(q.rate, q.channels, q.bits);
    std::filesystem::path folder = norv::test::fresh_dir("wave_record_" + std::to_string(q.rate));
    const Bytes spoken = SpokenInput(folder, format);
    ASSERT_FALSE(spoken.empty());
    WaveRecorder recorder;
    recorder.SetSampleRate(q.rate);
    recorder.SetChannels(q.channels);
    recorder.SetBitsPerSample(q.bits);
    // A half of about 0.37 seconds, rounded down to an even size so that no 16-bit sample is
    // split. Both qualities run at 22,050 bytes a second, which gives 8,158 bytes.
    ASSERT_TRUE(recorder.SetBufferSize(DWORD(format.nAvgBytesPerSec * 37 / 100) & ~1u));
    CountingListener listener;
    const std::filesystem::path out = folder / "tmp.wav";
    // The whole sentence and a little more, ending part-way through a half.
    const DWORD duration = DWORD(std::uint64_t(spoken.size()) * 1000 / format.nAvgBytesPerSec + 500);
    // The duration of 0 leaves the end to Stop() below.
    ASSERT_EQ(recorder.Start(out.string(), 0, &listener), S_OK);
    Sleep(duration);
    recorder.Stop();
    // The header and the listener's count are final only once the record thread is done, so both
    // are read after this wait.
    WaitIdle(recorder);
    EXPECT_EQ(listener.finished, 1);
    EXPECT_GT(listener.ticks, 0);

    const Bytes file = ReadAll(out);
    ASSERT_GE(file.size(), 44u);
    // Offset 40 holds the data size and offset 4 the RIFF size. The latter covers the 44 header
    // bytes less the first 8, hence the 36.
    const std::uint32_t data = Get32(file, 40);
    EXPECT_EQ(Get32(file, 4), data + 36);
    EXPECT_EQ(file.size(), 44u + data);
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Get32(file, 24), q.rate);
    EXPECT_EQ(Get32(file, 28), format.nAvgBytesPerSec);
    // Everything spoken is there, the part the stop handed back included: the recording does
    // not end on a half's boundary.
    ASSERT_GE(data, spoken.size());
    EXPECT_NE(data % recorder.half_bytes(), 0u);
    // Only the front is compared, because the recording ran about half a second longer than the
    // sentence. The size assertion above keeps the range inside the file.
    EXPECT_TRUE(std::equal(spoken.begin(), spoken.end(), file.begin() + 44));

    std::string info;
    // A separate program reads the header too, so the check does not rest on this test's offsets
    // alone.
    ASSERT_EQ(norv::test::run_tool({"soxi", out.string()}, &info), 0);
    EXPECT_NE(info.find("Sample Rate    : " + std::to_string(q.rate)), std::string::npos) << info;
    EXPECT_NE(info.find("Precision      : " + std::to_string(q.bits) + "-bit"), std::string::npos) << info;
  }
}

TEST(WaveRecorder, ADurationEndsAfterItsBudgetOfPasses) {
  std::filesystem::path folder = norv::test::fresh_dir("wave_budget");
  WaveRecorder recorder;
  // The channel count is left at its default. The budget below holds only for one channel; two
  // would double the byte rate and give 11 halves.
  recorder.SetSampleRate(11025);
  recorder.SetBitsPerSample(16);
  ASSERT_TRUE(recorder.SetBufferSize(4000));
  CountingListener listener;
  // 22,050 bytes a second for 1,000 ms: 5 whole halves of 4,000 bytes.
  ASSERT_EQ(recorder.Start((folder / "budget.wav").string(), 1000, &listener), S_OK);
  // 22,050 / 4,000 is 5.5 and rounds down, so the recording holds 20,000 bytes, about 907 ms and
  // not the full second.
  EXPECT_EQ(recorder.buffer_budget(), 5);
  // Nothing calls Stop() here; the recorder has to end by itself when the budget is used up.
  WaitIdle(recorder);
  EXPECT_EQ(listener.finished, 1);
  const Bytes file = ReadAll(folder / "budget.wav");
  ASSERT_GE(file.size(), 44u);
  // Five halves, each pass waiting for one.
  EXPECT_EQ(Get32(file, 40), 5u * 4000u);
}

TEST(WaveRecorder, AStopAtOnceLeavesAConsistentHeader) {
  std::filesystem::path folder = norv::test::fresh_dir("wave_stop");
  // The variable belongs to the whole process, and an earlier test may have left its input file
  // there.
  unsetenv("NORV_AUDIO_INPUT");
  WaveRecorder recorder;
  CountingListener listener;
  ASSERT_EQ(recorder.Start((folder / "quick.wav").string(), 0, &listener), S_OK);
  // The refusal must come before the second file is created, which the last check of this test
  // confirms.
  EXPECT_EQ(recorder.Start((folder / "other.wav").string(), 0, &listener), E_FAIL);
  recorder.Stop();
  WaitIdle(recorder);
  const Bytes file = ReadAll(folder / "quick.wav");
  ASSERT_GE(file.size(), 44u);
  // How much is recorded before the stop is not fixed, so the sizes are checked against each other
  // and not against a number.
  EXPECT_EQ(Get32(file, 4), Get32(file, 40) + 36);
  EXPECT_EQ(file.size(), 44u + Get32(file, 40));
  EXPECT_FALSE(std::filesystem::exists(folder / "other.wav"));
}

TEST(WaveRecorder, AFileThatCannotBeMadeStillFinishes) {
  WaveRecorder recorder;
  CountingListener listener;
  // The folder "missing" is never created, so the file cannot be opened. Start() still succeeds,
  // and the listener must be told of the end or its owner would wait forever.
  ASSERT_EQ(recorder.Start((norv::test::fresh_dir("wave_nofolder") / "missing" / "x.wav").string(), 0, &listener), S_OK);
  WaitIdle(recorder);
  EXPECT_EQ(listener.finished, 1);
}

TEST(WaveRecorder, DestroyingARecordingRecorderWaitsForItsThread) {
  // Declared outside the block so that it outlives the recorder, whose thread may still call it
  // during destruction.
  CountingListener listener;
  {
    WaveRecorder recorder;
    ASSERT_EQ(recorder.Start((norv::test::fresh_dir("wave_destroy_rec") / "r.wav").string(), 0, &listener), S_OK);
    Sleep(100);
  }
  // Read with no further wait: the destructor must not return before the thread has made its last
  // call.
  EXPECT_EQ(listener.finished, 1);
}

TEST(WaveRecorder, MeasuresPeaks) {
  struct Case {
    WORD bits;
    Bytes samples;
    std::uint32_t level;
  };
  auto pcm16 = [](std::initializer_list<std::int16_t> values) {
    Bytes out;
    // The cast keeps the two's complement bits, so -200 is stored as 38 FF in hex.
    for (std::int16_t v : values) Put16(out, std::uint16_t(v));
    return out;
  };
  // The level is twice the peak, on a scale capped at 255. 8-bit samples count by their distance
  // from 128 in either direction. For 16 bits only positive values raise the peak, so -30000 adds
  // nothing, and the result is divided by 256: 2 x 32767 / 256 gives 255.
  const std::vector<Case> cases = {
      {8, {128, 128, 128}, 0},
      {8, {128, 160, 100}, 64},    // |100 - 128| = 28, |160 - 128| = 32: peak 32
      {8, {0, 255}, 255},          // 2 x 128 capped
      {16, pcm16({-30000, -1, -200}), 0},
      {16, pcm16({1000, -30000, 256}), 7},  // 2 x 1000 / 256
      {16, pcm16({32767}), 255},
      {16, {}, 0},
  };
  for (const Case& c : cases) {
    WaveRecorder recorder;
    recorder.SetBitsPerSample(c.bits);
    // The header needs a writable pointer and the cases are const, so each is measured on a copy.
    Bytes samples = c.samples;
    WAVEHDR header{};
    header.lpData = reinterpret_cast<LPSTR>(samples.data());
    header.dwBytesRecorded = DWORD(samples.size());
    recorder.MeasureLevel(header);
    EXPECT_EQ(recorder.level(), c.level) << c.bits << " bits, " << samples.size() << " bytes";
  }
}

TEST(WaveRecorder, FormatSettersKeepTheDerivedFields) {
  WaveRecorder recorder;
  recorder.SetSampleRate(11025);
  recorder.SetChannels(1);
  recorder.SetBitsPerSample(16);
  // 11,025 frames of 2 bytes. Changing only the channels afterwards must double both derived
  // fields, whichever setter ran last.
  EXPECT_EQ(recorder.format().nAvgBytesPerSec, 22050u);
  EXPECT_EQ(recorder.format().nBlockAlign, 2);
  recorder.SetChannels(2);
  EXPECT_EQ(recorder.format().nAvgBytesPerSec, 44100u);
  EXPECT_EQ(recorder.format().nBlockAlign, 4);
}

}  // namespace

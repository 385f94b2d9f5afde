// Sound notes on the layer's file sound devices and the virtual clock: the recorder's format and
// its limit in whole buffers, a stop that joins the thread, and notes made by sox and ffmpeg
// (with chunks besides the sound) played at their length.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "sound/sound_note_devices.h"
#include "win/module.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Plays and records through WAV files in place of sound hardware and compares the bytes with what
// sox reads. The settings must be in place before sound is first used, so the clock is chosen
// while globals are set up and the files before the first test. The recorder reports to a listener
// that counts its calls; the renderer posts a message to a window when a note ends. The notes
// share one output file, so a test looks only at what was added since its note began.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// One output file for the process (the layer opens its output once), and a sine as the input.
fs::path g_output;
class SoundFiles final : public testing::Environment {
 public:
  void SetUp() override {
    const fs::path folder = norv::test::fresh_dir("sound_devices");
    g_output = folder / "played.wav";
    setenv("NORV_AUDIO", ("file:" + g_output.string()).c_str(), 1);
    const fs::path input = folder / "sine.wav";
    // If sox is absent or fails, the input variable is not set here, and the recorder's test stops
    // at its check for it. The sine has the recorder's own rate of 44000, so samples can be
    // compared without conversion, and at three seconds it is longer than one buffer.
    if (norv::test::have_tool("sox") &&
        norv::test::run_tool({"sox", "-n", "-r", "44000", "-c", "1", "-b", "16", input.string(), "synth", "3", "sine",
                              "440"}) == 0)
      setenv("NORV_AUDIO_INPUT", input.c_str(), 1);
  }
};
// Google Test takes ownership of the environment and deletes it, so nothing here may do so.
[[maybe_unused]] testing::Environment* const g_files = testing::AddGlobalTestEnvironment(new SoundFiles);

Bytes ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
std::uint32_t Get32(const Bytes& in, std::size_t at) {
  std::uint32_t v = 0;
  // Copies the bytes because the offset need not be aligned. The caller has to make sure that four
  // bytes are there.
  std::memcpy(&v, in.data() + at, 4);
  return v;
}
std::uint16_t Get16(const Bytes& in, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, in.data() + at, 2);
  return v;
}

class Listener final : public fotrix::wave::WaveRecorderListener {
 public:
  void OnRecordingFinished(fotrix::wave::WaveRecorder*) override { ++finished; }
  void OnRecordingTick(fotrix::wave::WaveRecorder*) override { ++ticks; }
  // Atomic, because the recorder works on a thread of its own while the test reads the counts.
  std::atomic<int> finished{0}, ticks{0};
};

TEST(SoundNoteRecorder, RecordsMono16BitAt44000OneBufferForASecond) {
  ASSERT_TRUE(g_virtual);
  ASSERT_NE(std::getenv("NORV_AUDIO_INPUT"), nullptr) << "sox makes the input";
  const fs::path out = norv::test::fresh_dir("note") / "note.wav";
  fotrix::WaveRecorder recorder;
  Listener listener;
  ASSERT_EQ(recorder.Start(out.string(), 1000, &listener), S_OK);
  // The limit of 1000 ms is turned into whole buffers, here one.
  EXPECT_EQ(recorder.buffer_budget(), 1);
  while (recorder.busy()) Sleep(10);
  EXPECT_EQ(listener.finished, 1);
  EXPECT_EQ(listener.ticks, 0) << "the recording ended with its one buffer";

  const Bytes file = ReadAll(out);
  ASSERT_EQ(file.size(), 44u + fotrix::WaveRecorder::kBufferBytes);
  EXPECT_EQ(Get16(file, 20), WAVE_FORMAT_PCM);
  EXPECT_EQ(Get16(file, 22), 1);
  EXPECT_EQ(Get32(file, 24), 44000u);
  // 44000 samples a second of two bytes each on one channel.
  EXPECT_EQ(Get32(file, 28), 88000u);
  EXPECT_EQ(Get16(file, 32), 2);
  EXPECT_EQ(Get16(file, 34), 16);
  EXPECT_EQ(Get32(file, 40), fotrix::WaveRecorder::kBufferBytes);
  // The RIFF size leaves out its own first eight bytes, so of the 44 header bytes 36 are counted.
  EXPECT_EQ(Get32(file, 4), fotrix::WaveRecorder::kBufferBytes + 36);
  // The input's own samples, as sox reads them.
  std::string raw;
  ASSERT_EQ(norv::test::run_tool({"sox", std::getenv("NORV_AUDIO_INPUT"), "-t", "raw", "-"}, &raw), 0);
  // Guards the comparison below, which would otherwise read past the end of a shorter input.
  ASSERT_GE(raw.size(), fotrix::WaveRecorder::kBufferBytes);
  EXPECT_EQ(0, std::memcmp(file.data() + 44, raw.data(), fotrix::WaveRecorder::kBufferBytes));
  std::string info;
  ASSERT_EQ(norv::test::run_tool({"soxi", out.string()}, &info), 0);
  EXPECT_NE(info.find("Sample Rate    : 44000"), std::string::npos) << info;
  EXPECT_NE(info.find("Channels       : 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
}

TEST(SoundNoteRecorder, StopEndsTheThreadBeforeItReturns) {
  const fs::path out = norv::test::fresh_dir("note-stop") / "note.wav";
  fotrix::WaveRecorder recorder;
  Listener listener;
  ASSERT_EQ(recorder.Start(out.string(), 0, &listener), S_OK);
  // A limit of 0 means none, which the budget shows as -1.
  EXPECT_EQ(recorder.buffer_budget(), -1);
  Sleep(1600);
  EXPECT_GE(listener.ticks, 1);
  ASSERT_EQ(recorder.Stop(), S_OK);
  EXPECT_FALSE(recorder.busy());
  // Checked right after Stop with no waiting: the notification has to be complete when Stop
  // returns, and it must come just once.
  EXPECT_EQ(listener.finished, 1);
  const Bytes file = ReadAll(out);
  ASSERT_GE(file.size(), 44u);
  // The length in the header has to match the sound that was really written, also when the
  // recording was cut short.
  EXPECT_EQ(file.size(), 44u + Get32(file, 40));
}

constexpr UINT kNoteEnded = WM_USER + 7;

class NoteWindow {
 public:
  NoteWindow() {
    WNDCLASSA window_class{};
    // The default procedure is enough, because the test takes the message from the queue itself.
    window_class.lpfnWndProc = &DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "SoundNoteTestWindow";
    // The result is ignored: a second NoteWindow in the same process finds the class already
    // registered, and creating the window works all the same.
    RegisterClassA(&window_class);
    window_ = CreateWindowExA(0, "SoundNoteTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  }
  ~NoteWindow() { DestroyWindow(window_); }
  HWND window() const { return window_; }
  // Blocks until the first end message and then empties the queue of further ones. The count lets
  // a caller notice a note that reports its end twice.
  int WaitForEnd() {
    MSG msg{};
    int seen = 0;
    while (seen == 0 && GetMessageA(&msg, window_, 0, 0) > 0)
      if (msg.message == kNoteEnded) ++seen;
    while (PeekMessageA(&msg, window_, kNoteEnded, kNoteEnded, PM_REMOVE)) ++seen;
    return seen;
  }

 private:
  HWND window_ = nullptr;
};

TEST(SoundNoteRenderer, PlaysNotesWithOtherChunksAtTheirLength) {
  ASSERT_TRUE(norv::test::have_tool("sox"));
  ASSERT_TRUE(norv::test::have_tool("ffmpeg"));
  const fs::path folder = norv::test::fresh_dir("render");
  const std::string by_sox = (folder / "sox.wav").string(), by_ffmpeg = (folder / "ffmpeg.wav").string();
  // ffmpeg writes its name in a chunk before the sound; sox writes none, so an odd-length one
  // (with its pad byte) goes in after sox's format chunk.
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", by_sox, "synth", "0.7", "sine",
                                  "300"}),
            0);
  {
    Bytes file = ReadAll(by_sox);
    ASSERT_GT(file.size(), 44u);
    // The name, a length of 3, three bytes of content and one pad byte that the length leaves out.
    // A reader that forgets the pad byte looks for the next chunk one byte too early.
    const Bytes odd = {'n', 'o', 't', 'e', 3, 0, 0, 0, 'o', 'd', 'd', 0};
    // Offset 36 is where the format chunk ends: 12 bytes of RIFF header, 8 of chunk header and 16
    // of format.
    file.insert(file.begin() + 36, odd.begin(), odd.end());
    // The file has grown by twelve bytes, so the RIFF size must be written again.
    const std::uint32_t riff = std::uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &riff, 4);
    std::ofstream(by_sox, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=500:duration=0.9",
                                  "-ac", "2", "-ar", "44100", "-c:a", "pcm_s16le", by_ffmpeg}),
            0);
  fotrix::WaveRenderer renderer;
  NoteWindow window;
  for (const std::string& note : {by_sox, by_ffmpeg}) {
    const Bytes whole = ReadAll(note);
    ASSERT_EQ(std::memcmp(whole.data() + 12, "fmt ", 4), 0) << note;
    // If the sound followed the format directly, the note would no longer test the skipping of
    // chunks.
    ASSERT_NE(std::memcmp(whole.data() + 36, "data", 4), 0) << note << " has no chunk between the format and the sound";
    std::string sound;
    ASSERT_EQ(norv::test::run_tool({"sox", note, "-t", "raw", "-"}, &sound), 0);
    std::error_code error;
    const std::uint64_t size = fs::file_size(g_output, error);
    // Before the first note the output may not exist or may have no header yet. Taking at least 44
    // keeps the header from being counted as sound.
    const std::uint64_t before = std::max<std::uint64_t>(error ? 0 : size, 44);
    ASSERT_EQ(renderer.Start(note, window.window(), kNoteEnded), S_OK) << note;
    EXPECT_EQ(window.WaitForEnd(), 1) << note;
    while (renderer.busy()) Sleep(1);
    const Bytes output = ReadAll(g_output);
    ASSERT_GE(output.size(), before) << note;
    // An exact match of sizes shows that no chunk bytes were played and that the end was neither
    // cut nor filled up.
    ASSERT_EQ(output.size() - before, sound.size()) << note;
    EXPECT_EQ(0, std::memcmp(output.data() + before, sound.data(), sound.size())) << note;
  }
}

TEST(SoundNoteRenderer, StopEndsTheNoteAndItsThread) {
  const fs::path note = norv::test::fresh_dir("render-stop") / "long.wav";
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", note.string(), "synth", "10",
                                  "sine", "300"}),
            0);
  fotrix::WaveRenderer renderer;
  NoteWindow window;
  ASSERT_EQ(renderer.Start(note.string(), window.window(), kNoteEnded), S_OK);
  // A renderer plays one note at a time and refuses a second until the first has ended.
  EXPECT_EQ(renderer.Start(note.string(), window.window(), kNoteEnded), E_FAIL);
  Sleep(300);
  EXPECT_TRUE(renderer.busy());
  EXPECT_EQ(renderer.SetVolume(200), 0);
  ASSERT_EQ(renderer.Stop(), S_OK);
  EXPECT_FALSE(renderer.busy());
  // A stopped note sends its end message too, and still only once.
  EXPECT_EQ(window.WaitForEnd(), 1);
  // Setting the volume gives the same result with no note playing.
  EXPECT_EQ(renderer.SetVolume(10), 0);
}

TEST(WaveOutVolume, SetsBothChannels) {
  ASSERT_TRUE(fotrix::SetWaveOutVolume(0x80));
  // The level is repeated in all four bytes: 0x80 makes 0x8080 for each 16-bit channel, and 0xFF
  // gives the full 0xFFFF.
  EXPECT_EQ(fotrix::GetWaveOutVolume(), 0x80808080u);
  ASSERT_TRUE(fotrix::SetWaveOutVolume(0xFF));
  EXPECT_EQ(fotrix::GetWaveOutVolume(), 0xFFFFFFFFu);
}

}  // namespace

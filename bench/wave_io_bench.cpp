// The authoring program's wave player and recorder on the real clock through the file sound
// devices, beside aplay and arecord on ALSA's null device at the same period (8,000 frames of
// 16-bit stereo, the player's 32,000-byte buffer), while two busy processes load the machine.
// For each side: CPU seconds per audio second (ratio ours / theirs) and late buffers: ours counts
// the buffers' worth by which the run took longer than its audio, theirs the same of the tool's
// wall time. The tools' wall time per audio second is shown too: ALSA's null device takes the
// sound as fast as it is written, so the tools do no waiting at all, while ours keeps to the
// clock and wakes for every buffer. The benchmark waits for our end without polling, so that
// its own waiting is not counted as ours. Arguments: [seconds] (60 by default). Without
// alsa-utils only our figures are shown.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "foundation/wave_io.h"
#include "win/sync.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBytesPerSecond = kRate * 4;
constexpr double kBufferSeconds = 32000.0 / kBytesPerSecond;

void put32(std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }
void put16(std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }

void write_tone(const fs::path& path, int seconds) {
  const std::uint32_t frames = kRate * std::uint32_t(seconds), bytes = frames * 4;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4), put32(out, 36 + bytes), out.write("WAVEfmt ", 8), put32(out, 16);
  put16(out, 1), put16(out, 2), put32(out, kRate), put32(out, kBytesPerSecond), put16(out, 4), put16(out, 16);
  out.write("data", 4), put32(out, bytes);
  std::vector<std::int16_t> block;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const auto sample = std::int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / kRate));
    block.push_back(sample), block.push_back(sample);
    if (block.size() == 16384 || i + 1 == frames) {
      out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
      block.clear();
    }
  }
}

double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Two processes spinning for the whole benchmark.
class BusyLoad {
 public:
  BusyLoad() {
    for (int i = 0; i < 2; ++i) {
      char sh[] = "sh", c[] = "-c", loop[] = "while :; do :; done";
      char* argv[] = {sh, c, loop, nullptr};
      pid_t pid = 0;
      if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) == 0) pids_.push_back(pid);
    }
  }
  ~BusyLoad() {
    for (pid_t pid : pids_) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

struct Figures {
  double cpu_per_audio_second;
  long late_buffers;
  double wall_per_audio_second;
};

long late_buffers(double wall, double audio) {
  const double excess = wall - audio;
  return excess <= kBufferSeconds ? 0 : long(excess / kBufferSeconds);
}

Figures figures(double cpu, double wall, int seconds) {
  return {cpu / seconds, late_buffers(wall, seconds), wall / seconds};
}

constexpr UINT kPlayEnded = WM_USER + 1;

// The player tells a window of its end; the benchmark sleeps in GetMessage until then.
Figures play_ours(const fs::path& tone, int seconds) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.lpszClassName = "BenchWaveIoEnd";
  RegisterClassA(&window_class);
  HWND told = CreateWindowExA(0, "BenchWaveIoEnd", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  norv::foundation::wave::WavePlayer player;
  const double cpu = cpu_seconds(RUSAGE_SELF);
  const auto start = Clock::now();
  if (SUCCEEDED(player.Start(tone.string(), told, kPlayEnded))) {
    MSG message{};
    while (GetMessageA(&message, told, 0, 0) > 0 && message.message != kPlayEnded) DispatchMessageA(&message);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double used = cpu_seconds(RUSAGE_SELF) - cpu;
  // The thread marks itself idle just after telling the window.
  while (player.busy()) Sleep(1);
  DestroyWindow(told);
  return figures(used, wall, seconds);
}

class RecordingEnd final : public norv::foundation::wave::WaveRecorderListener {
 public:
  RecordingEnd() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~RecordingEnd() override { CloseHandle(event_); }
  RecordingEnd(const RecordingEnd&) = delete;
  RecordingEnd& operator=(const RecordingEnd&) = delete;
  void OnRecordingFinished(norv::foundation::wave::WaveRecorder*) override { SetEvent(event_); }
  void OnRecordingTick(norv::foundation::wave::WaveRecorder*) override {}
  void Wait() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

Figures record_ours(const fs::path& out, int seconds) {
  norv::foundation::wave::WaveRecorder recorder;
  recorder.SetSampleRate(kRate);
  recorder.SetChannels(2);
  recorder.SetBitsPerSample(16);
  recorder.SetBufferSize(32000);
  RecordingEnd end;
  const double cpu = cpu_seconds(RUSAGE_SELF);
  const auto start = Clock::now();
  if (SUCCEEDED(recorder.Start(out.string(), DWORD(seconds) * 1000, &end))) end.Wait();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double used = cpu_seconds(RUSAGE_SELF) - cpu;
  while (recorder.busy()) Sleep(1);
  return figures(used, wall, seconds);
}

bool have(const char* tool) {
  return norv::run_program({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"});
}

std::optional<Figures> run_tool(const std::vector<std::string>& argv, int seconds) {
  const double cpu = cpu_seconds(RUSAGE_CHILDREN);
  const auto start = Clock::now();
  if (!norv::run_program(argv)) return std::nullopt;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return figures(cpu_seconds(RUSAGE_CHILDREN) - cpu, wall, seconds);
}

void print(const char* what, const Figures& ours, const std::optional<Figures>& theirs, const char* tool) {
  std::printf("%s: ours %.5f CPU s per audio s, %ld late buffers, %.3f wall s per audio s", what,
              ours.cpu_per_audio_second, ours.late_buffers, ours.wall_per_audio_second);
  if (theirs) {
    std::printf("; %s %.5f, %ld late, %.3f wall; ratio %.2fx\n", tool, theirs->cpu_per_audio_second,
                theirs->late_buffers, theirs->wall_per_audio_second,
                theirs->cpu_per_audio_second > 0 ? ours.cpu_per_audio_second / theirs->cpu_per_audio_second : 0.0);
  } else {
    std::printf(" (%s not run: install alsa-utils)\n", tool);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const fs::path folder = fs::temp_directory_path() / ("bench_wave_io_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path tone = folder / "tone.wav";
  write_tone(tone, seconds);
  // Our devices write what they play to a file and record from the tone, on the real clock.
  setenv("NORV_CLOCK", "real", 1);
  setenv("NORV_AUDIO", ("file:" + (folder / "played.wav").string()).c_str(), 1);
  setenv("NORV_AUDIO_INPUT", tone.c_str(), 1);
  norv::bench::print_timing("CPU time of the whole process (ours) and of the tool's process (theirs) per audio second");

  const bool alsa = have("aplay") && have("arecord");
  BusyLoad load;
  const Figures played = play_ours(tone, seconds);
  std::optional<Figures> aplay;
  if (alsa) aplay = run_tool({"aplay", "-q", "-D", "null", "--period-size=8000", tone.string()}, seconds);
  print("play", played, aplay, "aplay");
  const Figures recorded = record_ours(folder / "recorded.wav", seconds);
  std::optional<Figures> arecord;
  if (alsa)
    arecord = run_tool({"arecord", "-q", "-D", "null", "-f", "cd", "-d", std::to_string(seconds), "--period-size=8000",
                        (folder / "arecord.wav").string()},
                       seconds);
  print("record", recorded, arecord, "arecord");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}

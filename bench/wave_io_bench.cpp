// The authoring program's wave player and recorder on the real clock through the file sound
// devices while two busy processes load the machine, beside ffmpeg reading the same sound at its
// own pace (-re): playing it to nowhere, and copying it into a WAVE file as the recorder records
// it from the sound input (which here reads the same tone at the pace of the output). ffmpeg's
// pacing makes it wait for the clock as ours does, so its CPU time is that of a paced player or
// recorder (a null sound device would take the sound as fast as it is written); its start-up is
// taken out by subtracting a one-second run. The recorder runs in the program's two narration
// formats (22,050 Hz stereo in halves of 32,767 bytes, and 11,025 Hz mono in halves of 8,191,
// both ticking every 100 ms) and in the camera software's sound-note format (44,000 Hz mono in
// halves of 64,000 bytes, ticking every 500 ms), ten runs each. For each side: CPU seconds per audio second and late
// buffers: ours counts the buffers' worth by which a run took longer than its audio, the peer the
// same of its wall time. The benchmark waits for our end without polling, so that its own waiting
// is not counted as ours. Targets: no late buffer in any run, the recorder's CPU at most 3 ms per
// audio second. Arguments: [seconds [runs]] (10 and 10 by default). Without ffmpeg only our
// figures are shown.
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
constexpr double kPlayBufferSeconds = 32000.0 / kBytesPerSecond;

// The formats the authoring program records narration in, and the camera software's sound notes
// (whose rate differs from the input's, so that every frame is converted).
struct RecordFormat {
  const char* name;
  DWORD rate;
  WORD channels;
  DWORD half_bytes;
  DWORD tick_ms;
  double buffer_seconds() const { return half_bytes / (rate * channels * 2.0); }
};
constexpr RecordFormat kRecordFormats[] = {{"narration 22,050 Hz stereo", 22050, 2, 32767, 100},
                                           {"narration 11,025 Hz mono", 11025, 1, 8191, 100},
                                           {"sound note 44,000 Hz mono", 44000, 1, 64000, 500}};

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

long late_buffers(double wall, double audio, double buffer_seconds) {
  const double excess = wall - audio;
  return excess <= buffer_seconds ? 0 : long(excess / buffer_seconds);
}

Figures figures(double cpu, double wall, int seconds, double buffer_seconds) {
  return {cpu / seconds, late_buffers(wall, seconds, buffer_seconds), wall / seconds};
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
  return figures(used, wall, seconds, kPlayBufferSeconds);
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

Figures record_ours(const fs::path& out, int seconds, const RecordFormat& format) {
  norv::foundation::wave::WaveRecorder recorder;
  recorder.SetSampleRate(format.rate);
  recorder.SetChannels(format.channels);
  recorder.SetBitsPerSample(16);
  recorder.SetBufferSize(format.half_bytes);
  recorder.SetTickInterval(format.tick_ms);
  RecordingEnd end;
  const double cpu = cpu_seconds(RUSAGE_SELF);
  const auto start = Clock::now();
  if (SUCCEEDED(recorder.Start(out.string(), DWORD(seconds) * 1000, &end))) end.Wait();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double used = cpu_seconds(RUSAGE_SELF) - cpu;
  while (recorder.busy()) Sleep(1);
  return figures(used, wall, seconds, format.buffer_seconds());
}

bool have(const char* tool) {
  return norv::run_program({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"});
}

struct Timed {
  double cpu;
  double wall;
};

std::optional<Timed> run_tool(const std::vector<std::string>& argv) {
  const double cpu = cpu_seconds(RUSAGE_CHILDREN);
  const auto start = Clock::now();
  if (!norv::run_program(argv)) return std::nullopt;
  return Timed{cpu_seconds(RUSAGE_CHILDREN) - cpu, std::chrono::duration<double>(Clock::now() - start).count()};
}

// ffmpeg at its own pace over `seconds` of the tone (and over one second, whose CPU time is its
// start-up and one second of work), `output` its arguments after the input.
std::optional<Figures> run_paced_ffmpeg(const fs::path& tone, const fs::path& one_second, int seconds,
                                        const std::vector<std::string>& output, double buffer_seconds) {
  auto command = [&](const fs::path& input) {
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-re",
                                     "-i", input.string()};
    argv.insert(argv.end(), output.begin(), output.end());
    return argv;
  };
  const std::optional<Timed> whole = run_tool(command(tone));
  const std::optional<Timed> start_up = run_tool(command(one_second));
  if (!whole || !start_up || seconds < 2) return std::nullopt;
  const double cpu = std::max(0.0, whole->cpu - start_up->cpu);
  return Figures{cpu / (seconds - 1), late_buffers(whole->wall, seconds, buffer_seconds), whole->wall / seconds};
}

void print(const char* what, const Figures& ours, const std::optional<Figures>& theirs) {
  std::printf("%s: ours %.5f CPU s per audio s, %ld late buffers, %.3f wall s per audio s", what,
              ours.cpu_per_audio_second, ours.late_buffers, ours.wall_per_audio_second);
  if (theirs) {
    std::printf("; ffmpeg -re %.5f, %ld late, %.3f wall; ratio %.2fx\n", theirs->cpu_per_audio_second,
                theirs->late_buffers, theirs->wall_per_audio_second,
                theirs->cpu_per_audio_second > 0 ? ours.cpu_per_audio_second / theirs->cpu_per_audio_second : 0.0);
  } else {
    std::printf(" (ffmpeg not run: install ffmpeg)\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const fs::path folder = fs::temp_directory_path() / ("bench_wave_io_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path tone = folder / "tone.wav", one_second = folder / "one.wav";
  write_tone(tone, seconds);
  write_tone(one_second, 1);
  // Our devices write what they play to a file and record from the tone, on the real clock.
  setenv("NORV_CLOCK", "real", 1);
  setenv("NORV_AUDIO", ("file:" + (folder / "played.wav").string()).c_str(), 1);
  setenv("NORV_AUDIO_INPUT", tone.c_str(), 1);
  norv::bench::print_timing(
      "CPU time of the whole process (ours) and of ffmpeg's process less its start-up (theirs) per audio second");

  const bool ffmpeg = have("ffmpeg");
  BusyLoad load;
  const Figures played = play_ours(tone, seconds);
  std::optional<Figures> paced_play;
  if (ffmpeg) paced_play = run_paced_ffmpeg(tone, one_second, seconds, {"-f", "null", "-"}, kPlayBufferSeconds);
  print("play", played, paced_play);
  for (const RecordFormat& format : kRecordFormats) {
    std::optional<Figures> paced_record;
    if (ffmpeg)
      paced_record = run_paced_ffmpeg(tone, one_second, seconds,
                                      {"-ar", std::to_string(format.rate), "-ac", std::to_string(format.channels),
                                       (folder / "ffmpeg.wav").string()},
                                      format.buffer_seconds());
    double cpu = 0, worst_cpu = 0;
    long late = 0, late_runs = 0;
    for (int run = 0; run < runs; ++run) {
      const Figures recorded = record_ours(folder / "recorded.wav", seconds, format);
      cpu += recorded.cpu_per_audio_second;
      worst_cpu = std::max(worst_cpu, recorded.cpu_per_audio_second);
      late += recorded.late_buffers;
      late_runs += recorded.late_buffers > 0 ? 1 : 0;
    }
    const Figures mean{cpu / runs, late, 1.0};
    std::printf("record %s, %d runs of %d s: mean %.5f CPU s per audio s (worst run %.5f), %ld late buffers in %ld "
                "runs",
                format.name, runs, seconds, mean.cpu_per_audio_second, worst_cpu, late, late_runs);
    if (paced_record)
      std::printf("; ffmpeg -re %.5f, %ld late; ratio %.2fx\n", paced_record->cpu_per_audio_second,
                  paced_record->late_buffers,
                  paced_record->cpu_per_audio_second > 0 ? mean.cpu_per_audio_second / paced_record->cpu_per_audio_second
                                                         : 0.0);
    else
      std::printf("\n");
    std::printf("  (targets: no late buffer, at most 0.003 CPU s per audio s: %s)\n",
                late == 0 && worst_cpu <= 0.003 ? "met" : "not met");
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}

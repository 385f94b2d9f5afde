// The authoring program's wave player and recorder on the real clock through the file sound
// devices while two busy processes load the machine, beside ffmpeg reading the same sound at its
// own pace (-re): playing it to nowhere, and copying it into a WAVE file as the recorder records
// it from the sound input (which here reads the same sound at the pace of the output). ffmpeg's
// pacing makes it wait for the clock as ours does, so its CPU time is that of a paced player or
// recorder (a null sound device would take the sound as fast as it is written); its start-up is
// taken out by subtracting a one-second run. The recorder runs in the program's two narration
// formats (22,050 Hz stereo in halves of 32,767 bytes, and 11,025 Hz mono in halves of 8,191,
// both ticking every 100 ms) and in the camera software's sound-note format (44,000 Hz mono in
// halves of 64,000 bytes, ticking every 500 ms), ten runs each.
//
// The sound is a ramp: each frame holds its own number (1 to 32,000, over again), so that what
// was played or recorded tells which frames came through. CPU seconds are divided by the audio
// actually played or recorded (the recorder keeps whole halves only, so a "10 s" recording holds
// a little less). Late buffers are counted from frames lost: for the player, the silent frames
// the output played inside the sound (a buffer not queued in time); for the recorder, the input
// frames that found no buffer queued, told by the numbers missing from the recording. ffmpeg
// reads a file and can lose nothing, so it has CPU figures only. The benchmark waits for our end
// without polling, so that its own waiting is not counted as ours. Targets: no late buffer in
// any run, the recorder's CPU at most 3 ms per audio second. Arguments: [seconds [runs]] (10 and
// 10 by default). Without ffmpeg only our figures are shown.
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
#include <cstring>
#include <iterator>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "bench_commands.h"
#include "bench_counts.h"
#include "bench_support.h"
#include "foundation/wave_io.h"
#include "wave_losses.h"
#include "win/sync.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using norv::bench::kRampLength;
using norv::bench::Losses;
using norv::bench::played_losses;
using norv::bench::ramp_value;
using norv::bench::recorded_losses;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kRate = norv::bench::kSoundRate;
constexpr std::uint32_t kBytesPerSecond = kRate * 4;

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
    const std::int16_t sample = ramp_value(i);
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
  Losses losses;
  double wall_per_audio_second;
};

Figures figures(double cpu, double wall, const Losses& losses) {
  const double audio = std::max(losses.audio_seconds, 1e-9);
  return {cpu / audio, losses, wall / audio};
}

// The first channel of a WAVE file's samples (16 bits), from `first_frame` on.
std::vector<std::int16_t> first_channel(const fs::path& path, std::size_t channels, std::size_t first_frame = 0) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 12, data = 0, size = 0;
  while (at + 8 <= bytes.size()) {
    std::uint32_t chunk = 0;
    std::memcpy(&chunk, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      data = at + 8;
      // The output's file says its size as it grows; take what is there.
      size = std::min<std::size_t>(chunk, bytes.size() - data);
      break;
    }
    at += 8 + chunk + (chunk & 1);
  }
  std::vector<std::int16_t> samples;
  for (std::size_t frame = first_frame; (frame + 1) * channels * 2 <= size; ++frame) {
    std::int16_t value = 0;
    std::memcpy(&value, &bytes[data + frame * channels * 2], 2);
    samples.push_back(value);
  }
  return samples;
}

constexpr UINT kPlayEnded = WM_USER + 1;

// The player tells a window of its end; the benchmark sleeps in GetMessage until then.
Figures play_ours(const fs::path& tone, const fs::path& played) {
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
  return figures(used, wall, played_losses(first_channel(played, 2)));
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
  return figures(used, wall, recorded_losses(first_channel(out, format.channels), format.rate));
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
std::vector<std::string> ffmpeg_command(const fs::path& input, const std::vector<std::string>& output) {
  std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-re",
                                   "-i", input.string()};
  argv.insert(argv.end(), output.begin(), output.end());
  return argv;
}

// ffmpeg's CPU seconds per audio second, its start-up taken out: its run over `seconds` of the
// sound less its run over one second, over the seconds between.
std::optional<double> paced_ffmpeg_cpu(const fs::path& tone, const fs::path& one_second, int seconds,
                                       const std::vector<std::string>& output) {
  const std::optional<Timed> whole = run_tool(ffmpeg_command(tone, output));
  const std::optional<Timed> start_up = run_tool(ffmpeg_command(one_second, output));
  if (!whole || !start_up || seconds < 2) return std::nullopt;
  return std::max(0.0, whole->cpu - start_up->cpu) / (seconds - 1);
}

void print_ffmpeg(const std::optional<double>& ffmpeg, double ours) {
  if (ffmpeg && *ffmpeg > 0)
    std::printf("; ffmpeg -re %.5f; ratio %.2fx\n", *ffmpeg, ours / *ffmpeg);
  else if (ffmpeg)
    std::printf("; ffmpeg -re: nothing left once its start-up is taken out (a longer sound tells)\n");
  else
    std::printf(" (ffmpeg not run: install ffmpeg)\n");
}

// Our side as a command of its own, for its counts: "play" or "record N" (the format's index).
int our_side(int argc, char** argv, const fs::path& tone, int seconds) {
  // Its own output file, beside the benchmark's.
  const fs::path played = fs::path(tone).replace_filename("counted-played.wav");
  setenv("NORV_AUDIO", ("file:" + played.string()).c_str(), 1);
  if (argc >= 1 && std::strcmp(argv[0], "play") == 0) {
    play_ours(tone, played);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[0], "record") == 0) {
    const auto& format = kRecordFormats[std::size_t(std::atoi(argv[1])) % std::size(kRecordFormats)];
    record_ours(fs::path(tone).replace_filename("counted.wav"), seconds, format);
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (norv::bench::is_our_side(argc, argv)) {
    // --our-side SECONDS TONE play|record N
    if (argc < 5) return 2;
    return our_side(argc - 4, argv + 4, argv[3], std::max(1, std::atoi(argv[2])));
  }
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
  const fs::path played_file = folder / "played.wav";
  const Figures played = play_ours(tone, played_file);
  const std::vector<std::string> to_nowhere = {"-f", "null", "-"};
  std::optional<double> paced_play;
  if (ffmpeg) paced_play = paced_ffmpeg_cpu(tone, one_second, seconds, to_nowhere);
  std::printf("play %.3f s of sound: ours %.5f CPU s per audio s, %ld late buffers (%ld frames lost), %.3f wall s per "
              "audio s",
              played.losses.audio_seconds, played.cpu_per_audio_second, played.losses.late_buffers,
              played.losses.lost_frames, played.wall_per_audio_second);
  print_ffmpeg(paced_play, played.cpu_per_audio_second);
  // The counts: ours as a command of its own (the whole process: start-up, the run, the end), and
  // ffmpeg's whole command over the same sound.
  const std::string counted_seconds = std::to_string(seconds);
  if (ffmpeg)
    norv::bench::print_command_counts(
        "ours", norv::bench::our_side_command({counted_seconds, tone.string(), "play"}), "ffmpeg",
        ffmpeg_command(tone, to_nowhere));
  for (std::size_t index = 0; index < std::size(kRecordFormats); ++index) {
    const RecordFormat& format = kRecordFormats[index];
    const std::vector<std::string> into_file = {"-ar", std::to_string(format.rate), "-ac",
                                                std::to_string(format.channels), (folder / "ffmpeg.wav").string()};
    std::optional<double> paced_record;
    if (ffmpeg) paced_record = paced_ffmpeg_cpu(tone, one_second, seconds, into_file);
    double cpu = 0, worst_cpu = 0, audio = 0;
    long late = 0, lost = 0, late_runs = 0;
    for (int run = 0; run < runs; ++run) {
      const Figures recorded = record_ours(folder / "recorded.wav", seconds, format);
      cpu += recorded.cpu_per_audio_second;
      audio += recorded.losses.audio_seconds;
      worst_cpu = std::max(worst_cpu, recorded.cpu_per_audio_second);
      late += recorded.losses.late_buffers;
      lost += recorded.losses.lost_frames;
      late_runs += recorded.losses.late_buffers > 0 ? 1 : 0;
    }
    std::printf("record %s, %d runs of %d s (%.3f s of sound kept a run): mean %.5f CPU s per audio s (worst run "
                "%.5f), %ld late buffers (%ld frames lost) in %ld runs",
                format.name, runs, seconds, audio / runs, cpu / runs, worst_cpu, late, lost, late_runs);
    print_ffmpeg(paced_record, cpu / runs);
    std::printf("  (targets: no late buffer, at most 0.003 CPU s per audio s: %s)\n",
                late == 0 && worst_cpu <= 0.003 ? "met" : "not met");
    if (ffmpeg)
      norv::bench::print_command_counts(
          "ours", norv::bench::our_side_command({counted_seconds, tone.string(), "record", std::to_string(index)}),
          "ffmpeg", ffmpeg_command(tone, into_file));
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}

// Packs a show mix (pictures, sounds, effects and colours; 50 MB by default) with the packager,
// one file after the other and with every core compressing files at once, and times gzip -9,
// pigz -9 -p 1 -z and pigz -9 -z on the same bytes (the files one after the other), printing the
// ratios. Arguments: [megabytes repetitions] (50 3 by default). Each time is the best of the
// repetitions. Without pigz only the gzip ratio is shown.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "tellarion/packager.h"
#include "tellarion/program_base.h"
#include "tellarion/tellarion_show.h"
#include "win/com.h"
#include "win/module.h"

namespace {

namespace fs = std::filesystem;
using norv::bench::best_seconds;

class BenchProgram : public tellarion::ProgramBase {
 public:
  BenchProgram() : ProgramBase(Start(), "TELLARION.EXE", 1, 1, 0) {
    settings().SetPath("");
    log().SetPath("");
  }

 private:
  // Static because its result is an argument of the base class constructor, which runs before any
  // member of BenchProgram exists.
  static tellarion::StartValues Start() {
    tellarion::StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    return start;
  }
};

// Turns an absolute host path into a drive path: /tmp/a/mix.tlv becomes C:\tmp\a\mix.tlv. A
// relative path would come out without the backslash after the colon.
std::string windows(const fs::path& host) {
  std::string text = "C:" + host.string();
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

// A mix like a show's: photographs (noisy gradients), sounds (tones with noise), effect and
// colour containers (repetitive records).
std::vector<fs::path> write_mix(const fs::path& folder, std::size_t megabytes) {
  std::vector<fs::path> files;
  // The fixed seed gives the same bytes for the same size on each run, so times from separate runs
  // can be compared.
  std::uint32_t noise = 7;
  // A linear congruential generator that wraps at 32 bits. Callers shift its value right because
  // the high bits are the more random ones in such a generator.
  const auto next = [&noise] { return noise = noise * 1664525u + 1013904223u; };
  const std::size_t total = megabytes << 20;
  std::size_t written = 0;
  // Four files in turn make 3 + 3 + 0.25 + 0.25 = 6.5 MB, and the last file is cut to what
  // remains. For 50 MB, seven turns give 45.5 MB, then come a 3 MB .bmp and a 1.5 MB .wav: 30
  // files.
  for (int index = 0; written < total; ++index) {
    const int kind = index % 4;
    const char* extension = kind == 0 ? ".bmp" : kind == 1 ? ".wav" : kind == 2 ? ".rjv" : ".clr";
    const std::size_t size = std::min<std::size_t>(total - written, kind < 2 ? (3u << 20) : (256u << 10));
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      // Pictures ramp from 0 to 255 over 1024 three-byte pixels with noise of 0 to 7 added; sounds
      // are a sine of amplitude 100 with noise of 0 to 15. The other kinds repeat a 20-byte
      // record, and one byte in 977 is raised by 0 to 3 so that the repetition is not perfect.
      if (kind == 0) bytes[i] = char((i / 3 % 1024) / 4 + (next() >> 29));
      else if (kind == 1) bytes[i] = char(100 * std::sin(double(i) * 0.031) + (next() >> 28));
      else bytes[i] = "record 0 12 24 fade\n"[i % 20] + char(i % 977 == 0 ? next() >> 30 : 0);
    }
    const fs::path path = folder / ("file" + std::to_string(index) + extension);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is listed.
    std::ofstream(path, std::ios::binary) << bytes;
    files.push_back(path);
    written += size;
  }
  return files;
}

// Gives the best time of a shell command, or nothing when a run fails. The first run is untimed:
// it shows whether the tool works at all and brings its files into the cache.
std::optional<double> time_tool(const std::string& command, int repetitions) {
  if (!norv::run_program({"sh", "-c", command})) return std::nullopt;
  bool failed = false;
  // The command stands before failed in the condition so that it still runs after an earlier
  // failure; the other order would skip it and time an empty round.
  const double seconds = best_seconds(repetitions, [&] { failed = !norv::run_program({"sh", "-c", command}) || failed; });
  return failed ? std::nullopt : std::optional<double>(seconds);
}

// Finds the library from the program's own place: /build/bench/program leads to
// /build/bin/pixvert2.so. It returns silently when a step fails, and the entry point's result is
// not looked at.
void register_picture_library() {
  char self[4096] = {};
  // readlink adds no terminating zero; the zeroed buffer and the byte held back supply it.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return;
  const fs::path library = fs::path(self).parent_path().parent_path() / "bin" / "pixvert2.so";
  HMODULE module = LoadLibraryA(library.string().c_str());
  if (module == nullptr) return;
  if (auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer")); entry != nullptr) entry();
  FreeLibrary(module);
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("ours in-process (the packager called directly); gzip and pigz as whole commands on the same bytes");
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  if (megabytes <= 0) {
    std::fprintf(stderr, "usage: bench_package [megabytes [repetitions]]\n");
    return 2;
  }
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array, not
  // a pointer to a literal.
  char folder_template[] = "/tmp/bench-package-XXXXXX";
  if (mkdtemp(folder_template) == nullptr) return 2;
  const fs::path folder = folder_template;
  const std::vector<fs::path> files = write_mix(folder, std::size_t(megabytes));

  CoInitialize(nullptr);
  register_picture_library();
  int status = 0;
  double serial = 0, parallel = 0;
  norv::bench::Usage serial_usage, parallel_usage;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  {
    // The enclosing block destroys the program object before CoUninitialize is called.
    BenchProgram program;
    const fs::path show_path = folder / "mix.tlv";
    {
      // The show lives only long enough to write its file; the packagers below are handed the
      // path, not this object.
      tellarion::TellarionShow show(&program);
      show.SetShowFileName(windows(show_path).c_str());
      for (const fs::path& file : files) show.AppendFile(windows(file).c_str());
      if (!show.WriteShowFile()) status = 1;
    }
    tellarion::SetPackageSoundQuality(100);
    // Builds a new packager for each run, so its setup is part of the time. Runs share one target
    // path, and a failure sets the exit status without stopping the benchmark.
    const auto pack = [&](unsigned threads) {
      tellarion::PackageShowPackager packager(windows(folder) + "\\");
      packager.SetPictureQuality(100);
      packager.set_include_suite_content(false);
      packager.set_stub_path({});
      packager.set_compression_threads(threads);
      packager.set_target_path(windows(folder / "mix.exe"));
      packager.PreparePackage(windows(show_path));
      if (!packager.PackageShow()) status = 1;
    };
    serial = best_seconds(repetitions, [&] { pack(1); });
    parallel = best_seconds(repetitions, [&] { pack(cores); });
    // Counted in runs of their own, after the timed ones, so counting adds nothing to the times.
    serial_usage = norv::bench::count_in_process([&] { pack(1); });
    parallel_usage = norv::bench::count_in_process([&] { pack(cores); });
  }
  CoUninitialize();

  std::string all = "cat";
  // The single quotes suffice because these paths consist of the mkdtemp name and file0, file1 and
  // so on, which contain no quote.
  for (const fs::path& file : files) all += " '" + file.string() + "'";
  const std::string blob = (folder / "blob").string();
  norv::run_program({"sh", "-c", all + " > '" + blob + "'"});
  // With -c the tool writes to standard output and leaves the blob in place for the next
  // repetition.
  const auto gzip = time_tool("gzip -9 -c '" + blob + "' > '" + blob + ".gz'", repetitions);
  const std::string pigz1_command = "pigz -9 -p 1 -z -c '" + blob + "' > '" + blob + ".zz'";
  // Both pigz commands write the same .zz file, which is harmless since only their times and
  // counts are used.
  const std::string pigz_command = "pigz -9 -z -c '" + blob + "' > '" + blob + ".zz'";
  const auto pigz1 = time_tool(pigz1_command, repetitions);
  const auto pigz = time_tool(pigz_command, repetitions);

  std::printf("%d MB show mix in %zu files, best of %d, %u cores\n", megabytes, files.size(), repetitions, cores);
  std::printf("%-28s %10s %24s %10s\n", "ours", "(s)", "theirs", "ratio");
  // The ratio is our time over the tool's, so below 1 means ours is faster: 3.0 s beside 2.0 s
  // prints 1.50. A tool without a time gets dashes.
  const auto row = [](const char* ours_name, double ours, const char* theirs_name, const std::optional<double>& theirs) {
    if (theirs)
      std::printf("%-28s %10.3f %18s %5.3f %10.2f\n", ours_name, ours, theirs_name, *theirs, ours / *theirs);
    else
      std::printf("%-28s %10.3f %18s %5s %10s\n", ours_name, ours, theirs_name, "-", "-");
  };
  row("packager, one file at once", serial, "gzip -9", gzip);
  row("packager, one file at once", serial, "pigz -9 -p 1 -z", pigz1);
  row("packager, all cores", parallel, "pigz -9 -z", pigz);
  // Ours also reads the show, names the files and writes a package around the streams; pigz
  // compresses the files' bytes as one stream.
  if (pigz1) {
    std::printf("counts, one file at once: ours in this process beside pigz -p 1's whole command\n");
    norv::bench::print_in_process_beside_command("ours", serial_usage, "pigz -p 1",
                                                 norv::bench::count_command({"sh", "-c", pigz1_command}));
  }
  if (pigz) {
    std::printf("counts, all cores: ours in this process beside pigz's whole command\n");
    norv::bench::print_in_process_beside_command("ours", parallel_usage, "pigz",
                                                 norv::bench::count_command({"sh", "-c", pigz_command}));
    norv::bench::print_counts_reason(
        "ours compresses each file as a stream of its own on one of its threads, reading and deflating in blocks of "
        "1,000 KB, and holds each file's whole compressed stream until its turn to be written in table order (up to "
        "twice as many files as threads at once), in threads and memory taken anew for each run; pigz cuts one "
        "stream into 128 KB blocks from a small pool");
  }
  // Has to follow the counts above, which run pigz on the blob in this folder again.
  fs::remove_all(folder);
  // Reports only our own failures; a missing gzip or pigz leaves it at 0.
  return status;
}

// What a side of a benchmark costs besides its time: the system calls it makes, the minor page
// faults it takes and the most memory it holds. How dear a system call or a fault is differs a
// lot from one machine to another, so a time ratio measured on one machine hides them; these
// counts do not move with the machine.
//
// A whole command is counted in two untimed runs of its own: one under GNU `time`, which gives
// the faults and the peak memory of the command and the children it waited for (the peak is that
// of its largest process), and one under `strace -c -f`, whose table gives the
// system calls of the command and all its children. Where tracing is not permitted (no strace,
// or ptrace refused), the benchmark says so and goes on with the faults and the memory.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_commands.h"

namespace norv::bench {

struct Usage {
  long minor_faults = 0;
  long peak_kib = 0;  // the peak resident memory, in KiB
};

struct SystemCalls {
  bool traced = false;
  std::string why_not;  // when not traced
  long total = 0;
  std::vector<std::pair<std::string, long>> top;  // the most made kinds, most first (three at most)
};

struct Counts {
  bool measured = false;  // false: /usr/bin/time could not run it
  Usage usage;
  SystemCalls calls;
};

// The system calls of `strace -c` table text: its total, and its three most made kinds.
inline SystemCalls parse_strace_table(const std::string& table) {
  SystemCalls calls;
  std::vector<std::pair<std::string, long>> kinds;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> field;
    for (std::string word; fields >> word;) field.push_back(word);
    // A row: % time, seconds, usecs/call, calls, [errors,] name; the last row names "total".
    if (field.size() < 5 || field[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    const long count = std::atol(field[3].c_str());
    if (field.back() == "total") {
      calls.total = count;
      calls.traced = true;
    } else {
      kinds.emplace_back(field.back(), count);
    }
  }
  std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (kinds.size() > 3) kinds.resize(3);
  calls.top = std::move(kinds);
  if (!calls.traced) calls.why_not = "strace wrote no table";
  return calls;
}

// This process's environment with leak checking off: the leak checker of a sanitized build
// stops the program's threads by tracing them, which a program already traced cannot.
inline std::vector<std::string> traced_environment() {
  std::vector<std::string> variables;
  bool asan = false;
  for (char** variable = environ; *variable; ++variable) {
    std::string text = *variable;
    if (text.rfind("ASAN_OPTIONS=", 0) == 0) {
      text += ":detect_leaks=0";
      asan = true;
    }
    variables.push_back(std::move(text));
  }
  if (!asan) variables.push_back("ASAN_OPTIONS=detect_leaks=0");
  return variables;
}

// The system calls of a run of `args` and every process it starts, by `strace -c -f`.
inline SystemCalls count_system_calls(const std::vector<std::string>& args) {
  const auto scratch = std::filesystem::temp_directory_path() / ("bench-strace-" + std::to_string(::getpid()));
  const std::string table = scratch.string() + ".table", errors = scratch.string() + ".errors";
  std::vector<std::string> command = {"strace", "-f", "-c", "-o", table, "--"};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<std::string> environment = traced_environment();
  std::vector<char*> envp;
  for (auto& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const int status = run_waited(command, envp.data(), errors.c_str());
  const auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  SystemCalls calls = parse_strace_table(slurp(table));
  if (!calls.traced) {
    if (status < 0 && !std::filesystem::exists(table)) {
      calls.why_not = "strace could not be run (is it installed?)";
    } else {
      // strace's own complaint (ptrace refused, most often) says why.
      std::istringstream lines(slurp(errors));
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("strace:", 0) == 0) {
          calls.why_not = line;
          break;
        }
    }
  }
  std::error_code ignored;
  std::filesystem::remove(table, ignored);
  std::filesystem::remove(errors, ignored);
  return calls;
}

// The minor faults and peak memory of a run of `args` (with the children it waited for), as GNU
// time reports them. A child started by this program would carry this program's own peak (the
// kernel keeps the peak of the memory a process had before its exec), so the small `time` starts
// the command and reads its use.
inline bool measure_usage(const std::vector<std::string>& args, Usage& usage) {
  const std::string report =
      (std::filesystem::temp_directory_path() / ("bench-usage-" + std::to_string(::getpid()))).string();
  std::vector<std::string> command = {"/usr/bin/time", "-f", "%R %M", "-o", report, "--"};
  command.insert(command.end(), args.begin(), args.end());
  run_waited(command, environ);
  std::ifstream in(report);
  // time writes a "Command exited with non-zero status" line first when the command fails.
  bool read = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    long faults = 0, peak = 0;
    if (fields >> faults >> peak) {
      usage = {faults, peak};
      read = true;
    }
  }
  std::error_code ignored;
  std::filesystem::remove(report, ignored);
  return read;
}

// The counts of a whole command: `prepare` runs before each of its two untimed runs (to empty
// an output folder, say), so that both runs do the timed rounds' work.
inline Counts count_command(const std::vector<std::string>& args, const std::function<void()>& prepare = {}) {
  Counts counts;
  if (prepare) prepare();
  counts.measured = measure_usage(args, counts.usage);
  if (prepare) prepare();
  counts.calls = count_system_calls(args);
  return counts;
}

// The faults `work` takes in this process and the peak memory of the process after it (which
// holds all that came before: the benchmark's own set-up too).
template <class Work>
Usage count_in_process(Work&& work) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  work();
  getrusage(RUSAGE_SELF, &after);
  return {after.ru_minflt - before.ru_minflt, after.ru_maxrss};
}

// The read and write system calls this process has made so far (the kernel's /proc/self/io
// counts every read-like and write-like call); -1 each where the kernel does not say.
struct IoCalls {
  long reads = -1;
  long writes = -1;
};

inline IoCalls io_calls() {
  IoCalls calls;
  std::ifstream in("/proc/self/io");
  for (std::string name; in >> name;) {
    long value = 0;
    if (!(in >> value)) break;
    if (name == "syscr:") calls.reads = value;
    if (name == "syscw:") calls.writes = value;
  }
  return calls;
}

// The faults, peak memory and read and write calls of in-process work.
struct InProcessCounts {
  Usage usage;
  IoCalls calls;
};

template <class Work>
InProcessCounts count_in_process_with_io(Work&& work) {
  const IoCalls before = io_calls();
  InProcessCounts counts;
  counts.usage = count_in_process(work);
  const IoCalls after = io_calls();
  if (before.reads >= 0 && after.reads >= 0)
    counts.calls = {after.reads - before.reads, after.writes - before.writes};
  return counts;
}

// The best of `rounds` runs of `work`, in seconds, as best_seconds times it; `usage` gets the
// faults of a round (those of all the rounds over their number) and the process's peak memory
// after them.
template <class Work>
double counted_best_seconds(int rounds, Work&& work, Usage& usage) {
  double best = 1e30;
  usage = count_in_process([&] {
    for (int i = 0; i < rounds; ++i) {
      const auto start = std::chrono::steady_clock::now();
      work();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  });
  usage.minor_faults /= std::max(1, rounds);
  return best;
}

inline std::string ratio_text(double ours, double peer) {
  if (peer <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", ours / peer);
  return text;
}

inline std::string top_calls_text(const SystemCalls& calls) {
  if (!calls.traced) return "not traced: " + calls.why_not;
  std::string text;
  for (const auto& [name, count] : calls.top) text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
  return text;
}

inline void print_usage_rows(const Usage& ours, const Usage& peer) {
  std::printf("    %-16s %14ld %14ld %8s\n", "minor faults", ours.minor_faults, peer.minor_faults,
              ratio_text(double(ours.minor_faults), double(peer.minor_faults)).c_str());
  std::printf("    %-16s %10.1f MiB %10.1f MiB %8s\n", "peak memory", ours.peak_kib / 1024.0, peer.peak_kib / 1024.0,
              ratio_text(double(ours.peak_kib), double(peer.peak_kib)).c_str());
}

// Prints the faults and peak memory of both sides and their ratios (ours over the peer's),
// indented under the time they go with.
inline void print_usage(const char* ours_name, const Usage& ours, const char* peer_name, const Usage& peer) {
  std::printf("    %-16s %14s %14s %8s\n", "", ours_name, peer_name, "ratio");
  print_usage_rows(ours, peer);
}

// As print_usage, with the system calls: totals, their ratio, and each side's three most made.
inline void print_counts(const char* ours_name, const Counts& ours, const char* peer_name, const Counts& peer) {
  std::printf("    %-16s %14s %14s %8s\n", "", ours_name, peer_name, "ratio");
  if (ours.measured && peer.measured)
    print_usage_rows(ours.usage, peer.usage);
  else
    std::printf("    %-16s not measured (/usr/bin/time, of the package time, is needed)\n", "faults, memory");
  if (ours.calls.traced && peer.calls.traced)
    std::printf("    %-16s %14ld %14ld %8s\n", "system calls", ours.calls.total, peer.calls.total,
                ratio_text(double(ours.calls.total), double(peer.calls.total)).c_str());
  std::printf("    %-16s %s: %s\n", "most made", ours_name, top_calls_text(ours.calls).c_str());
  std::printf("    %-16s %s: %s\n", "", peer_name, top_calls_text(peer.calls).c_str());
}

// Why the two sides' counts differ where their work does, on one line under the counts.
inline void print_counts_reason(const char* why) { std::printf("    %-16s %s\n", "work differs", why); }

// Two sides' in-process counts: faults, peak memory, and read and write calls.
inline void print_in_process_counts(const char* ours_name, const InProcessCounts& ours, const char* peer_name,
                                    const InProcessCounts& peer) {
  print_usage(ours_name, ours.usage, peer_name, peer.usage);
  if (ours.calls.reads < 0 || peer.calls.reads < 0) {
    std::printf("    %-16s not counted (/proc/self/io cannot be read)\n", "read, write calls");
    return;
  }
  std::printf("    %-16s %14ld %14ld %8s\n", "read calls", ours.calls.reads, peer.calls.reads,
              ratio_text(double(ours.calls.reads), double(peer.calls.reads)).c_str());
  std::printf("    %-16s %14ld %14ld %8s\n", "write calls", ours.calls.writes, peer.calls.writes,
              ratio_text(double(ours.calls.writes), double(peer.calls.writes)).c_str());
}

// In-process work of ours beside a peer's whole command: faults and memory of both (ours of
// its work in this process, the peer's of its command), and the peer's system calls.
inline void print_in_process_beside_command(const char* ours_name, const Usage& ours, const char* peer_name,
                                            const Counts& peer) {
  print_usage(ours_name, ours, peer_name, peer.usage);
  std::printf("    %-16s %s: in-process, not traced\n", "system calls", ours_name);
  if (peer.calls.traced)
    std::printf("    %-16s %s: %ld, most made %s\n", "", peer_name, peer.calls.total,
                top_calls_text(peer.calls).c_str());
  else
    std::printf("    %-16s %s: %s\n", "", peer_name, top_calls_text(peer.calls).c_str());
}

// Counts both sides' whole commands and prints them.
inline void print_command_counts(const char* ours_name, const std::vector<std::string>& ours, const char* peer_name,
                                 const std::vector<std::string>& peer, const std::function<void()>& prepare = {}) {
  print_counts(ours_name, count_command(ours, prepare), peer_name, count_command(peer, prepare));
}

}  // namespace norv::bench

// Writes and reads back N MiB (100 by default) as 64 KiB streams of one compound file, then the
// same bytes as one plain file with write/read and fsync, and prints the time of each and the
// ratio.
//
//   bench_compound_file [--mib N] [--dir FOLDER]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "win/storage.h"

namespace {

// One stream's size, and also the size of each write and read of the plain file, so both sides
// move their bytes in equal pieces.
constexpr std::size_t kStreamSize = 64 * 1024;
using Clock = std::chrono::steady_clock;

// Takes elapsed time as a double in seconds, so 1500 ms comes back as 1.5. The steady clock isn't
// moved by changes to the system time.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ends the program with status 1, so callers can go on using their handles without an else branch.
// The code is an HRESULT, an errno or, for a failed comparison, the index of the stream, all shown
// in hex: stream 26 prints as 0x0000001a.
[[noreturn]] void fail(const char* what, long code) {
  std::fprintf(stderr, "bench_compound_file: %s failed (0x%08lx)\n", what, static_cast<unsigned long>(code));
  std::exit(1);
}

// Derives each byte from its position and the stream's index, so a reader can rebuild the expected
// bytes without keeping them. Byte 1 is 31 >> 3 = 3 in stream 0 and 38 >> 3 = 4 in stream 1. The
// pattern repeats after 2048 indexes, so the default 1600 streams all differ and a stream read in
// place of another is noticed.
void fill(std::vector<std::uint8_t>& chunk, std::size_t index) {
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>((i * 31 + index * 7) >> 3);
}

// Pads the index with zeros, so 12 gives "s000012". The writer and the reader must both build
// names here, or OpenStream won't find what CreateStream made. Widening char by char is enough
// because the text is ASCII.
std::u16string stream_name(std::size_t index) {
  char text[16];
  std::snprintf(text, sizeof text, "s%06zu", index);
  return std::u16string(text, text + std::strlen(text));
}

// The time covers creating the file, filling and writing each stream, the commit and the final
// release. Only the buffer's allocation stays outside. write_plain fills its chunks inside its
// time too, so that cost falls on both sides.
double write_compound(const std::u16string& path, std::size_t streams) {
  std::vector<std::uint8_t> chunk(kStreamSize);
  auto start = Clock::now();
  IStorage* root = nullptr;
  HRESULT hr = StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root);
  if (FAILED(hr)) fail("StgCreateDocfile", hr);
  for (std::size_t i = 0; i < streams; ++i) {
    fill(chunk, i);
    IStream* stream = nullptr;
    hr = root->CreateStream(stream_name(i).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(hr)) fail("CreateStream", hr);
    hr = stream->Write(chunk.data(), kStreamSize, nullptr);
    if (FAILED(hr)) fail("Write", hr);
    stream->Release();
  }
  hr = root->Commit(STGC_DEFAULT);
  if (FAILED(hr)) fail("Commit", hr);
  root->Release();
  return seconds_since(start);
}

// Needs the file left by write_compound with the same number of streams. Rebuilding and comparing
// the expected bytes is part of the time, as in read_plain.
double read_compound(const std::u16string& path, std::size_t streams) {
  std::vector<std::uint8_t> chunk(kStreamSize);
  std::vector<std::uint8_t> expected(kStreamSize);
  auto start = Clock::now();
  IStorage* root = nullptr;
  HRESULT hr = StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root);
  if (FAILED(hr)) fail("StgOpenStorage", hr);
  for (std::size_t i = 0; i < streams; ++i) {
    IStream* stream = nullptr;
    hr = root->OpenStream(stream_name(i).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (FAILED(hr)) fail("OpenStream", hr);
    ULONG got = 0;
    hr = stream->Read(chunk.data(), kStreamSize, &got);
    // A read can succeed and still return fewer bytes, so the count is checked as well as the
    // result.
    if (FAILED(hr) || got != kStreamSize) fail("Read", hr);
    stream->Release();
    fill(expected, i);
    if (chunk != expected) fail("comparing what was read", static_cast<long>(i));
  }
  root->Release();
  return seconds_since(start);
}

double write_plain(const std::string& path, std::size_t streams) {
  std::vector<std::uint8_t> chunk(kStreamSize);
  auto start = Clock::now();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("open", errno);
  for (std::size_t i = 0; i < streams; ++i) {
    fill(chunk, i);
    if (::write(fd, chunk.data(), kStreamSize) != static_cast<ssize_t>(kStreamSize)) fail("write", errno);
  }
  // Kept within the time, so the plain side pays for getting its bytes to the disk and not just
  // into the page cache.
  if (::fsync(fd) != 0) fail("fsync", errno);
  ::close(fd);
  return seconds_since(start);
}

double read_plain(const std::string& path, std::size_t streams) {
  std::vector<std::uint8_t> chunk(kStreamSize);
  std::vector<std::uint8_t> expected(kStreamSize);
  auto start = Clock::now();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open", errno);
  for (std::size_t i = 0; i < streams; ++i) {
    if (::read(fd, chunk.data(), kStreamSize) != static_cast<ssize_t>(kStreamSize)) fail("read", errno);
    fill(expected, i);
    if (chunk != expected) fail("comparing what was read", static_cast<long>(i));
  }
  ::close(fd);
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing("both sides in-process (the compound file through its API, the plain file through write and fsync)");
  std::size_t mib = 100;
  std::filesystem::path folder = std::filesystem::temp_directory_path();
  // Options are taken in pairs of name and value; an unknown pair is skipped, and so is a last
  // argument without a value.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--mib") == 0) mib = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--dir") == 0) folder = argv[i + 1];
  }
  // 16 streams to the MiB: 100 * 1048576 / 65536 = 1600.
  const std::size_t streams = mib * 1024 * 1024 / kStreamSize;
  // The process id keeps the files of runs going on at once apart.
  const std::filesystem::path compound = folder / ("norv-bench-" + std::to_string(::getpid()) + ".cfb");
  const std::filesystem::path plain = folder / ("norv-bench-" + std::to_string(::getpid()) + ".bin");
  const std::string compound_text = compound.string();
  const std::u16string compound_name(compound_text.begin(), compound_text.end());

  double ours_write = 0, ours_read = 0, plain_write = 0, plain_read = 0;
  using norv::bench::count_in_process_with_io;
  // Each lambda hands its time out through a captured variable, since the call itself returns the
  // counts. The writes must come first, as the reads open the files they leave. Nothing empties
  // the page cache in between, so the reads may be served from memory.
  const auto ours_write_counts = count_in_process_with_io([&] { ours_write = write_compound(compound_name, streams); });
  const auto ours_read_counts = count_in_process_with_io([&] { ours_read = read_compound(compound_name, streams); });
  const auto plain_write_counts = count_in_process_with_io([&] { plain_write = write_plain(plain.string(), streams); });
  const auto plain_read_counts = count_in_process_with_io([&] { plain_read = read_plain(plain.string(), streams); });
  // Taken before the file is removed, for the heading printed below.
  auto file_size = std::filesystem::file_size(compound);
  std::filesystem::remove(compound);
  std::filesystem::remove(plain);

  std::printf("%zu MiB in %zu streams of 64 KiB (compound file %llu bytes)\n", mib, streams,
              static_cast<unsigned long long>(file_size));
  std::printf("%-8s %14s %14s %8s\n", "", "compound file", "plain file", "ratio");
  // Ratios are compound over plain, so 0.30 s against 0.20 s prints 1.50, and above 1 the compound
  // file is slower.
  std::printf("%-8s %12.3f s %12.3f s %8.2f\n", "write", ours_write, plain_write, ours_write / plain_write);
  std::printf("%-8s %12.3f s %12.3f s %8.2f\n", "read", ours_read, plain_read, ours_read / plain_read);
  std::printf("counts of the write (in-process: faults, peak memory, read and write calls)\n");
  norv::bench::print_in_process_counts("compound", ours_write_counts, "plain", plain_write_counts);
  norv::bench::print_counts_reason(
      "the compound file keeps its allocation table, directory and each stream's sectors in memory (the faults), "
      "and after its commit reads the new file's header, allocation table and directory back in runs of sectors, "
      "as opening it does (the read calls); the plain file is bytes alone");
  std::printf("counts of the read\n");
  norv::bench::print_in_process_counts("compound", ours_read_counts, "plain", plain_read_counts);
  norv::bench::print_counts_reason(
      "opening the compound file reads its header, allocation table and directory (in runs of sectors) and holds "
      "them and each stream's sectors in memory (the faults); the plain file has none");
  return 0;
}

// The unbuffered reader's cases, run on each path its reads can take: unbuffered on a disk
// folder and on tmpfs (where the file system takes O_DIRECT), and through the cache where the
// file system refuses O_DIRECT (made so with NORV_DIRECT_IO=refused, as some file systems do).
// The answers are the same on every path.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "book/book_file.h"
#include "norv/test_support.h"
#include "book/unbuffered_reader.h"

namespace zxr {
namespace {

namespace fs = std::filesystem;

std::string windows_path(const fs::path& host) {
  std::string path = "C:" + host.string();
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

// Whether the folder's file system takes O_DIRECT opens.
bool takes_direct_io(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_DIRECT);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Whether some descriptor of this process open on `file` reads with O_DIRECT.
bool open_with_direct_io(const fs::path& file) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) != fs::canonical(file)) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    std::string flags;
    while (info >> key) {
      if (key == "flags:") {
        info >> flags;
        return (std::stoul(flags, nullptr, 8) & O_DIRECT) != 0;
      }
    }
  }
  return false;
}

struct ReadPath {
  const char* name;
  bool tmpfs;         // else a disk folder
  bool directRefused; // the file system refuses O_DIRECT
};

class Unbuffered : public ::testing::TestWithParam<ReadPath> {
 protected:
  void SetUp() override {
    folder_ = GetParam().tmpfs ? fs::path("/dev/shm") / ("norv-unbuffered-" + std::to_string(getpid()))
                               : norv::test::fresh_dir("unbuffered");
    fs::create_directories(folder_);
    if (GetParam().directRefused) setenv("NORV_DIRECT_IO", "refused", 1);
  }
  void TearDown() override {
    unsetenv("NORV_DIRECT_IO");
    if (GetParam().tmpfs) fs::remove_all(folder_);
  }
  // The reader holds `name` open on the path of this run: with O_DIRECT wherever the file
  // system takes it, else through the cache.
  void expect_read_path(const char* name) {
    const fs::path path = folder_ / name;
    if (GetParam().directRefused) {
      EXPECT_FALSE(open_with_direct_io(path)) << "O_DIRECT was refused: reads go through the cache";
    } else if (takes_direct_io(path)) {
      EXPECT_TRUE(open_with_direct_io(path)) << "reads fell back to the cache";
    }
  }
  // A file of `size` bytes where byte i is i * 7 + (i >> 8), so that every position differs.
  std::string file(std::size_t size, const char* name = "data.bin") {
    std::vector<char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 8));
    std::ofstream(folder_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    return windows_path(folder_ / name);
  }
  static std::uint8_t expected(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + (i >> 8)); }

  fs::path folder_;
};

TEST_P(Unbuffered, ShortFileDeliversWhatItHas) {
  auto reader = UnbufferedReader::open(file(19).c_str());
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->size(), 19);
  std::uint8_t buffer[20] = {};
  EXPECT_EQ(reader->read(buffer, 20), 19u);
  for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(buffer[i], expected(i));
  EXPECT_EQ(reader->read(buffer, 20), 0u);
}

TEST_P(Unbuffered, SmallSequentialReadsShareOneSystemRead) {
  const std::string path = file(5000);
  auto reader = UnbufferedReader::open(path.c_str());
  ASSERT_TRUE(reader);
  expect_read_path("data.bin");
  std::uint8_t a[10], b[10], c[10];
  EXPECT_EQ(reader->read(a, 10), 10u);
  EXPECT_EQ(reader->read(b, 10), 10u);
  EXPECT_EQ(reader->system_reads(), 1u);
  // A relative seek inside the buffered unit costs no system read either.
  EXPECT_EQ(reader->seek(4, 1), 24);
  EXPECT_EQ(reader->read(c, 10), 10u);
  EXPECT_EQ(reader->system_reads(), 1u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(a[i], expected(i));
    EXPECT_EQ(b[i], expected(10 + i));
    EXPECT_EQ(c[i], expected(24 + i));
  }
  expect_read_path("data.bin");
}

TEST_P(Unbuffered, ReadsOfAnySizeAndPlaceAcrossUnits) {
  auto probe = UnbufferedReader::open(file(1).c_str());
  ASSERT_TRUE(probe);
  const std::uint32_t unit = probe->unit();
  probe.reset();
  ASSERT_GE(unit, 512u);
  ASSERT_EQ(unit % 512, 0u);
  const std::size_t size = unit * 3 + unit / 2 + 3;
  auto reader = UnbufferedReader::open(file(size, "big.bin").c_str());
  ASSERT_TRUE(reader);
  expect_read_path("big.bin");
  // Forwards in uneven pieces: every unit is read once.
  std::vector<std::uint8_t> all;
  std::mt19937 rng(61);
  while (true) {
    std::vector<std::uint8_t> piece(1 + rng() % (unit + 100));
    const std::uint32_t n = reader->read(piece.data(), static_cast<std::uint32_t>(piece.size()));
    if (n == 0) break;
    all.insert(all.end(), piece.begin(), piece.begin() + n);
  }
  ASSERT_EQ(all.size(), size);
  for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(all[i], expected(i)) << i;
  EXPECT_EQ(reader->system_reads(), 4u);
  // Back and to the end: positions from the start, the position and the end.
  const struct {
    std::int64_t offset;
    int origin;
    std::int64_t position;
  } seeks[] = {{unit - 3, 0, unit - 3}, {-(std::int64_t(unit) / 2), 1, unit / 2 - 3}, {-5, 2, std::int64_t(size) - 5},
               {100, 7, std::int64_t(size) - 5}};
  for (const auto& s : seeks) {
    SCOPED_TRACE(::testing::Message() << s.offset << " from " << s.origin);
    ASSERT_EQ(reader->seek(s.offset, s.origin), s.position);
    std::uint8_t got[8] = {};
    const std::uint32_t n = reader->read(got, 8);
    ASSERT_EQ(n, std::min<std::uint32_t>(8, std::uint32_t(size - s.position)));
    for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(got[i], expected(std::size_t(s.position) + i));
    reader->seek(s.position, 0);
  }
}

TEST_P(Unbuffered, HoldsTheFileAloneAndNeverWrites) {
  const std::string path = file(100);
  EXPECT_FALSE(UnbufferedReader::open(windows_path(folder_ / "missing.bin").c_str()));
  ImageBookDiskFile disk;
  ASSERT_NE(disk.Open(path.c_str(), 0), -1);
  EXPECT_FALSE(UnbufferedReader::open(path.c_str())) << "a second reader shares the file";
  const char bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(disk.Write(bytes, 4), 0);
  std::uint8_t got[4] = {};
  EXPECT_EQ(disk.Read(got, 4), 4);
  EXPECT_EQ(got[0], expected(0));
  EXPECT_EQ(disk.Seek(0, 2), 100);
  disk.Close();
  EXPECT_TRUE(UnbufferedReader::open(path.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Paths, Unbuffered,
                         ::testing::Values(ReadPath{"disk", false, false}, ReadPath{"tmpfs", true, false},
                                           ReadPath{"diskRefusingDirectIo", false, true},
                                           ReadPath{"tmpfsRefusingDirectIo", true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zxr

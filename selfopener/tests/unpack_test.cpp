// Packages written by an independent writer (Python's zlib and struct) are unpacked by the
// opener program, unattended: good ones byte for byte with their file times, damaged and
// hostile ones refused with nothing left behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "norv/system_call_counts.h"
#include "norv/test_support.h"
#include "package/unpacker.h"
#include "win/file.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kTime = 0x01D9A5B0C0FFEE00ULL;  // a Windows file time in 2023

struct Entry {
  std::uint32_t flags;
  std::string name;
  std::string data;
  std::string extra_fields;  // further JSON fields of the entry
};

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string pattern(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  unsigned state = seed;
  for (auto& c : out) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint64_t write_time_of(const fs::path& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  FILETIME written{};
  const bool got = GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  return got ? (std::uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime : 0;
}

long minor_faults_of_this_thread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// The opens, status reads and seeks of `work`, counted in a forked child that the test traces;
// nullopt when this machine refuses tracing.
struct FileCalls {
  long opens = 0;
  long statuses = 0;
  long seeks = 0;
  bool succeeded = false;  // the work's answer
};

std::optional<FileCalls> trace_file_calls(const std::function<bool()>& work) {
  const auto traced = norv::test::count_system_calls(work);
  if (!traced) return std::nullopt;
  const auto times = [&](long number) {
    const auto found = traced->by_number.find(number);
    return found == traced->by_number.end() ? 0L : found->second;
  };
  FileCalls calls;
  calls.opens = times(SYS_openat);
  calls.statuses = times(SYS_newfstatat) + times(SYS_fstat) + times(SYS_statx);
  calls.seeks = times(SYS_lseek);
  calls.succeeded = traced->succeeded;
  return calls;
}

std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& item : fs::recursive_directory_iterator(root))
    found.push_back(fs::relative(item.path(), root).generic_string() + (item.is_directory() ? "/" : ""));
  std::sort(found.begin(), found.end());
  return found;
}

// A packed sound: 4-bit codes in a PCM-tagged WAVE, as the packager writes them.
std::string packed_sound(std::size_t code_bytes) {
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::string fmt = u16(1) + u16(1) + u32(8000) + u32(4000) + u16(1) + u16(4);
  std::string data = pattern(code_bytes, 7);
  std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(std::uint32_t(data.size())) + data;
  return "RIFF" + u32(std::uint32_t(body.size())) + body;
}

// A 16-bit PCM sound: flagged as a packed sound, it is kept as it came.
std::string plain_sound(std::size_t data_bytes, unsigned seed) {
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  std::string fmt = u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
  std::string data = pattern(data_bytes, seed);
  std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(std::uint32_t(data.size())) + data;
  return "RIFF" + u32(std::uint32_t(body.size())) + body;
}

class UnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("unpack");
    package_ = folder_ / "My Show.exe";
    out_ = folder_ / "out" / "Shows" / "My Show";
    temp_ = folder_ / "installer";
    player_ = folder_ / "player";
    fs::create_directories(player_);
    std::ofstream(player_ / "TellarionPlayer") << "#!/bin/sh\n";
    fs::permissions(player_ / "TellarionPlayer", fs::perms::owner_all);
    // The player's program file as the registry names it.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norv\\Wexlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::string program = (player_ / "TellarionPlayer.exe").string();
    RegSetValueExA(key, "TellarionPlayer", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                   DWORD(program.size() + 1));
    RegCloseKey(key);
    log_ = folder_ / "starts.log";
    setenv("NORV_PROCESS_LOG", log_.c_str(), 1);
  }
  void TearDown() override { unsetenv("NORV_PROCESS_LOG"); }

  void write_package(const std::vector<Entry>& entries, const std::string& extra = {}) {
    std::string spec = "{\"stub\": 700" + extra + ", \"entries\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      spec += (i ? ", " : "") + std::string("{\"flags\": ") + std::to_string(e.flags) + ", \"name_hex\": \"" +
              hex(e.name) + "\", \"data_hex\": \"" + hex(e.data) + "\", \"time\": " + std::to_string(kTime) +
              e.extra_fields + "}";
    }
    spec += "]}";
    const fs::path spec_path = folder_ / "spec.json";
    std::ofstream(spec_path) << spec;
    const fs::path writer = norv::test::source_dir() / "selfopener/tests/write_package.py";
    std::string output;
    ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", writer.string(), spec_path.string(), package_.string()}, &output),
              0)
        << output;
    fs::remove(spec_path);
  }

  int unpack(std::string* output = nullptr) {
    return norv::test::run_tool({(norv::test::bin_dir() / "selfopener").string(), "--unpack", package_.string(),
                                 "--to", out_.string(), "--temp", temp_.string()},
                                output);
  }

  fs::path folder_, package_, out_, temp_, player_, log_;
};

TEST_F(UnpackTest, UnpacksEveryFileByteForByteWithItsTime) {
  const std::vector<Entry> entries = {
      {16, "\\Pictures\\a.jpg", pattern(5000, 1), ""},
      {16, "\\Pictures\\deep\\b.bmp", pattern(1500000, 2), ""},  // more than one inflate block
      {32, "\\empty.txt", "", ""},
      {8, "/Effects/c.rjv", pattern(10, 3), ""},  // "/" separates too
      {32, "plain.txt", "no leading separator", ""},
      {1, "\\My Show.tlv", "[Show]\r\nType=1\r\n", ""},
      {0x4000, "\\T98Unstager.exe", pattern(300, 4), ""},
  };
  write_package(entries);
  std::string output;
  ASSERT_EQ(unpack(&output), 0) << output;
  const std::vector<std::pair<fs::path, std::string>> expected = {
      {out_ / "Pictures/a.jpg", entries[0].data},     {out_ / "Pictures/deep/b.bmp", entries[1].data},
      {out_ / "empty.txt", ""},                       {out_ / "Effects/c.rjv", entries[3].data},
      {out_ / "plain.txt", entries[4].data},          {out_ / "My Show.tlv", entries[5].data},
      {temp_ / "T98Unstager.exe", entries[6].data},
  };
  // The installer was startable when it ran; it is checked before the log's start below.
  for (const auto& [path, data] : expected) {
    SCOPED_TRACE(path.string());
    if (path.parent_path() == temp_) continue;
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(read_file(path), data);
    EXPECT_EQ(write_time_of(path), kTime);
  }
  // No staging file stays beside the targets.
  EXPECT_EQ(files_under(out_), (std::vector<std::string>{"Effects/", "Effects/c.rjv", "My Show.tlv", "Pictures/",
                                                         "Pictures/a.jpg", "Pictures/deep/", "Pictures/deep/b.bmp",
                                                         "empty.txt", "plain.txt"}));
  // The installer is gone once it has run.
  EXPECT_EQ(files_under(temp_), std::vector<std::string>{});
  // The unpacked installer starts first, then the player, not waited for, with the unpacked
  // show (the log doubles backslashes).
  EXPECT_EQ(read_file(log_), (temp_ / "T98Unstager.exe").string() + "\t/I\t" + player_.string() + "\n" +
                                 (player_ / "TellarionPlayer").string() + "\t" + out_.string() + "\\\\My Show.tlv\n");
}

// The installer runs whichever name the packing system gave its program file, and goes once run.
TEST_F(UnpackTest, RunsTheInstallerByEitherNameOfItsProgram) {
  for (const char* name : {"T98Unstager.exe", "T98Unstager", "t98unstager"}) {
    SCOPED_TRACE(name);
    fs::remove(log_);
    fs::remove_all(out_);
    write_package({{1, "\\show.tlv", "[Show]\r\n", ""}, {0x4000, std::string("\\") + name, "#!/bin/sh\n", ""}});
    std::string output;
    ASSERT_EQ(unpack(&output), 0) << output;
    EXPECT_EQ(read_file(log_), (temp_ / name).string() + "\t/I\t" + player_.string() + "\n" +
                                   (player_ / "TellarionPlayer").string() + "\t" + out_.string() + "\\\\My Show.tlv\n");
    EXPECT_FALSE(fs::exists(temp_ / name));
  }
}

TEST_F(UnpackTest, ExpandsPackedSoundsAndKeepsOtherSounds) {
  const std::string plain = "RIFF-but-not-a-packed-sound";
  write_package({{2, "\\Sounds\\packed.wav", packed_sound(101), ""},
                 {4, "\\Music\\plain.wav", plain, ""},
                 {1, "\\show.tlv", "[Show]\r\n", ""}});
  std::string output;
  ASSERT_EQ(unpack(&output), 0) << output;
  const std::string expanded = read_file(out_ / "Sounds/packed.wav");
  ASSERT_GE(expanded.size(), 44u);
  EXPECT_EQ(expanded[34], 16);                        // bits per sample
  EXPECT_EQ(expanded.size(), 46u + 101u * 2 * 2);     // two 16-bit samples per code byte
  EXPECT_EQ(read_file(out_ / "Music/plain.wav"), plain);
  // The expanded sound and the one kept as it came both carry the entry's time.
  EXPECT_EQ(write_time_of(out_ / "Sounds/packed.wav"), kTime);
  EXPECT_EQ(write_time_of(out_ / "Music/plain.wav"), kTime);
  EXPECT_EQ(files_under(out_), (std::vector<std::string>{"Music/", "Music/plain.wav", "My Show.tlv", "Sounds/",
                                                         "Sounds/packed.wav"}));
}

TEST_F(UnpackTest, NoPlayerOnTheMachineIsReportedAfterUnpacking) {
  fs::remove(player_ / "TellarionPlayer");
  write_package({{1, "\\show.tlv", "[Show]\r\n", ""}});
  std::string output;
  EXPECT_NE(unpack(&output), 0);
  EXPECT_NE(output.find("You must have the Tellarion Player installed"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(out_ / "My Show.tlv"));
}

// An unpack takes its buffers once, not for every file: a further file of a package costs no
// fresh memory for its bytes, so the page faults grow by a few per file whatever its size.
TEST_F(UnpackTest, FurtherFilesTakeNoFreshMemoryForTheirBytes) {
  constexpr std::size_t kFileBytes = 192 * 1024;  // more than one read of the package or one write
  const auto write_package_of = [&](int files) {
    std::vector<Entry> entries = {{1, "\\show.tlv", "[Show]\r\n", ""}};
    for (int i = 0; i < files; ++i)
      entries.push_back({16, "\\Pictures\\p" + std::to_string(i) + ".bmp", pattern(kFileBytes, unsigned(i + 1)), ""});
    write_package(entries);
  };
  const auto faults_of_unpack = [&] {
    fs::remove_all(folder_ / "out");
    selfopener::UnpackRequest request;
    request.package_path = package_.string();
    request.unpack_folder = out_.string();
    request.installer_folder = temp_.string();
    request.show_name = "My Show";
    const long before = minor_faults_of_this_thread();
    const bool unpacked = selfopener::UnpackPackage(request).ok();
    const long faults = minor_faults_of_this_thread() - before;
    EXPECT_TRUE(unpacked);
    return faults;
  };
  write_package_of(2);
  faults_of_unpack();  // what a process sets up once, at its first unpack
  const long few = faults_of_unpack();
  write_package_of(18);
  const long many = faults_of_unpack();
  ASSERT_EQ(read_file(out_ / "Pictures/p17.bmp"), pattern(kFileBytes, 18));
  // Each file's bytes fill 48 pages as they are read and as many as they are written: buffers
  // taken for each file would fault all of them.
  EXPECT_LT((many - few) / 16, 8) << few << " faults for 2 files, " << many << " for 18";
}

// Each further file of a package is made once, written through the handle that made it (a sound
// that is no packed sound too), and moved into place: two opens (the file's, and the move's look
// at who shares it), six status reads (its name's and its folder's as it is made, the staging
// name's, the target's and its folder's as it moves, the side records' after it moved), and no
// seek of the package.
TEST_F(UnpackTest, FurtherFilesCostTheirOwnOpensAndStatusReadsAndNoSeek) {
  const auto write_package_of = [&](int files) {
    std::vector<Entry> entries = {{1, "\\show.tlv", "[Show]\r\n", ""}};
    for (int i = 0; i < files; ++i) {
      const std::string number = std::to_string(i);
      if (i % 2 == 0)
        entries.push_back({16, "\\Pictures\\p" + number + ".jpg", pattern(30000, unsigned(i + 1)), ""});
      else  // flagged as a packed sound, but 16-bit: kept as it came
        entries.push_back({2, "\\Sounds\\s" + number + ".wav", plain_sound(4096, unsigned(i + 1)), ""});
    }
    write_package(entries);
  };
  const auto calls_of_unpack = [&] {
    fs::remove_all(folder_ / "out");
    return trace_file_calls([&] {
      selfopener::UnpackRequest request;
      request.package_path = package_.string();
      request.unpack_folder = out_.string();
      request.installer_folder = temp_.string();
      request.show_name = "My Show";
      return selfopener::UnpackPackage(request).ok();
    });
  };
  write_package_of(2);
  const auto few = calls_of_unpack();
  if (!few) GTEST_SKIP() << "this machine does not let a test trace its child";
  write_package_of(18);
  const auto many = calls_of_unpack();
  ASSERT_TRUE(many);
  ASSERT_TRUE(few->succeeded && many->succeeded);
  EXPECT_EQ(read_file(out_ / "Pictures/p16.jpg"), pattern(30000, 17));
  EXPECT_EQ(write_time_of(out_ / "Sounds/s17.wav"), kTime);
  // A few more go to reading the two folders for names until the layer keeps their names.
  const auto further = [&](long FileCalls::*count) { return (*many).*count - (*few).*count; };
  constexpr long kFurtherFiles = 16, kFolderReads = 4;
  SCOPED_TRACE(testing::Message() << "2 files: " << few->opens << " opens, " << few->statuses << " status reads, "
                                  << few->seeks << " seeks; 18 files: " << many->opens << ", " << many->statuses << ", "
                                  << many->seeks);
  EXPECT_LE(further(&FileCalls::opens), 2 * kFurtherFiles + kFolderReads);
  EXPECT_LE(further(&FileCalls::statuses), 6 * kFurtherFiles + kFolderReads);
  EXPECT_EQ(many->seeks, few->seeks);
}

struct HostileCase {
  const char* what;
  std::vector<Entry> entries;
  std::string package_fields;
  const char* message;
};

std::vector<HostileCase> hostile_cases() {
  const std::string show = "[Show]\r\n";
  const Entry good = {16, "\\Pictures\\good.jpg", pattern(3000, 9), ""};
  const Entry show_entry = {1, "\\show.tlv", show, ""};
  auto named = [&](std::string name) {
    return std::vector<Entry>{good, {32, std::move(name), "x", ""}, show_entry};
  };
  const char* list = "Error reading archive list";
  const char* inflating = "Error decompressing file:";
  return {
      {"climbs out", named("\\..\\evil.txt"), "", list},
      {"climbs out deeper", named("\\Pictures\\..\\..\\evil.txt"), "", list},
      {"network path", named("\\\\server\\share\\evil.txt"), "", list},
      {"drive letter", named("C:\\evil.txt"), "", list},
      {"drive-relative", named("\\C:evil.txt"), "", list},
      {"stream name", named("\\a.txt:hidden"), "", list},
      {"device name", named("\\Pictures\\NUL.txt"), "", list},
      {"com port", named("\\com1"), "", list},
      {"control byte", named(std::string("\\a\x01.txt")), "", list},
      {"trailing dot", named("\\evil.txt."), "", list},
      {"empty part", named("\\a\\\\b.txt"), "", list},
      {"empty name", named(""), "", list},
      {"over-long name", named(std::string("\\").append(300, 'a')), "", list},
      {"long path", named(std::string("\\").append(250, 'a')), "", list},
      {"duplicate names", {good, {16, "\\PICTURES\\GOOD.JPG", "y", ""}, show_entry}, "", list},
      {"two show files", {show_entry, good, show_entry}, "", list},
      {"wrong magic", {good, show_entry}, ", \"magic\": \"NZIQ\"", list},
      {"zero entries", {good, show_entry}, ", \"count\": 0", list},
      {"count past the directory", {good, show_entry}, ", \"count\": 4294967295", list},
      {"count short of the directory", {good, show_entry}, ", \"count\": 1", list},
      {"back offset forward", {good, show_entry}, ", \"back\": 12", list},
      {"back offset before the file", {good, show_entry}, ", \"back\": -100000000", list},
      {"cut in half", {good, {16, "\\Pictures\\big.bmp", pattern(20000, 5), ""}, show_entry}, ", \"cut\": 9000", list},
      {"data offset past the end", {good, {32, "\\a.txt", "abc", ", \"offset\": 16"}, show_entry}, "", list},
      {"data inside the stub", {good, {32, "\\a.txt", "abc", ", \"offset\": -100000"}, show_entry}, "", list},
      {"compressed size past the directory", {good, {32, "\\a.txt", "abc", ", \"compressed\": 5000"}, show_entry}, "", list},
      {"stated size no stream holds", {good, {32, "\\a.txt", "abc", ", \"size\": 4000000000"}, show_entry}, "", list},
      {"inflate bomb", {good, {32, "\\bomb.bin", std::string(4 * 1024 * 1024, '\0'), ", \"size\": 1000"}, show_entry},
       "", inflating},
      {"stream shorter than stated", {good, {32, "\\a.txt", "abc", ", \"size\": 4"}, show_entry}, "", inflating},
      {"crc mismatch", {good, {32, "\\a.txt", "abc", ", \"crc\": 12345"}, show_entry}, "", inflating},
      {"crc of zero", {good, {32, "\\a.txt", "abc", ", \"crc\": 0"}, show_entry}, "", inflating},
      {"garbled stream", {good, {32, "\\a.bin", pattern(4000, 6), ", \"garble\": true"}, show_entry}, "", inflating},
      {"bytes after the stream", {good, {32, "\\a.txt", "abc", ", \"extra\": \"00112233\""}, show_entry}, "",
       inflating},
      {"no show file", {good, {32, "\\a.txt", "abc", ""}}, "", list},
  };
}

TEST_F(UnpackTest, RefusesDamagedAndHostilePackagesLeavingNothing) {
  for (const HostileCase& hostile : hostile_cases()) {
    SCOPED_TRACE(hostile.what);
    fs::remove_all(folder_ / "out");
    fs::remove_all(temp_);
    write_package(hostile.entries, hostile.package_fields);
    std::string output;
    EXPECT_NE(unpack(&output), 0);
    EXPECT_NE(output.find(hostile.message), std::string::npos) << output;
    // Only what the test itself made is there: no target, no staging file, no folder.
    EXPECT_EQ(files_under(folder_), (std::vector<std::string>{"My Show.exe", "player/", "player/TellarionPlayer"}));
    EXPECT_FALSE(fs::exists(log_)) << read_file(log_);
  }
}

// A target folder already holding the user's files, some of which the package replaces: when the
// unpack fails at its last step, or earlier, every file is as it was, byte for byte, and no file
// of the unpack stays.
TEST_F(UnpackTest, AFailedUnpackLeavesThePrefilledFolderByteForByte) {
  const Entry picture = {16, "\\Pictures\\a.jpg", pattern(4000, 11), ""};
  const Entry effect = {8, "\\Effects\\c.rjv", pattern(900, 12), ""};
  const Entry show = {1, "\\show.tlv", "[Show]\r\n", ""};
  const struct {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> in_the_way;  // folders where targets go
    const char* message;
  } cases[] = {
      {"a folder named like the show", {picture, effect, show}, {"My Show.tlv"}, "Error creating file:"},
      {"a folder named like an effect", {picture, effect, show}, {"Effects/c.rjv"}, "Error creating file:"},
      {"a damaged last file", {picture, {8, "\\Effects\\c.rjv", "abc", ", \"crc\": 12345"}, show}, {},
       "Error decompressing file:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_ / "out");
    fs::remove(log_);
    // The user's files: older versions of two targets, and files of their own.
    const std::vector<std::pair<std::string, std::string>> mine = {{"Pictures/a.jpg", pattern(3000, 21)},
                                                                   {"Pictures/mine.jpg", pattern(700, 22)},
                                                                   {"My Show.tlv", "[Show]\r\nmine\r\n"},
                                                                   {"notes.txt", "keep"}};
    for (const auto& [name, data] : mine) {
      fs::create_directories((out_ / name).parent_path());
      std::ofstream(out_ / name, std::ios::binary) << data;
    }
    for (const std::string& folder : c.in_the_way) {
      if (fs::exists(out_ / folder)) fs::remove(out_ / folder);
      fs::create_directories(out_ / folder);
    }
    const std::vector<std::string> before = files_under(out_);
    write_package(c.entries);
    std::string output;
    EXPECT_NE(unpack(&output), 0);
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(files_under(out_), before);
    for (const auto& [name, data] : mine) {
      if (fs::is_regular_file(out_ / name)) {
        EXPECT_EQ(read_file(out_ / name), data) << name;
      }
    }
    EXPECT_FALSE(fs::exists(log_)) << read_file(log_);
  }
}

TEST_F(UnpackTest, RefusesBadCommandLines) {
  const std::string program = (norv::test::bin_dir() / "selfopener").string();
  EXPECT_EQ(norv::test::run_tool({program, "--unpack", package_.string(), "--to", out_.string()}), 2);
  EXPECT_EQ(norv::test::run_tool({program, "--unpack", package_.string(), "--to", out_.string(), "--temp"}), 2);
  EXPECT_EQ(norv::test::run_tool({program, "--unpack", (folder_ / "missing.exe").string(), "--to", out_.string(),
                                  "--temp", temp_.string()}),
            1);
  EXPECT_FALSE(fs::exists(out_));
}

TEST(UnpackStub, BuildCopiesTheProgramAsThePackagersStub) {
  EXPECT_EQ(read_file(norv::test::bin_dir() / "SelfOpener.bin"), read_file(norv::test::bin_dir() / "selfopener"));
}

}  // namespace

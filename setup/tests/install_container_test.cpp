// The install container's reader and inflater: both read modes, reads at any offset through the
// aligned buffer, the Find rules, and damaged containers ending with their error numbers.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/file_fault_test.h"
#include "norv/test_support.h"
#include "setup/install_container.h"
#include "support/trn_fixture.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;
using setup::InstallContainerReader;
using setup::TrnEntry;
using setup::test::FixtureFile;
using setup::test::WindowsPath;

// Other tests choose these files by index: 0 is a short text that fits in one piece, 1 is 3 MiB
// and needs several, 2 has no bytes, 3 has one byte and a tag with a subfolder. Keep the order
// when adding to them.
std::vector<FixtureFile> SampleFiles() {
  return {
      {"Fotrix.ini", "Fotrix", setup::test::Text("[Fotrix]\r\nVideoFormat=PAL\r\n")},
      {"Noise.bin", "Data", setup::test::Noise(3 << 20, 5)},
      {"Empty.txt", " ", {}},
      {"One.bin", "Data\\Sub", {0x42}},
  };
}

// Writes a new, undamaged container for each test. The current folder and the armed file faults
// belong to the whole process, so TearDown resets both, even after a fatal assertion has ended a
// test early.
class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("container");
    files_ = SampleFiles();
    ASSERT_TRUE(setup::test::WriteContainer(Container(), files_));
    // Saved because OpenIn changes the current folder for the buffered mode and does not change it
    // back.
    GetCurrentDirectoryA(MAX_PATH, previous_);
  }
  void TearDown() override {
    SetCurrentDirectoryA(previous_);
    norv::files::clear_file_faults();
  }
  fs::path Container() const { return folder_ / "Data.trn"; }
  // The container opened by a full path (unbuffered) or by its name in the current folder.
  HRESULT OpenIn(InstallContainerReader& reader, bool buffered) {
    // The form of the path alone chooses the mode, so the two calls must keep their different
    // forms.
    if (!buffered) return reader.Open(WindowsPath(Container()));
    SetCurrentDirectoryA(WindowsPath(folder_).c_str());
    return reader.Open("Data.trn");
  }
  // Inflates `entry` into `name` in the test folder and answers the result; `out` gets the bytes.
  HRESULT Inflate(InstallContainerReader& reader, const TrnEntry& entry, std::vector<std::uint8_t>* out,
                  HWND window = nullptr) {
    // All calls write the same file; CREATE_ALWAYS empties it first, so no bytes of an earlier
    // entry can be mistaken for new ones.
    const std::string target = WindowsPath(folder_ / "out.bin");
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fatal assertion cannot be used here, because the function returns an HRESULT.
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    const HRESULT result = setup::SmallBufUncomp(file, entry.compressed_size, entry.size, entry.crc, window,
                                                 entry.data_offset, reader);
    CloseHandle(file);
    // Read after the handle is closed, and also when inflating failed, so a test can look at what
    // was written before the error.
    if (out) *out = setup::test::ReadHostFile(folder_ / "out.bin");
    return result;
  }

  fs::path folder_;
  std::vector<FixtureFile> files_;
  char previous_[MAX_PATH] = {};
};

TEST_F(ContainerTest, HeaderAndDirectoryReadInBothModes) {
  for (bool buffered : {false, true}) {
    InstallContainerReader reader;
    ASSERT_EQ(OpenIn(reader, buffered), S_OK) << buffered;
    EXPECT_EQ(reader.buffered_mode(), buffered);
    EXPECT_EQ(reader.header().build_number, 7u);
    ASSERT_EQ(reader.directory().size(), files_.size());
    // The first entry's data follows the header directly, so even the first inflate in unbuffered
    // mode starts inside a sector and needs the aligned buffer.
    EXPECT_EQ(reader.directory().front().data_offset, sizeof(setup::TrnHeader)) << "entries lie off sector bounds";
    if (!buffered) {
      EXPECT_EQ(reader.buffer_size() % 4096, 0u);
      // For example, with 512-byte sectors and 8 sectors to a cluster the buffer is 40 * 8 * 512 =
      // 163840 bytes; that is 320 sectors, and 320 % 40 is 0.
      EXPECT_EQ(reader.buffer_size() / reader.sector_size() % 40, 0u) << "40 clusters of whole sectors";
    }
    // The running CRC covers every record in file order.
    const std::vector<std::uint8_t> bytes = setup::test::ReadHostFile(Container());
    const std::uint32_t directory = reader.header().directory_offset;
    // The reader builds its sum while reading, and the test computes it in one call from the
    // directory's offset to the end of the file. They agree only if no record is skipped or taken
    // twice.
    EXPECT_EQ(reader.directory_crc(),
              crc32(crc32(0, Z_NULL, 0), bytes.data() + directory, uInt(bytes.size() - directory)));
    EXPECT_EQ(reader.Check(), 1);
  }
}

TEST_F(ContainerTest, EveryEntryInflatesToItsBytesInBothModes) {
  for (bool buffered : {false, true}) {
    InstallContainerReader reader;
    ASSERT_EQ(OpenIn(reader, buffered), S_OK);
    for (const FixtureFile& file : files_) {
      TrnEntry entry{};
      // The tag " " of Empty.txt goes through the same lookup as a named folder, and its entry
      // must inflate to no bytes without an error.
      ASSERT_EQ(reader.Find(file.name.c_str(), file.tag.c_str(), entry), 1) << file.name;
      std::vector<std::uint8_t> out;
      EXPECT_EQ(Inflate(reader, entry, &out), S_OK) << file.name << " buffered " << buffered;
      // The error number is kept outside the reader, so a success has to set it back to 0.
      EXPECT_EQ(setup::LastInflateError(), 0);
      EXPECT_EQ(out, file.bytes) << file.name << " buffered " << buffered;
    }
  }
}

TEST_F(ContainerTest, ReadsAtAnyOffsetThroughTheAlignedBuffer) {
  const std::vector<std::uint8_t> bytes = setup::test::ReadHostFile(Container());
  InstallContainerReader reader;
  ASSERT_EQ(reader.Open(WindowsPath(Container())), S_OK);
  // The offsets below are built from the actual buffer size, so they still cross its edges if that
  // size changes.
  const std::size_t buffer = reader.buffer_size();
  struct Case {
    std::int64_t offset;
    std::size_t count;
  };
  // {511, 2} crosses a 512-byte boundary, and the read at buffer - 3 takes 3 bytes before the
  // buffer's edge and 4 after it. The first -1 then goes on at buffer + 4. The read of 3 * buffer
  // + 11 bytes cannot be served from one filling, and the last case ends exactly at the end of the
  // file.
  const Case cases[] = {
      {0, 1},  {511, 2},  {513, 1000}, {std::int64_t(buffer) - 3, 7}, {-1, 5},  // -1: where the last read ended
      {std::int64_t(buffer) * 2 + 17, buffer * 3 + 11}, {-1, 1}, {100, 40}, {std::int64_t(bytes.size()) - 9, 9},
  };
  std::int64_t next = 0;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> got(c.count);
    DWORD read = 0;
    ASSERT_TRUE(reader.Read(got.data(), DWORD(c.count), &read, c.offset)) << c.offset;
    EXPECT_EQ(read, c.count);
    // Keeps the test's own idea of the position: an explicit offset moves it, and -1 takes it from
    // the end of the previous read.
    const std::int64_t from = c.offset == -1 ? next : c.offset;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + from)) << c.offset << " " << c.count;
    next = from + std::int64_t(c.count);
  }
  std::uint8_t past[16];
  DWORD read = 0;
  // Only 9 bytes are left from here, so asking for 10 must fail and not return a short read.
  EXPECT_FALSE(reader.Read(past, 10, &read, std::int64_t(bytes.size()) - 9)) << "a read over the end fails";
  EXPECT_FALSE(reader.Read(past, 1, &read, std::int64_t(bytes.size()) + 4096));
}

TEST_F(ContainerTest, SystemFolderTagsFindByNameAlone) {
  // The first two names differ only in case, so the tag decides between them, and their order
  // decides when the tag does not count.
  files_ = {{"Shared.so", "SYSTEMDIR", setup::test::Text("system")},
            {"shared.so", "Fotrix", setup::test::Text("fotrix")},
            {"Font.ttf", "FONTDIR", setup::test::Text("font")}};
  ASSERT_TRUE(setup::test::WriteContainer(Container(), files_));
  InstallContainerReader reader;
  ASSERT_EQ(reader.Open(WindowsPath(Container())), S_OK);
  struct Case {
    const char* name;
    const char* tag;
    int found;
    const char* text;
  };
  // Names and tags match without regard to case. With a system folder tag, a blank tag or none,
  // the first entry of that name is taken, so WINDOWSDIR finds the one stored under SYSTEMDIR. Any
  // other tag must match the entry's own: "Other" finds nothing although the name is there.
  const Case cases[] = {
      {"SHARED.SO", "fotrix", 1, "fotrix"},    {"shared.so", "SYSTEMDIR", 1, "system"},
      {"shared.so", "WINDOWSDIR", 1, "system"}, {"shared.so", " ", 1, "system"},
      {"shared.so", nullptr, 1, "system"},      {"shared.so", "Other", 0, nullptr},
      {"font.ttf", "DRIVERDIR", 1, "font"},    {"font.ttf", "Fotrix", 0, nullptr},
      {"missing", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    TrnEntry entry{};
    ASSERT_EQ(reader.Find(c.name, c.tag, entry), c.found) << c.name << " " << (c.tag ? c.tag : "null");
    if (!c.found) continue;
    std::vector<std::uint8_t> out;
    ASSERT_EQ(Inflate(reader, entry, &out), S_OK);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.text) << c.name << " " << (c.tag ? c.tag : "null");
  }
}

TEST_F(ContainerTest, DamagedEntriesEndWithTheirErrorNumbers) {
  struct Case {
    const char* name;
    std::size_t index;
    void (*change)(TrnEntry&);
    HRESULT result;
    int error;
  };
  // Each change alters one directory record and leaves the data as it was. A CRC of 0 turns the
  // check off. With both size and CRC wrong the size is reported, so it is compared first. Entry 1
  // with its size cut to 1 << 20 still inflates to 3 MiB and is stopped. An empty file also has a
  // compressed stream, so a compressed size of 0 is an error even there.
  const Case cases[] = {
      {"bad CRC", 0, [](TrnEntry& e) { e.crc ^= 1; }, E_FAIL, setup::kCrcMismatch},
      {"no CRC to check", 0, [](TrnEntry& e) { e.crc = 0; }, S_OK, 0},
      {"stored size too large", 0, [](TrnEntry& e) { e.size += 1; e.crc ^= 1; }, E_FAIL, setup::kSizeMismatch},
      {"output past its size", 1, [](TrnEntry& e) { e.size = 1 << 20; }, E_FAIL, setup::kSizeMismatch},
      {"output past an empty size", 0, [](TrnEntry& e) { e.size = 0; }, E_FAIL, setup::kSizeMismatch},
      {"short stream", 1, [](TrnEntry& e) { e.compressed_size -= 100; }, E_FAIL, setup::kLaterReadFailed},
      {"stream of another entry", 0, [](TrnEntry& e) { e.data_offset += 1; }, E_FAIL, setup::kInflateFailed},
      {"empty entry without a stream", 2, [](TrnEntry& e) { e.compressed_size = 0; }, E_FAIL, setup::kLaterReadFailed},
  };
  for (const Case& c : cases) {
    // Written again for each case, so that the damage of one does not reach the next.
    ASSERT_TRUE(setup::test::WriteContainer(Container(), files_));
    setup::test::ChangeEntry(Container(), c.index, c.change);
    InstallContainerReader reader;
    // Opening succeeds in all these cases; the damage shows only when the entry is inflated.
    ASSERT_EQ(reader.Open(WindowsPath(Container())), S_OK) << c.name;
    TrnEntry entry{};
    ASSERT_EQ(reader.Find(files_[c.index].name.c_str(), files_[c.index].tag.c_str(), entry), 1) << c.name;
    std::vector<std::uint8_t> out;
    EXPECT_EQ(Inflate(reader, entry, &out), c.result) << c.name;
    EXPECT_EQ(setup::LastInflateError(), c.error) << c.name;
    // `entry` holds the altered size, so for the entry cut to 1 << 20 at most 1048576 bytes may
    // reach the disk.
    EXPECT_LE(out.size(), entry.size) << c.name << ": nothing past the stored size is written";
  }
}

TEST_F(ContainerTest, DamagedDirectoriesLoseOnlyTheirBadEntries) {
  // The first two cases fill a field completely, so its text has no end within the record. The
  // directory lies at the end of the file, so cutting 100 bytes leaves its last record incomplete.
  const auto cases = std::vector<std::pair<const char*, void (*)(const fs::path&)>>{
      {"a name without NUL", [](const fs::path& p) { setup::test::ChangeEntry(p, 1, [](TrnEntry& e) { std::memset(e.name, 'A', sizeof e.name); }); }},
      {"a tag without NUL", [](const fs::path& p) { setup::test::ChangeEntry(p, 1, [](TrnEntry& e) { std::memset(e.tag, 'A', sizeof e.tag); }); }},
      {"a directory cut mid-record", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 100); }},
  };
  for (const auto& [name, damage] : cases) {
    ASSERT_TRUE(setup::test::WriteContainer(Container(), files_));
    damage(Container());
    InstallContainerReader reader;
    ASSERT_EQ(reader.Open(WindowsPath(Container())), S_OK) << name;
    // One of the four entries is dropped in each case, leaving 3, and the records around it must
    // still be read.
    EXPECT_EQ(reader.directory().size(), files_.size() - 1) << name;
    TrnEntry entry{};
    // Entry 0 lies before the damage in all three cases and has to stay usable.
    EXPECT_EQ(reader.Find("Fotrix.ini", "Fotrix", entry), 1) << name;
  }

  // Data said to lie outside the file, or a compressed size reaching past it: the entry stays
  // listed but can no longer be installed.
  for (auto change : {+[](TrnEntry& e) { e.data_offset = 0xFFFFFF00u; }, +[](TrnEntry& e) { e.compressed_size = 0x7FFFFFFFu; }}) {
    ASSERT_TRUE(setup::test::WriteContainer(Container(), files_));
    setup::test::ChangeEntry(Container(), 1, change);
    InstallContainerReader reader;
    ASSERT_EQ(reader.Open(WindowsPath(Container())), S_OK);
    TrnEntry entry{};
    ASSERT_EQ(reader.Find("Noise.bin", "Data", entry), 1);
    // The reader clears this field itself when the data range does not fit the file, so whoever
    // installs an entry must look at it and not only at the answer of Find.
    EXPECT_EQ(entry.compressed, 0u);
  }

  // An empty file and one of 267 bytes both end before the header is complete, and Open must
  // refuse them without reading a directory.
  for (std::uintmax_t size : {std::uintmax_t{0}, std::uintmax_t{267}}) {
    ASSERT_TRUE(setup::test::WriteContainer(Container(), files_));
    fs::resize_file(Container(), size);
    InstallContainerReader reader;
    EXPECT_EQ(reader.Open(WindowsPath(Container())), E_FAIL) << "a short header, " << size << " bytes";
  }
  InstallContainerReader reader;
  EXPECT_EQ(reader.Open(WindowsPath(folder_ / "missing.trn")), E_FAIL);
}

TEST_F(ContainerTest, FullDisksAndFailedReadsHaveTheirOwnNumbers) {
  struct Case {
    const char* name;
    std::size_t index;
    bool buffered;
    void (*arm)(const std::string& folder);
    HRESULT result;
    int error;
  };
  // Entry 1 is large enough to fill a piece, so its first write is a full one; entry 0 fits in the
  // last piece, so its first write is also its final one. HRESULT(112) is the bare Win32 code
  // ERROR_DISK_FULL and is positive, so SUCCEEDED would accept it; callers have to compare with
  // S_OK.
  const Case cases[] = {
      {"the first full piece", 1, false, [](const std::string& f) { norv::files::fail_nth_write(1, f); }, HRESULT(112), setup::kWriteDiskFull},
      {"the last piece", 0, false, [](const std::string& f) { norv::files::fail_nth_write(1, f); }, HRESULT(112), setup::kLastWriteDiskFull},
      {"the first read", 1, true, [](const std::string&) { norv::files::fail_nth_read(1); }, E_FAIL, setup::kFirstReadFailed},
      {"a later read", 1, true, [](const std::string&) { norv::files::fail_nth_read(2); }, E_FAIL, setup::kLaterReadFailed},
  };
  // The output gets a folder of its own because the write fault is limited to a folder.
  const fs::path out_folder = norv::test::fresh_dir("target");
  for (const Case& c : cases) {
    InstallContainerReader reader;
    ASSERT_EQ(OpenIn(reader, c.buffered), S_OK);
    TrnEntry entry{};
    ASSERT_EQ(reader.Find(files_[c.index].name.c_str(), files_[c.index].tag.c_str(), entry), 1);
    const std::string target = WindowsPath(out_folder / "out.bin");
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Armed only after Open and Find: the read faults are not tied to a folder, so the reads of
    // the header and directory would be counted and would fail instead.
    c.arm(WindowsPath(out_folder));
    EXPECT_EQ(setup::SmallBufUncomp(file, entry.compressed_size, entry.size, entry.crc, nullptr, entry.data_offset, reader),
              c.result)
        << c.name;
    EXPECT_EQ(setup::LastInflateError(), c.error) << c.name;
    CloseHandle(file);
    // Cleared before the next round opens its container, which must read without faults.
    norv::files::clear_file_faults();
  }
}

// The class needs a window procedure for the messages sent while the window is made and destroyed;
// progress is posted and waits in the queue until the test collects it.
LRESULT CALLBACK Quiet(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(ContainerTest, ProgressIsPostedPieceByPiece) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = Quiet;
  window_class.lpszClassName = "ContainerProgress";
  RegisterClassA(&window_class);
  // The window is never shown; it only gives the progress messages a receiver.
  HWND window = CreateWindowExA(0, "ContainerProgress", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  InstallContainerReader reader;
  ASSERT_EQ(reader.Open(WindowsPath(Container())), S_OK);
  TrnEntry entry{};
  ASSERT_EQ(reader.Find("Noise.bin", "Data", entry), 1);
  // No output is asked for, since only the messages matter here.
  ASSERT_EQ(Inflate(reader, entry, nullptr, window), S_OK);
  std::vector<LPARAM> pieces;
  MSG message;
  // The filter leaves other messages of the window alone, and PM_REMOVE is what ends the loop, as
  // a message left in the queue would be found again and again.
  while (PeekMessageA(&message, window, setup::kProgressMessage, setup::kProgressMessage, PM_REMOVE))
    pieces.push_back(message.lParam);
  // Each message carries the size of the piece just done. 3 << 20 bytes make exactly three pieces
  // of 1 << 20, with no extra message for an empty rest.
  EXPECT_EQ(pieces, (std::vector<LPARAM>{1 << 20, 1 << 20, 1 << 20}));
  DestroyWindow(window);
}

}  // namespace

// The picon cache file on a mapped drive: its path and storages, the queue and when it is
// written, the hidden attribute while open, a file left by a crash or corrupt made again, one
// held elsewhere left alone, and folders that cannot be storages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cache/cache_file.h"
#include "cache/picon_bytes.h"
#include "norv/test_support.h"
#include "norv/utf16.h"
#include "win/file.h"
#include "win/storage.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCachePath = "D:\\Program Files\\Norv\\Cache\\Icon64x48";

std::vector<std::uint8_t> picon_pixels(std::uint8_t value) { return std::vector<std::uint8_t>(64 * 48 * 3, value); }

ctlkit::ComRef<IStorage> open_file(const char* path, DWORD mode = STGM_READ | STGM_SHARE_EXCLUSIVE) {
  ctlkit::ComRef<IStorage> root;
  const std::u16string name = norv::platform::utf16_from_utf8(path);
  EXPECT_EQ(StgOpenStorage(name.c_str(), nullptr, mode, nullptr, 0, root.put()), S_OK) << path;
  return root;
}

// The size of the stream at `names` (storages, then the stream) in the closed cache file; -1
// when any element is missing.
std::int64_t stream_size(const std::vector<std::string>& names) {
  ctlkit::ComRef<IStorage> storage = open_file(kCachePath);
  if (!storage) return -1;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    ctlkit::ComRef<IStorage> inner;
    const std::u16string name = norv::platform::utf16_from_utf8(names[i]);
    if (FAILED(storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                    inner.put())))
      return -1;
    storage = std::move(inner);
  }
  ctlkit::ComRef<IStream> stream;
  const std::u16string name = norv::platform::utf16_from_utf8(names.back());
  if (FAILED(storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()))) return -1;
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  return std::int64_t(stat.cbSize.QuadPart);
}

class CacheFile : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("rvx_cache_file");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
  }
  void TearDown() override { unsetenv("NORV_DRIVE_D"); }

  fs::path drive_;
  rvx::PiconCacheFile cache_;
};

TEST_F(CacheFile, APiconQueuedForAFolderIsWrittenUnderItsSizeAndFolderAtClose) {
  ASSERT_EQ(cache_.Open("D:\\Photos\\", 64, 48), S_OK);
  EXPECT_EQ(cache_.path(), kCachePath);
  EXPECT_EQ(GetFileAttributesA(kCachePath) & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
  cache_.Queue("a.jpg", 0x0123456789ABCDEF, picon_pixels(7));
  EXPECT_EQ(cache_.queued(), 1u);
  cache_.Close();
  EXPECT_EQ(GetFileAttributesA(kCachePath) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(stream_size({"64_48", "Photos", "a.jpg"}), 8 + 9216);

  // Read back through a new opening of the same folder.
  ASSERT_EQ(cache_.Open("D:\\Photos\\", 64, 48), S_OK);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(cache_.Read("a.jpg", &bytes), S_OK);
  const auto picon = rvx::ParseCacheStream(bytes, 64, 48);
  ASSERT_TRUE(picon.has_value());
  EXPECT_EQ(picon->time, 0x0123456789ABCDEFu);
  EXPECT_EQ(picon->pixels[0], 7);
  EXPECT_EQ(cache_.Read("b.jpg", &bytes), rvx::kCacheNoStream);
}

TEST_F(CacheFile, OpeningRefusesZeroSizesAndPathsWithoutADrive) {
  struct Case {
    const char* folder;
    int width, height;
    HRESULT result;
  } cases[] = {
      {"D:\\Photos\\", 0, 48, rvx::kCacheZeroSize},
      {"D:\\Photos\\", 64, 0, rvx::kCacheZeroSize},
      {"\\Photos\\", 64, 48, rvx::kCacheFailed},
      {"Photos\\", 64, 48, rvx::kCacheFailed},
      {"D:\\a_folder_name_longer_than_31_characters\\", 64, 48, rvx::kCacheFailed},
      {"D:\\", 64, 48, S_OK},
      {"D:\\2000\\\\Summer\\", 64, 48, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(cache_.Open(c.folder, c.width, c.height), c.result);
    EXPECT_EQ(cache_.folder_open(), c.result == S_OK);
  }
  cache_.Queue("x.jpg", 1, picon_pixels(1));
  cache_.Close();
  EXPECT_EQ(stream_size({"64_48", "2000", "Summer", "x.jpg"}), 8 + 9216);
}

TEST_F(CacheFile, TheQueueIsWrittenAtTheSeventeenthPiconAndBeforeTheFolderChanges) {
  ASSERT_EQ(cache_.Open("D:\\A\\", 64, 48), S_OK);
  for (int i = 0; i < 16; ++i) cache_.Queue(std::string("p").append(std::to_string(i)) + ".jpg", 1, picon_pixels(std::uint8_t(i)));
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(cache_.Read("p0.jpg", &bytes), rvx::kCacheNoStream);
  cache_.Queue("p16.jpg", 1, picon_pixels(16));
  EXPECT_EQ(cache_.queued(), 1u);
  EXPECT_EQ(cache_.Read("p0.jpg", &bytes), S_OK);
  EXPECT_EQ(cache_.Read("p15.jpg", &bytes), S_OK);
  EXPECT_EQ(cache_.Read("p16.jpg", &bytes), rvx::kCacheNoStream);

  // p16 belongs to A: it is written there before B opens.
  ASSERT_EQ(cache_.Open("D:\\B\\", 64, 48), S_OK);
  EXPECT_EQ(cache_.queued(), 0u);
  EXPECT_EQ(cache_.Read("p16.jpg", &bytes), rvx::kCacheNoStream);
  ASSERT_EQ(cache_.Open("D:\\A\\", 64, 48), S_OK);
  EXPECT_EQ(cache_.Read("p16.jpg", &bytes), S_OK);
}

TEST_F(CacheFile, AFileLeftHiddenOrCorruptIsMadeAgain) {
  ASSERT_EQ(cache_.Open("D:\\Photos\\", 64, 48), S_OK);
  cache_.Queue("a.jpg", 1, picon_pixels(1));
  cache_.Close();
  // As a process that died with it open leaves it.
  ASSERT_TRUE(SetFileAttributesA(kCachePath, FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(cache_.Open("D:\\Photos\\", 64, 48), S_OK);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(cache_.Read("a.jpg", &bytes), rvx::kCacheNoStream);
  cache_.Close();

  norv::test::write_file(drive_ / "Program Files/Norv/Cache/Icon64x48", "not a compound file");
  ASSERT_EQ(cache_.Open("D:\\Photos\\", 64, 48), S_OK);
  cache_.Queue("b.jpg", 1, picon_pixels(1));
  cache_.Close();
  EXPECT_EQ(stream_size({"64_48", "Photos", "b.jpg"}), 8 + 9216);
}

TEST_F(CacheFile, AFileHeldOpenElsewhereIsLeftAlone) {
  ASSERT_EQ(cache_.Open("D:\\Photos\\", 64, 48), S_OK);
  cache_.Queue("a.jpg", 1, picon_pixels(1));
  // A second user meets the file hidden and held: it goes without the cache.
  rvx::PiconCacheFile other;
  EXPECT_EQ(other.Open("D:\\Photos\\", 64, 48), rvx::kCacheFailed);
  EXPECT_FALSE(other.folder_open());
  cache_.Close();
  EXPECT_EQ(stream_size({"64_48", "Photos", "a.jpg"}), 8 + 9216);
  // Once it is free, the other user opens it and keeps what is there.
  ASSERT_EQ(other.Open("D:\\Photos\\", 64, 48), S_OK);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(other.Read("a.jpg", &bytes), S_OK);
}

TEST_F(CacheFile, EachPiconSizeHasItsOwnFile) {
  ASSERT_EQ(cache_.Open("D:\\Photos\\", 32, 24), S_OK);
  EXPECT_EQ(cache_.path(), "D:\\Program Files\\Norv\\Cache\\Icon32x24");
  EXPECT_EQ(cache_.level_width(), 32);
  cache_.Queue("a.jpg", 1, std::vector<std::uint8_t>(32 * 24 * 3, 1));
  ASSERT_EQ(cache_.Open("D:\\Photos\\", 64, 48), S_OK);
  EXPECT_EQ(cache_.path(), kCachePath);
  cache_.Close();
  EXPECT_EQ(GetFileAttributesA("D:\\Program Files\\Norv\\Cache\\Icon32x24") & FILE_ATTRIBUTE_HIDDEN, 0u);
}

}  // namespace

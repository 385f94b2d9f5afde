// PiconCache through COM as its users make it, on a mapped drive: picture picons made, fitted and
// centred on grey, cached and read back by time, the drive-less and unknown paths, Picon streams
// and look files, the queue's writing and the slots that do nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ctlkit/com_ref.h"
#include "norv/picture_files.h"
#include "norv/test_support.h"
#include "norv/utf16.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "pixvert/manager.h"
#include "rvx/ipicon_cache.h"
#include "rvx/rvx_ids.h"
#include "win/com.h"
#include "win/file.h"
#include "win/storage.h"
#include "zxr/izxr.h"
#include "zxr/zxr_ids.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
  std::uint8_t b, g, r;
};
constexpr Rgb kGrey{0x80, 0x80, 0x80};
constexpr Rgb kRed{0, 0, 255};
constexpr Rgb kBlue{255, 0, 0};

// A 24-bit BMP of one colour, as a file's bytes.
std::string bmp_bytes(int width, int height, Rgb colour) {
  const std::uint32_t value = std::uint32_t(colour.r) << 16 | std::uint32_t(colour.g) << 8 | colour.b;
  return norv::test::bmp_bytes(width, height, [value](int, int) { return value; });
}

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

class PiconCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("rvx_picon_cache");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    for (const char* server : {"zxr_mmx.so", "pixvert2.so", "rvx.so", "../tests/rvx_test_look.so"})
      ASSERT_EQ(norv::test::run_tool({program("regsvr32"), "/s", program(server)}), 0) << server;
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_PiconCache, nullptr, CLSCTX_INPROC_SERVER, IID_IPiconCache,
                               reinterpret_cast<void**>(&cache_)),
              S_OK);
    ASSERT_EQ(cache_->Init(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster_)),
              S_OK);
  }
  void TearDown() override {
    for (BYTE* bits : made_) raster_->FreeBuffer(bits);
    if (raster_ != nullptr) raster_->Release();
    if (cache_ != nullptr) cache_->Release();
    CoUninitialize();
    unsetenv("NORV_DRIVE_D");
  }

  void picture(const std::string& relative, int width, int height, Rgb colour = kRed) {
    fs::create_directories((drive_ / relative).parent_path());
    norv::test::write_file(drive_ / relative, bmp_bytes(width, height, colour));
  }

  // A colour file: a compound file with the bitmap in NorvUI\Picon.
  static void colour_file(const char* path, const std::string& bitmap) {
    const std::u16string name = norv::platform::utf16_from_utf8(path);
    ctlkit::ComRef<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(name.c_str(), ctlkit::kElementCreateMode, 0, root.put()), S_OK);
    ctlkit::ComRef<IStorage> ui;
    ASSERT_EQ(ctlkit::CreateStorageIn(root.get(), u"NorvUI", &ui), S_OK);
    ctlkit::ComRef<IStream> stream;
    ASSERT_EQ(ctlkit::CreateStreamIn(ui.get(), u"Picon", &stream), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bitmap.data(), ULONG(bitmap.size()), &written), S_OK);
  }

  // GetPicon into a new record of width x height; the buffer made is freed at the end.
  HRESULT get(const char* path, DWORD time = 0, int width = 64, int height = 48) {
    record_ = ZxrSurface{nullptr, ZXR_FORMAT_RGB24, 0, width, height};
    const HRESULT hr = cache_->GetPicon(path, 0, &record_, time, 0);
    if (record_.bits != nullptr) made_.push_back(record_.bits);
    return hr;
  }
  Rgb at(int x, int y) const {
    const BYTE* p = record_.bits + std::ptrdiff_t(y) * record_.stride + x * 3;
    return {p[0], p[1], p[2]};
  }
  // The resizer may round a channel by one or two.
  static bool same(Rgb a, Rgb b) {
    auto close = [](int x, int y) { return std::abs(x - y) <= 2; };
    return close(a.b, b.b) && close(a.g, b.g) && close(a.r, b.r);
  }

  fs::path drive_;
  IPiconCache* cache_ = nullptr;
  IZXR* raster_ = nullptr;
  ZxrSurface record_{};
  std::vector<BYTE*> made_;
};

TEST_F(PiconCacheTest, APictureIsMadeCachedAndReadBackWhileItsTimeIsTheSame) {
  picture("Photos/a.bmp", 32, 24);
  EXPECT_EQ(get("D:\\Photos\\a.bmp", 100), PICON_MADE);
  EXPECT_EQ(record_.width, 64);
  EXPECT_EQ(record_.height, 48);
  EXPECT_EQ(cache_->CloseCache(), S_OK);
  EXPECT_TRUE(fs::exists(drive_ / "Program Files/Norv/Cache/Icon64x48"));

  struct Case {
    DWORD time;
    HRESULT result;
  } cases[] = {{100, PICON_FROM_CACHE}, {101, PICON_MADE}, {101, PICON_FROM_CACHE}, {100, PICON_MADE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(get("D:\\Photos\\a.bmp", c.time), c.result);
    // The stale picon is replaced when the queue is written.
    EXPECT_EQ(cache_->CloseCache(), S_OK);
  }
  EXPECT_EQ(get("D:\\Photos\\a.bmp", 100), PICON_FROM_CACHE);
  EXPECT_TRUE(same(at(32, 24), kRed));
  EXPECT_TRUE(same(at(0, 0), kGrey));
}

TEST_F(PiconCacheTest, PicturesAreFittedKeepingTheirAspectAndCentredOnGrey) {
  struct Case {
    const char* name;
    int width, height;
    int left, top, right, bottom;  // the picture's covered box in the picon, inclusive
  } cases[] = {
      {"small.bmp", 32, 24, 16, 12, 47, 35},
      {"wide.bmp", 400, 100, 0, 16, 63, 31},
      {"tall.bmp", 100, 400, 26, 0, 37, 47},
      {"exact.bmp", 64, 48, 0, 0, 63, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picture(std::string("Shapes/") + c.name, c.width, c.height);
    ASSERT_EQ(get(("D:\\Shapes\\" + std::string(c.name)).c_str()), PICON_MADE);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_TRUE(same(at(x, y), inside ? kRed : kGrey)) << x << "," << y;
      }
  }
}

TEST_F(PiconCacheTest, PathsWithoutADriveAndUnknownKindsLeaveTheCacheAlone) {
  picture("loose/a.bmp", 32, 24);
  std::string host = (drive_ / "loose/a.bmp").string();
  for (char& c : host) c = c == '/' ? '\\' : c;
  EXPECT_EQ(get(host.c_str()), PICON_MADE);
  EXPECT_TRUE(same(at(16, 12), kRed));
  EXPECT_FALSE(fs::exists(drive_ / "Program Files"));

  norv::test::write_file(drive_ / "sound.wav", "RIFF");
  norv::test::write_file(drive_ / "notes.xyz", "text");
  EXPECT_EQ(get("D:\\sound.wav"), PICON_E_NONE);
  EXPECT_EQ(get("D:\\notes.xyz"), PICON_E_NONE);
  EXPECT_EQ(get("D:\\missing.jpg"), PICON_E_NONE);
  EXPECT_EQ(cache_->OpenCache("D:\\", 0, 48), PICON_E_ZERO_SIZE);
  EXPECT_EQ(cache_->OpenCache("D:\\", 64, 0), PICON_E_ZERO_SIZE);
  EXPECT_EQ(cache_->NotSupportedA(0), -1);
  EXPECT_EQ(cache_->NotSupportedB(0, 0, 0, 0), -1);
  EXPECT_EQ(cache_->NotSupportedC(0), -1);
}

TEST_F(PiconCacheTest, ColourFilesUseTheirPiconStreamAndLookFilesTheirPicon) {
  colour_file("D:\\warm.color", bmp_bytes(64, 48, kRed));
  EXPECT_EQ(get("D:\\warm.color"), PICON_MADE);
  EXPECT_TRUE(same(at(0, 0), kRed));
  EXPECT_TRUE(same(at(63, 47), kRed));

  norv::test::write_file(drive_ / "show.tlv", bmp_bytes(32, 24, kRed));
  EXPECT_EQ(get("D:\\show.tlv"), PICON_MADE);
  EXPECT_TRUE(same(at(0, 0), kRed));
  // A look picture whose headers promise more than it holds is no picon.
  norv::test::write_file(drive_ / "cut.tlv", bmp_bytes(32, 24, kRed).substr(0, 200));
  EXPECT_EQ(get("D:\\cut.tlv"), PICON_E_NONE);
}

// A colour file another program is reading (sharing it for reading) gives its picon all the same.
TEST_F(PiconCacheTest, AColourFileAnotherReaderHasOpenGivesItsPicon) {
  colour_file("D:\\open.color", bmp_bytes(64, 48, kRed));
  ctlkit::ComRef<IStorage> other;
  ASSERT_EQ(StgOpenStorage(u"D:\\open.color", nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, other.put()), S_OK);
  EXPECT_EQ(get("D:\\open.color"), PICON_MADE);
  EXPECT_TRUE(same(at(10, 10), kRed));
}

TEST_F(PiconCacheTest, APiconStreamOf47RowsHasItsBottomRowDoubled) {
  // 64 x 47 red with a blue bottom row: after the resize to 48 rows the last row repeats the one
  // above it.
  std::string bitmap = bmp_bytes(64, 47, kRed);
  for (int x = 0; x < 64; ++x) bitmap[54 + std::size_t(x) * 3] = char(0xFF);
  colour_file("D:\\layout.pnl", bitmap);
  ASSERT_EQ(get("D:\\layout.pnl"), PICON_MADE);
  for (int x = 0; x < 64; ++x) {
    const Rgb last = at(x, 47), above = at(x, 46);
    ASSERT_TRUE(last.b == above.b && last.g == above.g && last.r == above.r) << x;
  }
  EXPECT_TRUE(same(at(0, 0), kRed));
}

TEST_F(PiconCacheTest, DocumentsShowTheirAssociatedIconOneRowDownAtTheTopCentre) {
  norv::test::write_file(drive_ / "readme.txt", "text");
  ASSERT_EQ(get("D:\\readme.txt"), PICON_MADE);
  int drawn = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const Rgb p = at(x, y);
      const bool black = p.b == 0 && p.g == 0 && p.r == 0;
      if (y == 0 || y > 32 || x < 16 || x >= 48) {
        ASSERT_TRUE(black) << x << "," << y;
      } else if (!black) {
        ++drawn;
      }
    }
  EXPECT_GT(drawn, 100);
  // Icons are not worth caching: nothing was queued for the folder.
  ASSERT_EQ(cache_->CloseCache(), S_OK);
  EXPECT_EQ(get("D:\\readme.txt"), PICON_MADE);
}

TEST_F(PiconCacheTest, EveryPictureOfAFolderPastTheQueuesLengthIsCached) {
  for (int i = 0; i < 17; ++i) picture("Many/p" + std::to_string(i) + ".bmp", 8, 8);
  for (int i = 0; i < 17; ++i) ASSERT_EQ(get(("D:\\Many\\p" + std::to_string(i) + ".bmp").c_str()), PICON_MADE);
  ASSERT_EQ(cache_->CloseCache(), S_OK);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(get(("D:\\Many\\p" + std::to_string(i) + ".bmp").c_str()), PICON_FROM_CACHE);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                          void (*onFree)(const volatile void*));
std::atomic<bool> watching{false};
std::atomic<std::size_t> largeBytes{0};
std::atomic<std::size_t> largeFrom{0};
void note_allocation(const volatile void*, std::size_t size) {
  if (watching && size >= largeFrom) largeBytes += size;
}
void note_free(const volatile void*) {}

// The hooks are installed once and stay: each installation adds a hook of its own, and none is
// taken away.
void watch_allocations() {
  static const int installed = __sanitizer_install_malloc_and_free_hooks(note_allocation, note_free);
  (void)installed;
}

// The bytes `work` allocates in blocks of at least `from` bytes each.
template <class Work>
std::size_t large_bytes_of(std::size_t from, Work&& work) {
  watch_allocations();
  largeBytes = 0;
  largeFrom = from;
  watching = true;
  work();
  watching = false;
  return largeBytes.load();
}
#endif

// A large picture's picon is made from the decoded rows where they lie, upright: beyond what the
// picture library takes to load the picture, making its picon takes no memory of the picture's
// size (a copy of the picture for every picon faults its pages in afresh, picture after picture).
TEST_F(PiconCacheTest, APiconOfALargePictureTakesNoCopyOfThePicture) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "allocations are watched through the address sanitizer's hooks";
#else
  constexpr int kWidth = 1200, kHeight = 900;
  constexpr std::size_t kPictureBytes = std::size_t(kWidth) * kHeight * 3;
  fs::create_directories(drive_ / "Large");
  // Red above, blue below.
  norv::test::write_file(drive_ / "Large/big.bmp", norv::test::bmp_bytes(kWidth, kHeight, [](int, int y) {
                           return y < kHeight / 2 ? 0xFF0000u : 0x0000FFu;
                         }));
  ctlkit::ComRef<IPixvertManager> manager;
  ASSERT_EQ(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager2,
                             manager.put_void()),
            S_OK);
  const std::size_t load = large_bytes_of(kPictureBytes / 4, [&] {
    ctlkit::ComRef<IPixvertImage> image;
    ASSERT_EQ(manager->LoadFile("D:\\Large\\big.bmp", 0x400, image.put(), nullptr, nullptr), S_OK);
  });
  const std::size_t picon = large_bytes_of(kPictureBytes / 4, [&] { ASSERT_EQ(get("D:\\Large\\big.bmp"), PICON_MADE); });
  EXPECT_TRUE(same(at(32, 4), kRed));
  EXPECT_TRUE(same(at(32, 43), kBlue));
  EXPECT_GE(load, kPictureBytes);
  EXPECT_LT(picon, load + kPictureBytes / 4) << "the load takes " << load << " bytes";
#endif
}

// Two threads (as the bin browser's picon thread and a host's) make and read picons through one
// cache, with the cache closed between their calls.
using PiconThreads = PiconCacheTest;

TEST_F(PiconThreads, TwoThreadsMakeAndReadPiconsThroughOneCache) {
  for (int i = 0; i < 6; ++i) picture("Shared/p" + std::to_string(i) + ".bmp", 40, 30);
  auto work = [this](int first, std::vector<HRESULT>* results) {
    for (int round = 0; round < 3; ++round)
      for (int i = first; i < 6; i += 2) {
        ZxrSurface record{nullptr, ZXR_FORMAT_RGB24, 0, 64, 48};
        results->push_back(cache_->GetPicon(("D:\\Shared\\p" + std::to_string(i) + ".bmp").c_str(), 0, &record, 7, 0));
        if (record.bits != nullptr) raster_->FreeBuffer(record.bits);
        if (i == first) cache_->CloseCache();
      }
  };
  std::vector<HRESULT> even, odd;
  // Like the bin browser's picon thread, the other thread joins COM first.
  std::thread other([&] {
    CoInitialize(nullptr);
    work(1, &odd);
    CoUninitialize();
  });
  work(0, &even);
  other.join();
  for (const std::vector<HRESULT>* results : {&even, &odd}) {
    ASSERT_EQ(results->size(), 9u);
    for (HRESULT hr : *results) EXPECT_TRUE(hr == PICON_MADE || hr == PICON_FROM_CACHE) << hr;
  }
  ASSERT_EQ(cache_->CloseCache(), S_OK);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(get(("D:\\Shared\\p" + std::to_string(i) + ".bmp").c_str(), 7), PICON_FROM_CACHE);
}

}  // namespace

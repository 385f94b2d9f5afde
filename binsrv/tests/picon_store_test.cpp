// PiconStore on a temporary drive D: the cache file made with its root and folder storages (as
// olefile reads it), records used while their time stamp holds and large enough, remade when
// stale or smaller, raw records of small pictures, read-only and damaged cache files, the
// sources by file type (picture library, look file, Picon stream, raw picon file), the bounds of
// the bitmaps read from users' files, the desktop's icons and the per-folder item streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/class_table.h"
#include "norv/picture_files.h"
#include "norv/test_support.h"
#include "norv/utf16.h"
#include "picon/icon_cache.h"
#include "picon/picon_sources.h"
#include "support/test_node.h"
#include "win/com.h"
#include "win/storage.h"

namespace fs = std::filesystem;

namespace binsrv {
namespace {

using test::TestNode;
using Bytes = std::vector<std::uint8_t>;
constexpr const char* kPython = "/usr/bin/python3";

// Channels stand in the byte order of a 24-bit bitmap pixel, blue first, so {0, 0, 200} is a red
// of 200.
struct Rgb {
  std::uint8_t b, g, r;
};

// A 24-bit BMP file of one colour with a white stripe along its top row; `stored_width`, when
// given, is the width its header claims instead of the width its rows hold.
std::string bmp_bytes(int width, int height, Rgb colour, std::int32_t stored_width = 0) {
  const std::uint32_t value = std::uint32_t(colour.r) << 16 | std::uint32_t(colour.g) << 8 | colour.b;
  std::string bytes =
      norv::test::bmp_bytes(width, height, [&](int, int y) { return y == 0 ? 0xFFFFFFu : value; });
  // Bytes 18 to 21 of a BMP file are its width, low byte first: 65528 is 0xFFF8 and goes in as F8
  // FF 00 00. The rows and the file's length stay as they were, so header and data disagree.
  if (stored_width != 0)
    for (int i = 0; i < 4; ++i) bytes[18 + std::size_t(i)] = char(std::uint32_t(stored_width) >> (8 * i));
  return bytes;
}

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

struct Releaser {
  void operator()(IUnknown* p) const { p->Release(); }
};
template <class T>
using Held = std::unique_ptr<T, Releaser>;

class PiconStoreTest : public ::testing::Test {
 protected:
  // The servers are registered and the drive is set before the store is created. A failed ASSERT
  // leaves SetUp at once and skips the test body, but TearDown still runs, perhaps with store_
  // still null.
  void SetUp() override {
    for (const char* server : {"pixvert2.so", "../tests/rvx_test_look.so"})
      ASSERT_EQ(norv::test::run_tool({program("regsvr32"), "/s", program(server)}), 0) << server;
    drive_ = norv::test::fresh_dir("binsrv_picon_store");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CreateObjectByClsid(CLSID_PiconStore, IID_IPiconStore, reinterpret_cast<void**>(&store_)), S_OK);
    ASSERT_EQ(store_->Init(), S_OK);
  }
  // The store is released before CoUninitialize, because COM objects must not outlive COM on their
  // thread. The null check serves a SetUp that stopped before creating the store.
  void TearDown() override {
    for (BYTE* bits : made_) std::free(bits);
    if (store_ != nullptr) store_->Release();
    CoUninitialize();
    unsetenv("NORV_DRIVE_D");
  }

  fs::path host(const std::string& relative) const { return drive_ / relative; }
  void file(const std::string& relative, const std::string& bytes) {
    fs::create_directories(host(relative).parent_path());
    norv::test::write_file(host(relative), bytes);
  }

  // GetPicon into a new picture of width x height; the buffer made is freed at the end.
  HRESULT get(TestNode& node, int width = 64, int height = 48) {
    // The descriptor goes in without bits or stride and the store fills them in. It and created_
    // are reset for each call so that nothing left from an earlier one can pass a check: 0xFF
    // cannot be taken for the expected 1.
    picture_ = BinImageDescriptor{1, SHORT(width), SHORT(height), nullptr, 0};
    created_ = 0xFF;
    const HRESULT hr = store_->GetPicon(static_cast<INamespaceNode*>(&node), &picture_, &created_);
    if (picture_.bits != nullptr) made_.push_back(picture_.bits);
    return hr;
  }
  Rgb at(int x, int y) const {
    // Row 0 is the top row. In a picon 64 wide with a stride of 192, the pixel (32, 30) starts at
    // 30 * 192 + 32 * 3 = 5856. Neither the coordinates nor the bits are checked, so call this
    // after a get that gave a picture.
    const BYTE* p = picture_.bits + std::ptrdiff_t(y) * picture_.stride + x * 3;
    return {p[0], p[1], p[2]};
  }

  // The bytes of a stream in the cache file (closed first), by its storage path below "root".
  Bytes cached(const std::vector<std::u16string>& path) {
    // The exclusive open below would clash with the store's own hold on the file. The store opens
    // the cache again at its next request, so a test can go on after looking.
    store_->CloseCache();
    const std::u16string name = norv::platform::utf16_from_utf8(IconCachePath("D:"));
    IStorage* raw = nullptr;
    if (FAILED(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &raw))) return {};
    Held<IStorage> storage(raw);
    IStorage* level = nullptr;
    if (FAILED(storage->OpenStorage(u"root", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &level))) return {};
    storage.reset(level);
    // Opens a storage for each name but the last, which is the stream: {"P", "a.bmp"} takes one
    // turn, for P. Each reset releases the parent once its child is open. The path needs at least
    // the stream's name, because back() is read below.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      if (FAILED(storage->OpenStorage(path[i].c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &level)))
        return {};
      storage.reset(level);
    }
    IStream* stream = nullptr;
    if (FAILED(storage->OpenStream(path.back().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return {};
    Held<IStream> held(stream);
    // Reads at most 1 MiB and then cuts the buffer to what came. An empty result also stands for a
    // failed open, so the size has to be checked before a record is indexed.
    Bytes bytes(1 << 20);
    ULONG read = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
  }

  fs::path drive_;
  IPiconStore* store_ = nullptr;
  BinImageDescriptor picture_{};
  BYTE created_ = 0;
  std::vector<BYTE*> made_;
};

TEST(PiconTypes, TheExtensionLowerCasedPicksTheSource) {
  struct Case {
    const char* name;
    PiconSource source;
    bool cached;
  };
  // Source and caching are separate answers: a.mqz and sky.color share a source, but only the
  // first is cached. A name with no extension counts as a Picon stream, while an unknown extension
  // gives none.
  const Case cases[] = {
      {"photo.JPG", PiconSource::picture, true},   {"scan.tiff", PiconSource::picture, true},
      {"show.rjv", PiconSource::look_file, false}, {"x.TLV", PiconSource::look_file, false},
      {"raw.601", PiconSource::raw_file, false},   {"panel.pnl", PiconSource::picon_stream, true},
      {"a.mqz", PiconSource::picon_stream, true},  {"sky.color", PiconSource::picon_stream, false},
      {"noext", PiconSource::picon_stream, false}, {"notes.txt", PiconSource::none, false},
      {"a.docx", PiconSource::none, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PiconTypeOf(c.name).source, c.source);
    EXPECT_EQ(PiconTypeOf(c.name).cached, c.cached);
  }
}

TEST_F(PiconStoreTest, TheFirstPiconMakesTheCacheFileWithRootAndFolderStorages) {
  file("Pictures/Summer/a.bmp", bmp_bytes(128, 96, {0, 0, 200}));
  TestNode node("D:\\Pictures\\Summer\\a.bmp", 1000);
  ASSERT_EQ(get(node), PICON_S_MADE);
  EXPECT_EQ(created_, 1);
  EXPECT_EQ(picture_.width, 64);
  EXPECT_EQ(picture_.stride, 64 * 3);
  EXPECT_NEAR(at(32, 30).r, 200, 2);
  // The picture's white top row is halved into the picon's top row.
  EXPECT_NEAR(at(32, 0).b, 127, 2);
  // The bottom row has no white in it, so a picon turned upside down would fail here; BMP files
  // keep their rows bottom up.
  EXPECT_EQ(at(32, 47).b, 0);
  ASSERT_EQ(store_->CloseCache(), S_OK);

  const fs::path icons = host("Program Files/Norv/Cache/Icons");
  ASSERT_TRUE(fs::exists(icons));
  std::string listing;
  ASSERT_EQ(norv::test::run_tool({kPython, "-c",
                                  "import olefile, sys\n"
                                  "ole = olefile.OleFileIO(sys.argv[1])\n"
                                  "for e in sorted(ole.listdir(streams=True, storages=True)):\n"
                                  "    print('/'.join(e), ole.get_type(e) == olefile.STGTY_STREAM)\n",
                                  icons.string()},
                                 &listing),
            0)
      << "python3-olefile is needed";
  // Each folder of the node's path becomes a storage under root, and the picture's file name
  // becomes the stream. True marks a stream, False a storage.
  EXPECT_EQ(listing, "root False\nroot/Pictures False\nroot/Pictures/Summer False\nroot/Pictures/Summer/a.bmp True\n");

  // Read back while its time stamp is the file's.
  ASSERT_EQ(get(node), PICON_S_CACHED);
  EXPECT_EQ(created_, 1);
  // A picon read back may differ by 8 where the newly made one may differ by 2, which leaves room
  // for a record that does not keep colours exactly.
  EXPECT_NEAR(at(32, 30).r, 200, 8);
}

TEST_F(PiconStoreTest, AStaleRecordIsReplacedAndASmallerOneServesOnlySmallerRequests) {
  file("P/a.bmp", bmp_bytes(64, 48, {0, 100, 0}));
  TestNode node("D:\\P\\a.bmp", 1000);
  ASSERT_EQ(get(node), PICON_S_MADE);
  // The 64 x 48 record is large enough to answer 32 x 24 from the cache; 128 x 96 is more than it
  // holds, so that picon has to be made again.
  ASSERT_EQ(get(node, 32, 24), PICON_S_CACHED);
  EXPECT_EQ(picture_.width, 32);
  EXPECT_NEAR(at(16, 12).g, 100, 8);
  EXPECT_EQ(get(node, 128, 96), PICON_S_MADE);

  node.set_written(2000);
  ASSERT_EQ(get(node), PICON_S_MADE);
  const Bytes record = cached({u"P", u"a.bmp"});
  ASSERT_GE(record.size(), 32u);
  std::uint64_t stamp = 0;
  // The record begins with the time stamp in eight bytes, low byte first: 2000 is 0x7D0, stored as
  // D0 07 and six zeros. Finding it instead of 1000 shows that the old record was replaced.
  for (int i = 0; i < 8; ++i) stamp |= std::uint64_t(record[std::size_t(i)]) << (8 * i);
  EXPECT_EQ(stamp, 2000u);
  EXPECT_EQ(get(node), PICON_S_CACHED);
}

TEST_F(PiconStoreTest, ASmallPictureIsStoredRaw) {
  file("P/small.bmp", bmp_bytes(20, 15, {9, 8, 7}));
  TestNode node("D:\\P\\small.bmp", 5);
  ASSERT_EQ(get(node, 20, 15), PICON_S_MADE);
  const Bytes record = cached({u"P", u"small.bmp"});
  // A header of 32 bytes, then 20 * 15 * 3 = 900 bytes of uncompressed pixels.
  ASSERT_EQ(record.size(), 32u + 900u);
  // Byte 8 is the record's format. Width, height and data size start at 12, 14 and 16, low byte
  // first: 900 is 0x384, so bytes 16 and 17 are 84 and 03.
  EXPECT_EQ(record[8], 1);
  EXPECT_EQ(record[12] | record[13] << 8, 20);
  EXPECT_EQ(record[14] | record[15] << 8, 15);
  EXPECT_EQ(record[16] | record[17] << 8, 900);
  EXPECT_EQ(get(node, 20, 15), PICON_S_CACHED);
  EXPECT_EQ(at(10, 10).r, 7);
}

TEST_F(PiconStoreTest, ARecordOfAnotherFormatIsMadeAgain) {
  file("P/a.bmp", bmp_bytes(64, 48, {1, 2, 3}));
  TestNode node("D:\\P\\a.bmp", 7);
  ASSERT_EQ(get(node), PICON_S_MADE);
  Bytes record = cached({u"P", u"a.bmp"});
  ASSERT_GE(record.size(), 32u);
  // The format byte is the single change, so the stamp and size still match and nothing else can
  // cause the remake.
  record[8] = 2;
  // Using the picon's own stream name overwrites its record in folder P. The temporary DWORD lives
  // until the whole call has returned.
  ASSERT_EQ(store_->PutItemStream(static_cast<INamespaceNode*>(&node), "a.bmp", record.data(),
                                  std::make_unique<DWORD>(DWORD(record.size())).get()),
            S_OK);
  EXPECT_EQ(get(node), PICON_S_MADE);
}

TEST_F(PiconStoreTest, AReadOnlyCacheFileIsReadAndNotWritten) {
  file("P/a.bmp", bmp_bytes(64, 48, {1, 2, 3}));
  file("P/b.bmp", bmp_bytes(64, 48, {4, 5, 6}));
  TestNode a("D:\\P\\a.bmp", 7), b("D:\\P\\b.bmp", 7);
  // Only a gets a record before the file turns read-only, so a is still served from the cache
  // while b gets its picon without a record.
  ASSERT_EQ(get(a), PICON_S_MADE);
  ASSERT_EQ(store_->CloseCache(), S_OK);
  const fs::path icons = host("Program Files/Norv/Cache/Icons");
  const auto before = fs::file_size(icons);
  fs::permissions(icons, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(get(a), PICON_S_CACHED);
  EXPECT_EQ(get(b), PICON_S_MADE_NOT_CACHED);
  ASSERT_EQ(store_->CloseCache(), S_OK);
  EXPECT_EQ(fs::file_size(icons), before);
  fs::permissions(icons, fs::perms::owner_write, fs::perm_options::add);
}

// Another program reading a file (sharing it for reading) lets the store read it too: the
// cache file is then read and not written, and a content file's picon is made.
TEST_F(PiconStoreTest, FilesAnotherReaderHasOpenAreStillRead) {
  file("P/a.bmp", bmp_bytes(64, 48, {1, 2, 3}));
  file("P/b.bmp", bmp_bytes(64, 48, {4, 5, 6}));
  TestNode a("D:\\P\\a.bmp", 7), b("D:\\P\\b.bmp", 7);
  ASSERT_EQ(get(a), PICON_S_MADE);
  ASSERT_EQ(store_->CloseCache(), S_OK);
  // STGM_SHARE_DENY_WRITE lets others read but refuses writers, which makes the store fall back to
  // reading. EXPECT is used because ASSERT cannot return from a lambda that yields a value; after
  // a failure reader stays null.
  auto open_for_reading = [](const std::string& path) {
    const std::u16string name = norv::platform::utf16_from_utf8(path);
    IStorage* reader = nullptr;
    EXPECT_EQ(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &reader), S_OK);
    return Held<IStorage>(reader);
  };
  const fs::path icons = host("Program Files/Norv/Cache/Icons");
  const auto before = fs::file_size(icons);
  {
    const Held<IStorage> other = open_for_reading(IconCachePath("D:"));
    EXPECT_EQ(get(a), PICON_S_CACHED);
    EXPECT_EQ(get(b), PICON_S_MADE_NOT_CACHED);
    ASSERT_EQ(store_->CloseCache(), S_OK);
  }
  EXPECT_EQ(fs::file_size(icons), before);

  fs::create_directories(host("C"));
  {
    const std::u16string name = norv::platform::utf16_from_utf8(host("C/panel.pnl").string());
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IStorage* ui = nullptr;
    ASSERT_EQ(root->CreateStorage(u"NorvUI", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &ui), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(ui->CreateStream(u"Picon", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
    const std::string bitmap = bmp_bytes(64, 48, {0, 0, 90});
    ULONG written = 0;
    stream->Write(bitmap.data(), ULONG(bitmap.size()), &written);
    // Until the root, opened for exclusive use, is released, open_for_reading below could not open
    // the file.
    stream->Release();
    ui->Release();
    root->Release();
  }
  const Held<IStorage> other = open_for_reading(host("C/panel.pnl").string());
  TestNode panel("D:\\C\\panel.pnl", 3);
  // The cache file's reader has gone by now, so the record can be written again; a reader on the
  // content file does not prevent that.
  ASSERT_EQ(get(panel), PICON_S_MADE);
  EXPECT_NEAR(at(20, 20).r, 90, 8);
}

TEST_F(PiconStoreTest, ADamagedCacheFileIsMadeAgain) {
  file("Program Files/Norv/Cache/Icons", std::string(4096, 'x'));
  file("P/a.bmp", bmp_bytes(64, 48, {1, 2, 3}));
  TestNode node("D:\\P\\a.bmp", 7);
  ASSERT_EQ(get(node), PICON_S_MADE);
  EXPECT_EQ(cached({u"P", u"a.bmp"}).size() > 32, true);
}

TEST_F(PiconStoreTest, RawPiconFilesOfTheWrongLengthAreRefused) {
  std::string raw(kRawPiconFileBytes, '\0');
  // A raw picon file starts with C601, has its version in byte 14 and its pixels from byte 134.
  // The red bytes are then 136, 139 and so on, and setting them to 150 gives a plain red picon.
  raw.replace(0, 4, "C601");
  raw[14] = 1;
  for (std::size_t i = 134; i < raw.size(); i += 3) raw[i + 2] = char(150);
  file("P/pic.601", raw);
  file("P/short.601", raw.substr(0, kRawPiconFileBytes - 1));
  std::string other = raw;
  other[14] = 2;
  file("P/version.601", other);
  TestNode good("D:\\P\\pic.601", 1), shorter("D:\\P\\short.601", 1), version("D:\\P\\version.601", 1);
  ASSERT_EQ(get(good), PICON_S_MADE);
  EXPECT_EQ(at(10, 10).r, 150);
  EXPECT_EQ(get(shorter), E_FAIL);
  EXPECT_EQ(get(version), E_FAIL);
  // Made again and not read back, because raw picon files are not cached. Scaling to half size is
  // why a tolerance of 2 is allowed.
  ASSERT_EQ(get(good, 32, 24), PICON_S_MADE);
  EXPECT_NEAR(at(10, 10).r, 150, 2);
}

TEST_F(PiconStoreTest, PiconStreamsAndLookFilesAreReadWithinTheirBounds) {
  auto content = [&](const std::string& relative, const std::string& bitmap) {
    fs::create_directories(host(relative).parent_path());
    const std::u16string name = norv::platform::utf16_from_utf8(host(relative).string());
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    IStorage* ui = nullptr;
    ASSERT_EQ(root->CreateStorage(u"NorvUI", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &ui), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(ui->CreateStream(u"Picon", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
    ULONG written = 0;
    stream->Write(bitmap.data(), ULONG(bitmap.size()), &written);
    stream->Release();
    ui->Release();
    root->Release();
  };
  content("C/panel.pnl", bmp_bytes(64, 48, {0, 0, 90}));
  // The header claims a row of 65528 * 3 = 196584 bytes, while all 48 rows together hold 48 * 192
  // = 9216. As a signed 16-bit number 65528 is -8, so narrowing the width to SHORT would not give
  // a usable value either.
  content("C/wide.pnl", bmp_bytes(64, 48, {0, 0, 90}, 65528));
  const std::string whole = bmp_bytes(64, 48, {0, 0, 90});
  content("C/short.pnl", whole.substr(0, whole.size() - 64));
  file("C/show.rjv", bmp_bytes(32, 24, {0, 70, 0}));
  file("C/plain.txt", "text");

  struct Case {
    const char* path;
    HRESULT result;
  };
  // Each kind of failure has its own code, so a wrong branch shows. The file plain.txt exists, so
  // its type alone rules it out, and a path ending in a backslash names no file.
  const Case cases[] = {{"D:\\C\\panel.pnl", PICON_S_MADE},        {"D:\\C\\wide.pnl", PICON_E_UNREADABLE},
                        {"D:\\C\\short.pnl", PICON_E_UNREADABLE},  {"D:\\C\\missing.pnl", PICON_E_STORAGE},
                        {"D:\\C\\show.rjv", PICON_S_MADE},         {"D:\\C\\plain.txt", PICON_E_NO_PICONS},
                        {"D:\\C\\gone.rjv", PICON_E_NO_LOOK_FILE}, {"D:\\C\\", E_FAIL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TestNode node(c.path, 3);
    EXPECT_EQ(get(node), c.result);
  }
  TestNode panel("D:\\C\\panel.pnl", 3), show("D:\\C\\show.rjv", 3);
  ASSERT_EQ(get(panel), PICON_S_CACHED);
  EXPECT_NEAR(at(20, 20).r, 90, 8);
  ASSERT_EQ(get(show), PICON_S_MADE);
  EXPECT_NEAR(at(20, 20).g, 70, 2);
}

TEST_F(PiconStoreTest, ASmallDesktopIconIsShownTwiceAsLarge) {
  TestNode node("", 0);
  node.set_icon(16, 16, std::vector<BYTE>(16 * 16 * 3, 40));
  ASSERT_EQ(get(node), S_OK);
  EXPECT_EQ(picture_.width, 32);
  EXPECT_EQ(picture_.height, 32);
  // The point (20, 20) lies outside the 16 x 16 original, so it shows that the pixels themselves
  // were enlarged.
  EXPECT_EQ(at(20, 20).g, 40);

  TestNode large("", 0);
  large.set_icon(32, 32, std::vector<BYTE>(32 * 32 * 3, 40));
  ASSERT_EQ(get(large), S_OK);
  EXPECT_EQ(picture_.width, 32);
}

TEST_F(PiconStoreTest, ItemStreamsAreKeptPerFolder) {
  TestNode folder("D:\\Pictures\\", 0), other("D:\\Other\\", 0);
  const std::string text = "PIC2 order";
  DWORD size = DWORD(text.size());
  ASSERT_EQ(store_->PutItemStream(static_cast<INamespaceNode*>(&folder), "PIC2_HEADER",
                                  reinterpret_cast<const BYTE*>(text.data()), &size),
            S_OK);
  EXPECT_EQ(size, text.size());
  char back[64] = {};
  // The size goes in as the room in the buffer and comes back as the bytes copied: with room for
  // 4, "PIC2 order" is cut to "PIC2" and the call still succeeds.
  size = 4;
  ASSERT_EQ(store_->GetItemStream(static_cast<INamespaceNode*>(&folder), "PIC2_HEADER", reinterpret_cast<BYTE*>(back),
                                  &size),
            S_OK);
  EXPECT_EQ(std::string(back, size), "PIC2");
  size = sizeof back;
  EXPECT_EQ(store_->GetItemStream(static_cast<INamespaceNode*>(&other), "PIC2_HEADER", reinterpret_cast<BYTE*>(back),
                                  &size),
            E_FAIL);
}

}  // namespace
}  // namespace binsrv

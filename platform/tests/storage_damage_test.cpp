// Damaged compound files fail with STG_E_ codes, never with a crash, a hang or a read outside
// the file.
#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "storage/cfb_format.h"
#include "storage_support.h"
#include "win/com.h"

using namespace storage_test;
namespace cfb = norv::platform::cfb;

namespace {

// The element calls in this test use exclusive sharing, since compound files refuse to create or
// open a child element in any other share mode.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// FAILED alone would also accept general codes such as E_INVALIDARG, whose facility is not
// FACILITY_STORAGE. Checking the facility shows that the file itself was refused.
bool is_storage_failure(HRESULT hr) { return FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_STORAGE; }

// Opens every element and reads every byte; the first failure.
HRESULT walk(IStorage* storage) {
  // Calls itself for nested storages and keeps no record of where it has been. A tree that loops
  // would therefore never end here, so the tests rely on the library refusing such a tree with an
  // error.
  ComRef<IEnumSTATSTG> items;
  HRESULT hr = storage->EnumElements(0, nullptr, 0, items.put());
  if (FAILED(hr)) return hr;
  STATSTG stat{};
  while (items->Next(1, &stat, nullptr) == S_OK) {
    if (stat.type == STGTY_STORAGE) {
      ComRef<IStorage> child;
      hr = storage->OpenStorage(stat.pwcsName, nullptr, kRead, nullptr, 0, child.put());
      if (SUCCEEDED(hr)) hr = walk(child.get());
    } else {
      std::vector<std::uint8_t> bytes;
      hr = read_stream(storage, stat.pwcsName, &bytes);
    }
    // The enumerator allocates the name and the caller must free it. It is freed after its last
    // use and before the failure check, so the early return does not leak it.
    CoTaskMemFree(stat.pwcsName);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Damage may show when the file is opened or when an element is first read. Both outcomes come
// back as one HRESULT, so a test need not know at which point its damage is noticed.
HRESULT open_and_walk(const TestFile& file) {
  ComRef<IStorage> root;
  HRESULT hr = open_file(file, &root);
  return SUCCEEDED(hr) ? walk(root.get()) : hr;
}

// A small sound file: mini and regular streams, a storage, several directory sectors.
std::vector<std::uint8_t> sound_file() {
  // The inner scope releases the storages before the bytes are read back, so what is returned is
  // the finished file.
  TestFile file = test_file("sound.cfb");
  {
    ComRef<IStorage> root;
    EXPECT_EQ(create_file(file, &root), S_OK);
    EXPECT_EQ(write_stream(root.get(), u"mini", pattern(300, 1)), S_OK);
    EXPECT_EQ(write_stream(root.get(), u"nini", pattern(10, 4)), S_OK);
    EXPECT_EQ(write_stream(root.get(), u"regular", pattern(9000, 2)), S_OK);
    ComRef<IStorage> sub;
    EXPECT_EQ(root->CreateStorage(u"sub", kCreate, 0, 0, sub.put()), S_OK);
    // Eight more streams make 13 directory entries with the root, the three streams above and the
    // storage. At 128 bytes each they take 1664 bytes, which needs four sectors of 512 bytes.
    for (char16_t c = u'a'; c <= u'h'; ++c) EXPECT_EQ(write_stream(sub.get(), std::u16string(1, c), pattern(70, c)), S_OK);
  }
  return file_bytes(file.path);
}

std::size_t directory_offset(const std::vector<std::uint8_t>& bytes) {
  // The header holds the sector size as a power of two at 0x1E and the first directory sector at
  // 0x30. The header takes up the first sector's space, so sector n starts at (n + 1) * size: with
  // a shift of 9, sector 1 starts at 1024.
  std::size_t sector_size = std::size_t{1} << cfb::load16(bytes.data() + 0x1E);
  return (std::size_t(cfb::load32(bytes.data() + 0x30)) + 1) * sector_size;
}

// Where the entry of a stream lies (our writer keeps the directory in consecutive sectors).
std::size_t entry_offset(const std::vector<std::uint8_t>& bytes, std::u16string_view name) {
  // Steps through 128-byte entries and compares names exactly, case included. The loop condition
  // keeps the whole entry inside the vector, and a name ends at its first zero unit or after 32
  // units. A missing name is reported as a test failure, and the 0 returned then is not a usable
  // offset.
  for (std::size_t at = directory_offset(bytes); at + 128 <= bytes.size(); at += 128) {
    std::u16string found;
    for (std::size_t i = 0; i < 32 && cfb::load16(bytes.data() + at + 2 * i) != 0; ++i)
      found += static_cast<char16_t>(cfb::load16(bytes.data() + at + 2 * i));
    if (found == name) return at;
  }
  ADD_FAILURE() << "no entry " << narrow(name);
  return 0;
}

TEST(CompoundFileDamage, FixturesFromOtherWriters) {
  struct Case {
    const char* file;
    HRESULT expected;
  } cases[] = {
      {"v3.cfb", S_OK},
      {"v4.cfb", S_OK},
      {"gsf-createole.cfb", S_OK},
      {"v3-fat-cycle.cfb", STG_E_DOCFILECORRUPT},
      {"v3-chain-out.cfb", STG_E_DOCFILECORRUPT},
      {"v3-dir-out.cfb", STG_E_DOCFILECORRUPT},
      {"v3-long-stream.cfb", STG_E_DOCFILECORRUPT},
      {"v3-truncated.cfb", STG_E_DOCFILECORRUPT},
      {"v3-sibling-cycle.cfb", STG_E_DOCFILECORRUPT},
      {"v3-shared-child.cfb", STG_E_DOCFILECORRUPT},
      {"v3-mini-cycle.cfb", STG_E_DOCFILECORRUPT},
      {"v3-fat-count.cfb", STG_E_DOCFILECORRUPT},
  };
  // The rows that expect S_OK guard against a reader that passes by refusing everything. The test
  // works on copies, so the corpus stays as it is.
  for (const Case& c : cases) {
    TestFile file = test_file(c.file);
    std::filesystem::copy_file(norv::test::source_dir() / "fuzz/corpus/compound_file" / c.file, file.path);
    EXPECT_EQ(open_and_walk(file), c.expected) << c.file;
  }
}

TEST(CompoundFileDamage, PatchedHeadersAndDirectories) {
  const std::vector<std::uint8_t> sound = sound_file();
  // These offsets are taken once from the undamaged bytes. They hold for all the cases because
  // patching overwrites bytes in place and never moves anything.
  const std::size_t dir = directory_offset(sound);
  const std::size_t regular = entry_offset(sound, u"regular");
  const std::size_t mini = entry_offset(sound, u"mini");
  // One field to overwrite: an absolute file offset, the new value and its width in bytes. Offsets
  // below 0x200 lie in the header; the others are relative to a directory entry, where 0x42 is the
  // type, 0x4C the child, 0x74 the first sector and 0x78 the size. The size 4000 stays below the
  // 4096-byte cutoff, so that stream is still looked up in the mini stream, where its 300 bytes
  // fill just five 64-byte sectors.
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    int width;
  } cases[] = {
      {"byte order", 0x1C, 0xFEFF, 2},
      {"major version", 0x1A, 5, 2},
      {"sector shift", 0x1E, 0x20, 2},
      {"mini sector shift", 0x20, 7, 2},
      {"FAT sector count huge", 0x2C, 0xFFFFFFFF, 4},
      {"no FAT sectors", 0x2C, 0, 4},
      {"directory outside the file", 0x30, 0x00FFFF00, 4},
      {"no directory", 0x30, cfb::kEndOfChain, 4},
      {"mini FAT outside the file", 0x3C, 0x7FFFFFFF, 4},
      {"FAT sector outside the file", 0x4C, 0x1000, 4},
      {"FAT sector free", 0x4C, cfb::kFreeSector, 4},
      {"FAT sector is the directory", 0x4C, cfb::load32(sound.data() + 0x30), 4},
      {"root entry of another type", dir + 0x42, 1, 1},
      {"root child outside the directory", dir + 0x4C, 0x7FFF, 4},
      {"root child is the root", dir + 0x4C, 0, 4},
      {"mini stream longer than the file", dir + 0x78, 0x40000000, 4},
      {"mini stream chain outside", dir + 0x74, 0x00ABCDEF, 4},
      {"stream starts at a free sector", regular + 0x74, cfb::kFreeSector, 4},
      {"stream starts at the directory", regular + 0x74, cfb::load32(sound.data() + 0x30), 4},
      {"stream longer than its chain", regular + 0x78, 0x00F00000, 4},
      {"mini stream longer than its chain", mini + 0x78, 4000, 4},
      {"mini stream starts outside", mini + 0x74, 0x10000, 4},
      {"entry of unknown type", regular + 0x42, 3, 1},
      {"name empty", regular, 0, 2},
      {"two names differ only in case", entry_offset(sound, u"nini"), 'M', 2},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one damaged field is tested at a time.
    std::vector<std::uint8_t> bytes = sound;
    // Writes the low byte first, as the format stores numbers. The value 0xFEFF becomes FF FE, the
    // reverse of the FE FF that a sound header holds; 'M' turns "nini" into "Mini", which equals
    // "mini" when case is ignored.
    for (int i = 0; i < c.width; ++i) bytes[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    TestFile file = test_file("patched.cfb");
    put_file_bytes(file.path, bytes);
    EXPECT_EQ(open_and_walk(file), STG_E_DOCFILECORRUPT) << c.what;
  }
  // A name that fills all 32 units, leaving no room for its terminator.
  std::vector<std::uint8_t> bytes = sound;
  // The 64 bytes become 32 units of 0x4141 with no zero among them. The table above cannot express
  // this, as its values cover four bytes at most.
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(regular), 64, std::uint8_t{0x41});
  TestFile file = test_file("patched.cfb");
  put_file_bytes(file.path, bytes);
  EXPECT_EQ(open_and_walk(file), STG_E_DOCFILECORRUPT) << "name unterminated";
}

TEST(CompoundFileDamage, VersionFourSizesUseAllSixtyFourBits) {
  const std::vector<std::uint8_t> sample = file_bytes(norv::test::source_dir() / "fuzz/corpus/compound_file/v4.cfb");
  // All ones would overflow if the size were rounded up to whole sectors. The last value has 10 in
  // its low 32 bits, so a reader that dropped the high half would see a plausible 10-byte stream.
  for (std::uint64_t size : {~std::uint64_t{0}, std::uint64_t{1} << 40, (std::uint64_t{1} << 32) + 10}) {
    std::vector<std::uint8_t> bytes = sample;
    cfb::store64(bytes.data() + entry_offset(bytes, u"regular") + 0x78, size);
    TestFile file = test_file("v4-size.cfb");
    put_file_bytes(file.path, bytes);
    EXPECT_EQ(open_and_walk(file), STG_E_DOCFILECORRUPT) << std::hex << size;
  }
}

TEST(CompoundFileDamage, TruncatedFiles) {
  const std::vector<std::uint8_t> sound = sound_file();
  // The sizes sit around the edges: 7 and 8 bytes around the 8-byte signature, 511 and 512 around
  // the header. The last two drop a whole 512-byte sector and a single byte from the end.
  for (std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{100}, std::size_t{511},
                           std::size_t{512}, std::size_t{1000}, sound.size() / 2, sound.size() - 512, sound.size() - 1}) {
    TestFile file = test_file("cut.cfb");
    put_file_bytes(file.path, std::vector<std::uint8_t>(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(size)));
    HRESULT hr = open_and_walk(file);
    EXPECT_TRUE(is_storage_failure(hr)) << size << " bytes: " << std::hex << hr;
    // Only a file too short to show the signature is "not a compound file".
    EXPECT_EQ(hr, size < 8 ? STG_E_FILEALREADYEXISTS : STG_E_DOCFILECORRUPT) << size;
  }
}

TEST(CompoundFileDamage, CyclicDifatChain) {
  TestFile file = test_file("big.cfb");
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    // 16 MiB fill 32768 sectors of 512 bytes, and a FAT sector maps 128 of them, so at least 256
    // FAT sectors are needed. The header lists 109 and a DIFAT sector 127 more, which leaves work
    // for a second DIFAT sector.
    ASSERT_EQ(write_stream(root.get(), u"big", pattern(16 * 1024 * 1024, 3)), S_OK);
  }
  std::vector<std::uint8_t> bytes = file_bytes(file.path);
  ASSERT_GE(cfb::load32(bytes.data() + 0x48), 2u) << "needs two DIFAT sectors";
  // Shows that the file reads well before the patch, so the failure below can come only from the
  // cycle.
  ASSERT_EQ(open_and_walk(file), S_OK);
  // The first DIFAT sector's last entry (its successor) points back at itself.
  std::uint32_t first = cfb::load32(bytes.data() + 0x44);
  // A DIFAT sector holds 127 FAT sector numbers and then, at 127 * 4 = 508, the number of the next
  // DIFAT sector. A reader that followed this link without a limit would never leave the sector.
  cfb::store32(bytes.data() + (std::size_t(first) + 1) * 512 + 508, first);
  put_file_bytes(file.path, bytes);
  EXPECT_EQ(open_and_walk(file), STG_E_DOCFILECORRUPT);
}

TEST(CompoundFileDamage, NestingIsBounded) {
  TestFile file = test_file("deep.cfb");
  {
    ComRef<IStorage> current;
    ASSERT_EQ(create_file(file, &current), S_OK);
    // Nests 256 storages below the root, the deepest level that must still work. Each turn lets go
    // of the parent and continues from the child, so a child has to stay usable without our
    // reference to its parent.
    for (int depth = 1; depth <= 256; ++depth) {
      ComRef<IStorage> next;
      ASSERT_EQ(current->CreateStorage(u"d", kCreate, 0, 0, next.put()), S_OK) << depth;
      current = next;
    }
    ComRef<IStorage> too_deep;
    // The 257th level is refused when it is created, so the writer does not produce a file deeper
    // than this limit.
    EXPECT_EQ(current->CreateStorage(u"d", kCreate, 0, 0, too_deep.put()), STG_E_DOCFILETOOLARGE);
  }
  // The reader must accept the full depth that the writer allows.
  EXPECT_EQ(open_and_walk(file), S_OK);
}

}  // namespace

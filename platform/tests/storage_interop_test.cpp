// Independent tools agree with us: python3-olefile and gsf read the files we write, and files
// they make (or change) read back the same in ours.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "norv/test_support.h"
#include "storage_support.h"

using namespace storage_test;

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr GUID kClassA{0xC5006007, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
constexpr GUID kClassB{0xC5005997, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

// The common reflected CRC-32, as in zlib, worked out bit by bit. The subtraction gives a mask of
// all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch. Empty input gives 0.
std::uint32_t crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Missing, it fails the test as well: it is part of the test set-up, not a reason to pass quietly.
bool have_olefile() {
  // The existence check comes first, so a missing interpreter is never started.
  if (std::filesystem::exists(kPython) && norv::test::run_tool({kPython, "-c", "import olefile"}) == 0) return true;
  ADD_FAILURE() << "olefile is not importable by " << kPython << ": install the Debian package python3-olefile";
  return false;
}

std::string olefile_tool() { return (norv::test::source_dir() / "platform/tests/storage/olefile_tool.py").string(); }

// The olefile tool's dump format, made from a tree read by us.
std::string dump(const std::vector<Element>& tree) {
  std::ostringstream out;
  for (const Element& e : tree) {
    // A line longer than 199 characters, newline included, would be cut, so the paths in these
    // tests have to stay short. The root has an empty path and is written as a dot, which keeps
    // the number of columns the same.
    char line[200];
    std::snprintf(line, sizeof line, "%s %s %zu %08x %s\n", e.storage ? "storage" : "stream",
                  e.path.empty() ? "." : e.path.c_str(), e.bytes.size(), crc32(e.bytes), guid_text(e.clsid).c_str());
    out << line;
  }
  return out.str();
}

std::string olefile_dump(const TestFile& file) {
  std::string out;
  EXPECT_EQ(norv::test::run_tool({kPython, olefile_tool(), "dump", file.path.string()}, &out), 0);
  return out;
}

std::vector<Element> our_tree(const TestFile& file) {
  ComRef<IStorage> root;
  EXPECT_EQ(open_file(file, &root), S_OK);
  // When the open fails, the failure is already recorded and an empty tree is returned, so nothing
  // is called through an empty reference.
  return root ? read_tree(root.get()) : std::vector<Element>{};
}

Element stream(std::string path, std::vector<std::uint8_t> bytes) {
  Element e;
  e.path = std::move(path);
  e.bytes = std::move(bytes);
  return e;
}
Element storage(std::string path, GUID clsid = GUID_NULL) {
  Element e;
  e.path = std::move(path);
  e.storage = true;
  e.clsid = clsid;
  return e;
}

// A tree with every kind of element the format distinguishes; no spaces in names, for gsf's
// listing.
std::vector<Element> sample_tree() {
  // The root comes first with an empty path, and a storage comes before its contents. 4096 bytes
  // is the smallest size kept in regular sectors. The large stream needs 18433 sectors of 512
  // bytes and so at least 145 FAT sectors, more than the 109 that the header can list, which
  // brings in a DIFAT sector.
  std::vector<Element> tree{storage("", kClassA),
                            stream("empty", {}),
                            stream("mini", pattern(1000, 1)),
                            stream("edge", pattern(4096, 2)),
                            stream("large", pattern(9 * 1024 * 1024 + 7, 3)),
                            storage("NorvUI", kClassB),
                            stream("NorvUI/Properties", pattern(77, 4)),
                            storage("NorvUI/inner"),
                            stream("NorvUI/inner/deep", pattern(5000, 5))};
  // The sizes run from 40 to 5350 bytes. Number 45 has 4090 bytes and is the last mini stream;
  // number 46 has 4180 and is the first regular one.
  for (int i = 0; i < 60; ++i) tree.push_back(stream("NorvUI/s" + std::to_string(i), pattern(40 + i * 90, 10 + i)));
  return tree;
}

// The storage is released on return, so the caller gets a file that is finished and free for other
// programs to open.
TestFile write_sample() {
  TestFile file = test_file("ours.cfb");
  ComRef<IStorage> root;
  EXPECT_EQ(create_file(file, &root), S_OK);
  write_tree(root.get(), sample_tree());
  return file;
}

TEST(CompoundFileInterop, OlefileReadsOurFiles) {
  if (!have_olefile()) GTEST_SKIP() << "python3-olefile is not installed";
  TestFile file = write_sample();
  std::vector<Element> expected = sample_tree();
  // Plain byte order, to match the tool's output: the empty root path comes first, capitals come
  // before small letters, and "NorvUI/s10" comes before "NorvUI/s2".
  std::sort(expected.begin(), expected.end(), [](const Element& a, const Element& b) { return a.path < b.path; });
  EXPECT_EQ(olefile_dump(file), dump(expected));
}

// Streams that grew side by side while the file was open have chains that wander through the
// file, and sectors given up by a cut stream are free: olefile follows them all the same.
TEST(CompoundFileInterop, OlefileReadsStreamsThatGrewSideBySide) {
  if (!have_olefile()) GTEST_SKIP() << "python3-olefile is not installed";
  TestFile file = test_file("interleaved.cfb");
  // Already in path order, so no sort is needed. The code below relies on the positions: 1 is "a",
  // 2 is "b" and 3 is "cut".
  std::vector<Element> expected{storage(""), stream("a", {}), stream("b", {}), stream("cut", pattern(30000, 9))};
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    ComRef<IStream> a, b, cut;
    constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    ASSERT_EQ(root->CreateStream(u"a", kCreate, 0, 0, a.put()), S_OK);
    ASSERT_EQ(root->CreateStream(u"b", kCreate, 0, 0, b.put()), S_OK);
    ASSERT_EQ(root->CreateStream(u"cut", kCreate, 0, 0, cut.put()), S_OK);
    ASSERT_EQ(cut->Write(expected[3].bytes.data(), 30000, nullptr), S_OK);
    for (std::uint32_t i = 0; i < 40; ++i) {
      // Pieces of 700 to 2143 bytes go to the two streams in turn, even ones to "a" and odd ones
      // to "b". Stream "a" passes the 4096-byte cutoff with its fifth piece, at 4240 bytes.
      std::vector<std::uint8_t> piece = pattern(700 + i * 37, i);
      IStream* target = i % 2 ? b.get() : a.get();
      ASSERT_EQ(target->Write(piece.data(), static_cast<ULONG>(piece.size()), nullptr), S_OK);
      Element& model = expected[i % 2 ? 2 : 1];
      model.bytes.insert(model.bytes.end(), piece.begin(), piece.end());
    }
    // Goes from 59 sectors of 512 bytes to 12 and so gives up 47. The new size stays above 4096,
    // so the stream remains a regular one.
    ASSERT_EQ(cut->SetSize(ULARGE_INTEGER{.QuadPart = 6000}), S_OK);
    expected[3].bytes.resize(6000);
  }
  EXPECT_EQ(olefile_dump(file), dump(expected));
}

TEST(CompoundFileInterop, GsfListsAndReadsOurFiles) {
  if (!norv::test::have_tool("gsf")) GTEST_SKIP() << "gsf is not installed";
  TestFile file = write_sample();
  std::string listing;
  ASSERT_EQ(norv::test::run_tool({"gsf", "list", file.path.string()}, &listing), 0);
  // "f <size> <path>" for streams, "d 0 <path>" for storages, after a line naming the file.
  std::map<std::string, std::string> listed;
  std::istringstream lines(listing);
  std::string line;
  // Drops the line that names the file.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    ASSERT_GE(parts.size(), 3u) << line;
    // The kind is the first word, and the size and path are counted from the end. This works only
    // while no path contains a space.
    listed[parts.back()] = parts.front() + " " + parts[parts.size() - 2];
  }
  EXPECT_EQ(listed["*root*"], "d 0");
  for (const Element& e : sample_tree()) {
    if (e.path.empty()) continue;
    // A path that gsf did not list is looked up as an empty string, so it fails here under its own
    // name.
    EXPECT_EQ(listed[e.path], (e.storage ? "d 0" : "f " + std::to_string(e.bytes.size()))) << e.path;
    // Every kind of stream, and a few of the many.
    if (e.storage || e.bytes.empty() || (e.path.starts_with("NorvUI/s") && !e.path.ends_with("7"))) continue;
    std::string bytes;
    ASSERT_EQ(norv::test::run_tool({"gsf", "cat", file.path.string(), e.path}, &bytes), 0) << e.path;
    // Passing both ends also compares the lengths. The cast is needed where char is signed: a byte
    // of 0x80 or more would otherwise be negative and never equal its unsigned twin.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), e.bytes.begin(), e.bytes.end(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        << e.path;
  }
}

TEST(CompoundFileInterop, WeReadFilesMadeByGsf) {
  if (!norv::test::have_tool("gsf")) GTEST_SKIP() << "gsf is not installed";
  std::filesystem::path source = norv::test::fresh_dir("gsf-source");
  std::filesystem::create_directories(source / "folder" / "nested");
  put_file_bytes(source / "small", pattern(300, 1));
  put_file_bytes(source / "folder" / "big", pattern(300000, 2));
  // One byte below the cutoff, the largest size that goes into the mini stream.
  put_file_bytes(source / "folder" / "nested" / "edge", pattern(4095, 3));
  put_file_bytes(source / "folder" / "empty", {});
  TestFile file = test_file("gsf.cfb");
  ASSERT_EQ(norv::test::run_tool({"gsf", "createole", file.path.string(), (source / "small").string(),
                                  (source / "folder").string()}),
            0);
  std::vector<Element> tree = our_tree(file);
  std::vector<std::string> paths;
  for (const Element& e : tree) paths.push_back(e.path);
  // Checks the order as well as the names, because the indexes below depend on it: 2 is
  // "folder/big" and 5 is "folder/nested/edge".
  EXPECT_EQ(paths, (std::vector<std::string>{"", "folder", "folder/big", "folder/empty", "folder/nested",
                                             "folder/nested/edge", "small"}));
  EXPECT_EQ(tree[2].bytes, pattern(300000, 2));
  EXPECT_EQ(tree[5].bytes, pattern(4095, 3));
  // The checks above need only gsf, so a missing olefile does not skip this test; the helper
  // records the failure.
  if (have_olefile()) {
    EXPECT_EQ(dump(tree), olefile_dump(file));
  }
}

TEST(CompoundFileInterop, WeReadStreamsRewrittenByOlefile) {
  if (!have_olefile()) GTEST_SKIP() << "python3-olefile is not installed";
  TestFile file = test_file("patched.cfb");
  {
    ComRef<IStorage> root;
    ASSERT_EQ(create_file(file, &root), S_OK);
    write_tree(root.get(), {storage(""), stream("mini", pattern(500, 1)), storage("sub"),
                            stream("sub/regular", pattern(20000, 2))});
  }
  // One path leads to a mini stream and the other to a regular one, so both ways of storing data
  // are changed from outside.
  for (const char* path : {"mini", "sub/regular"})
    ASSERT_EQ(norv::test::run_tool({kPython, olefile_tool(), "patch", file.path.string(), path}), 0) << path;
  std::vector<Element> tree = our_tree(file);
  ASSERT_EQ(tree.size(), 4u);
  // Turns each byte b into 255 - b, the change expected from the tool's patch command. No byte
  // equals its own inverse, so a stream left unpatched cannot pass.
  auto inverted = [](std::vector<std::uint8_t> bytes) {
    for (auto& b : bytes) b = static_cast<std::uint8_t>(255 - b);
    return bytes;
  };
  EXPECT_EQ(tree[1].bytes, inverted(pattern(500, 1)));
  EXPECT_EQ(tree[3].bytes, inverted(pattern(20000, 2)));
}

TEST(CompoundFileInterop, VersionFourFilesReadAsOlefileReadsThem) {
  if (!have_olefile()) GTEST_SKIP() << "python3-olefile is not installed";
  TestFile file = test_file("v4.cfb");
  std::filesystem::copy_file(norv::test::source_dir() / "fuzz/corpus/compound_file/v4.cfb", file.path);
  std::vector<Element> tree = our_tree(file);
  // Stops the test if our reader returned nothing; two empty dumps would otherwise compare equal.
  ASSERT_EQ(tree.size(), 6u);
  EXPECT_EQ(dump(tree), olefile_dump(file));
}

}  // namespace

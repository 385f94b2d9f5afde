// The container reader: good trees read back, hostile files fail with their codes, the stream
// reader serves the picture library.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>

#include "container/rjv_stream_reader.h"
#include "norv/test_support.h"
#include "support/rjv_cases.h"
#include "vireo/rjv_container.h"

namespace vireo {
namespace {

using rjv::RjvImage;
using rjv::RjvWriter;
using rjv::WriterStorage;
using rjv::WriterStream;
using test::Bytes;
using test::SampleTree;

// All sixteen bytes differ, so a field or byte put in the wrong place between writer and reader
// breaks the comparison.
constexpr GUID kClass{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

// Opens an image straight from memory, so no file is needed. The result code goes back unasserted
// because the hostile images expect failures here.
HRESULT OpenImage(const RjvImage& image, std::unique_ptr<RjvContainer>& out) {
  return RjvContainer::Open(RjvMemorySource(image.bytes), out);
}

// Opens a stream by name, reads it whole and closes it again. A failed open gives an empty vector,
// and its code goes to result when the caller passes one; read and close failures show up as test
// failures instead.
std::vector<std::uint8_t> ReadWhole(RjvContainer& container, std::string_view name, HRESULT* result = nullptr) {
  RjvStreamHandle* handle = nullptr;
  HRESULT hr = container.OpenStream(kRjvAccessRead, name, &handle);
  if (result) *result = hr;
  if (hr < 0) return {};
  // Sixteen spare bytes make the request larger than the stream: for 37 bytes, 53 are asked for
  // and the count must come back as 37.
  std::vector<std::uint8_t> data(handle->stream->size + 16);
  // The count goes in as the bytes wanted and comes out as the bytes delivered, which is what the
  // buffer is then cut to.
  DWORD count = DWORD(data.size());
  EXPECT_EQ(container.Read(handle, data.data(), &count), 0);
  data.resize(count);
  // A handle left open here would make the container's later Close answer kRjvStreamsStillOpen.
  EXPECT_EQ(container.CloseStream(handle), 0);
  return data;
}


TEST(Container, GoodTreeReadsBack) {
  RjvImage image = RjvWriter::Write(SampleTree(), &kClass);
  std::unique_ptr<RjvContainer> container;
  ASSERT_EQ(OpenImage(image, container), 0);
  EXPECT_TRUE(container->hasClassId());
  EXPECT_EQ(container->classId(), kClass);
  const RjvStorage& root = container->root();
  ASSERT_EQ(root.streams.size(), 5u);
  ASSERT_EQ(root.storages.size(), 1u);
  EXPECT_EQ(root.storages[0]->name, "Sub");
  EXPECT_EQ(root.storages[0]->streams[0]->name, "inner");
  EXPECT_EQ(root.storages[0]->storages[0]->name, "Deeper");
  // The size is known from the tree alone; this stream has not been opened.
  EXPECT_EQ(root.storages[0]->storages[0]->streams[0]->size, 3u);

  for (const test::SampleRead& c : test::SampleReads()) {
    HRESULT hr = 0;
    // This call also fills hr, so the check of hr has to come after it.
    EXPECT_EQ(ReadWhole(*container, c.asked, &hr), c.expected) << c.asked;
    EXPECT_EQ(hr, 0) << c.asked;
  }
  // Streams of sub-storages are not in the current storage.
  HRESULT hr = 0;
  ReadWhole(*container, "inner", &hr);
  EXPECT_EQ(hr, kRjvNoSuchStream);
  EXPECT_EQ(container->Close(), 0);
}

TEST(Container, NamesFoldLettersOnly) {
  EXPECT_TRUE(RjvNamesMatch("Gfx1.JPG", "gFX1.jpg"));
  EXPECT_TRUE(RjvNamesMatch("\xC9t\xC9", "\xE9T\xE9"));  // accented capitals of the Latin code page
  // These two differ by 0x20 (0x40 and 0x60), just as A and a do, so folding by that bit alone
  // would match them. The same gap separates 0x31 from 0x11 below.
  EXPECT_FALSE(RjvNamesMatch("@", "`"));
  EXPECT_FALSE(RjvNamesMatch("1", "\x11"));
  // The multiplication and division signs sit among the accented letters and are also 0x20 apart,
  // but they are not a letter pair.
  EXPECT_FALSE(RjvNamesMatch("\xD7", "\xF7"));
  EXPECT_FALSE(RjvNamesMatch("ab", "abc"));
  EXPECT_TRUE(RjvNamesMatch("", ""));
}

TEST(Container, ReadAndSeekStayInsideTheStream) {
  RjvImage image = RjvWriter::Write(SampleTree(), nullptr);
  std::unique_ptr<RjvContainer> container;
  ASSERT_EQ(OpenImage(image, container), 0);
  RjvStreamHandle* handle = nullptr;
  ASSERT_EQ(container->OpenStream(kRjvAccessRead, "VideoFX.nfx", &handle), 0);
  std::vector<std::uint8_t> buffer(100);
  // One seek and the read after it. Origin 0 counts from the start, 1 from the current position
  // and 2 from the end. The steps share one handle, so a step with origin 1 depends on where the
  // step before it stopped: the last one goes from 1000 back to 980.
  struct Step {
    int origin;
    LONG offset;
    LONG position;
    DWORD asked;
    DWORD got;
  };
  const Step steps[] = {
      {0, 990, 990, 100, 10},  // 10 bytes before the end
      {1, 0, 1000, 100, 0},    // at the end: nothing, and success
      {0, -5, 0, 4, 4},        // before the start clamps to 0
      {2, 10, 1000, 1, 0},     // past the end clamps to the size
      {1, -20, 980, 100, 20},
  };
  const std::vector<std::uint8_t> whole = Bytes(1000, 1);
  for (const Step& s : steps) {
    // Seek writes the position reached over the offset, so it gets a copy of the constant step.
    LONG offset = s.offset;
    ASSERT_EQ(container->Seek(handle, s.origin, &offset), 0);
    EXPECT_EQ(offset, s.position);
    DWORD count = s.asked;
    ASSERT_EQ(container->Read(handle, buffer.data(), &count), 0);
    EXPECT_EQ(count, s.got) << "origin " << s.origin << " offset " << s.offset;
    // At position 1000 the count is 0, so the pointer just past the end is formed but nothing is
    // compared.
    EXPECT_EQ(0, std::memcmp(buffer.data(), whole.data() + s.position, count));
  }
  EXPECT_EQ(container->root().openCount, 1);
  // Close refuses while a handle is open and leaves the container usable, since the handle can
  // still be closed afterwards.
  EXPECT_EQ(container->Close(), kRjvStreamsStillOpen);
  ASSERT_EQ(container->CloseStream(handle), 0);
  EXPECT_EQ(container->root().openCount, 0);
  // The stream's bytes are dropped with its handle; the entry in the tree stays.
  EXPECT_TRUE(container->root().streams[0]->data.empty());

  // Opened without read access.
  ASSERT_EQ(container->OpenStream(0, "Gfx1.jpg", &handle), 0);
  DWORD count = 4;
  // Opening without read access succeeds; the refusal comes at the read.
  EXPECT_EQ(container->Read(handle, buffer.data(), &count), kRjvNotOpenForReading);
  ASSERT_EQ(container->CloseStream(handle), 0);

  EXPECT_EQ(container->Close(), 0);
  // A closed container answers with a code of its own instead of looking the name up.
  EXPECT_EQ(container->OpenStream(kRjvAccessRead, "Gfx1.jpg", &handle), kRjvNoCurrentStorage);
}

TEST(Container, FileOpensAndInfoComesWithoutTheTree) {
  const auto folder = norv::test::fresh_dir("rjv");
  // The temporary file stream is destroyed at the end of its statement, so the bytes are flushed
  // and the file closed before the path is handed out.
  auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         std::streamsize(bytes.size()));
    return (folder / name).string();
  };
  RjvImage withId = RjvWriter::Write(SampleTree(), &kClass);
  RjvImage withoutId = RjvWriter::Write(SampleTree(), nullptr);
  // The copy keeps its class identifier but has an unreadable tree, so Open must fail on it while
  // GetRJVinfo still succeeds.
  RjvImage badTree = withId;
  badTree.Patch(badTree.directories.at("") + 8, 1000);  // too many streams: the tree fails
  const std::string pathWith = write("with.rjv", withId.bytes);
  const std::string pathWithout = write("without.rjv", withoutId.bytes);
  const std::string pathBad = write("bad.rjv", badTree.bytes);

  std::unique_ptr<RjvContainer> container;
  ASSERT_EQ(RjvContainer::Open(pathWith.c_str(), 0, container), 0);
  EXPECT_EQ(ReadWhole(*container, "gfx1.jpg"), Bytes(37, 2));
  EXPECT_EQ(RjvContainer::Open((folder / "missing.rjv").string().c_str(), 0, container), kRjvCannotOpenFile);
  EXPECT_EQ(RjvContainer::Open(pathBad.c_str(), 0, container), kRjvBadTree);

  RJVFileInfo info{};
  info.requestFlags = kRjvInfoClassId | kRjvInfoClearLast;
  // Starts non-zero so that the zero expected below can only come from the call.
  info.cleared = 0xFFFFFFFF;
  ASSERT_EQ(GetRJVinfo(pathBad.c_str(), &info), 0);  // the tree is not read
  EXPECT_EQ(0, std::memcmp(info.classId, &kClass, 16));
  EXPECT_EQ(info.cleared, 0u);
  // Filled with a pattern so that the zeros must be written by GetRJVinfo and cannot be left over.
  std::memset(info.classId, 0xAA, 16);
  info.requestFlags = kRjvInfoClassId;
  // Without kRjvInfoClearLast in the request this field must keep its 7.
  info.cleared = 7;
  ASSERT_EQ(GetRJVinfo(pathWithout.c_str(), &info), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(info.classId, info.classId + 16), std::vector<std::uint8_t>(16, 0))
      << "no identifier: zeros";
  EXPECT_EQ(info.cleared, 7u);
  EXPECT_EQ(GetRJVinfo((folder / "missing.rjv").string().c_str(), &info), kRjvCannotOpenFile);
}

// Hostile containers: each is a good one with one thing broken.
TEST(Container, HostileFilesFailWithTheirCodes) {
  const std::string first = "VideoFX.nfx";
  for (const test::HostileContainer& c : test::HostileContainers()) {
    // The damage is done in place, so each case starts from a newly written image.
    RjvImage image = RjvWriter::Write(SampleTree(), nullptr);
    c.damage(image);
    std::unique_ptr<RjvContainer> container;
    EXPECT_EQ(OpenImage(image, container), c.open) << c.what;
    // A case that fails at Open has no stream to try. The null check keeps a wrongly failed open
    // from ending the whole run.
    if (c.open < 0 || !container) continue;
    HRESULT hr = 0;
    ReadWhole(*container, first, &hr);
    EXPECT_EQ(hr, c.stream) << c.what;
    // Close must succeed even after a stream failed to open, so a failed open may not leave the
    // storage's open count raised.
    EXPECT_EQ(container->Close(), 0) << c.what;
  }

  // Depth: a chain of kRjvMaxDepth nested storages reads, one more does not.
  std::unique_ptr<RjvContainer> container;
  RjvImage deepest = test::NestedStorages(int(kRjvMaxDepth));
  EXPECT_EQ(OpenImage(deepest, container), 0);
  RjvImage tooDeep = test::NestedStorages(int(kRjvMaxDepth) + 1);
  EXPECT_EQ(OpenImage(tooDeep, container), kRjvBadTree);
}

TEST(Container, StreamReaderServesOneStreamToThePictureLibrary) {
  RjvImage image = RjvWriter::Write(SampleTree(), nullptr);
  std::unique_ptr<RjvContainer> container;
  ASSERT_EQ(OpenImage(image, container), 0);
  RJVStreamReader& reader = RJVStreamReader::Instance();
  IPixvertStream* stream = &reader;
  // The reader is one shared instance; clearing its container first makes the result independent
  // of what ran before.
  reader.SetContainer(nullptr);
  EXPECT_EQ(stream->Open("Gfx1.jpg", 1), E_FAIL);
  reader.SetContainer(container.get());
  // Starts non-null so that the check below sees the failed query clear it.
  void* out = &reader;
  EXPECT_EQ(stream->QueryInterface(IID_IPixvertStream, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // References are not counted, so a Release by the picture library cannot end the shared
  // instance.
  EXPECT_EQ(stream->AddRef(), 0u);
  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(stream->IsClosed(), 1);
  // The container's own kRjvNoSuchStream is not passed on; the picture library sees a plain
  // E_FAIL.
  EXPECT_EQ(stream->Open("nothing", 1), E_FAIL);
  ASSERT_EQ(stream->Open("GFX1.JPG", 1), 0);
  EXPECT_EQ(stream->IsClosed(), 0);
  std::vector<std::uint8_t> data(64);
  // Two requests of 30 against a 37-byte stream give 30 and then 7: the position carries over, and
  // a short read is still a success.
  DWORD count = 30;
  ASSERT_EQ(stream->Read(data.data(), &count), 0);
  EXPECT_EQ(count, 30u);
  count = 30;
  ASSERT_EQ(stream->Read(data.data() + 30, &count), 0);
  EXPECT_EQ(count, 7u);
  data.resize(37);
  EXPECT_EQ(data, Bytes(37, 2));
  LONG order = -1;
  EXPECT_EQ(stream->SetByteOrder(1), 0);
  EXPECT_EQ(stream->GetByteOrder(&order), 1);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(stream->Seek(0, 0), E_NOTIMPL);
  EXPECT_EQ(stream->GetSize(&order), E_NOTIMPL);
  EXPECT_EQ(stream->Write(data.data(), &count), E_NOTIMPL);
  EXPECT_EQ(stream->Flush(), 0);
  // A stream opened through the reader counts as an open handle of the container.
  EXPECT_EQ(container->Close(), kRjvStreamsStillOpen);
  EXPECT_EQ(stream->Close(), 0);
  EXPECT_EQ(stream->IsClosed(), 1);
  // The reader holds a raw pointer and outlives this test, so it has to let go before the
  // container is destroyed.
  reader.SetContainer(nullptr);
  EXPECT_EQ(container->Close(), 0);
}

}  // namespace
}  // namespace vireo

// One table of behaviours every byte stream shows, run over the file, memory and storage
// streams; where the three differ by design, the case names the difference.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pixvert/core/streams/file_stream.h"
#include "pixvert/core/streams/memory_stream.h"
#include "pixvert/core/streams/storage_stream.h"
#include "norv/system_call_counts.h"
#include "norv/test_support.h"
#include "win/storage.h"

namespace {

using norv::test::io_calls;
using norv::test::IoCalls;

using pixvert::ComPtr;

// The same parameterised cases run against three implementations of one stream interface.
// StreamUnderTest hides how each kind is set up and named, so a case only opens, writes, closes,
// reopens and reads, and branches on the kind where results differ. The plain tests after the
// suite cover what a single kind promises: when a file is replaced, how many system calls small
// reads and writes cost, and how streams inside a compound document are found and rewritten.
// Content is written under one Open and read under another, with a Close between them.
enum class Kind { File, Memory, Storage };

// The result becomes the last part of each test's name. googletest accepts only letters, digits
// and underscores there, and the names must differ from one another.
std::string kind_name(Kind kind) {
  switch (kind) {
    case Kind::File: return "File";
    case Kind::Memory: return "Memory";
    case Kind::Storage: return "Storage";
  }
  // Reached only by a value outside the enumeration, since each enumerator returns from the
  // switch.
  return "?";
}

// Creates the object through its class's own factory, without an outer object, and asks it for one
// interface. The result goes through an untyped pointer, so iid must name an interface whose
// pointer can be used as an IPixvertStream.
template <class T>
ComPtr<IPixvertStream> make(REFIID iid = IID_IPixvertStream) {
  HRESULT hr = S_OK;
  ComUtilsObject* object = T::CreateObject(nullptr, &hr);
  ComPtr<IPixvertStream> stream;
  EXPECT_EQ(object->NonDelegatingQueryInterface(iid, stream.put_void()), S_OK);
  return stream;
}

// One backing store and a stream over it; `name` is what Open is given.
class StreamUnderTest {
 public:
  // File and memory streams need only a name to be opened. A storage stream also needs a document,
  // which has to be attached before the first Open.
  explicit StreamUnderTest(Kind kind) : kind_(kind) {
    const std::filesystem::path folder = norv::test::fresh_dir("streams");
    switch (kind) {
      case Kind::File:
        stream_ = make<pixvert::FileStream>();
        name_ = (folder / "data.bin").string();
        break;
      case Kind::Memory:
        stream_ = make<pixvert::MemoryStream>();
        // Nothing is created on disk under this name; the cases simply pass the same string to
        // each Open.
        name_ = "label";
        break;
      case Kind::Storage: {
        stream_ = make<pixvert::StorageStream>();
        const std::string path = (folder / "doc.ole").string();
        // Widens the path one byte to one UTF-16 unit, which is correct for ASCII paths only.
        std::u16string wide(path.begin(), path.end());
        EXPECT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                   0, storage_.put()),
                  S_OK);
        ComPtr<IPixvertStorageStream> storageStream;
        stream_->QueryInterface(IID_IPixvertStorageStream, storageStream.put_void());
        // Must come before any Open: a storage stream without a storage answers Open with E_FAIL,
        // as a later test checks.
        EXPECT_EQ(storageStream->SetStorage(storage_.get()), S_OK);
        // Uses both kinds of separator on purpose of coverage: the folder part does not have to
        // exist in the document, because a storage stream goes by the last component, here
        // Contents.
        name_ = "some\\folder/Contents";
        break;
      }
    }
  }
  // Stream calls go through the arrow and this class's helpers through the dot, so stream->Read
  // reaches the interface while stream.read_all() is the wrapper's own.
  IPixvertStream* operator->() const { return stream_.get(); }
  IPixvertStream* get() const { return stream_.get(); }
  const char* name() const { return name_.c_str(); }
  Kind kind() const { return kind_; }

  // Writes `bytes` as a whole new content and reopens for reading.
  void fill(const std::vector<BYTE>& bytes) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller carries
    // on with whatever state the stream is in.
    ASSERT_EQ(stream_->Open(name(), pixvert::kAccessWrite), S_OK);
    DWORD count = static_cast<DWORD>(bytes.size());
    ASSERT_EQ(stream_->Write(bytes.data(), &count), S_OK);
    // The close is needed before reading back: a file stream puts its new content under the target
    // name only at this point.
    ASSERT_EQ(stream_->Close(), S_OK);
    ASSERT_EQ(stream_->Open(name(), pixvert::kAccessRead), S_OK);
  }
  // Returns at most 4096 bytes from the start and leaves the position after the last byte read, so
  // callers seek before reading again.
  std::vector<BYTE> read_all() {
    std::vector<BYTE> bytes(4096);
    DWORD count = static_cast<DWORD>(bytes.size());
    stream_->Seek(0, pixvert::kSeekFromStart);
    // The result is ignored because asking for more than is there is normal here, and the memory
    // stream calls that E_FAIL. The count is set to the bytes delivered in either case, and the
    // resize relies on it.
    stream_->Read(bytes.data(), &count);
    bytes.resize(count);
    return bytes;
  }

 private:
  Kind kind_;
  ComPtr<IPixvertStream> stream_;
  // Set for the storage kind only; it stays null for the other two.
  ComPtr<IStorage> storage_;
  std::string name_;
};

// Carries only the kind. Each test builds its own StreamUnderTest from GetParam(), so no stream is
// shared between tests.
class StreamConformance : public testing::TestWithParam<Kind> {};

TEST_P(StreamConformance, ByteOrders) {
  struct Case {
    LONG order;
    // The bytes expected from WriteWord(0x1234) followed by WriteLong(0x12345678). Little-endian
    // gives 34 12, then 78 56 34 12; big-endian gives 12 34, then 12 34 56 78.
    std::vector<BYTE> stored;
  } cases[] = {
      {pixvert::kLittleEndian, {0x34, 0x12, 0x78, 0x56, 0x34, 0x12}},
      {pixvert::kBigEndian, {0x12, 0x34, 0x12, 0x34, 0x56, 0x78}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    // A new stream for each order, so the second case cannot inherit the first one's setting.
    StreamUnderTest stream(GetParam());
    ASSERT_EQ(stream->Open(stream.name(), pixvert::kAccessWrite), S_OK);
    ASSERT_EQ(stream->SetByteOrder(c.order), S_OK);
    LONG order = 0;
    stream->GetByteOrder(&order);
    EXPECT_EQ(order, c.order);
    ASSERT_EQ(stream->WriteWord(0x1234), S_OK);
    ASSERT_EQ(stream->WriteLong(0x12345678), S_OK);
    ASSERT_EQ(stream->Close(), S_OK);
    // The byte order is not set again after this Open. The values read below come out right only
    // if the setting survives the close and reopen.
    ASSERT_EQ(stream->Open(stream.name(), pixvert::kAccessRead), S_OK);
    EXPECT_EQ(stream.read_all(), c.stored);
    ASSERT_EQ(stream->Seek(0, pixvert::kSeekFromStart), S_OK);
    WORD word = 0;
    DWORD value = 0;
    ASSERT_EQ(stream->ReadWord(&word), S_OK);
    ASSERT_EQ(stream->ReadLong(&value), S_OK);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(value, 0x12345678u);
  }
}

TEST_P(StreamConformance, SeekOrigins) {
  StreamUnderTest stream(GetParam());
  stream.fill({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The rows depend on their order, because seeks from the current position start where the
  // previous row ended: 3, then 3 + 2 = 5, then 5 - 1 = 4. Seeks from the end count from the size
  // of 10, so -2 gives 8 and 0 gives 10, which is a valid position.
  struct Case {
    LONG offset, origin, expected;
  } cases[] = {{3, pixvert::kSeekFromStart, 3}, {2, pixvert::kSeekFromCurrent, 5},
               {-1, pixvert::kSeekFromCurrent, 4}, {-2, pixvert::kSeekFromEnd, 8},
               {0, pixvert::kSeekFromEnd, 10}, {0, pixvert::kSeekFromStart, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
    ASSERT_EQ(stream->Seek(c.offset, c.origin), S_OK);
    LONG at = -1;
    ASSERT_EQ(stream->Tell(&at), S_OK);  // every stream reports its real position
    EXPECT_EQ(at, c.expected);
  }
  // Each byte of the content equals its own offset, so reading 6 shows that the seek moved the
  // data position and not just the number Tell reports.
  ASSERT_EQ(stream->Seek(6, pixvert::kSeekFromStart), S_OK);
  BYTE byte = 0;
  ASSERT_EQ(stream->ReadByte(&byte), S_OK);
  EXPECT_EQ(byte, 6);
  LONG size = 0;
  ASSERT_EQ(stream->GetSize(&size), S_OK);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(stream->GetSize(nullptr), E_INVALIDARG);
  EXPECT_EQ(stream->Tell(nullptr), E_INVALIDARG);
}

TEST_P(StreamConformance, GrowsAsItIsWritten) {
  StreamUnderTest stream(GetParam());
  ASSERT_EQ(stream->Open(stream.name(), pixvert::kAccessWrite), S_OK);
  std::vector<BYTE> block(3000);
  for (int round = 0; round < 40; ++round) {
    // Each block is filled with its round number, so the final byte must be 39. The total is 40 *
    // 3000 = 120000 bytes.
    std::fill(block.begin(), block.end(), static_cast<BYTE>(round));
    DWORD count = static_cast<DWORD>(block.size());
    ASSERT_EQ(stream->Write(block.data(), &count), S_OK);
    ASSERT_EQ(count, block.size());
  }
  LONG size = 0;
  ASSERT_EQ(stream->GetSize(&size), S_OK);
  EXPECT_EQ(size, 120000);
  ASSERT_EQ(stream->Close(), S_OK);
  ASSERT_EQ(stream->Open(stream.name(), pixvert::kAccessRead), S_OK);
  ASSERT_EQ(stream->Seek(-1, pixvert::kSeekFromEnd), S_OK);
  BYTE last = 0;
  ASSERT_EQ(stream->ReadByte(&last), S_OK);
  EXPECT_EQ(last, 39);
}

TEST_P(StreamConformance, ShortReads) {
  StreamUnderTest stream(GetParam());
  stream.fill({1, 2, 3, 4, 5, 6});
  ASSERT_EQ(stream->Seek(2, pixvert::kSeekFromStart), S_OK);
  BYTE buffer[10] = {};
  // Count goes in as the room available and comes back as the bytes delivered. From offset 2 of 6
  // bytes, a request for 10 can deliver only 4, whatever the result code says.
  DWORD count = sizeof buffer;
  const HRESULT partial = stream->Read(buffer, &count);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(buffer[0], 3);
  // The memory stream calls a read past its data a failure; the file and storage streams
  // report the bytes they had, and S_FALSE once nothing is left.
  count = sizeof buffer;
  const HRESULT atEnd = stream->Read(buffer, &count);
  EXPECT_EQ(count, 0u);
  DWORD value = 0;
  const HRESULT longAtEnd = stream->ReadLong(&value);
  switch (stream.kind()) {
    case Kind::Memory:
      EXPECT_EQ(partial, E_FAIL);
      EXPECT_EQ(atEnd, E_FAIL);
      EXPECT_EQ(longAtEnd, E_FAIL);
      break;
    case Kind::File:
      EXPECT_EQ(partial, S_OK);
      EXPECT_EQ(atEnd, S_FALSE);
      EXPECT_EQ(longAtEnd, S_FALSE);
      break;
    case Kind::Storage:
      EXPECT_EQ(partial, S_FALSE);
      EXPECT_EQ(atEnd, S_FALSE);
      EXPECT_EQ(longAtEnd, S_FALSE);
      break;
  }
  ASSERT_EQ(stream->Seek(5, pixvert::kSeekFromStart), S_OK);
  // Compared with S_OK alone because the kinds differ in how they report a short read.
  EXPECT_NE(stream->ReadWord(reinterpret_cast<WORD*>(&value)), S_OK);  // one byte left
}

TEST_P(StreamConformance, WritesThatCannotBeDoneAreFailures) {
  StreamUnderTest stream(GetParam());
  if (stream.kind() == Kind::Memory) {
    // A caller's buffer never grows.
    static BYTE buffer[4];
    ComPtr<IPixvertMemoryStream> memory;
    stream->QueryInterface(IID_IPixvertMemoryStream, memory.put_void());
    // The buffer is attached before Open. It is static because the writes come after this block
    // has ended, when an ordinary local array would already be gone.
    ASSERT_EQ(memory->SetBuffer(buffer, sizeof buffer, 0), S_OK);
    ASSERT_EQ(stream->Open(stream.name(), pixvert::kAccessWrite), S_OK);
  } else {
    stream.fill({1, 2, 3});  // open for reading only
  }
  EXPECT_TRUE(FAILED(stream->WriteLong(0x01020304)));
  DWORD count = 8;
  EXPECT_TRUE(FAILED(stream->Write("12345678", &count)));
  // A failed write must also correct the count, since a caller may look at it to learn how much
  // was stored.
  EXPECT_LT(count, 8u);
}

TEST_P(StreamConformance, ClosedStreams) {
  StreamUnderTest stream(GetParam());
  // Exact codes are compared because S_FALSE is a success code: SUCCEEDED would accept it and
  // could not tell it from S_OK.
  const HRESULT closed = stream->IsClosed();
  EXPECT_EQ(closed, stream.kind() == Kind::Memory ? E_FAIL : S_FALSE);
  EXPECT_EQ(stream->Close(), S_OK);  // closing a closed stream succeeds
  BYTE buffer[4];
  DWORD count = sizeof buffer;
  EXPECT_EQ(stream->Read(buffer, &count), E_FAIL);
  EXPECT_EQ(stream->Open(stream.name(), 0x20000000), E_FAIL);  // no such access
}

// The lambda replaces the numeric suffix, giving names such as
// Streams/StreamConformance.ShortReads/Memory.
INSTANTIATE_TEST_SUITE_P(Streams, StreamConformance,
                         testing::Values(Kind::File, Kind::Memory, Kind::Storage),
                         [](const testing::TestParamInfo<Kind>& param) { return kind_name(param.param); });

TEST(FileStream, WritesPutTheFileInPlaceOnlyWhenClosed) {
  const std::filesystem::path folder = norv::test::fresh_dir("replace");
  const std::filesystem::path target = folder / "picture.bin";
  { std::ofstream(target) << "old contents"; }
  auto stream = make<pixvert::FileStream>();
  ASSERT_EQ(stream->Open(target.c_str(), pixvert::kAccessWrite), S_OK);
  DWORD count = 3;
  ASSERT_EQ(stream->Write("new", &count), S_OK);
  // The old text is 12 bytes and the new one 3, so the size alone tells which content stands under
  // the target name.
  EXPECT_EQ(std::filesystem::file_size(target), 12u);  // readers still see the old file
  ASSERT_EQ(stream->Close(), S_OK);
  EXPECT_EQ(std::filesystem::file_size(target), 3u);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1u);  // no temporary left behind
}

// A write that is discarded, or never closed, leaves the old file byte for byte and nothing
// beside it; a discard of a read closes the stream and touches nothing.
TEST(FileStream, DiscardedWritesLeaveTheOldFileAsItWas) {
  const std::filesystem::path folder = norv::test::fresh_dir("discard");
  const std::filesystem::path target = folder / "picture.bin";
  { std::ofstream(target) << "old contents"; }
  const auto contents = [&target] {
    std::ifstream in(target, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Discard is on an interface of its own and has to be queried for. If the query fails, the
  // lambda returns E_FAIL instead of calling through a null pointer.
  const auto discard = [](IPixvertStream* stream) {
    ComPtr<pixvert::IPixvertStreamDiscard> discarding;
    EXPECT_EQ(stream->QueryInterface(pixvert::IID_IPixvertStreamDiscard, discarding.put_void()), S_OK);
    return discarding ? discarding->Discard() : E_FAIL;
  };
  const std::function<void(IPixvertStream*)> endings[] = {
      [&discard](IPixvertStream* stream) { EXPECT_EQ(discard(stream), S_OK); },
      [](IPixvertStream*) {},  // released while still open
  };
  for (const auto& end : endings) {
    {
      // The stream lives in an inner scope so that it is released before the folder is examined.
      // The second ending does nothing itself and depends entirely on that release.
      auto stream = make<pixvert::FileStream>();
      ASSERT_EQ(stream->Open(target.c_str(), pixvert::kAccessWrite), S_OK);
      DWORD count = 3;
      ASSERT_EQ(stream->Write("new", &count), S_OK);
      end(stream.get());
    }
    EXPECT_EQ(contents(), "old contents");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u);
  }
  auto reader = make<pixvert::FileStream>();
  ASSERT_EQ(reader->Open(target.c_str(), pixvert::kAccessRead), S_OK);
  EXPECT_EQ(discard(reader.get()), S_OK);
  // S_FALSE is the file stream's answer when it is closed, so the discard has ended the read as
  // Close would.
  EXPECT_EQ(reader->IsClosed(), S_FALSE);
  EXPECT_EQ(contents(), "old contents");
}

// A save writes a row (and a field or two) at a time: 3,000 rows of 12,000 bytes, as a
// 4000 x 3000 BMP is saved, reach the file in a few large writes and come out byte for byte,
// with the header patched at the end and every position told on the way.
TEST(FileStream, SmallWritesReachTheFileInBlocks) {
  if (io_calls().writes < 0) GTEST_SKIP() << "/proc/self/io cannot be read";
  const std::filesystem::path folder = norv::test::fresh_dir("blocks");
  const std::filesystem::path target = folder / "picture.bin";
  constexpr DWORD kRows = 3000, kRowBytes = 12000;
  std::vector<BYTE> expected;
  expected.reserve(4 + kRows * (kRowBytes + 2));
  expected.insert(expected.end(), {0xAA, 0xBB, 0xCC, 0xDD});
  auto stream = make<pixvert::FileStream>();
  // The counters belong to the whole process, so any other input or output between the two samples
  // would count against the limit.
  const IoCalls before = io_calls();
  ASSERT_EQ(stream->Open(target.c_str(), pixvert::kAccessWrite), S_OK);
  ASSERT_EQ(stream->WriteLong(0), S_OK);  // patched below
  std::vector<BYTE> row(kRowBytes);
  for (DWORD y = 0; y < kRows; ++y) {
    // The pattern shifts by one from row to row and repeats after 256 rows; the row number written
    // before each row tells the repeats apart.
    for (DWORD x = 0; x < kRowBytes; ++x) row[x] = static_cast<BYTE>(x * 7 + y);
    LONG at = -1;
    ASSERT_EQ(stream->Tell(&at), S_OK);
    // Tell has to include bytes the stream has accepted but not yet passed to the file. At y = 1
    // that is 4 + 12002 = 12006.
    ASSERT_EQ(at, static_cast<LONG>(expected.size()));
    ASSERT_EQ(stream->WriteWord(static_cast<WORD>(y)), S_OK);
    DWORD count = kRowBytes;
    ASSERT_EQ(stream->Write(row.data(), &count), S_OK);
    ASSERT_EQ(count, kRowBytes);
    expected.push_back(static_cast<BYTE>(y));
    expected.push_back(static_cast<BYTE>(y >> 8));
    expected.insert(expected.end(), row.begin(), row.end());
  }
  // The patch goes back over the four placeholder bytes and must leave the rest alone. It has to
  // happen before Close, which puts the file in place.
  ASSERT_EQ(stream->Seek(0, pixvert::kSeekFromStart), S_OK);
  // With the low byte first, this value is stored as AA BB CC DD, the start of the expected bytes.
  // The test sets no byte order, so it relies on a new file stream being little-endian.
  ASSERT_EQ(stream->WriteLong(0xDDCCBBAA), S_OK);
  ASSERT_EQ(stream->Close(), S_OK);
  // Sampled before the file is read back for comparison, so that the check itself adds nothing to
  // the figures.
  const IoCalls after = io_calls();
  std::ifstream in(target, std::ios::binary);
  const std::vector<BYTE> written{std::istreambuf_iterator<char>(in), {}};
  EXPECT_TRUE(written == expected);
  // 36 MB in blocks of 256 KiB are 138 writes; a write a row and a field would be 6,000.
  EXPECT_LE(after.writes - before.writes, 150);
}

// A load reads a field and a row at a time, and seeks about: the same rows come from the file
// in blocks, every place told and sought on the way the same as the file's own.
TEST(FileStream, SmallReadsComeFromTheFileInBlocks) {
  if (io_calls().reads < 0) GTEST_SKIP() << "/proc/self/io cannot be read";
  const std::filesystem::path folder = norv::test::fresh_dir("read-blocks");
  const std::filesystem::path source = folder / "picture.bin";
  constexpr DWORD kRows = 3000, kRowBytes = 12000;
  const auto byte_at = [](DWORD y, DWORD x) { return static_cast<BYTE>(x * 7 + y); };
  {
    std::ofstream out(source, std::ios::binary);
    std::vector<char> row(kRowBytes);
    for (DWORD y = 0; y < kRows; ++y) {
      for (DWORD x = 0; x < kRowBytes; ++x) row[x] = static_cast<char>(byte_at(y, x));
      // Low byte first, to match the order in which ReadWord decodes it on a stream whose byte
      // order was never set.
      const char field[2] = {static_cast<char>(y), static_cast<char>(y >> 8)};
      out.write(field, 2);
      out.write(row.data(), kRowBytes);
    }
  }
  auto stream = make<pixvert::FileStream>();
  const IoCalls before = io_calls();
  ASSERT_EQ(stream->Open(source.c_str(), pixvert::kAccessRead), S_OK);
  std::vector<BYTE> row(kRowBytes);
  for (DWORD y = 0; y < kRows; ++y) {
    LONG at = -1;
    ASSERT_EQ(stream->Tell(&at), S_OK);
    ASSERT_EQ(at, static_cast<LONG>(y * (kRowBytes + 2)));
    WORD field = 0;
    ASSERT_EQ(stream->ReadWord(&field), S_OK);
    ASSERT_EQ(field, static_cast<WORD>(y));
    // Back over the field and on again, as a reader that peeks does.
    ASSERT_EQ(stream->Seek(-2, pixvert::kSeekFromCurrent), S_OK);
    // The read limit at the end depends on these short seeks keeping the block already in memory;
    // fetching it again for every row would add 3,000 reads.
    ASSERT_EQ(stream->Seek(2, pixvert::kSeekFromCurrent), S_OK);
    DWORD count = kRowBytes;
    ASSERT_EQ(stream->Read(row.data(), &count), S_OK);
    ASSERT_EQ(count, kRowBytes);
    ASSERT_EQ(row[0], byte_at(y, 0));
    ASSERT_EQ(row[kRowBytes - 1], byte_at(y, kRowBytes - 1));
  }
  // Back to a row far behind, by each origin, and past the end.
  const LONG row_10 = 10 * (kRowBytes + 2);
  // Held as a signed LONG so that row_10 - end is negative: 120020 - 36006000 = -35885980.
  // Unsigned arithmetic would wrap round instead.
  const LONG end = static_cast<LONG>(kRows * (kRowBytes + 2));
  const struct {
    LONG offset, origin;
  } seeks[] = {{row_10, pixvert::kSeekFromStart},
               {row_10 - end, pixvert::kSeekFromCurrent},
               {row_10 - end, pixvert::kSeekFromEnd}};
  for (const auto& seek : seeks) {
    // Every round starts from the end of the file, which is why the same negative offset serves
    // for both the current position and the end.
    ASSERT_EQ(stream->Seek(end, pixvert::kSeekFromStart), S_OK);
    ASSERT_EQ(stream->Seek(seek.offset, seek.origin), S_OK);
    LONG at = -1;
    ASSERT_EQ(stream->Tell(&at), S_OK);
    EXPECT_EQ(at, row_10);
    WORD field = 0;
    ASSERT_EQ(stream->ReadWord(&field), S_OK);
    EXPECT_EQ(field, 10);
  }
  // The last ReadWord left the position at 120020 + 2 = 120022, so this offset of -120023 aims one
  // byte before the start.
  EXPECT_NE(stream->Seek(-row_10 - 3, pixvert::kSeekFromCurrent), S_OK);  // before the start
  LONG at = -1;
  ASSERT_EQ(stream->Tell(&at), S_OK);
  EXPECT_EQ(at, row_10 + 2);  // a refused seek moves nothing
  ASSERT_EQ(stream->Close(), S_OK);
  const IoCalls after = io_calls();
  // 36 MB in blocks of 64 KiB are 550 reads; a read a row and a field would be 6,000.
  EXPECT_LE(after.reads - before.reads, 600);
}

TEST(FileStream, MissingFilesAndFoldersFailToOpen) {
  auto stream = make<pixvert::FileStream>();
  const std::filesystem::path folder = norv::test::fresh_dir("missing");
  EXPECT_EQ(stream->Open((folder / "absent.bin").c_str(), pixvert::kAccessRead), E_FAIL);
  // The parent folder does not exist, and opening for writing is expected to fail, not to create
  // it.
  EXPECT_EQ(stream->Open((folder / "no" / "such.bin").c_str(), pixvert::kAccessWrite), E_FAIL);
  EXPECT_EQ(stream->IsClosed(), S_FALSE);
}

TEST(StorageStream, ReadsAStreamOfACompoundFileMadeByAnotherTool) {
  if (!norv::test::have_tool("gsf")) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  const std::filesystem::path folder = norv::test::fresh_dir("gsf");
  const std::filesystem::path member = folder / "Picture";
  std::string content;
  // Compound files keep streams shorter than 4096 bytes in a shared mini stream; 5000 bytes puts
  // this one in ordinary sectors.
  for (int i = 0; i < 5000; ++i) content += static_cast<char>('A' + i % 26);  // beyond the mini stream
  { std::ofstream(member, std::ios::binary) << content; }
  const std::filesystem::path file = folder / "made.ole";
  ASSERT_EQ(norv::test::run_tool({"gsf", "createole", file.string(), member.string()}), 0);

  const std::string path = file.string();
  std::u16string wide(path.begin(), path.end());
  ComPtr<IStorage> storage;
  ASSERT_EQ(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                           storage.put()),
            S_OK);
  // Asks for the storage interface straight from the new object, unlike the other tests, and uses
  // the result as a plain stream.
  auto stream = make<pixvert::StorageStream>(IID_IPixvertStorageStream);
  ComPtr<IPixvertStorageStream> storageStream;
  stream->QueryInterface(IID_IPixvertStorageStream, storageStream.put_void());
  // Refusing a null storage must leave the stream without one, which the Open that follows
  // confirms.
  EXPECT_EQ(storageStream->SetStorage(nullptr), E_FAIL);
  EXPECT_EQ(stream->Open("Picture", pixvert::kAccessRead), E_FAIL);  // no storage yet
  ASSERT_EQ(storageStream->SetStorage(storage.get()), S_OK);
  // Only the part after the last separator of either kind names the stream, so this full path
  // finds Picture.
  ASSERT_EQ(stream->Open("C:\\pictures/Picture", pixvert::kAccessRead), S_OK);
  LONG size = 0;
  ASSERT_EQ(stream->GetSize(&size), S_OK);
  EXPECT_EQ(size, 5000);
  std::string read(5000, '\0');
  DWORD count = 5000;
  // Asks for exactly the 5000 bytes present, hence S_OK; one more would be a short read, which a
  // storage stream reports as S_FALSE.
  ASSERT_EQ(stream->Read(read.data(), &count), S_OK);
  EXPECT_EQ(read, content);
  EXPECT_NE(stream->Open("Absent", pixvert::kAccessRead), S_OK);
}

TEST(StorageStream, RewritingAStreamDropsItsOldTail) {
  const std::filesystem::path folder = norv::test::fresh_dir("rewrite");
  const std::string path = (folder / "doc.ole").string();
  std::u16string wide(path.begin(), path.end());
  ComPtr<IStorage> storage;
  ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                             storage.put()),
            S_OK);
  auto stream = make<pixvert::StorageStream>();
  ComPtr<IPixvertStorageStream> storageStream;
  stream->QueryInterface(IID_IPixvertStorageStream, storageStream.put_void());
  ASSERT_EQ(storageStream->SetStorage(storage.get()), S_OK);
  // The second text must be the shorter one. If opening for writing kept the old 20 bytes, writing
  // 5 over them would leave the size at 20.
  for (const char* text : {"a long first picture", "short"}) {
    ASSERT_EQ(stream->Open("Image", pixvert::kAccessWrite), S_OK);
    DWORD count = static_cast<DWORD>(std::strlen(text));
    ASSERT_EQ(stream->Write(text, &count), S_OK);
    ASSERT_EQ(stream->Close(), S_OK);
  }
  ASSERT_EQ(stream->Open("Image", pixvert::kAccessRead), S_OK);
  LONG size = 0;
  stream->GetSize(&size);
  EXPECT_EQ(size, 5);
}

}  // namespace

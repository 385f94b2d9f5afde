// The picture delta: runs found between two pictures, applying them, the stored block, and
// pictures or blocks that do not fit refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ctlkit/picture_delta.h"
#include "memory_streams.h"
#include "norv/test_support.h"
#include "picture_library.h"
#include "streams/stream_io.h"
#include "win/com.h"
#include "win/module.h"

using ctlkit::PictureDelta;
using ctlkit::test::Bytes;
using ctlkit::test::MemoryStream;
using ctlkit::test::StreamBytes;

namespace {

using Runs = std::vector<std::pair<std::uint32_t, std::size_t>>;

// 16 x 8 pictures of 24 bits: 48-byte rows, 384 bytes of bits.
constexpr long kWidth = 16, kHeight = 8;
// Size() works out the same figure from a picture's header. The constant lets the tables name
// offsets near the end, such as 383 for the last byte.
constexpr std::size_t kBits = 384;

// Every picture made through Picture() is kept until the test ends, so tests pass pictures
// straight into calls and never release them.
class PictureDeltaTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_NO_FATAL_FAILURE(ctlkit::test::RegisterPictureLibrary());
  }
  // The pictures go before CoUninitialize, which may unload the library holding the code that
  // their Release runs.
  void TearDown() override {
    for (IPixvertImage* picture : pictures_) picture->Release();
    CoUninitialize();
  }

  // A picture whose bits count up from `seed`, with the bytes at `changed` inverted.
  IPixvertImage* Picture(std::vector<std::size_t> changed = {}, long width = kWidth, long height = kHeight,
                         DWORD format = 0x400, BYTE seed = 7) {
    IPixvertImage* picture = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                               reinterpret_cast<void**>(&picture)),
              S_OK);
    EXPECT_EQ(picture->Create(width, height, format), S_OK);
    pictures_.push_back(picture);
    BYTE* bits = Bits(picture);
    const std::size_t size = Size(picture);
    // The values wrap at 256. Two pictures of one size with different seeds below 256 therefore
    // differ in every byte, unless some are inverted afterwards.
    for (std::size_t i = 0; i < size; ++i) bits[i] = BYTE(seed + i);
    // An inverted byte can never equal the original, and the XOR of the two is always 0xFF.
    for (const std::size_t at : changed) bits[at] = BYTE(~bits[at]);
    return picture;
  }
  static SNorvBitMap* Map(IPixvertImage* picture) {
    SNorvBitMap* map = nullptr;
    EXPECT_EQ(picture->GetSNorvBitMap(&map), S_OK);
    return map;
  }
  static BYTE* Bits(IPixvertImage* picture) { return static_cast<BYTE*>(Map(picture)->bits); }
  // Rows are padded to a multiple of 4 bytes. At 24 bits a width of 16 needs 48 bytes and no
  // padding, while 17 needs 51 and takes 52.
  static std::size_t Size(IPixvertImage* picture) {
    const BITMAPINFOHEADER& header = *Map(picture)->header;
    return std::size_t((header.biWidth * header.biBitCount / 8 + 3) & ~3) * std::size_t(header.biHeight);
  }
  static Bytes BitsOf(IPixvertImage* picture) { return Bytes(Bits(picture), Bits(picture) + Size(picture)); }
  // Reduces the runs to offset and length so they compare against a table; their contents are
  // proved by applying the delta.
  static Runs RunsOf(const PictureDelta& delta) {
    Runs runs;
    for (const PictureDelta::Run& run : delta.runs()) runs.emplace_back(run.offset, run.bytes.size());
    return runs;
  }

  // Holds one reference to each picture, given up in TearDown.
  std::vector<IPixvertImage*> pictures_;
};

// Each case goes through the whole path: build, apply, save, load, and apply again from the loaded
// copy.
TEST_F(PictureDeltaTest, RunsApplyAndRoundTrip) {
  struct Case {
    const char* what;
    std::vector<std::size_t> changed;
    Runs runs;
  };
  // Changes at 100 and 113 leave 101 to 112 equal, 12 bytes, giving one run of 14. Changes at 100
  // and 115 leave 14 equal bytes, and the run splits. Changes at 200 and 210 are joined into 11
  // bytes, while the long gap after byte 1 separates them from the first run.
  const Case cases[] = {
      {"identical pictures", {}, {}},
      {"a gap of 12 zero bytes stays inside the run", {100, 113}, {{100, 14}}},
      {"a gap of 14 zero bytes ends the run", {100, 115}, {{100, 1}, {115, 1}}},
      {"the last byte of the bits", {kBits - 1}, {{kBits - 1, 1}}},
      {"a run open at the end keeps its trailing zero bytes", {kBits - 5}, {{kBits - 5, 5}}},
      {"the first byte, and runs far apart", {0, 1, 200, 210}, {{0, 2}, {200, 11}}},
  };
  for (const Case& c : cases) {
    IPixvertImage* first = Picture();
    IPixvertImage* second = Picture(c.changed);
    PictureDelta delta;
    ASSERT_EQ(delta.Build(first, second), S_OK) << c.what;
    EXPECT_EQ(RunsOf(delta), c.runs) << c.what;
    EXPECT_EQ((std::vector<long>{delta.width(), delta.height(), long(delta.pixel_format())}),
              (std::vector<long>{kWidth, kHeight, 0x400}));

    // Seed 99 makes every byte differ from the first picture, so Apply must also write the bytes
    // that lie outside the runs.
    IPixvertImage* rebuilt = Picture({}, kWidth, kHeight, 0x400, 99);
    // S_FALSE means there were no runs, not that nothing was done: the first picture is still
    // copied to the destination.
    EXPECT_EQ(delta.Apply(first, rebuilt), c.runs.empty() ? S_FALSE : S_OK) << c.what;
    EXPECT_EQ(BitsOf(rebuilt), BitsOf(second)) << c.what;

    IStream* stream = MemoryStream();
    if (c.runs.empty()) {
      // A delta without runs is refused before anything reaches the stream.
      EXPECT_EQ(delta.Save(stream), E_FAIL) << c.what;
      EXPECT_TRUE(StreamBytes(stream).empty());
    } else {
      ASSERT_EQ(delta.Save(stream), S_OK) << c.what;
      // Saving leaves the position behind the block, so it is moved back to the start for Load.
      stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
      PictureDelta loaded;
      ASSERT_EQ(loaded.Load(stream), S_OK) << c.what;
      EXPECT_EQ(RunsOf(loaded), c.runs) << c.what;
      IPixvertImage* again = Picture({}, kWidth, kHeight, 0x400, 55);
      EXPECT_EQ(loaded.Apply(first, again), S_OK);
      EXPECT_EQ(BitsOf(again), BitsOf(second)) << c.what;
    }
    stream->Release();
  }
}

TEST_F(PictureDeltaTest, StoredBlockLayout) {
  // Offsets 0 to 9 and 100 to 119 are changed; the 90 equal bytes between them are enough to keep
  // two runs of 10 and 20 bytes.
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < 10; ++i) changed.push_back(i);
  for (std::size_t i = 100; i < 120; ++i) changed.push_back(i);
  PictureDelta delta;
  ASSERT_EQ(delta.Build(Picture(), Picture(changed)), S_OK);
  IStream* stream = MemoryStream();
  ASSERT_EQ(delta.Save(stream), S_OK);
  const Bytes bytes = StreamBytes(stream);
  stream->Release();
  // Nine words make 36 bytes, and the two runs add 30.
  ASSERT_EQ(bytes.size(), 66u);
  std::vector<std::uint32_t> words;
  for (std::size_t at = 0; at < 36; at += 4) words.push_back(ctlkit::FromLittleEndian32(&bytes[at]));
  // T, count, width, height, format, two lengths, two offsets; inverted bytes XOR to 0xFF.
  EXPECT_EQ(words, (std::vector<std::uint32_t>{62, 2, 16, 8, 0x400, 10, 20, 0, 100}));
  // The data of both runs lies back to back, with no padding between them.
  EXPECT_EQ(Bytes(bytes.begin() + 36, bytes.end()), Bytes(30, 0xFF));
  EXPECT_EQ(delta.Save(nullptr), E_INVALIDARG);
  EXPECT_EQ(delta.Load(nullptr), E_INVALIDARG);
}

TEST_F(PictureDeltaTest, MismatchedPicturesRefused) {
  PictureDelta delta;
  IPixvertImage* first = Picture();
  ASSERT_EQ(delta.Build(first, Picture({5})), S_OK);
  // A refused Build must leave the earlier runs in place, unlike a refused Load, which clears
  // them.
  const Runs kept = RunsOf(delta);
  const std::pair<const char*, IPixvertImage*> others[] = {
      {"another pixel format", Picture({}, kWidth, kHeight, 0x800)},
      {"another width", Picture({}, kWidth + 1, kHeight)},
      {"another height", Picture({}, kWidth, kHeight - 1)},
      {"no picture", nullptr},
  };
  for (const auto& [what, other] : others) {
    EXPECT_EQ(delta.Build(first, other), E_INVALIDARG) << what;
    // Both orders are tried, so the check has to cover either argument, null included.
    EXPECT_EQ(delta.Build(other, first), E_INVALIDARG) << what;
    EXPECT_EQ(RunsOf(delta), kept) << what;
    EXPECT_EQ(delta.Apply(first, other), E_INVALIDARG) << what;
    EXPECT_EQ(delta.Apply(other, first), E_INVALIDARG) << what;
  }
  // The same picture twice: no runs, and the delta fits pictures of its size.
  ASSERT_EQ(delta.Build(first, first), S_OK);
  EXPECT_TRUE(delta.runs().empty());
  // Seed 1 makes the destination differ everywhere, so equality afterwards proves that the copy
  // took place.
  IPixvertImage* copy = Picture({}, kWidth, kHeight, 0x400, 1);
  EXPECT_EQ(delta.Apply(first, copy), S_FALSE);
  EXPECT_EQ(BitsOf(copy), BitsOf(first));
}

TEST_F(PictureDeltaTest, DeltaTooLargeToLoadIsNotSaved) {
  // 1300 x 1300 pictures differing in every byte: a block of more than 5000000 bytes.
  IPixvertImage* first = Picture({}, 1300, 1300);
  // Seed 8 against 7 puts every byte one apart, so no equal byte can end the run. It covers 1300
  // rows of 3900 bytes, 5070000 in all.
  IPixvertImage* second = Picture({}, 1300, 1300, 0x400, 8);
  PictureDelta delta;
  ASSERT_EQ(delta.Build(first, second), S_OK);
  ASSERT_EQ(RunsOf(delta), (Runs{{0, Size(first)}}));
  IStream* stream = MemoryStream();
  // Build accepts the size and only Save refuses it, since Load turns down blocks above 5000000
  // bytes and could not read this one back.
  EXPECT_EQ(delta.Save(stream), E_FAIL);
  EXPECT_TRUE(StreamBytes(stream).empty());
  stream->Release();
}

// A stored block of the given words followed by `data` bytes, T counted from them.
Bytes Block(std::vector<std::uint32_t> words, std::size_t data, std::int64_t total_change = 0) {
  Bytes bytes;
  // Worked out before the total itself is inserted, so it leaves out its own 4 bytes. Eight words
  // and 7 data bytes give 39. A nonzero total_change makes the stored total disagree with the
  // bytes that follow.
  const std::uint32_t total = std::uint32_t(std::int64_t(4 * words.size() + data) + total_change);
  words.insert(words.begin(), total);
  for (const std::uint32_t word : words) {
    const auto le = ctlkit::LittleEndian32(word);
    bytes.insert(bytes.end(), le.begin(), le.end());
  }
  // The filler is nonzero, so applying a run of it really changes the destination.
  bytes.resize(bytes.size() + data, 0x5A);
  return bytes;
}

TEST_F(PictureDeltaTest, DamagedBlocksRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    HRESULT load;
    HRESULT apply;  // of what loaded, to 16 x 8 pictures
  };
  // With 8 bytes of length and offset per run, 0x20000000 runs need 0x100000000 bytes, which is 0
  // in 32 bits. In the overlap case the first run covers 10 to 12 and the second starts at 12. A
  // run of 4 at 382 would end at 386, beyond 384; that is found by Apply, not Load.
  const Case cases[] = {
      {"a good block", Block({2, 16, 8, 0x400, 3, 4, 10, 20}, 7), S_OK, S_OK},
      {"no runs", Block({0, 16, 8, 0x400}, 0), S_OK, S_FALSE},
      {"an empty stream", {}, E_FAIL, E_INVALIDARG},
      {"a block shorter than its header", Block({1, 16, 8}, 0), E_FAIL, E_INVALIDARG},
      {"a block above 5000000 bytes", Block({1, 16, 8, 0x400, 1, 0}, 1, 5000000), E_FAIL, E_INVALIDARG},
      {"a block cut short", Block({1, 16, 8, 0x400, 4, 0}, 4, 10), E_FAIL, E_INVALIDARG},
      {"more runs than the block holds", Block({0x20000000, 16, 8, 0x400, 1, 0}, 1), E_FAIL, E_INVALIDARG},
      {"lengths longer than the data", Block({2, 16, 8, 0x400, 3, 5, 10, 20}, 7), E_FAIL, E_INVALIDARG},
      {"lengths shorter than the data", Block({2, 16, 8, 0x400, 3, 3, 10, 20}, 7), E_FAIL, E_INVALIDARG},
      {"overlapping runs", Block({2, 16, 8, 0x400, 3, 4, 10, 12}, 7), E_FAIL, E_INVALIDARG},
      {"runs out of order", Block({2, 16, 8, 0x400, 3, 4, 20, 10}, 7), E_FAIL, E_INVALIDARG},
      {"a run past the bits", Block({1, 16, 8, 0x400, 4, 382}, 4), S_OK, E_FAIL},
      {"a run far past the bits", Block({1, 16, 8, 0x400, 1, 0xFFFFFFFF}, 1), S_OK, E_FAIL},
      {"another size than the pictures", Block({1, 16, 9, 0x400, 1, 0}, 1), S_OK, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    IStream* stream = MemoryStream(c.bytes);
    PictureDelta delta;
    // A refused block leaves no runs of an earlier one behind.
    ASSERT_EQ(delta.Build(Picture(), Picture({3})), S_OK);
    EXPECT_EQ(delta.Load(stream), c.load) << c.what;
    stream->Release();
    if (FAILED(c.load)) {
      // The delta held a run before this Load, so an empty list shows that the refusal cleared it.
      EXPECT_TRUE(delta.runs().empty()) << c.what;
    }
    if (SUCCEEDED(c.load)) {
      IPixvertImage* destination = Picture({}, kWidth, kHeight, 0x400, 3);
      const Bytes before = BitsOf(destination);
      EXPECT_EQ(delta.Apply(Picture(), destination), c.apply) << c.what;
      if (FAILED(c.apply)) {
        // A failed Apply leaves the destination as it was, so the runs have to be checked before
        // the first byte is written.
        EXPECT_EQ(BitsOf(destination), before) << c.what;
      }
    }
  }
}

}  // namespace

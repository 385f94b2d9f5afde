/*
 * Checks how a reader walks the chunks of a RIFF WAVE file, using small files built in memory.
 * Wave turns ChunkSpec entries into bytes, and an entry may declare another size than it holds.
 * Walk drains a WaveChunkReader into Seen records, which are compared with offsets worked out by
 * hand. Other tests cover refused files, searching by id, and a source read through a callback
 * without a known length. A reader only moves forward, so a search from the start needs a newly
 * opened one.
 */
#include "norv/riff_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using norv::riff::WaveChunk;
using norv::riff::WaveChunkReader;
using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as RIFF stores its numbers: 1000 (0x3E8) becomes E8 03 00 00.
void Put32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
}

struct ChunkSpec {
  std::string id;
  std::uint32_t declared;  // the size the header gives
  std::size_t held;        // the body bytes really written (and a pad byte after an odd whole body)
};

// "RIFF", a size (the true one unless `riff_size` is given), "WAVE", then the chunks.
Bytes Wave(const std::vector<ChunkSpec>& chunks, std::optional<std::uint32_t> riff_size = std::nullopt) {
  // The four zeros hold the place of the RIFF size, which is known only once the chunks are
  // written.
  Bytes out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const ChunkSpec& chunk : chunks) {
    out.insert(out.end(), chunk.id.begin(), chunk.id.end());
    Put32(out, chunk.declared);
    out.insert(out.end(), chunk.held, std::uint8_t(0x5A));
    // The pad byte is not part of the declared size. A chunk of 7 held bytes out of 7 takes 8,
    // while one cut short, such as 10 of 1000, ends where its bytes end.
    if (chunk.held == chunk.declared && (chunk.held & 1) != 0) out.push_back(0);
  }
  // The size leaves out the "RIFF" tag and itself. A 16-byte format and 4 data bytes make 12 + 24
  // + 12 = 48 bytes, so 40 is written.
  const std::uint32_t size = riff_size.value_or(std::uint32_t(out.size() - 8));
  for (int i = 0; i < 4; ++i) out[4 + i] = std::uint8_t(size >> (8 * i));
  return out;
}

// `header` is the offset of the chunk's id from the start of the file, and `size` is the declared
// size, even where fewer bytes follow.
struct Seen {
  std::string id;
  std::uint64_t header;
  std::uint32_t size;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> Walk(WaveChunkReader& reader) {
  std::vector<Seen> seen;
  while (std::optional<WaveChunk> chunk = reader.next())
    seen.push_back({std::string(chunk->id.begin(), chunk->id.end()), chunk->header, chunk->size});
  return seen;
}

// The 16-byte plain PCM record and the 40-byte extensible one, as the readers' own tests write them.
constexpr std::uint32_t kPcm = 16, kPcmWithSize = 18, kExtensible = 40;

struct WalkCase {
  const char* name;
  Bytes bytes;
  bool riff_end;  // walk only as far as the RIFF size says
  std::vector<Seen> expected;
};

// The first header is at 12; each next one is at header + 8 + size, rounded up to even. LIST at 36
// with 7 bytes ends at 51, so data is at 52. A RIFF size of 40 ends the walk at 48, just where
// LIST begins. The size 0xFFFFFFFF needs 64-bit offsets: 12 + 8 + size would wrap to 19 in 32 bits
// and lead back into the file.
std::vector<WalkCase> WalkCases() {
  return {
      {"canonical 44-byte header", Wave({{"fmt ", kPcm, kPcm}, {"data", 4, 4}}), false,
       {{"fmt ", 12, kPcm}, {"data", 36, 4}}},
      {"format with its extra-size field", Wave({{"fmt ", kPcmWithSize, kPcmWithSize}, {"data", 2, 2}}), false,
       {{"fmt ", 12, kPcmWithSize}, {"data", 38, 2}}},
      {"extensible format (24-bit, 96 kHz files)", Wave({{"fmt ", kExtensible, kExtensible}, {"data", 6, 6}}), false,
       {{"fmt ", 12, kExtensible}, {"data", 60, 6}}},
      {"an odd chunk is followed past its pad byte", Wave({{"fmt ", kPcm, kPcm}, {"LIST", 7, 7}, {"data", 8, 8}}),
       false, {{"fmt ", 12, kPcm}, {"LIST", 36, 7}, {"data", 52, 8}}},
      {"chunks in any order, odd data included",
       Wave({{"fact", 4, 4}, {"data", 5, 5}, {"smpl", 36, 36}, {"fmt ", kPcm, kPcm}, {"inst", 7, 7}}), false,
       {{"fact", 12, 4}, {"data", 24, 5}, {"smpl", 38, 36}, {"fmt ", 82, kPcm}, {"inst", 106, 7}}},
      {"a data chunk claiming more than the file holds", Wave({{"fmt ", kPcm, kPcm}, {"data", 1000, 10}}), false,
       {{"fmt ", 12, kPcm}, {"data", 36, 1000}}},
      {"a last header cut short is no chunk", [] {
         Bytes bytes = Wave({{"fmt ", kPcm, kPcm}, {"data", 4, 4}});
         // Five bytes of an eight-byte header: the id and one byte of the size.
         bytes.insert(bytes.end(), {'L', 'I', 'S', 'T', 1});
         return bytes;
       }(), false, {{"fmt ", 12, kPcm}, {"data", 36, 4}}},
      {"no chunks at all", Wave({}), false, {}},
      {"a RIFF size shorter than the file ends the walk there",
       Wave({{"fmt ", kPcm, kPcm}, {"data", 4, 4}, {"LIST", 4, 4}}, 36 + 4), true,
       {{"fmt ", 12, kPcm}, {"data", 36, 4}}},
      {"a RIFF size longer than the file ends at the file", Wave({{"fmt ", kPcm, kPcm}, {"data", 4, 4}}, 1000000),
       true, {{"fmt ", 12, kPcm}, {"data", 36, 4}}},
      {"a chunk size near 4 GiB ends the walk", Wave({{"JUNK", 0xFFFFFFFFu, 3}, {"data", 4, 4}}), false,
       {{"JUNK", 12, 0xFFFFFFFFu}}},
  };
}

TEST(RiffWave, WalksEveryHeaderShapeTheReadersMeet) {
  for (const WalkCase& c : WalkCases()) {
    SCOPED_TRACE(c.name);
    std::optional<WaveChunkReader> reader = WaveChunkReader::open(c.bytes);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->riff_size(), std::uint32_t(c.bytes[4] | c.bytes[5] << 8 | c.bytes[6] << 16 | c.bytes[7] << 24));
    // The limit is opt-in and has to be set before the walk starts; otherwise the RIFF size is
    // reported but does not bound it.
    if (c.riff_end) reader->stop_at_riff_end();
    EXPECT_EQ(Walk(*reader), c.expected);
  }
}

TEST(RiffWave, RefusesWhatIsNoRiffWaveFile) {
  const Bytes wave = Wave({{"fmt ", kPcm, kPcm}, {"data", 4, 4}});
  Bytes avi = wave;
  avi[8] = 'A', avi[9] = 'V', avi[10] = 'I', avi[11] = ' ';
  Bytes rifx = wave;
  rifx[3] = 'X';
  // Opening needs the full 12 bytes of "RIFF", size and "WAVE", so 11 bytes are one too few.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"shorter than the tag", Bytes(wave.begin(), wave.begin() + 11)},
      {"another RIFF form", avi},
      {"not RIFF", rifx},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(WaveChunkReader::open(bytes));
  }
}

TEST(RiffWave, FindStopsAtARefusedChunkOrTheEnd) {
  const Bytes fmt_first = Wave({{"LIST", 3, 3}, {"fmt ", kPcm, kPcm}, {"data", 4, 4}});
  const Bytes data_first = Wave({{"data", 4, 4}, {"fmt ", kPcm, kPcm}});

  std::optional<WaveChunkReader> reader = WaveChunkReader::open(fmt_first);
  ASSERT_TRUE(reader);
  // The second id is where the search gives up: meeting "data" before "fmt " gives no result. LIST
  // is merely passed over.
  const std::optional<WaveChunk> fmt = reader->find("fmt ", "data");
  ASSERT_TRUE(fmt);
  // LIST starts at 12 and its 3 bytes end at 23, so the pad byte puts the format at 24.
  EXPECT_EQ(fmt->header, 24u);
  const std::optional<WaveChunk> data = reader->find("data");
  ASSERT_TRUE(data);
  // The search went on after the format: data's header is at 24 + 8 + 16 = 48, and its body 8
  // bytes later.
  EXPECT_EQ(data->body(), 56u);
  EXPECT_FALSE(reader->find("data"));

  reader = WaveChunkReader::open(data_first);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->find("fmt ", "data"));
  reader = WaveChunkReader::open(data_first);
  EXPECT_TRUE(reader->find("fmt "));
}

TEST(RiffWave, ASourceOfUnknownLengthEndsWhereAHeaderCannotBeRead) {
  const Bytes bytes = Wave({{"fmt ", kPcm, kPcm}, {"data", 3, 3}});
  std::vector<std::uint64_t> asked;
  // The callback returns how many bytes it copied, fewer than asked near the end and 0 past it.
  // That count is the reader's only sign of where the source stops.
  std::optional<WaveChunkReader> reader = WaveChunkReader::open(
      [&](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        asked.push_back(offset);
        if (offset >= bytes.size()) return 0;
        const std::size_t count = std::min<std::size_t>(into.size(), bytes.size() - offset);
        std::copy_n(bytes.begin() + std::ptrdiff_t(offset), count, into.begin());
        return count;
      },
      norv::riff::kUnknownEnd);
  ASSERT_TRUE(reader);
  EXPECT_EQ(Walk(*reader), (std::vector<Seen>{{"fmt ", 12, kPcm}, {"data", 36, 3}}));
  // One read for the file's tag and one per header; bodies are skipped by offset. The last, at 48,
  // gets nothing and ends the walk.
  EXPECT_EQ(asked, (std::vector<std::uint64_t>{0, 12, 36, 48}));

  std::uint8_t body[3] = {};
  EXPECT_TRUE(reader->read_exactly(44, body));
  EXPECT_EQ(body[0], 0x5A);
  // Only bytes 46 and 47 are left of the 48, so a read of three must fail rather than return a
  // part.
  EXPECT_FALSE(reader->read_exactly(46, body));
}

}  // namespace

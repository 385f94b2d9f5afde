// Reading an AVI file's container, every walk bounded by its enclosing chunk and the file.
#include "movie/avi_container.h"

#include <algorithm>
#include <cstring>

#include "movie/avi_layout.h"
#include "win/file.h"

namespace norv::platform::movie {
namespace {

constexpr std::uint32_t kRiff = fourcc("RIFF");
constexpr std::uint32_t kList = fourcc("LIST");
// Formats larger than this are no bitmap or wave format.
constexpr std::uint32_t kMaxFormatSize = 1 << 20;
// Nesting of LIST chunks inside "movi" ("rec " groups) is one level deep in practice.
constexpr int kMaxMoviDepth = 4;

struct ChunkHeader {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
};

std::uint32_t load32(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes, 4);
  return value;
}

bool read_header(const ByteSource& source, std::uint64_t at, std::uint64_t end, ChunkHeader& header) {
  if (at + 8 > end) return false;
  std::uint8_t bytes[8];
  if (!source.read(at, bytes)) return false;
  header.id = load32(bytes);
  header.size = load32(bytes + 4);
  return true;
}

// The end of a chunk's data (its padding byte excluded); nothing when it overruns `end`.
std::optional<std::uint64_t> data_end(std::uint64_t at, const ChunkHeader& header, std::uint64_t end) {
  const std::uint64_t stop = at + 8 + header.size;
  if (stop > end) return std::nullopt;
  return stop;
}

// Chunks start on even offsets, so data of odd length is followed by a padding byte: a chunk at
// 100 with 5 bytes leads to 100 + 8 + 5 + 1 = 114. The step is at least 8, so a size of 0 cannot
// stall a walk.
std::uint64_t next_chunk(std::uint64_t at, const ChunkHeader& header) {
  return at + 8 + header.size + (header.size & 1U);
}

// Reads one "strl" list, with `at` just past its type, and appends one stream whatever it finds. A
// chunk that overruns the list stops the walk, and what was read up to then is kept.
void read_stream_list(const ByteSource& source, std::uint64_t at, std::uint64_t end, AviContainer& container) {
  AviStream stream;
  bool haveHeader = false;
  ChunkHeader header;
  while (read_header(source, at, end, header)) {
    const auto stop = data_end(at, header, end);
    if (!stop) break;
    if (header.id == fourcc("strh") && header.size >= 48) {
      AviStreamHeader raw{};
      std::uint8_t bytes[sizeof raw] = {};
      // A header shorter than the structure is read as far as it goes; the zeroed buffer supplies
      // the missing fields.
      const std::uint32_t take = std::min<std::uint32_t>(header.size, sizeof raw);
      if (!source.read(at + 8, std::span(bytes, take))) break;
      std::memcpy(&raw, bytes, sizeof raw);
      AVISTREAMINFOA& info = stream.info;
      info.fccType = raw.type;
      info.fccHandler = raw.handler;
      info.dwFlags = raw.flags;
      info.wPriority = raw.priority;
      info.wLanguage = raw.language;
      info.dwInitialFrames = raw.initialFrames;
      info.dwScale = raw.scale;
      info.dwRate = raw.rate;
      info.dwStart = raw.start;
      info.dwLength = raw.length;
      info.dwSuggestedBufferSize = raw.suggestedBufferSize;
      info.dwQuality = raw.quality;
      info.dwSampleSize = raw.sampleSize;
      info.rcFrame = RECT{raw.frameLeft, raw.frameTop, raw.frameRight, raw.frameBottom};
      haveHeader = true;
    } else if (header.id == fourcc("strf") && header.size <= kMaxFormatSize) {
      stream.format.resize(header.size);
      // After a failed read the resized buffer could pass for a real format, so it is emptied.
      if (!source.read(at + 8, stream.format)) stream.format.clear();
    } else if (header.id == fourcc("strn")) {
      // One byte less than the field, so a long name is cut and the last byte is left for the
      // terminator.
      const std::uint32_t take = std::min<std::uint32_t>(header.size, sizeof stream.info.szName - 1);
      std::uint8_t name[sizeof stream.info.szName] = {};
      if (source.read(at + 8, std::span(name, take))) std::memcpy(stream.info.szName, name, take);
    }
    at = next_chunk(at, header);
  }
  // A stream keeps its place even when its list is damaged: chunk numbers count every list.
  if (!haveHeader) stream.info.fccType = 0;
  container.streams.push_back(std::move(stream));
}

// A stream's number is the position of its "strl" list in this walk, and chunk ids refer to
// streams by that number.
void read_header_list(const ByteSource& source, std::uint64_t at, std::uint64_t end, AviContainer& container) {
  ChunkHeader header;
  while (read_header(source, at, end, header)) {
    const auto stop = data_end(at, header, end);
    if (!stop) break;
    if (header.id == fourcc("avih") && header.size >= 4) {
      std::uint8_t bytes[4];
      if (source.read(at + 8, bytes)) container.microSecondsPerFrame = load32(bytes);
    } else if (header.id == kList && header.size >= 4) {
      std::uint8_t type[4];
      if (source.read(at + 8, type) && load32(type) == fourcc("strl")) {
        read_stream_list(source, at + 12, *stop, container);
      }
    }
    at = next_chunk(at, header);
  }
}

// Gathers the chunks straight from the list, for files whose index is absent or rejected. It
// descends into LIST groups up to the depth limit; a deeper group is stepped over.
void walk_movi(const ByteSource& source, std::uint64_t at, std::uint64_t end, int depth, AviContainer& container) {
  ChunkHeader header;
  while (read_header(source, at, end, header)) {
    const auto stop = data_end(at, header, end);
    if (!stop) break;
    if (header.id == kList) {
      if (depth < kMaxMoviDepth && header.size >= 4) walk_movi(source, at + 12, *stop, depth + 1, container);
    } else if (chunk_stream(header.id) >= 0) {
      AviChunk chunk;
      chunk.id = header.id;
      // The key frame flags are kept in the index, so a chunk found by walking is simply marked as
      // a key frame.
      chunk.flags = AVIIF_KEYFRAME;
      chunk.size = header.size;
      chunk.offset = at + 8;
      container.chunks.push_back(std::move(chunk));
    }
    at = next_chunk(at, header);
  }
}

// The chunks as the index lists them. The index's offsets count from the "movi" identifier or,
// in some writers' files, from the file's start; the first entry tells which. False (and
// nothing taken) when an entry does not point at its chunk inside the "movi" list.
bool read_index(const ByteSource& source, std::uint64_t at, std::uint32_t size, std::uint64_t moviStart,
                std::uint64_t moviEnd, AviContainer& container) {
  // Counts whole entries; a partial one at the end is dropped. read_avi() has checked that the
  // index lies within the file, which bounds the allocation below.
  const std::uint32_t count = size / sizeof(AviIndexEntry);
  std::vector<AviChunk> chunks;
  std::optional<std::uint64_t> base;
  std::vector<std::uint8_t> entries(std::size_t{count} * sizeof(AviIndexEntry));
  if (!source.read(at, entries)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    AviIndexEntry entry{};
    std::memcpy(&entry, entries.data() + std::size_t{i} * sizeof entry, sizeof entry);
    if ((entry.flags & AVIIF_LIST) != 0 || chunk_stream(entry.id) < 0) continue;
    if (!base) {
      // With "movi" at 2000 and the first chunk at 2004, an offset of 4 matches at 2000 + 4. An
      // offset of 2004 is first tried at 4004 and, unless the same id happens to stand there, then
      // matches from 0.
      for (const std::uint64_t candidate : {moviStart, std::uint64_t{0}}) {
        ChunkHeader header;
        if (read_header(source, candidate + entry.offset, moviEnd, header) && header.id == entry.id) {
          base = candidate;
          break;
        }
      }
      if (!base) return false;
    }
    const std::uint64_t chunkAt = *base + entry.offset;
    // One entry out of bounds rejects the whole index, and read_avi() falls back to walk_movi().
    // The sums are 64-bit, so the 32-bit offsets and sizes cannot wrap them.
    if (chunkAt < moviStart || chunkAt + 8 + std::uint64_t{entry.size} > moviEnd) return false;
    AviChunk chunk;
    chunk.id = entry.id;
    chunk.flags = entry.flags;
    chunk.size = entry.size;
    chunk.offset = chunkAt + 8;
    chunks.push_back(std::move(chunk));
  }
  if (chunks.empty()) return false;
  container.chunks = std::move(chunks);
  return true;
}

bool is_side_chunk(std::uint32_t id) {
  // The id's last two characters are its upper 16 bits, so the comparison ignores the stream
  // number: "01pc" matches as well as "00pc". Such palette changes are not samples.
  const std::uint32_t kind = id >> 16;
  return kind == (fourcc("00pc") >> 16);
}

// Gives each stream the indexes of its chunks in container.chunks, and beside them the number of
// the first sample in each chunk. The chunks must therefore not be reordered afterwards. With
// 4-byte samples, chunks of 4000 and 2000 bytes start at samples 0 and 1000, and the length
// becomes 1500.
void assign_samples(AviContainer& container) {
  for (std::size_t i = 0; i < container.chunks.size(); ++i) {
    const int number = chunk_stream(container.chunks[i].id);
    if (number < 0 || static_cast<std::size_t>(number) >= container.streams.size()) continue;
    if (is_side_chunk(container.chunks[i].id)) continue;
    AviStream& stream = container.streams[static_cast<std::size_t>(number)];
    const std::uint64_t first = stream.firstSample.empty()
                                    ? 0
                                    : stream.firstSample.back() +
                                          samples_in_chunk(stream, container.chunks[stream.samples.back()].size);
    stream.samples.push_back(i);
    stream.firstSample.push_back(first);
  }
  // The length is what the file holds, so that no reader is promised samples that are missing.
  for (AviStream& stream : container.streams) {
    std::uint64_t length = 0;
    if (!stream.samples.empty()) {
      length = stream.firstSample.back() + samples_in_chunk(stream, container.chunks[stream.samples.back()].size);
    }
    stream.info.dwLength = static_cast<DWORD>(std::min<std::uint64_t>(length, 0x7FFFFFFF));
  }
}

}  // namespace

bool MemorySource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // Subtracting after the first test, instead of adding offset and length, keeps a huge offset
  // from wrapping past the check.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  if (out.empty()) return true;
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

FileSource::FileSource(HANDLE file) : file_(file) {
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) != 0 && size.QuadPart > 0) size_ = static_cast<std::uint64_t>(size.QuadPart);
}

// Sets the file position before reading, so calls may come in any order, but the position belongs
// to the handle: other users of the same handle find it moved. A file that ends before the request
// is met counts as a failure.
bool FileSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset) return false;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (SetFilePointerEx(file_, position, nullptr, FILE_BEGIN) == 0) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1U << 30));
    DWORD got = 0;
    if (ReadFile(file_, out.data() + done, want, &got, nullptr) == 0 || got == 0) return false;
    done += got;
  }
  return true;
}

// Reads the first two characters as a decimal number: "01wb" gives 1. Ids that do not start with
// two digits, such as "JUNK", give -1, which the walks use to tell stream data from other chunks.
int chunk_stream(std::uint32_t id) {
  const int tens = static_cast<int>(id & 0xFF) - '0';
  const int ones = static_cast<int>((id >> 8) & 0xFF) - '0';
  if (tens < 0 || tens > 9 || ones < 0 || ones > 9) return -1;
  return tens * 10 + ones;
}

// The inverse of chunk_stream() for numbers 0 to 99: stream 12 becomes "12wb" for audio, "12db"
// for uncompressed video and "12dc" for the rest, including video whose format is too short to
// hold a bitmap header.
std::uint32_t data_chunk_id(int number, const AviStream& stream) {
  const char kind[2] = {static_cast<char>('0' + number / 10 % 10), static_cast<char>('0' + number % 10)};
  std::uint32_t type = fourcc("00dc") & 0xFFFF0000U;
  if (stream.info.fccType == streamtypeAUDIO) {
    type = fourcc("00wb") & 0xFFFF0000U;
  } else if (stream.info.fccType == streamtypeVIDEO && stream.format.size() >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER header{};
    std::memcpy(&header, stream.format.data(), sizeof header);
    if (header.biCompression == BI_RGB) type = fourcc("00db") & 0xFFFF0000U;
  }
  return static_cast<std::uint8_t>(kind[0]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(kind[1])) << 8 | type;
}

// A sample size of 0 means that a chunk is one sample whatever its length, and the early return
// also avoids dividing by zero. Otherwise a partial sample is dropped: 10 bytes of 4-byte samples
// count as 2.
std::uint64_t samples_in_chunk(const AviStream& stream, std::uint32_t bytes) {
  if (stream.info.dwSampleSize == 0) return 1;
  return bytes / stream.info.dwSampleSize;
}

// Notes where the "movi" list and the index lie during the walk and reads the chunks afterwards,
// since index offsets cannot be resolved before "movi" is found. Gives nothing when the source is
// not an AVI file or lacks a header list, a "movi" list or streams.
std::optional<AviContainer> read_avi(const ByteSource& source) {
  ChunkHeader riff;
  std::uint8_t form[4];
  if (!read_header(source, 0, source.size(), riff) || riff.id != kRiff || !source.read(8, form) ||
      load32(form) != fourcc("AVI ")) {
    return std::nullopt;
  }
  // A RIFF size beyond the file's end (a file cut short) is read as far as the file goes.
  const std::uint64_t end = std::min<std::uint64_t>(source.size(), 8 + std::uint64_t{riff.size});
  AviContainer container;
  std::optional<std::uint64_t> moviStart;
  std::uint64_t moviEnd = 0;
  std::optional<std::pair<std::uint64_t, std::uint32_t>> index;
  bool haveHeaders = false;
  std::uint64_t at = 12;
  ChunkHeader header;
  while (read_header(source, at, end, header)) {
    // The last chunk of a cut file runs to the end of what there is.
    const std::uint64_t stop = std::min<std::uint64_t>(at + 8 + std::uint64_t{header.size}, end);
    if (header.id == kList && stop >= at + 12) {
      std::uint8_t type[4];
      if (!source.read(at + 8, type)) break;
      if (load32(type) == fourcc("hdrl")) {
        read_header_list(source, at + 12, stop, container);
        haveHeaders = true;
      } else if (load32(type) == fourcc("movi") && !moviStart) {
        // Points at the "movi" identifier, not at the first chunk, because index offsets may count
        // from there; the fallback walk adds 4 to step over it.
        moviStart = at + 8;
        moviEnd = stop;
      }
    } else if (header.id == fourcc("idx1") && stop == at + 8 + std::uint64_t{header.size}) {
      // An index that is cut short is not taken, and the chunks then come from walk_movi().
      index = std::make_pair(at + 8, header.size);
    }
    at = next_chunk(at, header);
  }
  if (!haveHeaders || !moviStart || container.streams.empty()) return std::nullopt;
  if (!index || !read_index(source, index->first, index->second, *moviStart, moviEnd, container)) {
    container.chunks.clear();
    walk_movi(source, *moviStart + 4, moviEnd, 0, container);
  }
  // Has to come last: it needs the complete stream list and the final order of the chunks.
  assign_samples(container);
  return container;
}

}  // namespace norv::platform::movie

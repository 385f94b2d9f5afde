// Writing an AVI file whole: headers, the "movi" list with every chunk in order, the index.
#include <algorithm>
#include <cstring>
#include <limits>

#include "movie/avi_container.h"
#include "movie/avi_layout.h"
#include "win/file.h"

namespace norv::platform::movie {
namespace {

// The RIFF size field has 32 bits and leaves out its own 8-byte header. Taking off 8 keeps the
// whole file, header included, within 32 bits too.
constexpr std::uint64_t kLargestRiff = std::numeric_limits<std::uint32_t>::max() - 8;

// RIFF chunks start at even offsets, so an odd size takes one more byte: 5 becomes 6, and 6 stays
// 6.
std::uint64_t padded(std::uint64_t size) { return size + (size & 1U); }

class Writer {
 public:
  explicit Writer(HANDLE out) : out_(out) {}

  // Writes in pieces of at most 1 GiB, because WriteFile takes a 32-bit count. A piece written
  // short counts as failure, with no retry.
  bool bytes(const void* data, std::size_t size) {
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30));
      DWORD written = 0;
      if (WriteFile(out_, at, want, &written, nullptr) == 0 || written != want) return false;
      at += want;
      size -= want;
    }
    return true;
  }
  bool word(std::uint32_t value) { return bytes(&value, 4); }
  // Cutting the size to 32 bits loses nothing here, since write_avi checks the total before the
  // first header goes out.
  bool header(std::uint32_t id, std::uint64_t size) { return word(id) && word(static_cast<std::uint32_t>(size)); }
  // Takes the data's size, not the file position. The chunk's own size field keeps the unpadded
  // size, while the enclosing list counts the padding.
  bool pad(std::uint64_t size) {
    const std::uint8_t zero = 0;
    return (size & 1U) == 0 || bytes(&zero, 1);
  }

 private:
  HANDLE out_;
};

// Size of a "strl" list without its 8-byte header: 4 for the identifier, then the header, format
// and optional name chunks. It must agree with what write_avi writes for the stream, or readers
// would look for the next list in the wrong place.
std::uint64_t stream_list_size(const AviStream& stream) {
  std::uint64_t size = 4 + 8 + sizeof(AviStreamHeader) + 8 + padded(stream.format.size());
  const std::size_t nameLength = strnlen(stream.info.szName, sizeof stream.info.szName);
  // The extra 1 is the terminating zero. A name "ab" takes 8 + 4 = 12 bytes: three stored and one
  // of padding.
  if (nameLength > 0) size += 8 + padded(nameLength + 1);
  return size;
}

// Turns the in-memory stream information into the on-disk header, where the frame rectangle has
// 16-bit fields.
AviStreamHeader stream_header(const AviStream& stream, std::uint32_t largestChunk) {
  const AVISTREAMINFOA& info = stream.info;
  AviStreamHeader header{};
  header.type = info.fccType;
  header.handler = info.fccHandler;
  header.flags = info.dwFlags;
  header.priority = info.wPriority;
  header.language = info.wLanguage;
  header.initialFrames = info.dwInitialFrames;
  header.scale = info.dwScale;
  header.rate = info.dwRate;
  header.start = info.dwStart;
  header.length = info.dwLength;
  // A suggestion smaller than the largest chunk would mislead a reader that allocates by it, so
  // the larger of the two is stored.
  header.suggestedBufferSize = std::max(info.dwSuggestedBufferSize, largestChunk);
  header.quality = info.dwQuality;
  header.sampleSize = info.dwSampleSize;
  header.frameLeft = static_cast<std::int16_t>(info.rcFrame.left);
  header.frameTop = static_cast<std::int16_t>(info.rcFrame.top);
  header.frameRight = static_cast<std::int16_t>(info.rcFrame.right);
  header.frameBottom = static_cast<std::int16_t>(info.rcFrame.bottom);
  return header;
}

// Describes the movie by its first video stream. With no video stream, the frame time comes from
// the container, and the frame count and picture size stay 0.
AviMainHeader main_header(const AviContainer& container, std::uint32_t largestChunk) {
  AviMainHeader header{};
  header.microSecPerFrame = container.microSecondsPerFrame;
  header.flags = kAvifHasIndex;
  header.streams = static_cast<std::uint32_t>(container.streams.size());
  header.suggestedBufferSize = largestChunk;
  for (const AviStream& stream : container.streams) {
    if (stream.info.fccType != streamtypeVIDEO) continue;
    header.totalFrames = stream.info.dwLength;
    if (stream.info.dwRate != 0) {
      // Scale over rate is seconds per frame: 1 / 25 gives 40000 microseconds, 1001 / 30000 gives
      // 33366. The product needs 64 bits, and a result too large for the field is held at its
      // maximum.
      header.microSecPerFrame = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{stream.info.dwScale} * 1000000 / stream.info.dwRate, 0xFFFFFFFF));
    }
    if (stream.format.size() >= sizeof(BITMAPINFOHEADER)) {
      BITMAPINFOHEADER bitmap{};
      // Copied out rather than cast, because the format is a plain byte vector.
      std::memcpy(&bitmap, stream.format.data(), sizeof bitmap);
      header.width = static_cast<std::uint32_t>(bitmap.biWidth);
      // A negative height marks a picture stored top row first; the main header wants the plain
      // size.
      header.height = static_cast<std::uint32_t>(bitmap.biHeight < 0 ? -bitmap.biHeight : bitmap.biHeight);
    }
    break;
  }
  return header;
}

// Writes one chunk's data, from memory or else from the source in pieces of up to 1 MiB, so a
// large chunk is not loaded whole. readFailed tells a failed read from a failed write, since both
// return false. An empty chunk needs no source.
bool copy_chunk_data(Writer& writer, const AviChunk& chunk, const ByteSource* source, bool& readFailed) {
  if (chunk.inMemory) return writer.bytes(chunk.data.data(), chunk.size);
  std::vector<std::uint8_t> buffer(std::min<std::size_t>(chunk.size, 1 << 20));
  std::uint64_t done = 0;
  while (done < chunk.size) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), chunk.size - done));
    if (source == nullptr || !source->read(chunk.offset + done, std::span(buffer.data(), take))) {
      readFailed = true;
      return false;
    }
    if (!writer.bytes(buffer.data(), take)) return false;
    done += take;
  }
  return true;
}

}  // namespace

// All sizes are worked out first, because headers precede their contents and the output is written
// straight through without seeking back. The calculations and the writes below must therefore
// change together.
HRESULT write_avi(const AviContainer& container, const ByteSource* source, HANDLE out) {
  std::uint64_t hdrlSize = 4 + 8 + sizeof(AviMainHeader);
  for (const AviStream& stream : container.streams) hdrlSize += 8 + stream_list_size(stream);
  // Begins with the 4 bytes of the "movi" identifier. Chunks of 5 and 10 bytes then give 4 + (8 +
  // 6) + (8 + 10) = 36.
  std::uint64_t moviSize = 4;
  std::uint32_t largestChunk = 0;
  std::vector<std::uint32_t> largestOfStream(container.streams.size(), 0);
  for (const AviChunk& chunk : container.chunks) {
    moviSize += 8 + padded(chunk.size);
    largestChunk = std::max(largestChunk, chunk.size);
    const int number = chunk_stream(chunk.id);
    // A chunk whose identifier names no stream of this container still counts towards the overall
    // maximum, but towards no stream's.
    if (number >= 0 && static_cast<std::size_t>(number) < largestOfStream.size()) {
      largestOfStream[static_cast<std::size_t>(number)] = std::max(largestOfStream[static_cast<std::size_t>(number)], chunk.size);
    }
  }
  const std::uint64_t indexSize = container.chunks.size() * sizeof(AviIndexEntry);
  // 4 is for the "AVI " identifier, and each 8 is the header of the part whose size follows it.
  const std::uint64_t riffSize = 4 + 8 + hdrlSize + 8 + moviSize + 8 + indexSize;
  // Refused before the first byte is written, so a movie that is too large leaves the output
  // untouched.
  if (riffSize > kLargestRiff) return AVIERR_FILEWRITE;

  Writer writer(out);
  // From here on ok carries the first failure forward, and the writes after it are skipped.
  bool ok = writer.header(fourcc("RIFF"), riffSize) && writer.word(fourcc("AVI ")) &&
            writer.header(fourcc("LIST"), hdrlSize) && writer.word(fourcc("hdrl")) &&
            writer.header(fourcc("avih"), sizeof(AviMainHeader));
  const AviMainHeader mainHeader = main_header(container, largestChunk);
  ok = ok && writer.bytes(&mainHeader, sizeof mainHeader);
  for (std::size_t i = 0; ok && i < container.streams.size(); ++i) {
    const AviStream& stream = container.streams[i];
    const AviStreamHeader streamHeader = stream_header(stream, largestOfStream[i]);
    ok = writer.header(fourcc("LIST"), stream_list_size(stream)) && writer.word(fourcc("strl")) &&
         writer.header(fourcc("strh"), sizeof streamHeader) && writer.bytes(&streamHeader, sizeof streamHeader) &&
         writer.header(fourcc("strf"), stream.format.size()) &&
         writer.bytes(stream.format.data(), stream.format.size()) && writer.pad(stream.format.size());
    const std::size_t nameLength = strnlen(stream.info.szName, sizeof stream.info.szName);
    if (ok && nameLength > 0) {
      // The stored name may fill its array without a terminating zero, so one is added to a copy.
      std::vector<char> name(stream.info.szName, stream.info.szName + nameLength);
      name.push_back('\0');
      ok = writer.header(fourcc("strn"), name.size()) && writer.bytes(name.data(), name.size()) &&
           writer.pad(name.size());
    }
  }
  ok = ok && writer.header(fourcc("LIST"), moviSize) && writer.word(fourcc("movi"));
  std::vector<AviIndexEntry> index;
  index.reserve(container.chunks.size());
  // Each offset leads to a chunk's header. The first chunk is at 4; if it holds 5 bytes, the next
  // is at 4 + 8 + 6 = 18.
  std::uint64_t offset = 4;  // from the "movi" identifier
  bool readFailed = false;
  for (const AviChunk& chunk : container.chunks) {
    if (!ok) break;
    // The entry holds the unpadded size, as the chunk's header does. Padding shows up only in the
    // offsets.
    index.push_back(AviIndexEntry{chunk.id, chunk.flags, static_cast<std::uint32_t>(offset), chunk.size});
    ok = writer.header(chunk.id, chunk.size) && copy_chunk_data(writer, chunk, source, readFailed) &&
         writer.pad(chunk.size);
    offset += 8 + padded(chunk.size);
  }
  ok = ok && writer.header(fourcc("idx1"), indexSize) &&
       writer.bytes(index.data(), index.size() * sizeof(AviIndexEntry));
  // Checked first, because a failed read also cleared ok and would otherwise be reported as a
  // write error.
  if (readFailed) return AVIERR_FILEREAD;
  return ok ? AVIERR_OK : AVIERR_FILEWRITE;
}

}  // namespace norv::platform::movie

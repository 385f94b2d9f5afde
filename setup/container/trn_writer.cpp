/*
 * Builds a container in a temporary file and puts it at the target path only once it is complete.
 * The layout is a blank header, the deflated data of each added file, the directory, and finally
 * the real header written over the blank one. The first Add or Finish starts the file through
 * Begin, while `position_` and `entries_` collect in memory what the directory and header need.
 * AddBytes and AddFile differ only in the callback that hands Add its pieces. Once writing has
 * gone wrong, `failed_` makes every later call return false.
 */
#include "setup/trn_writer.h"

#include <zlib.h>

#include <cstring>
#include <limits>

#include "win/errors.h"
#include "win/file.h"

namespace setup {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

// A short write counts as failure. `count` must fit a DWORD; callers pass one record or at most
// one piece.
bool WriteAll(HANDLE file, const void* bytes, std::size_t count) {
  DWORD written = 0;
  return WriteFile(file, bytes, DWORD(count), &written, nullptr) && written == count;
}

// `field` must be zeroed beforehand, since no NUL is written: a 259-byte text fits the 260-byte
// field and 260 bytes are refused. A NUL inside the text is refused because the reader would cut
// the name there.
bool CopyName(char (&field)[kTrnNameBytes], const std::string& text) {
  if (text.size() >= kTrnNameBytes || text.find('\0') != std::string::npos) return false;
  std::memcpy(field, text.data(), text.size());
  return true;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32(0, Z_NULL, 0);
  while (!bytes.empty()) {
    // zlib takes the length as a 32-bit uInt, so a larger span has to be fed in pieces.
    const std::size_t piece = std::min<std::size_t>(bytes.size(), kPieceBytes);
    crc = crc32(crc, bytes.data(), uInt(piece));
    bytes = bytes.subspan(piece);
  }
  return std::uint32_t(crc);
}

TrnWriter::TrnWriter(std::string path) : path_(std::move(path)) {}

// Can be called repeatedly: with the file open it does nothing and returns true.
bool TrnWriter::Begin() {
  if (file_.valid() || failed_) return !failed_;
  temporary_.emplace(path_, "trn");
  if (!temporary_->name().empty())
    file_.reset(CreateFileA(temporary_->name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.valid()) {
    temporary_.reset();
    failed_ = true;
    return false;
  }
  // Reserves the header's room, since the directory offset is known only in Finish.
  const TrnHeader placeholder{};
  position_ = sizeof placeholder;
  failed_ = !WriteAll(file_.get(), &placeholder, sizeof placeholder);
  return !failed_;
}

// `next_piece` returns false on a read error and gives an empty piece at the end. Each piece must
// stay valid until the next call. A rejected name writes no data and leaves the writer usable.
template <class Source>
bool TrnWriter::Add(const TrnFileFacts& facts, Source&& next_piece) {
  if (!Begin()) return false;
  TrnEntry entry{};
  if (!CopyName(entry.name, facts.name) || !CopyName(entry.tag, facts.tag)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return false;
  std::vector<Bytef> output(kPieceBytes);
  std::uint64_t size = 0, compressed = 0;
  uLong crc = crc32(0, Z_NULL, 0);
  bool ok = true;
  bool at_end = false;
  while (ok && !at_end) {
    std::span<const std::uint8_t> piece;
    if (!next_piece(piece)) {
      ok = false;
      break;
    }
    at_end = piece.empty();
    size += piece.size();
    crc = crc32(crc, piece.data(), uInt(piece.size()));
    stream.next_in = const_cast<Bytef*>(piece.data());
    stream.avail_in = uInt(piece.size());
    int status = Z_OK;
    // A full output buffer means deflate may hold more, so it is called again. If the output was
    // filled exactly, that extra call may yield nothing and return Z_BUF_ERROR, which is no
    // failure here. At the end the loop goes on until Z_STREAM_END.
    do {
      stream.next_out = output.data();
      stream.avail_out = uInt(output.size());
      status = deflate(&stream, at_end ? Z_FINISH : Z_NO_FLUSH);
      const std::size_t produced = output.size() - stream.avail_out;
      ok = status != Z_STREAM_ERROR && WriteAll(file_.get(), output.data(), produced);
      compressed += produced;
    } while (ok && (stream.avail_out == 0 || (at_end && status != Z_STREAM_END)));
  }
  deflateEnd(&stream);
  constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
  // The container stores sizes and offsets in 32 bits. The sum is where the next file or the
  // directory would start, so it has to fit as well.
  if (ok && (size > kLimit || compressed > kLimit || position_ + compressed > kLimit)) {
    SetLastError(ERROR_FILE_INVALID);
    ok = false;
  }
  if (!ok) {
    // Part of the data may already be in the file while `position_` has not moved, so nothing more
    // may be added.
    failed_ = true;
    return false;
  }
  entry.size = std::uint32_t(size);
  entry.compressed_size = std::uint32_t(compressed);
  entry.runnable = facts.runnable ? 1 : 0;
  entry.crc = std::uint32_t(crc);
  entry.data_offset = std::uint32_t(position_);
  entry.compressed = 1;
  entry.time_low = facts.time.dwLowDateTime;
  entry.time_high = facts.time.dwHighDateTime;
  // The 64-bit version is split in halves: 0x0001000200030004 gives low 0x00030004 and high
  // 0x00010002.
  entry.version_low = std::uint32_t(facts.version);
  entry.version_high = std::uint32_t(facts.version >> 32);
  position_ += compressed;
  entries_.push_back(entry);
  return true;
}

bool TrnWriter::AddBytes(const TrnFileFacts& facts, std::span<const std::uint8_t> bytes) {
  return Add(facts, [&bytes](std::span<const std::uint8_t>& piece) {
    piece = bytes.first(std::min<std::size_t>(bytes.size(), kPieceBytes));
    // Shortens the captured span, so 2.5 MiB come as pieces of 1, 1 and 0.5 MiB and then an empty
    // one that ends Add.
    bytes = bytes.subspan(piece.size());
    return true;
  });
}

bool TrnWriter::AddFile(const TrnFileFacts& facts, const std::string& source) {
  const norv::OwnedHandle input(CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input.valid()) return false;
  std::vector<std::uint8_t> buffer(kPieceBytes);
  const bool ok = Add(facts, [&](std::span<const std::uint8_t>& piece) {
    DWORD got = 0;
    if (!ReadFile(input.get(), buffer.data(), DWORD(buffer.size()), &got, nullptr)) return false;
    // At the end of the file ReadFile succeeds with 0 bytes, which makes the empty piece Add takes
    // as the end.
    piece = std::span<const std::uint8_t>(buffer.data(), got);
    return true;
  });
  return ok;
}

bool TrnWriter::Finish(std::uint32_t build_number) {
  if (!Begin()) return false;
  TrnHeader header{};
  std::memcpy(header.signature, kTrnSignature, sizeof kTrnSignature);
  header.build_number = build_number;
  header.directory_offset = std::uint32_t(position_);
  bool ok = true;
  for (const TrnEntry& entry : entries_) ok = ok && WriteAll(file_.get(), &entry, sizeof entry);
  ok = ok && SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN) == 0 && WriteAll(file_.get(), &header, sizeof header);
  // Closed before the replace, because the handle shares no access. `close()` stands first so that
  // it runs even after a failed write.
  ok = file_.close() && ok;
  ok = ok && SUCCEEDED(temporary_->replace(path_));
  temporary_.reset();
  if (!ok) failed_ = true;
  return ok;
}

}  // namespace setup

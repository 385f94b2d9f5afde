#include "package/entry_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace selfopener {

namespace {

HRESULT last_error() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

EntryInflater::EntryInflater(HANDLE package, std::int64_t data_end) : reader_(package, data_end) {}

HRESULT EntryInflater::Inflate(HANDLE target, const DirectoryEntry& entry, const InflateProgress& progress) {
  head_size_ = 0;
  if (!inflater_.ready() || inflateReset(&inflater_.get()) != Z_OK) return E_FAIL;
  z_stream& stream = inflater_.get();
  // Nothing of an entry that failed is taken for the next one's input.
  stream.next_in = Z_NULL;
  stream.avail_in = 0;
  // The output block is no larger than the largest entry so far needs, and is not zero-filled:
  // every byte of it is written by the inflate before it is used.
  const std::size_t wanted = std::max<std::size_t>(1, std::min<std::uint64_t>(entry.size, kWriteBytes));
  if (output_size_ < wanted) {
    output_ = std::make_unique_for_overwrite<std::uint8_t[]>(wanted);
    output_size_ = wanted;
  }
  std::int64_t at = entry.data_position;
  std::uint32_t unread = entry.compressed_size;
  std::uint64_t written = 0;
  uLong crc = crc32(0, Z_NULL, 0);
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0) {
      // The stream must end inside its stated compressed size.
      if (unread == 0) return E_FAIL;
      const std::span<const std::uint8_t> input = reader_.bytes_at(at, unread);
      if (input.empty()) return GetLastError() == ERROR_HANDLE_EOF ? E_FAIL : last_error();
      at += std::int64_t(input.size());
      unread -= static_cast<std::uint32_t>(input.size());
      // zlib reads the input without writing it.
      stream.next_in = const_cast<Bytef*>(input.data());
      stream.avail_in = static_cast<uInt>(input.size());
    }
    stream.next_out = output_.get();
    stream.avail_out = static_cast<uInt>(output_size_);
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return E_FAIL;
    const std::size_t produced = output_size_ - stream.avail_out;
    // Stop as soon as the output passes the stated size: nothing past it reaches the disk.
    if (written + produced > entry.size) return E_FAIL;
    if (produced > 0) {
      if (head_size_ < kHeadBytes && written == head_size_) {
        const std::size_t more = std::min(kHeadBytes - head_size_, produced);
        std::memcpy(head_.data() + head_size_, output_.get(), more);
        head_size_ += more;
      }
      DWORD put = 0;
      if (!WriteFile(target, output_.get(), static_cast<DWORD>(produced), &put, nullptr) || put != produced)
        return last_error();
      crc = crc32(crc, output_.get(), static_cast<uInt>(produced));
      written += produced;
      if (progress) progress(written);
    }
  }
  // Bytes after the stream's end would be data the directory does not account for.
  if (stream.avail_in != 0 || unread != 0) return E_FAIL;
  if (written != entry.size || crc != entry.checksum) return E_FAIL;
  return S_OK;
}

}  // namespace selfopener

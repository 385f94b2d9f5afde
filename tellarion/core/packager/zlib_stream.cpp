/*
 * Compresses an open file into one zlib stream, block by block, and keeps its CRC-32 and both
 * lengths. CompressStream reads, checksums and deflates, handing each piece of output to a sink;
 * CompressFile is the same with WriteAll as that sink. The first failure ends the work, and output
 * already handed on is not taken back.
 */
#include "packager/zlib_stream.h"

#include <zlib.h>

#include <memory>

#include "win/file.h"

namespace tellarion::packager {

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  // HRESULT_FROM_WIN32 of 0 would be S_OK, so a failure without an error code becomes E_FAIL.
  return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

HRESULT WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so at most 1 GiB goes in one call: 2.5 GiB takes at least
    // three. After a partial write the loop goes on with the rest.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 0x40000000));
    DWORD written = 0;
    // Clears any older error, so a write of zero bytes is not reported with a stale code.
    SetLastError(ERROR_SUCCESS);
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return LastErrorResult();
    bytes = bytes.subspan(written);
  }
  return S_OK;
}

namespace {

struct Deflater {
  z_stream stream{};
  bool open = false;
  ~Deflater() {
    // Runs on every return path, but only after deflateInit has succeeded.
    if (open) deflateEnd(&stream);
  }
};

}  // namespace

HRESULT CompressStream(HANDLE source, const StreamSink& sink, const std::atomic<bool>* cancel,
                       std::atomic<std::uint64_t>* bytes_read, StreamResult* result) {
  *result = {};
  Deflater deflater;
  if (deflateInit(&deflater.stream, 9) != Z_OK) return E_FAIL;
  deflater.open = true;
  const auto input = std::make_unique_for_overwrite<std::uint8_t[]>(kCompressBlock);
  const auto output = std::make_unique_for_overwrite<std::uint8_t[]>(kCompressBlock);
  std::uint32_t checksum = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  bool finished = false;
  z_stream& z = deflater.stream;
  while (!finished) {
    // Looked at once per block, so a cancel takes effect before the next read.
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return E_ABORT;
    DWORD read = 0;
    SetLastError(ERROR_SUCCESS);
    if (!ReadFile(source, input.get(), static_cast<DWORD>(kCompressBlock), &read, nullptr)) return LastErrorResult();
    result->source_bytes += read;
    if (result->source_bytes > 0xFFFFFFFFull) return E_FAIL;  // the directory holds 32-bit sizes
    // Added to and never reset here, so one counter can run on over several files.
    if (bytes_read != nullptr) bytes_read->fetch_add(read, std::memory_order_relaxed);
    checksum = static_cast<std::uint32_t>(crc32(checksum, input.get(), read));
    z.next_in = input.get();
    z.avail_in = read;
    // A read of zero bytes marks the end. A disk file of 2500000 bytes gives reads of 1024000,
    // 1024000, 452000 and 0, and the last one finishes the stream. An empty file still yields a
    // valid stream, with checksum 0.
    const int flush = read == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = output.get();
      z.avail_out = static_cast<uInt>(kCompressBlock);
      const int status = deflate(&z, flush);
      // Z_BUF_ERROR is harmless: it comes when the previous call exactly filled the output and
      // nothing was left to write.
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return E_FAIL;
      const std::size_t produced = kCompressBlock - z.avail_out;
      if (produced > 0) {
        if (const HRESULT hr = sink({output.get(), produced}); FAILED(hr)) return hr;
        result->compressed_bytes += produced;
        if (result->compressed_bytes > 0xFFFFFFFFull) return E_FAIL;
      }
      if (status == Z_STREAM_END) finished = true;
    } while (z.avail_out == 0 || (flush == Z_FINISH && !finished));
  }
  result->checksum = checksum;
  return S_OK;
}

HRESULT CompressFile(HANDLE target, HANDLE source, const std::atomic<bool>* cancel,
                     std::atomic<std::uint64_t>* bytes_read, StreamResult* result) {
  return CompressStream(source, [target](std::span<const std::uint8_t> bytes) { return WriteAll(target, bytes); },
                        cancel, bytes_read, result);
}

}  // namespace tellarion::packager

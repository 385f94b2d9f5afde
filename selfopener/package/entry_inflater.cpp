#include "package/entry_inflater.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "norv/inflate_stream.h"

namespace selfopener {

namespace {

constexpr std::size_t kBlockBytes = 1024000;

HRESULT last_error() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

HRESULT InflateEntry(HANDLE package, HANDLE target, const DirectoryEntry& entry, const InflateProgress& progress) {
  LARGE_INTEGER to{};
  to.QuadPart = entry.data_position;
  if (!SetFilePointerEx(package, to, nullptr, FILE_BEGIN)) return last_error();
  norv::InflateStream inflater;
  if (!inflater.ready()) return E_FAIL;
  z_stream& stream = inflater.get();
  // Blocks no larger than the entry needs, and not zero-filled first: every byte is written by
  // the read or the inflate before it is used, and a small file would otherwise clear a
  // megabyte of fresh memory twice over.
  const std::size_t input_size = std::max<std::size_t>(1, std::min<std::size_t>(entry.compressed_size, kBlockBytes));
  const std::size_t output_size = std::max<std::size_t>(1, std::min<std::uint64_t>(entry.size, kBlockBytes));
  const auto input = std::make_unique_for_overwrite<Bytef[]>(input_size);
  const auto output = std::make_unique_for_overwrite<Bytef[]>(output_size);
  std::uint32_t unread = entry.compressed_size;
  std::uint64_t written = 0;
  uLong crc = crc32(0, Z_NULL, 0);
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0) {
      // The stream must end inside its stated compressed size.
      if (unread == 0) return E_FAIL;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(unread, input_size));
      DWORD got = 0;
      if (!ReadFile(package, input.get(), want, &got, nullptr)) return last_error();
      if (got != want) return E_FAIL;
      unread -= got;
      stream.next_in = input.get();
      stream.avail_in = got;
    }
    stream.next_out = output.get();
    stream.avail_out = static_cast<uInt>(output_size);
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return E_FAIL;
    const std::size_t produced = output_size - stream.avail_out;
    // Stop as soon as the output passes the stated size: nothing past it reaches the disk.
    if (written + produced > entry.size) return E_FAIL;
    if (produced > 0) {
      DWORD put = 0;
      if (!WriteFile(target, output.get(), static_cast<DWORD>(produced), &put, nullptr) || put != produced)
        return last_error();
      crc = crc32(crc, output.get(), static_cast<uInt>(produced));
      written += produced;
      if (progress) progress(written);
    }
  }
  // Bytes after the stream's end would be data the directory does not account for.
  if (stream.avail_in != 0 || unread != 0) return E_FAIL;
  if (written != entry.size || crc != entry.checksum) return E_FAIL;
  if (!SetEndOfFile(target)) return last_error();
  return S_OK;
}

}  // namespace selfopener

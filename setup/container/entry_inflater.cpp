// SmallBufUncomp: one container entry inflated into an open file, at most 1 MiB in and 1 MiB out
// at a time, checked for size as it goes and for CRC-32 at the end.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <vector>

#include "norv/inflate_stream.h"
#include "setup/debug_log.h"
#include "setup/install_container.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"

namespace setup {

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

std::atomic<int> last_inflate_error{0};

std::optional<std::vector<Bytef>> Allocate(std::size_t size) {
  try {
    return std::vector<Bytef>(size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

HRESULT Fail(InflateError error) {
  last_inflate_error = error;
  DebugLogF("inflate error %d", int(error));
  return error == kLastWriteDiskFull || error == kWriteDiskFull ? HRESULT(ERROR_DISK_FULL) : E_FAIL;
}

bool DiskFull() {
  const DWORD error = GetLastError();
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// Writes the first `count` bytes of `output`, adds them to the CRC and reports them to the window.
bool WritePiece(HANDLE destination, const std::vector<Bytef>& output, std::size_t count, HWND window, uLong& crc) {
  DWORD written = 0;
  if (!WriteFile(destination, output.data(), DWORD(count), &written, nullptr) || written != count) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  if (window != nullptr) PostMessageA(window, kProgressMessage, 0, LPARAM(count));
  crc = crc32(crc, output.data(), uInt(count));
  return true;
}

}  // namespace

int LastInflateError() { return last_inflate_error; }

HRESULT SmallBufUncomp(HANDLE destination, std::uint32_t compressed_size, std::uint32_t expected_size,
                       std::uint32_t expected_crc, HWND window, std::uint32_t data_offset,
                       InstallContainerReader& reader) {
  last_inflate_error = kInflateOk;
  uLong crc = crc32(0, Z_NULL, 0);
  norv::InflateStream inflater;
  if (!inflater.ready()) return Fail(kInflateFailed);
  z_stream& stream = inflater.get();

  auto input = Allocate(std::min<std::size_t>(compressed_size, kPieceBytes));
  if (!input) return Fail(kInputBufferFailed);
  std::uint32_t unread = compressed_size;
  DWORD got = 0;
  if (!input->empty() && !reader.Read(input->data(), DWORD(input->size()), &got, data_offset)) return Fail(kFirstReadFailed);
  if (input->empty()) DebugLog("read 0 bytes of an empty entry");
  unread -= std::uint32_t(input->size());
  stream.next_in = input->data();
  stream.avail_in = uInt(input->size());

  // An entry smaller than a piece needs room for itself and one byte more, which shows a stream
  // that runs past the stored size.
  auto output = Allocate(std::min<std::size_t>(std::size_t{expected_size} + 1, kPieceBytes));
  if (!output) return Fail(kOutputBufferFailed);
  std::uint64_t total = 0;
  stream.next_out = output->data();
  stream.avail_out = uInt(output->size());

  while (true) {
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t held = output->size() - stream.avail_out;
    // Nothing past the stored size is ever written: a bad entry cannot fill the disk.
    if (total + held > expected_size) return Fail(kSizeMismatch);
    if (status == Z_STREAM_END) {
      if (total + held != expected_size) return Fail(kSizeMismatch);
      if (held > 0 && !WritePiece(destination, *output, held, window, crc))
        return Fail(DiskFull() ? kLastWriteDiskFull : kLastWriteFailed);
      if (expected_crc != 0 && crc != expected_crc) return Fail(kCrcMismatch);
      if (!SetEndOfFile(destination)) return Fail(kLastWriteFailed);
      return S_OK;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return Fail(kInflateFailed);
    if (stream.avail_out == 0) {
      if (!WritePiece(destination, *output, held, window, crc)) return Fail(DiskFull() ? kWriteDiskFull : kWriteFailed);
      total += held;
      stream.next_out = output->data();
      stream.avail_out = uInt(output->size());
    }
    if (stream.avail_in == 0) {
      // The stream must end within its compressed size; reading on would take another entry's bytes.
      if (unread == 0) return Fail(kLaterReadFailed);
      const DWORD piece = DWORD(std::min<std::size_t>(unread, input->size()));
      if (!reader.Read(input->data(), piece, &got, -1)) return Fail(kLaterReadFailed);
      unread -= piece;
      stream.next_in = input->data();
      stream.avail_in = piece;
    } else if (status == Z_BUF_ERROR && stream.avail_out != 0) {
      return Fail(kInflateFailed);
    }
  }
}

}  // namespace setup

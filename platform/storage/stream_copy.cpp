/*
 * Moves up to cb bytes through one reused buffer, alternating Read and Write until the count is
 * met, the source runs dry or a call fails. Both totals are reported on the way out, after a
 * failure too.
 */
#include "storage/stream_copy.h"

#include <algorithm>
#include <vector>

namespace norv::platform::storage {

HRESULT copy_between_streams(IStream* source, IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                             ULARGE_INTEGER* pcbWritten) {
  if (pcbRead) pcbRead->QuadPart = 0;
  if (pcbWritten) pcbWritten->QuadPart = 0;
  if (target == nullptr) return STG_E_INVALIDPOINTER;
  // The buffer is never larger than 64 KiB; cb of 100 allocates 100 bytes, and cb of 0 skips the
  // loop and returns S_OK.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(cb.QuadPart, 1 << 16)));
  std::uint64_t read_total = 0;
  std::uint64_t written_total = 0;
  HRESULT hr = S_OK;
  while (read_total < cb.QuadPart) {
    auto want = static_cast<ULONG>(std::min<std::uint64_t>(chunk.size(), cb.QuadPart - read_total));
    ULONG got = 0;
    hr = source->Read(chunk.data(), want, &got);
    // A successful read of zero bytes ends the copy with the read's own code, so a source shorter
    // than cb is no error.
    if (FAILED(hr) || got == 0) break;
    read_total += got;
    ULONG put = 0;
    hr = target->Write(chunk.data(), got, &put);
    written_total += put;
    if (FAILED(hr)) break;
    if (put < got) {
      hr = STG_E_MEDIUMFULL;
      break;
    }
  }
  if (pcbRead) pcbRead->QuadPart = read_total;
  if (pcbWritten) pcbWritten->QuadPart = written_total;
  return hr;
}

}  // namespace norv::platform::storage

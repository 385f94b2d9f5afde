/*
 * Stores stream data in numbered 512-byte sectors of a temporary file and finally moves that file
 * over a target. A caller's chain of sector numbers is first extended from a running counter;
 * reads and writes then address bytes by their position in the chain, and for_each_run turns them
 * into file ranges. Chains belong to the callers, and a range must be covered by grow before it is
 * used.
 */
#include "storage/pending_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "storage/share_locks.h"

namespace norv::platform::storage {

namespace {

// Sector numbers from here up are the allocation table's markers.
constexpr std::uint32_t kFirstMarker = 0xFFFFFFFA;

// Widened before the multiplication, as offsets can pass 32 bits: sector 0 lies at 512, sector
// 8388607 at 4294967296.
std::uint64_t sector_offset(std::uint32_t sector) {
  return (std::uint64_t(sector) + 1) * PendingImage::kSectorSize;
}

}  // namespace

HRESULT PendingImage::create_beside(const std::filesystem::path& target, DWORD mode, mode_t permissions,
                                    std::unique_ptr<PendingImage>* out) {
  HostTemporaryFile temporary(target);
  const int fd = temporary.take_descriptor();
  if (fd < 0) return hresult_from_errno(errno, STG_E_ACCESSDENIED);
  // From here the image owns both the file and its descriptor, so a failed share claim below
  // cleans up both.
  std::unique_ptr<PendingImage> image(new PendingImage(std::move(temporary), FileLockBytes::adopt_fd(fd)));
  ::fchmod(fd, permissions);
  HRESULT hr = lock_for_sharing(fd, mode);
  if (FAILED(hr)) return hr;
  *out = std::move(image);
  return S_OK;
}

HRESULT PendingImage::grow(std::vector<std::uint32_t>& chain, std::uint64_t size) {
  // Rounded up: 1300 bytes need (1300 + 511) / 512 = 3 sectors.
  const std::uint64_t need = (size + kSectorSize - 1) / kSectorSize;
  if (need <= chain.size()) return S_OK;
  const std::uint64_t more = need - chain.size();
  // Handed-out numbers stay below the markers. This and the reserve come before a number is taken,
  // so chain contents and counter are intact on failure.
  if (more > kFirstMarker - next_sector_) return STG_E_MEDIUMFULL;
  try {
    chain.reserve(static_cast<std::size_t>(need));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  // Sectors past the end of the file read as zeros until they are written.
  for (std::uint64_t i = 0; i < more; ++i) chain.push_back(next_sector_++);
  return S_OK;
}

template <typename Piece>
HRESULT PendingImage::for_each_run(std::span<const std::uint32_t> chain, std::uint64_t offset, std::uint64_t length,
                                   Piece piece) const {
  // For chain {4, 5, 9}, offset 600 and length 900, index 1 and within 88 give 424 bytes at 3160,
  // then sector 9 gives 476 bytes at 5120. Sector 9 does not follow 5, so the run breaks there.
  std::size_t index = static_cast<std::size_t>(offset / kSectorSize);
  std::uint64_t within = offset % kSectorSize;
  while (length > 0) {
    if (index >= chain.size()) return STG_E_READFAULT;
    std::size_t last = index;
    while (last + 1 < chain.size() && chain[last + 1] == chain[last] + 1 &&
           (std::uint64_t(last + 1 - index) * kSectorSize - within) < length)
      ++last;
    const std::uint64_t run = std::min<std::uint64_t>(length, std::uint64_t(last + 1 - index) * kSectorSize - within);
    HRESULT hr = piece(sector_offset(chain[index]) + within, run);
    if (FAILED(hr)) return hr;
    length -= run;
    index = last + 1;
    within = 0;
  }
  return S_OK;
}

HRESULT PendingImage::write(std::span<const std::uint32_t> chain, std::uint64_t offset,
                            std::span<const std::uint8_t> in) {
  const std::uint8_t* from = in.data();
  return for_each_run(chain, offset, in.size(), [&](std::uint64_t at, std::uint64_t run) {
    ULONG done = 0;
    HRESULT hr = file_->WriteAt(ULARGE_INTEGER{.QuadPart = at}, from, static_cast<ULONG>(run), &done);
    if (SUCCEEDED(hr) && done != run) hr = STG_E_WRITEFAULT;
    from += run;
    return hr;
  });
}

HRESULT PendingImage::read(std::span<const std::uint32_t> chain, std::uint64_t size, std::uint64_t offset,
                           std::span<std::uint8_t> out, std::size_t* done) const {
  *done = 0;
  if (offset >= size) return S_OK;
  // Clipped to the stream's end: size 1000, offset 900 and a buffer of 200 give 100 bytes.
  const std::uint64_t length = std::min<std::uint64_t>(out.size(), size - offset);
  std::uint8_t* to = out.data();
  HRESULT hr = for_each_run(chain, offset, length, [&](std::uint64_t at, std::uint64_t run) {
    ULONG got = 0;
    HRESULT result = file_->ReadAt(ULARGE_INTEGER{.QuadPart = at}, to, static_cast<ULONG>(run), &got);
    // Sectors handed out but never written lie past the end of the file: they hold zeros.
    if (SUCCEEDED(result) && got < run) std::fill(to + got, to + run, std::uint8_t{0});
    to += run;
    return result;
  });
  // On failure the count stays 0, even if some runs were already read into the buffer.
  if (SUCCEEDED(hr)) *done = static_cast<std::size_t>(length);
  return hr;
}

HRESULT PendingImage::zero(std::span<const std::uint32_t> chain, std::uint64_t from, std::uint64_t to) {
  static const std::uint8_t zeros[kSectorSize * 8] = {};
  while (from < to) {
    // Goes out in pieces of at most 4096 bytes: 5000 zeros take one of 4096 and one of 904.
    const std::uint64_t piece = std::min<std::uint64_t>(to - from, sizeof zeros);
    HRESULT hr = write(chain, from, std::span(zeros, static_cast<std::size_t>(piece)));
    if (FAILED(hr)) return hr;
    from += piece;
  }
  return S_OK;
}

HRESULT PendingImage::trim() {
  // With 3 sectors handed out the length becomes (3 + 1) * 512 = 2048, header included; a shorter
  // file is lengthened to it.
  return file_->SetSize(ULARGE_INTEGER{.QuadPart = sector_offset(next_sector_)});
}

HRESULT PendingImage::replace(const std::filesystem::path& target) {
  // Flushed first, so that the target's name does not come to stand for data not yet on disk.
  HRESULT hr = file_->Flush();
  if (FAILED(hr)) return hr;
  if (!temporary_.replace(target)) return hresult_from_errno(errno, STG_E_WRITEFAULT);
  return S_OK;
}

}  // namespace norv::platform::storage

// The next image of an open compound file, filled while the file is being changed: a temporary
// file beside it whose sectors receive the bytes of large streams as they are written, so that a
// save only adds the directory and allocation tables and renames it into place. Each stream
// bytes are therefore written to disk once.
//
// Sector n of the image lies at byte (n + 1) * 512, as in the finished file; the header sector
// in front of it is written by the save. Sectors are handed out at the end and never reused:
// a sector a stream gave up stays unused until the save marks it free.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "norv/host_temporary_file.h"
#include "storage/file_lock_bytes.h"

namespace norv::platform::storage {

class PendingImage {
 public:
  static constexpr std::uint32_t kSectorSize = 512;

  // A new, empty image beside `target`, with `permissions` and the share rights of `mode`.
  static HRESULT create_beside(const std::filesystem::path& target, DWORD mode, mode_t permissions,
                               std::unique_ptr<PendingImage>* out);
  PendingImage(const PendingImage&) = delete;
  PendingImage& operator=(const PendingImage&) = delete;

  const ComRef<FileLockBytes>& bytes() const { return file_; }
  // Sectors handed out so far; the save places everything else behind them.
  std::uint32_t sector_count() const { return next_sector_; }

  // Adds sectors at the end of `chain` until it holds `size` bytes.
  HRESULT grow(std::vector<std::uint32_t>& chain, std::uint64_t size);
  HRESULT write(std::span<const std::uint32_t> chain, std::uint64_t offset, std::span<const std::uint8_t> in);
  // Reads what lies inside `size`, the stream's length, from `offset`.
  HRESULT read(std::span<const std::uint32_t> chain, std::uint64_t size, std::uint64_t offset,
               std::span<std::uint8_t> out, std::size_t* done) const;
  // Writes zeros over [from, to) of the chain.
  HRESULT zero(std::span<const std::uint32_t> chain, std::uint64_t from, std::uint64_t to);

  // Cuts off whatever a failed save left behind the handed-out sectors.
  HRESULT trim();
  // Makes the finished image durable and moves it over `target`; the file is the target's then.
  HRESULT replace(const std::filesystem::path& target);

 private:
  PendingImage(HostTemporaryFile temporary, ComRef<FileLockBytes> file)
      : temporary_(std::move(temporary)), file_(std::move(file)) {}

  // Calls `piece` for each run of consecutive sectors under [offset, offset + length) of the
  // chain, with the file offset and the length of the run.
  template <typename Piece>
  HRESULT for_each_run(std::span<const std::uint32_t> chain, std::uint64_t offset, std::uint64_t length,
                       Piece piece) const;

  // Removed unless it has become the target.
  HostTemporaryFile temporary_;
  ComRef<FileLockBytes> file_;
  std::uint32_t next_sector_ = 0;
};

}  // namespace norv::platform::storage

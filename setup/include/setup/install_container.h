// Reading the install container: `InstallContainerReader` opens "Data.trn", keeps its header and
// directory, reads its bytes through a sector-aligned buffer of 40 clusters over unbuffered file
// access (plain reads for a path without a drive letter), and finds entries by name and folder
// tag; `SmallBufUncomp` inflates one entry into an open file in 1 MiB pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "norv/owned_handle.h"
#include "setup/list.h"
#include "setup/trn_format.h"
#include "win/types.h"

namespace setup {

// The progress message the inflater posts to the installer window: lParam = bytes written.
inline constexpr UINT kProgressMessage = 0x0400 + 9;  // WM_USER+9

class InstallContainerReader {
 public:
  InstallContainerReader();
  ~InstallContainerReader();
  InstallContainerReader(const InstallContainerReader&) = delete;
  InstallContainerReader& operator=(const InstallContainerReader&) = delete;

  // Opens the container at `path` (closing one already open) and reads its header and directory:
  // S_OK, or E_FAIL when it cannot be opened, its header is short or its drive's geometry cannot
  // be read. A directory cut in the middle of a record ends before that record. Entries whose
  // name or tag has no NUL are left out; entries whose data would lie outside the file are kept
  // with their compressed flag cleared, so that nobody installs them.
  HRESULT Open(const std::string& path);
  // Opens the same path again after a change of medium or a read error, with a new handle.
  HRESULT Reopen();
  // Copies `count` bytes from file offset `offset` (-1: from where the last read ended) into
  // `buffer`; FALSE when the bytes are not all there. `bytes_read` gets `count` on success.
  BOOL Read(void* buffer, DWORD count, DWORD* bytes_read, std::int64_t offset);
  // Copies the first matching entry into `entry`: 1 found, 0 not. A name matches without regard
  // to case; the tag matches when it is null, a system folder macro ("SYSTEMDIR", "FONTDIR",
  // "DRIVERDIR", "WINDOWSDIR") or " ", or when it equals the entry's tag without case.
  int Find(const char* name, const char* tag, TrnEntry& entry);
  int Check() const { return 1; }
  void Close();

  bool is_open() const { return file_.valid(); }
  bool buffered_mode() const { return buffered_mode_; }
  const std::string& path() const { return path_; }
  const TrnHeader& header() const { return header_; }
  const List<TrnEntry>& directory() const { return directory_; }
  // CRC-32 of every directory record read, in order.
  std::uint32_t directory_crc() const { return directory_crc_; }
  // The size of the read buffer and of a sector (0 in buffered mode).
  std::size_t buffer_size() const { return buffer_size_; }
  std::size_t sector_size() const { return sector_size_; }

 private:
  bool ComputeBufferSize(const std::string& path);
  bool Fill(std::int64_t aligned_offset);
  void ReadDirectory();

  struct Buffer;
  std::string path_;
  norv::OwnedHandle file_;
  TrnHeader header_{};
  List<TrnEntry> directory_;
  std::uint32_t directory_crc_ = 0;
  std::unique_ptr<Buffer> buffer_;
  std::size_t buffer_size_ = 0;
  std::size_t sector_size_ = 0;
  std::int64_t buffer_start_ = -1;
  std::size_t buffer_valid_ = 0;
  std::int64_t cursor_ = 0;
  bool buffered_mode_ = false;
};

// Inflates the entry whose zlib stream of `compressed_size` bytes starts at `data_offset` into
// `destination` (from its current position; its end is set after the bytes), posting
// kProgressMessage to `window` (when there is one) after each piece written. 0 on success; 112
// (ERROR_DISK_FULL) when the destination's disk is full; E_FAIL otherwise. Each failure leaves its
// number (InflateError) in LastInflateError(). Output is never written past `expected_size`.
HRESULT SmallBufUncomp(HANDLE destination, std::uint32_t compressed_size, std::uint32_t expected_size,
                       std::uint32_t expected_crc, HWND window, std::uint32_t data_offset,
                       InstallContainerReader& reader);

enum InflateError : int {
  kInflateOk = 0,
  kInputBufferFailed = 1,
  kFirstReadFailed = 2,
  kOutputBufferFailed = 3,
  kSizeMismatch = 4,
  kLastWriteDiskFull = 5,
  kLastWriteFailed = 6,
  kWriteDiskFull = 7,
  kWriteFailed = 8,
  kLaterReadFailed = 9,
  kCrcMismatch = 10,
  kInflateFailed = 11,
};
// The error of the last SmallBufUncomp call in the process.
int LastInflateError();

}  // namespace setup

// Making an install container, for the tool that builds install media: each file is deflated
// into one zlib stream behind the header, the directory follows the last stream, and the header
// is written last. The container is written to a temporary file beside the target and renamed
// over it only when it is complete.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "setup/trn_format.h"
#include "win/types.h"

namespace setup {

struct TrnFileFacts {
  std::string name;            // fewer than 260 characters each
  std::string tag;
  FILETIME time{};             // last write
  std::uint64_t version = 0;   // product version (dwProductVersionMS in the high half), 0: none
  bool runnable = false;       // its owner may run it as a program
};

class TrnWriter {
 public:
  // Starts a container that Finish() will put at `path` (a Windows path).
  explicit TrnWriter(std::string path);
  TrnWriter(const TrnWriter&) = delete;
  TrnWriter& operator=(const TrnWriter&) = delete;

  // Adds the bytes of `source` (a Windows path), or `bytes`. False (with the last error set) on a
  // read or write failure, a name or tag of 260 characters or more, or a file of 4 GB or more.
  bool AddFile(const TrnFileFacts& facts, const std::string& source);
  bool AddBytes(const TrnFileFacts& facts, std::span<const std::uint8_t> bytes);
  // Writes the directory and the header and renames the container into place.
  bool Finish(std::uint32_t build_number);
  // The entries added so far, in order.
  const std::vector<TrnEntry>& entries() const { return entries_; }

 private:
  bool Begin();
  template <class Source>
  bool Add(const TrnFileFacts& facts, Source&& next_piece);

  std::string path_;
  std::optional<norv::TemporaryFile> temporary_;  // from the first write on
  norv::OwnedHandle file_;  // declared after the temporary file: closed before it goes
  std::uint64_t position_ = 0;
  std::vector<TrnEntry> entries_;
  bool failed_ = false;
};

// The CRC-32 (zlib's) of `bytes`.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace setup

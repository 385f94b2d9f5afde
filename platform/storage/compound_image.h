// A compound file as it is on disk, read and checked in full when opened: header, DIFAT, FAT,
// mini FAT and directory tree, and where every stream's bytes are. A damaged file (a cyclic or
// out-of-range chain, sectors used twice, a stream longer than its chain, a directory entry
// reached twice, a truncated file) is refused with STG_E_DOCFILECORRUPT, so later reads only
// ever touch bytes that were proven to be inside the file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "storage/cfb_format.h"
#include "storage/com_ref.h"
#include "win/storage.h"

namespace norv::platform::storage {

// The sectors (or mini sectors) that hold a stream, as many as its size needs.
struct Extent {
  bool mini = false;
  std::vector<std::uint32_t> sectors;
};

struct ImageEntry {
  std::u16string name;
  cfb::EntryType type = cfb::EntryType::kUnused;
  GUID clsid = GUID_NULL;
  std::uint32_t state_bits = 0;
  std::uint64_t created = 0;
  std::uint64_t modified = 0;
  std::uint64_t size = 0;
  Extent extent;
  // Index of the parent storage in entries(); the root has none.
  std::size_t parent = 0;
};

class CompoundImage {
 public:
  // Nesting deeper than this is refused as damage (it only comes from crafted files).
  static constexpr std::size_t kMaxDepth = 256;

  // STG_E_FILEALREADYEXISTS when the bytes are not a compound file at all,
  // STG_E_DOCFILECORRUPT when they are a damaged one.
  static HRESULT open(ComRef<ILockBytes> bytes, std::unique_ptr<CompoundImage>* out);

  // The root first, every storage before its children.
  const std::vector<ImageEntry>& entries() const { return entries_; }
  std::uint16_t major_version() const { return major_version_; }

  // Reads up to out.size() bytes of a stream of `size` bytes from `offset`.
  HRESULT read(const Extent& extent, std::uint64_t size, std::uint64_t offset, std::span<std::uint8_t> out,
               std::size_t* done) const;

 private:
  class Loader;
  HRESULT read_run(std::uint64_t file_offset, std::span<std::uint8_t> out) const;
  std::uint64_t sector_offset(std::uint32_t sector) const { return (std::uint64_t(sector) + 1) << sector_shift_; }

  ComRef<ILockBytes> bytes_;
  std::uint16_t major_version_ = 3;
  std::uint32_t sector_shift_ = 9;
  std::vector<std::uint32_t> mini_container_;  // regular sectors of the mini stream
  std::vector<ImageEntry> entries_;
};

}  // namespace norv::platform::storage

// One file that goes into a package, and the kinds the packager sorts files into.
#pragma once

#include <cstdint>
#include <string>

#include "win/kernel.h"

namespace tellarion::catalog {

// Kind bits of a package file. The shipped forms mark a file of the content catalog.
enum PackageKind : std::uint32_t {
  kKindShow = 1,
  kKindSound = 2,
  kKindMusic = 4,
  kKindContainer = 8,  // colour, fade or effect
  kKindPicture = 16,
  kKindOther = 32,
  kKindShippedSound = 128,
  kKindShippedMusic = 256,
  kKindShippedContainer = 512,
  kKindShippedPicture = 1024,
  kKindSharedLibrary = 2048,
  kKindSystemLibrary = 4096,
  kKindProgramLibrary = 8192,
  kKindProgram = 16384,  // executable or driver
};

// Names are Windows paths of at most 259 characters: a longer one names another file once cut,
// so it is refused where it would be stored.
inline constexpr std::size_t kLongestName = 259;

struct PackageEntry {
  std::string source_name;   // as the packager gave it (relative to the show's folder)
  std::string source_path;   // the file read; a temporary file once converted
  std::string package_name;  // the path inside the package, beginning with "\"
  std::uint32_t kind = 0;
  FILETIME time{};            // last write
  std::uint64_t version = 0;  // product version, 0 when the file has none
  std::uint32_t data_position = 0;
  std::uint32_t checksum = 0;         // CRC-32 of the source
  std::uint32_t compressed_size = 0;  // the estimate before packing, the stream length after
  std::uint32_t size = 0;             // source length
  bool fit_to_screen = false;         // the item is scaled to the screen anyway
};

}  // namespace tellarion::catalog

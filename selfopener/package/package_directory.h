// The directory at the end of a self-opening package, read without trusting any of it: every
// count, offset, size and name is checked against the file before the opener acts on it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "win/file.h"

namespace selfopener {

// The opener's message numbers (its string table).
enum OpenerMessage : int {
  kMessageNone = 0,
  kMessageReadingList = 1,     // "Error reading archive list"
  kMessageDecompressing = 2,   // "Error decompressing file:"
  kMessageOpening = 3,         // "Error opening archive"
  kMessageScanning = 4,        // "Error scanning archive"
  kMessageCreatingFolders = 6, // "Error creating directory structure"
  kMessageCreatingFile = 7,    // "Error creating file:"
  kMessageNoPlayer = 10,       // "You must have the Tellarion Player installed to view this show"
  kMessagePlayerStart = 11,    // "Unable to run the Tellarion Player"
};

inline constexpr std::uint32_t kFlagShow = 1;
inline constexpr std::uint32_t kFlagsPackedSound = 2 | 4;
inline constexpr std::uint32_t kFlagsInstaller = 0x4000;

// A directory larger than this is not one the packager writes.
inline constexpr std::int64_t kLargestDirectory = 16 * 1024 * 1024;
// Deflate cannot shrink data by more than about 1032 to 1: a stated size beyond that ratio
// does not fit the stream that claims it.
inline constexpr std::uint64_t kLargestInflateRatio = 1032;

struct DirectoryEntry {
  std::uint32_t flags = 0;
  std::int64_t data_position = 0;   // from the start of the file
  FILETIME time{};
  std::string name;                 // checked relative path, "\" between its parts
  std::uint32_t size = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t checksum = 0;

  bool is_installer() const { return flags == kFlagsInstaller; }
  bool is_show() const { return !is_installer() && (flags & kFlagShow) != 0; }
  bool is_packed_sound() const { return !is_installer() && (flags & kFlagsPackedSound) != 0; }
};

struct PackageDirectory {
  std::vector<DirectoryEntry> entries;
  std::uint64_t total_size = 0;
  bool carries_player = false;
  std::int64_t data_end = 0;  // where the entries' data ends: the directory's position
};

// Parses the directory bytes (header to, not including, the trailing offset) of a file of
// `file_length` bytes whose directory starts at `directory_position`. False on anything that
// does not fit: the magic, a zero or impossible count, a name that is unsafe, data outside the
// stretch between the opener stub and the directory, stated sizes no stream can hold.
bool ParsePackageDirectory(std::span<const std::uint8_t> bytes, std::int64_t file_length,
                           std::int64_t directory_position, PackageDirectory* directory);

// Reads the directory of an open package. Answers kMessageNone, kMessageScanning (a seek or
// read of the file failed; the last error holds why) or kMessageReadingList.
int ReadPackageDirectory(HANDLE package, PackageDirectory* directory);

}  // namespace selfopener

// The RIFF WAVE file steps that the package sound writer and the opener's packed sound file
// share: whole reads and writes on a runtime file descriptor, walking chunks (with their pad
// bytes) and patching the two sizes of a written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "win/crt.h"

namespace tellarion::riff {

// Origins of _lseek.
inline constexpr int kFromStart = 0;
inline constexpr int kFromHere = 1;
inline constexpr int kFromEnd = 2;

inline bool ReadExactly(int file, void* buffer, std::size_t bytes) {
  return _read(file, buffer, static_cast<unsigned>(bytes)) == static_cast<int>(bytes);
}

inline bool WriteExactly(int file, const void* buffer, std::size_t bytes) {
  return _write(file, buffer, static_cast<unsigned>(bytes)) == static_cast<int>(bytes);
}

// Moves past `size` bytes of a chunk and its pad byte: RIFF keeps every chunk at an even offset.
inline bool SkipChunk(int file, std::uint32_t size) {
  const long padded = static_cast<long>(size) + static_cast<long>(size & 1);
  return _lseek(file, padded, kFromHere) != -1;
}

// Reads "RIFF", a size and "WAVE".
inline bool ReadWaveTag(int file) {
  char riff[12];
  return ReadExactly(file, riff, sizeof riff) && std::memcmp(riff, "RIFF", 4) == 0 &&
         std::memcmp(riff + 8, "WAVE", 4) == 0;
}

// Reads chunk headers up to the one named `wanted`; fails at the end of the file and, when
// `refused` is given, at a chunk of that name.
inline bool FindChunk(int file, const char* wanted, const char* refused, std::uint32_t* size) {
  char header[8];
  while (ReadExactly(file, header, sizeof header)) {
    std::memcpy(size, header + 4, 4);
    if (std::memcmp(header, wanted, 4) == 0) return true;
    if (refused != nullptr && std::memcmp(header, refused, 4) == 0) return false;
    if (!SkipChunk(file, *size)) return false;
  }
  return false;
}

// Reads the first `kept` bytes of a "fmt " chunk of `size` bytes and moves past the rest.
inline bool ReadFormatChunk(int file, void* record, std::uint32_t size, std::uint32_t kept) {
  const long rest = static_cast<long>(size - kept) + static_cast<long>(size & 1);
  return ReadExactly(file, record, kept) && _lseek(file, rest, kFromHere) != -1;
}

// Writes "RIFF", "WAVE", the format chunk holding `record` and the data chunk's header, both
// sizes 0 until the file is finished.
inline bool WriteWaveHeader(int file, const void* record, std::uint32_t record_size) {
  const std::uint32_t zero = 0;
  return WriteExactly(file, "RIFF", 4) && WriteExactly(file, &zero, 4) && WriteExactly(file, "WAVEfmt ", 8) &&
         WriteExactly(file, &record_size, 4) && WriteExactly(file, record, record_size) &&
         WriteExactly(file, "data", 4) && WriteExactly(file, &zero, 4);
}

// Sets the RIFF size and the data size of a written file whose data start at `data_start`.
inline bool PatchWaveSizes(int file, std::uint32_t data_start, std::uint32_t data_size) {
  const std::uint32_t riff_size = data_size + data_start - 8;
  return _lseek(file, 4, kFromStart) != -1 && WriteExactly(file, &riff_size, 4) &&
         _lseek(file, static_cast<long>(data_start) - 4, kFromStart) != -1 && WriteExactly(file, &data_size, 4);
}

}  // namespace tellarion::riff

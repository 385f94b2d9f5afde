// The RIFF WAVE file steps that the package sound writer and the opener's packed sound file
// share: whole reads and writes on a runtime file descriptor, the layer's chunk walk over one and
// patching the two sizes of a written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

#include "norv/riff_wave.h"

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

// The chunk walk over a file descriptor. Reads move the descriptor, so a reader seeks to the data
// it has found before it reads on from there.
inline std::optional<norv::riff::WaveChunkReader> OpenWaveChunks(int file) {
  return norv::riff::WaveChunkReader::open(
      [file](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
            _lseek(file, static_cast<long>(offset), kFromStart) == -1)
          return 0;
        return ReadExactly(file, into.data(), into.size()) ? into.size() : 0;
      },
      norv::riff::kUnknownEnd);
}

// Reads the first `kept` bytes of `chunk` into `record`.
inline bool ReadChunkStart(const norv::riff::WaveChunkReader& chunks, const norv::riff::WaveChunk& chunk, void* record,
                           std::uint32_t kept) {
  return chunks.read_exactly(chunk.body(), std::span(static_cast<std::uint8_t*>(record), kept));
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

// Finding the samples of a PCM WAVE file by walking its chunks, and the whole-block read and
// buffer wait that every player loop shares.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>

#include "foundation/wave_io.h"
#include "norv/riff_wave.h"
#include "wave_shared.h"
#include "win/file.h"
#include "win/wait.h"

namespace norv::foundation::wave {
namespace {

bool ReadAt(HANDLE file, std::uint64_t offset, void* buffer, DWORD count) {
  // Without a high part SetFilePointer takes a signed 32-bit distance, so a larger offset would
  // turn negative.
  if (offset > 0x7FFFFFFFu) return false;
  if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  // A short read counts as failure, so no caller works on a partly filled buffer.
  return ReadBlock(file, buffer, count) == count;
}

bool IsPlayablePcm(const PcmFormatRecord& f) {
  if (f.tag != WAVE_FORMAT_PCM || (f.channels != 1 && f.channels != 2) || (f.bits != 8 && f.bits != 16))
    return false;
  const std::uint32_t align = f.channels * f.bits / 8u;
  // The product is formed in 64 bits so that a huge rate cannot wrap around to a matching value.
  // For 44,100 Hz, 2 channels and 16 bits, align is 4 and the byte rate must be 176,400.
  return f.rate != 0 && f.align == align && std::uint64_t(f.bytes_per_second) == std::uint64_t(f.rate) * align;
}

}  // namespace

DWORD ReadBlock(HANDLE file, void* buffer, DWORD count) {
  DWORD read = 0;
  // A failed read and the end of the file both give 0, which callers cannot tell apart.
  return ReadFile(file, buffer, count, &read, nullptr) ? read : 0;
}

bool WaitBuffer(const WAVEHDR& header, HANDLE event, DWORD milliseconds) {
  // The device sets the flag from its own thread.
  auto done = [&] { return (std::atomic_ref<DWORD>(const_cast<WAVEHDR&>(header).dwFlags).load() & WHDR_DONE) != 0; };
  // The flag is tested before the wait, so a finished buffer costs no time, and again after it,
  // because the wait may time out or the event may have been set for something else.
  if (done()) return true;
  WaitForSingleObject(event, milliseconds);
  return done();
}

std::optional<PcmLayout> ReadPcmLayout(HANDLE file) {
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && high == 0) return std::nullopt;
  // Offsets in the file are 32-bit numbers; anything beyond is never reached.
  const std::uint64_t file_size = std::min<std::uint64_t>((std::uint64_t(high) << 32) | low, 0xFFFFFFFFu);

  std::optional<norv::riff::WaveChunkReader> chunks = norv::riff::WaveChunkReader::open(
      [file](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        // The chunk reader gets the whole span or 0, never a partial count.
        return ReadAt(file, offset, into.data(), DWORD(into.size())) ? into.size() : 0;
      },
      file_size);
  if (!chunks) return std::nullopt;

  std::optional<PcmFormatRecord> format;
  while (const std::optional<norv::riff::WaveChunk> chunk = chunks->next()) {
    const std::uint64_t body = chunk->body();
    if (chunk->is("fmt ")) {
      PcmFormatRecord record{};
      // A longer format chunk is accepted and only its leading record read; one that is too short
      // or runs past the file ends the search.
      if (chunk->size < sizeof record || body + chunk->size > file_size || !ReadAt(file, body, &record, sizeof record))
        return std::nullopt;
      if (!IsPlayablePcm(record)) return std::nullopt;
      format = record;
    } else if (chunk->is("data")) {
      // The format must come first; data met before it makes the file unplayable even if a format
      // chunk follows.
      if (!format) return std::nullopt;
      PcmLayout layout;
      layout.format.wFormatTag = format->tag;
      layout.format.nChannels = format->channels;
      layout.format.nSamplesPerSec = format->rate;
      layout.format.nAvgBytesPerSec = format->bytes_per_second;
      layout.format.nBlockAlign = format->align;
      layout.format.wBitsPerSample = format->bits;
      layout.data_offset = std::uint32_t(body);
      // A data chunk claiming 1,000,000 bytes with 4,000 left in the file yields 4,000.
      layout.data_bytes = std::uint32_t(std::min<std::uint64_t>(chunk->size, file_size - body));
      return layout;
    }
  }
  return std::nullopt;
}

}  // namespace norv::foundation::wave

/*
 * Writes 16-bit stereo PCM to a WAV file that can be read while it grows: the constructor lays
 * down a header for zero samples, and append adds samples, then rewrites both size fields and
 * flushes. A failed open leaves file_ null, and append then does nothing.
 */
#include "audio/file/wav_writer.h"

#include <array>
#include <cstring>
#include <vector>

namespace norv::audio {
namespace {

void put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(value >> (8 * i));
}
void put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& path, std::uint32_t rate) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return;
  std::array<std::uint8_t, 44> header{};
  std::memcpy(&header[0], "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36.
  put32(&header[4], 36);
  std::memcpy(&header[8], "WAVEfmt ", 8);
  put32(&header[16], 16);
  put16(&header[20], 1);  // PCM
  put16(&header[22], 2);
  put32(&header[24], rate);
  // Bytes per second, at 2 channels x 2 bytes: 44100 gives 176400.
  put32(&header[28], rate * 4);
  put16(&header[32], 4);
  put16(&header[34], 16);
  std::memcpy(&header[36], "data", 4);
  put32(&header[40], 0);
  std::fwrite(header.data(), 1, header.size(), file_);
  std::fflush(file_);
}

WavWriter::~WavWriter() {
  if (file_) std::fclose(file_);
}

void WavWriter::append(std::span<const std::int16_t> samples) {
  if (!file_ || samples.empty()) return;
  // A RIFF file cannot say more than 4 GiB; the capture stops growing there.
  std::uint64_t bytes = samples.size() * 2;
  if (data_bytes_ + bytes > 0xFFFFFFFFull - 36) return;
  std::vector<std::uint8_t> little(bytes);
  for (std::size_t i = 0; i < samples.size(); ++i) put16(&little[2 * i], std::uint16_t(samples[i]));
  // The last call left the position at 44, so without this seek new samples would overwrite the
  // first ones.
  std::fseek(file_, 0, SEEK_END);
  std::fwrite(little.data(), 1, little.size(), file_);
  data_bytes_ += std::uint32_t(bytes);
  std::array<std::uint8_t, 4> size{};
  put32(size.data(), data_bytes_ + 36);
  std::fseek(file_, 4, SEEK_SET);
  std::fwrite(size.data(), 1, 4, file_);
  put32(size.data(), data_bytes_);
  std::fseek(file_, 40, SEEK_SET);
  std::fwrite(size.data(), 1, 4, file_);
  std::fflush(file_);
}

}  // namespace norv::audio

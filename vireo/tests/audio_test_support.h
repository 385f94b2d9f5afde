// Sound fixtures for the mixer's tests: WAVE files built chunk by chunk, tones made with sox, and
// the 16-bit stereo WAV that the layer's file output writes, read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/wave_file.h"
#include "norv/test_support.h"

namespace vireo::audio::test {

struct Chunk {
  std::string id;
  std::vector<std::uint8_t> body;
};

inline void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

inline std::vector<std::uint8_t> FmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                         std::uint16_t bits) {
  std::vector<std::uint8_t> body;
  const std::uint16_t align = std::uint16_t(channels * bits / 8);
  PutLittle(body, tag, 2);
  PutLittle(body, channels, 2);
  PutLittle(body, rate, 4);
  PutLittle(body, rate * align, 4);
  PutLittle(body, align, 2);
  PutLittle(body, bits, 2);
  return body;
}

// The extensible form of a format chunk: the PCM part with tag 0xFFFE, a 22-byte extension with
// the valid bits and a speaker mask, and the sub-format whose first four bytes are `sub_format`
// (1 PCM, 3 float) followed by the rest of the standard GUID.
inline std::vector<std::uint8_t> ExtensibleFmtBody(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                                   std::uint16_t valid_bits, std::uint32_t sub_format) {
  std::vector<std::uint8_t> body = FmtBody(0xFFFE, channels, rate, bits);
  PutLittle(body, 22, 2);
  PutLittle(body, valid_bits, 2);
  PutLittle(body, channels == 1 ? 0x4u : 0x3u, 4);
  PutLittle(body, sub_format, 4);
  for (std::uint8_t byte : {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
    body.push_back(byte);
  return body;
}

// A RIFF WAVE file of these chunks, each padded to an even size; the RIFF size is the true one
// unless given.
inline std::vector<std::uint8_t> RiffWave(const std::vector<Chunk>& chunks, std::int64_t riff_size = -1) {
  std::vector<std::uint8_t> out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Chunk& chunk : chunks) {
    out.insert(out.end(), chunk.id.begin(), chunk.id.end());
    PutLittle(out, std::uint32_t(chunk.body.size()), 4);
    out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    if (chunk.body.size() & 1) out.push_back(0);
  }
  const auto size = std::uint32_t(riff_size >= 0 ? riff_size : std::int64_t(out.size()) - 8);
  std::memcpy(&out[4], &size, 4);
  return out;
}

inline std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path path = norv::test::root() / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples of a plain PCM WAVE file under the extensible form of its format chunk.
inline std::vector<std::uint8_t> AsExtensible(const std::string& plain_path) {
  std::vector<std::uint8_t> bytes = ReadBytes(plain_path);
  MemorySource source(bytes);
  const auto layout = ReadWaveLayout(source);
  if (!layout) return {};
  const WaveFormat& format = layout->format;
  const std::vector<std::uint8_t> data(bytes.begin() + std::ptrdiff_t(layout->data_offset),
                                       bytes.begin() + std::ptrdiff_t(layout->data_offset + layout->data_size));
  const auto fmt = ExtensibleFmtBody(format.channels, format.rate, format.bits, format.bits, 1);
  return RiffWave({{"fmt ", fmt}, {"data", data}});
}

// A sine tone made by sox (no dither), 8-bit files unsigned as WAVE stores them.
inline std::string SoxTone(const std::string& name, unsigned rate, unsigned channels, unsigned bits, double seconds,
                           double frequency, double amplitude) {
  const std::string path = (norv::test::root() / name).string();
  const int status = norv::test::run_tool(
      {"sox", "-D", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", std::to_string(bits), "-e",
       bits == 8 ? "unsigned-integer" : "signed-integer", path, "synth", std::to_string(seconds), "sine",
       std::to_string(frequency), "vol", std::to_string(amplitude)});
  EXPECT_EQ(status, 0) << "sox could not make " << name;
  return path;
}

// The samples of a 16-bit WAVE file (interleaved as stored).
inline std::vector<std::int16_t> Samples16(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  MemorySource source(bytes);
  auto layout = ReadWaveLayout(source);
  if (!layout || !(layout->kind & kSixteenBit)) return {};
  std::vector<std::int16_t> samples(layout->data_size / 2);
  std::memcpy(samples.data(), bytes.data() + layout->data_offset, samples.size() * 2);
  return samples;
}

}  // namespace vireo::audio::test

// WAVE files for the sound tests, written byte by byte so that a test controls every chunk, and
// the measures the tests compare sounds with.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tellarion::test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}

inline void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

inline std::uint32_t get32(const Bytes& in, std::size_t at) {
  return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | std::uint32_t(in[at + 3]) << 24;
}

inline std::uint16_t get16(const Bytes& in, std::size_t at) { return std::uint16_t(in[at] | in[at + 1] << 8); }

inline void put_chunk(Bytes& out, const char* id, const Bytes& body, bool pad = true) {
  out.insert(out.end(), id, id + 4);
  put32(out, std::uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (pad && body.size() % 2) out.push_back(0);
}

inline Bytes format_chunk(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                          bool with_extension_size = false) {
  Bytes body;
  put16(body, tag);
  put16(body, channels);
  put32(body, rate);
  put32(body, rate * channels * bits / 8);
  put16(body, std::uint16_t(channels * bits / 8));
  put16(body, bits);
  if (with_extension_size) put16(body, 0);
  return body;
}

// "RIFF" size "WAVE" and the chunks in order.
inline Bytes riff(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const auto& [id, content] : chunks) put_chunk(body, id.c_str(), content);
  Bytes out = {'R', 'I', 'F', 'F'};
  put32(out, std::uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes samples16(const std::vector<std::int16_t>& samples) {
  Bytes out;
  for (std::int16_t s : samples) put16(out, std::uint16_t(s));
  return out;
}

inline Bytes pcm_wave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data) {
  return riff({{"fmt ", format_chunk(1, channels, rate, bits)}, {"data", data}});
}

inline std::string write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

inline Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// `frames` frames of a sum of sines (Hz, amplitude) at `rate`, the same on every channel.
inline std::vector<std::int16_t> sines(std::uint32_t rate, std::size_t frames, int channels,
                                       const std::vector<std::pair<double, double>>& tones) {
  std::vector<std::int16_t> out;
  const double pi = 3.14159265358979323846;
  for (std::size_t i = 0; i < frames; ++i) {
    double v = 0;
    for (const auto& [hz, amplitude] : tones) v += amplitude * std::sin(2 * pi * hz * double(i) / rate);
    for (int c = 0; c < channels; ++c) out.push_back(std::int16_t(std::lround(v)));
  }
  return out;
}

// The 16-bit samples of a plain PCM WAVE file whose data chunk follows a header of `header` bytes.
inline std::vector<std::int16_t> pcm16_after(const Bytes& file, std::size_t header) {
  std::vector<std::int16_t> out(file.size() > header ? (file.size() - header) / 2 : 0);
  if (!out.empty()) std::memcpy(out.data(), file.data() + header, out.size() * 2);
  return out;
}

// Signal-to-noise ratio in dB of `actual` against `reference`, over the common length less
// `margin` samples at each end.
inline double snr_db(const std::vector<std::int16_t>& reference, const std::vector<std::int16_t>& actual,
                     std::size_t margin) {
  const std::size_t n = std::min(reference.size(), actual.size());
  double signal = 0, noise = 0;
  for (std::size_t i = margin; i + margin < n; ++i) {
    signal += double(reference[i]) * reference[i];
    const double e = double(actual[i]) - reference[i];
    noise += e * e;
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

}  // namespace tellarion::test

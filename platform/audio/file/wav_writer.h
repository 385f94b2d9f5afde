// Appends 16-bit stereo frames to a WAV file whose header always states the length written so
// far, so the file is complete whenever the process stops.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

namespace norv::audio {

class WavWriter {
 public:
  WavWriter(const std::filesystem::path& path, std::uint32_t rate);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool is_open() const { return file_ != nullptr; }
  void append(std::span<const std::int16_t> samples);

 private:
  std::FILE* file_ = nullptr;
  std::uint32_t data_bytes_ = 0;
};

}  // namespace norv::audio

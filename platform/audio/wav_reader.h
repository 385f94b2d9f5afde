// Reads RIFF WAVE files of the PCM formats the sound devices take (the sounds PlaySoundA plays,
// the file the input device records from).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "win/mmsystem.h"

namespace norv::audio {

struct WavData {
  WAVEFORMATEX format{};
  std::vector<std::uint8_t> samples;  // whole frames only
};

// Chunks are walked in order, each padded to an even length; a data chunk that claims more than
// the file holds keeps what is there. Null when the file is not a supported PCM WAVE file.
std::optional<WavData> parse_wav(std::span<const std::uint8_t> bytes);
std::optional<WavData> read_wav_file(const std::filesystem::path& host_path);

}  // namespace norv::audio

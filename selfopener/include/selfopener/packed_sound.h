// Packed sounds of a package: WAVE files of 4-bit IMA ADPCM codes that the opener expands to
// plain 16-bit PCM after unpacking them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace selfopener {

// Writes the 16-bit PCM form of the packed sound at `packed_path` to `output_path`. False when
// the file is not a packed sound (then nothing is written and the caller keeps the file as it
// is) or when the output cannot be written (then no output is left).
bool DecodePackedSound(const std::string& packed_path, const std::string& output_path);

// Whether `head`, the first bytes of a file (or all of it), already shows that DecodePackedSound
// would keep the file as it is: it is no RIFF WAVE, or its format chunk does not hold 4-bit
// samples. False when those bytes cannot tell.
bool ShowsNoPackedSound(std::span<const std::uint8_t> head);

}  // namespace selfopener

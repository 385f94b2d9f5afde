// binsrv2's key codes for the system's virtual keys, and the characters of the codes on a fixed
// US keyboard whatever layout the system uses.
#pragma once

#include <array>
#include <cstdint>

namespace binsrv {

inline constexpr std::uint32_t kNoKey = 255;
inline constexpr std::uint32_t kNoCharacter = 127;

// 256 entries by virtual key.
const std::array<std::uint32_t, 256>& key_codes();
// Unshifted characters of codes 0-127, then shifted ones.
const std::array<std::uint32_t, 256>& key_characters();

}  // namespace binsrv

// The snapshot camera's two configuration images: the 1,537 bytes that the device library clocks
// into the camera when it powers it, one image for the colour preview and one for everything
// else. The camera (here: the simulated one of NORV_PARPORT=sim) accepts exactly these. They
// are this implementation's own, made by a rule rather than kept as data; a real camera would
// want its maker's images instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace norv::camera {

inline constexpr std::size_t kConfigurationImageSize = 1537;

enum class ConfigurationImage { still, colour_preview };

// The rule: a 16-bit Galois shift register with the taps 0xB400 (x^16 + x^14 + x^13 + x^11 + 1),
// started at 0xACE1 for the still image and at 0x1D0F for the colour-preview image; every byte
// takes the register's lowest bit after each of eight steps, the first step's bit as its most
// significant bit.
std::array<std::uint8_t, kConfigurationImageSize> configuration_image(ConfigurationImage which);

}  // namespace norv::camera

/*
 * Generates each configuration image as the output bits of a 16-bit Galois shift register, most
 * significant bit first, so the same argument gives the same bytes on every call.
 */
#include "norv/camera_images.h"

namespace norv::camera {

std::array<std::uint8_t, kConfigurationImageSize> configuration_image(ConfigurationImage which) {
  std::uint16_t state = which == ConfigurationImage::colour_preview ? 0x1D0F : 0xACE1;
  std::array<std::uint8_t, kConfigurationImageSize> image{};
  for (auto& byte : image) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool out = (state & 1) != 0;
      state = std::uint16_t(state >> 1);
      if (out) state ^= 0xB400;
      byte = std::uint8_t((byte << 1) | (out ? 1 : 0));
    }
  }
  return image;
}

}  // namespace norv::camera

// The layer records of a document: read from the layer-and-mask section, with every length,
// count and the place of every layer's channel data checked against the section; and written,
// one record per saved layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pixvert/formats/psd/psd_layout.h"

namespace pixvert {

inline constexpr std::int16_t kPsdTransparencyPlane = -1;
inline constexpr std::size_t kPsdLongestName = 255;

struct PsdChannelInfo {
  std::int16_t id;
  std::uint32_t length;  // the compression word included
};

struct PsdLayerRecord {
  std::int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<PsdChannelInfo> channels;
  PsdKey blendKey{'n', 'o', 'r', 'm'};
  std::uint8_t opacity = 255;
  std::uint8_t clipping = 0;
  std::uint8_t flags = 0;
  std::string name;
  // The layer's channel data, in the order of `channels`, inside the section read.
  std::span<const std::uint8_t> data;

  std::int64_t width() const { return std::int64_t{right} - left; }
  std::int64_t height() const { return std::int64_t{bottom} - top; }
};

// The layers of the layer-and-mask section (its bytes after the section length): none for an
// empty section or empty layer information; nullopt when anything is damaged, a layer count of
// 0 included.
std::optional<std::vector<PsdLayerRecord>> psd_read_layers(std::span<const std::uint8_t> section);

// Appends one layer record for `layer` (its `data` unused): rectangle, channel information,
// blend key, opacity, no mask, no blending ranges, the name (at most 255 bytes) padded to 4.
void psd_write_layer_record(const PsdLayerRecord& layer, std::vector<std::uint8_t>& out);

}  // namespace pixvert

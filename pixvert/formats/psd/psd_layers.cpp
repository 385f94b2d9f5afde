#include "pixvert/formats/psd/psd_layers.h"

#include <algorithm>
#include <new>

namespace pixvert {
namespace {

// Every layer takes at least this many bytes of records, so a count beyond what the section
// can hold is refused before anything is allocated.
constexpr std::size_t kSmallestRecord = 4 * 4 + 2 + 4 + 4 + 4 + 4;

bool read_record(PsdReader& in, PsdLayerRecord& layer) {
  layer.top = in.signed_number();
  layer.left = in.signed_number();
  layer.bottom = in.signed_number();
  layer.right = in.signed_number();
  const std::uint16_t count = in.word();
  if (!in.ok() || std::size_t{count} * 6 > in.remaining()) return false;
  layer.channels.resize(count);
  for (PsdChannelInfo& channel : layer.channels) {
    channel.id = static_cast<std::int16_t>(in.word());
    channel.length = in.number();
  }
  in.skip(4);  // the blend signature
  const auto key = in.bytes(4);
  if (!in.ok()) return false;
  std::copy(key.begin(), key.end(), layer.blendKey.begin());
  layer.opacity = in.byte();
  layer.clipping = in.byte();
  layer.flags = in.byte();
  in.skip(1);
  PsdReader extra(in.section());
  if (!in.ok()) return false;
  extra.section();  // the layer mask
  extra.section();  // the blending ranges
  const std::uint8_t nameLength = extra.byte();
  const auto name = extra.bytes(nameLength);
  if (!extra.ok()) return false;
  layer.name.assign(name.begin(), name.end());
  // The padding and anything after it are not needed; writers that skimp on the padding still
  // give their name.
  return true;
}

}  // namespace

std::optional<std::vector<PsdLayerRecord>> psd_read_layers(std::span<const std::uint8_t> section) {
  std::vector<PsdLayerRecord> layers;
  if (section.empty()) return layers;
  PsdReader outer(section);
  const auto information = outer.section();
  if (!outer.ok()) return std::nullopt;
  if (information.empty()) return layers;
  PsdReader in(information);
  // A negative count only says that the merged picture's first extra plane is its transparency.
  const auto stored = static_cast<std::int16_t>(in.word());
  const std::size_t count = static_cast<std::size_t>(stored < 0 ? -std::int32_t{stored} : stored);
  if (!in.ok() || count == 0 || count * kSmallestRecord > in.remaining()) return std::nullopt;
  try {
    layers.resize(count);
    for (PsdLayerRecord& layer : layers)
      if (!read_record(in, layer)) return std::nullopt;
    // The channel data of the layers follow one another; each layer's must lie in the section.
    for (PsdLayerRecord& layer : layers) {
      std::uint64_t total = 0;
      for (const PsdChannelInfo& channel : layer.channels) total += channel.length;
      if (total > in.remaining()) return std::nullopt;
      layer.data = in.bytes(static_cast<std::size_t>(total));
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!in.ok()) return std::nullopt;
  return layers;
}

void psd_write_layer_record(const PsdLayerRecord& layer, std::vector<std::uint8_t>& out) {
  psd_put_number(out, static_cast<std::uint32_t>(layer.top));
  psd_put_number(out, static_cast<std::uint32_t>(layer.left));
  psd_put_number(out, static_cast<std::uint32_t>(layer.bottom));
  psd_put_number(out, static_cast<std::uint32_t>(layer.right));
  psd_put_word(out, static_cast<std::uint16_t>(layer.channels.size()));
  for (const PsdChannelInfo& channel : layer.channels) {
    psd_put_word(out, static_cast<std::uint16_t>(channel.id));
    psd_put_number(out, channel.length);
  }
  out.insert(out.end(), {'8', 'B', 'I', 'M'});
  out.insert(out.end(), layer.blendKey.begin(), layer.blendKey.end());
  out.insert(out.end(), {layer.opacity, layer.clipping, layer.flags, 0});
  const std::size_t nameLength = std::min(layer.name.size(), kPsdLongestName);
  // Length byte, name and padding fill a multiple of 4 bytes.
  const std::size_t paddedName = (nameLength + 4) / 4 * 4;
  psd_put_number(out, static_cast<std::uint32_t>(4 + 4 + paddedName));
  psd_put_number(out, 0);  // no layer mask
  psd_put_number(out, 0);  // no blending ranges
  out.push_back(static_cast<std::uint8_t>(nameLength));
  out.insert(out.end(), layer.name.begin(), layer.name.begin() + static_cast<std::ptrdiff_t>(nameLength));
  out.resize(out.size() + paddedName - 1 - nameLength, 0);
}

}  // namespace pixvert

/*
 * Shapes a picture's thumbnail and lays out the snap file around it. ThumbnailFor gives the size
 * and place, the caller scales the picture to that size, ComposeThumbnail sets the pixels on grey,
 * and SnapFileBytes puts the BMP headers before them and the settings record after them.
 */
#include "pad/snap_file.h"

#include <algorithm>
#include <cstring>

#include "files/whole_file.h"

namespace fotrix {
namespace {

void Put16(std::string& out, std::uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}

// The lowest byte goes first, as BMP headers need: 40 becomes the bytes 28 00 00 00.
void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += char((v >> shift) & 0xFF);
}

}  // namespace

ThumbnailLayout ThumbnailFor(int picture_width, int picture_height) {
  ThumbnailLayout layout;
  if (picture_width <= 0 || picture_height <= 0) return layout;
  // The ratio is a float, as the thumbnails of existing pads were made with.
  const float ratio = float(picture_width) / float(picture_height);
  // A 480 x 640 picture has ratio 0.75 and becomes 72 x 96 at x = 28; a 640 x 320 one has ratio 2
  // and becomes 128 x 64 at y = 16. The clamps keep at least one pixel of very narrow or flat
  // shapes.
  if (ratio <= 1.33333f) {
    layout.width = std::clamp(int(float(kThumbnailHeight) * ratio), 1, kThumbnailWidth);
    layout.height = kThumbnailHeight;
    layout.x = (kThumbnailWidth - layout.width) / 2;
  } else {
    layout.width = kThumbnailWidth;
    layout.height = std::clamp(int(float(kThumbnailWidth) / ratio), 1, kThumbnailHeight);
    layout.y = (kThumbnailHeight - layout.height) / 2;
  }
  return layout;
}

std::vector<std::uint8_t> ComposeThumbnail(std::span<const std::uint8_t> scaled, const ThumbnailLayout& layout) {
  std::vector<std::uint8_t> thumbnail(kThumbnailBytes, kThumbnailGrey);
  const std::size_t row_bytes = std::size_t(layout.width) * 3;
  if (layout.width <= 0 || layout.height <= 0 || scaled.size() < row_bytes * std::size_t(layout.height))
    return thumbnail;
  // The check above covers only the size of `scaled`, so the layout must itself lie within 128 x
  // 96. With x = 28 and y = 0, row 0 starts at byte 84 and row 1 at byte 468.
  for (int row = 0; row < layout.height; ++row)
    std::memcpy(thumbnail.data() + (std::size_t(layout.y + row) * kThumbnailWidth + std::size_t(layout.x)) * 3,
                scaled.data() + std::size_t(row) * row_bytes, row_bytes);
  return thumbnail;
}

std::string SnapFileBytes(std::span<const std::uint8_t> thumbnail, const SnapSettingsRecord& record) {
  std::string out = "BM";
  Put32(out, std::uint32_t(14 + 40 + kThumbnailBytes));  // the record is not counted
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, kThumbnailWidth);
  Put32(out, kThumbnailHeight);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, std::uint32_t(kThumbnailBytes));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  std::string pixels(kThumbnailBytes, char(kThumbnailGrey));
  if (!thumbnail.empty()) std::memcpy(pixels.data(), thumbnail.data(), std::min(thumbnail.size(), kThumbnailBytes));
  out += pixels;
  // The record is written as it lies in memory, so changing the order or size of its members
  // changes the file format.
  out.append(reinterpret_cast<const char*>(&record), sizeof record);
  return out;
}

bool WriteSnapFile(const std::string& path, std::span<const std::uint8_t> thumbnail, const SnapSettingsRecord& record) {
  return WriteFileReplacing(path, SnapFileBytes(thumbnail, record));
}

}  // namespace fotrix

// Icon and cursor pictures: reading them from resources (a group directory naming one resource
// per image) and from .ico and .cur files, choosing the image nearest a wanted size, scaling,
// and the cursor form the display shows.
//
// An image is a DIB twice as high as the picture: the colour (XOR) rows over the mask (AND)
// rows. Colour images of 32 bits with any alpha set are drawn by their alpha; the others by the
// mask: 1 keeps the background, 0 puts the colour (and 1 under a colour inverts).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "display/display.h"
#include "win/types.h"

namespace norv::platform::images {

struct IconImage {
  int width = 0;
  int height = 0;
  bool is_icon = true;
  POINT hotspot{};                   // cursors
  bool has_alpha = false;
  std::vector<std::uint32_t> colour;  // 0xAARRGGBB, rows top-down
  std::vector<std::uint8_t> mask;     // 1 where the AND mask is set, rows top-down
};

// Pictures larger than this a side are refused.
inline constexpr int kLargestIconSide = 256;

// One image's DIB (resource data of RT_ICON, or of RT_CURSOR after its hot spot, or an image
// of a file); nullopt when the header or the sizes are not an icon's.
std::optional<IconImage> decode_icon_dib(std::span<const std::uint8_t> dib);

// A directory entry of a group resource or a file.
struct ImageEntry {
  int width = 0;
  int height = 0;
  int bits = 0;
  std::uint32_t id = 0;      // groups: the image resource's id
  std::uint32_t offset = 0;  // files: where the image starts
  std::uint32_t size = 0;    // files: its byte count
  POINT hotspot{};           // cursor files
};

// The entries of a group resource (RT_GROUP_ICON or RT_GROUP_CURSOR) or of an .ico or .cur
// file; nullopt when the header is not of that kind or the directory is cut short.
std::optional<std::vector<ImageEntry>> read_group_directory(std::span<const std::uint8_t> group, bool cursor);
std::optional<std::vector<ImageEntry>> read_file_directory(std::span<const std::uint8_t> file, bool cursor);

// The entry nearest `width` x `height` (the smallest difference of sides, then the most
// colours); -1 when there are none.
int best_entry(const std::vector<ImageEntry>& entries, int width, int height);

// The picture of an .ico or .cur file at the size nearest the one wanted (scaled to it when
// `exact`); nullopt when the file is refused.
std::optional<IconImage> icon_from_file(std::span<const std::uint8_t> file, bool cursor, int width, int height,
                                        bool exact);

// The picture resampled to another size (colour and alpha averaged over the area each pixel
// covers, the mask taken at the pixel's centre).
IconImage scaled(const IconImage& image, int width, int height);

// The picture as the display shows a cursor: 0xAARRGGBB, transparent where the mask keeps the
// background; inverting pixels show black.
std::shared_ptr<const display::CursorImage> cursor_form(const IconImage& image);

}  // namespace norv::platform::images

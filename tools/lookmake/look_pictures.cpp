/*
 * Draws a small picture for a class name and packs it either as a class-picture stream or as a
 * bitmap file. The shapes all end in Put, which drops pixels outside the picture, so they may hang
 * over the edges. Later shapes paint over earlier ones, which makes the background rectangle the
 * first step of a drawing.
 */
#include "look_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lookmake {

namespace {

// Colours are listed red first here and in the drawing calls; Put swaps them into the blue, green,
// red order of the pixels.
struct Colour {
  std::uint8_t r, g, b;
};

void Put(Picture& p, int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
  std::uint8_t* at = &p.pixels[(std::size_t(y) * p.width + x) * 3];
  at[0] = c.b;
  at[1] = c.g;
  at[2] = c.r;
}

// The right and bottom bounds are excluded, so two rectangles that share a bound touch without
// overlapping, and one with x1 <= x0 draws nothing.
void Rect(Picture& p, int x0, int y0, int x1, int y1, Colour c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Put(p, x, y, c);
}

void Disc(Picture& p, double cx, double cy, double r, Colour c) {
  // The loops only walk the box around the disc; the distance test picks the pixels, measured from
  // a centre that may lie between them.
  for (int y = int(cy - r); y <= int(cy + r); ++y)
    for (int x = int(cx - r); x <= int(cx + r); ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Put(p, x, y, c);
}

// A triangle pointing right, for the play mark and the link arrow.
void RightTriangle(Picture& p, int x0, int y0, int size, Colour c) {
  // Each column is shorter than or equal to the one before. Both row ends are included, so size 8
  // starts with 9 rows (half = 4) and ends in a single one (half = 0).
  for (int i = 0; i < size; ++i) {
    const int half = (size - i) / 2;
    for (int y = y0 + size / 2 - half; y <= y0 + size / 2 + half; ++y) Put(p, x0 + i, y, c);
  }
}

}  // namespace

Picture DrawClassPicture(const std::string& name, int width, int height) {
  Picture p;
  // This must come before the size is stored. The link mark ignores the height: width 64 gives 16
  // x 16, and widths below 32 give the minimum of 8 x 8.
  if (name == "link") width = height = std::max(8, width / 4);
  p.width = width;
  p.height = height;
  // A name that matches no branch below returns this black picture, without an error.
  p.pixels.assign(std::size_t(width) * height * 3, 0);
  const int w = width, h = height;
  if (name == "image") {
    Rect(p, 0, 0, w, h * 2 / 3, {96, 150, 220});
    Rect(p, 0, h * 2 / 3, w, h, {60, 140, 70});
    Disc(p, w * 0.72, h * 0.3, h * 0.14, {250, 220, 80});
  } else if (name == "folder") {
    Rect(p, 0, 0, w, h, {48, 48, 56});
    Rect(p, w / 8, h / 5, w / 2, h / 3, {210, 170, 90});
    Rect(p, w / 8, h / 3, w * 7 / 8, h * 4 / 5, {230, 190, 100});
  } else if (name == "unknown") {
    Rect(p, 0, 0, w, h, {48, 48, 56});
    Rect(p, w / 3, h / 8, w * 2 / 3, h * 7 / 8, {200, 200, 200});
    Rect(p, w * 2 / 3 - w / 10, h / 8, w * 2 / 3, h / 8 + w / 10, {140, 140, 140});
  } else if (name == "link") {
    Rect(p, 0, 0, w, h, {240, 240, 240});
    Rect(p, 1, h / 2 - 1, w / 2, h / 2 + 1, {30, 60, 200});
    // At 16 x 16 the shaft fills columns 1 to 7 and the head starts at column 7, so they overlap
    // by one column and leave no gap.
    RightTriangle(p, w / 2 - 1, h / 4, h / 2, {30, 60, 200});
  } else if (name == "music") {
    Rect(p, 0, 0, w, h, {60, 30, 80});
    Disc(p, w * 0.35, h * 0.7, h * 0.1, {240, 230, 250});
    Disc(p, w * 0.65, h * 0.62, h * 0.1, {240, 230, 250});
    // The stem stands near the right edge of its note head: at 64 x 48 the head's centre is x =
    // 22.4 with radius 4.8, and the stem covers columns 26 and 27.
    Rect(p, int(w * 0.35 + h * 0.08), h / 5, int(w * 0.35 + h * 0.1) + 1, int(h * 0.7), {240, 230, 250});
    Rect(p, int(w * 0.65 + h * 0.08), h / 8, int(w * 0.65 + h * 0.1) + 1, int(h * 0.62), {240, 230, 250});
  } else if (name == "audio") {
    Rect(p, 0, 0, w, h, {20, 40, 30});
    for (int x = 0; x < w; ++x) {
      // The second sine is 0 at the left edge and close to 0 at the right, so the wave swells
      // towards the middle and fades out at both ends.
      const double y = h / 2.0 + std::sin(x * 0.5) * h * 0.3 * std::sin(x * 3.14159 / w);
      // Fills from the middle line to the curve. The + 1 keeps at least one pixel in a column
      // where the two meet, as at x = 0.
      Rect(p, x, int(std::min(y, h / 2.0)), x + 1, int(std::max(y, h / 2.0)) + 1, {90, 230, 120});
    }
  } else if (name == "rjv") {
    Rect(p, 0, 0, w, h, {70, 40, 20});
    // At height 48 the bars start at rows 8, 16, 24 and 32 and are 4 rows high.
    for (int i = 0; i < 4; ++i) Rect(p, w / 6, h / 6 + i * h / 6, w * 5 / 6, h / 6 + i * h / 6 + h / 12, {240, 150, 50});
  } else if (name == "show") {
    Rect(p, 0, 0, w, h, {20, 30, 90});
    RightTriangle(p, w / 3, h / 4, h / 2, {250, 250, 250});
  }
  return p;
}

std::vector<std::uint8_t> ClassPictureStream(const Picture& picture) {
  const std::int32_t header[4] = {1, picture.width, picture.height, 0};
  std::vector<std::uint8_t> bytes(sizeof header + picture.pixels.size());
  std::memcpy(bytes.data(), header, sizeof header);
  // An empty vector may return a null pointer, which memcpy must not be given even for 0 bytes.
  if (!picture.pixels.empty()) std::memcpy(bytes.data() + sizeof header, picture.pixels.data(), picture.pixels.size());
  return bytes;
}

std::vector<std::uint8_t> BitmapFile(const Picture& picture) {
  // Bitmap rows are padded to multiples of 4 bytes: width 10 needs 30 bytes and takes 32.
  const int rowBytes = (picture.width * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = std::uint32_t(rowBytes) * picture.height;
  std::vector<std::uint8_t> bytes(54 + imageBytes, 0);
  const auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
  const auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, std::uint32_t(bytes.size()));
  // The pixels start after the 14-byte file header and the 40-byte info header. Fields not set
  // here stay 0, which for the compression field means plain pixels.
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(picture.width));
  put32(22, std::uint32_t(picture.height));
  put16(26, 1);
  put16(28, 24);
  put32(34, imageBytes);
  for (int y = 0; y < picture.height; ++y) {
    // A positive height in the header means bottom row first, so row 0 goes to the end of the
    // file. The padding bytes keep their zeros.
    std::memcpy(&bytes[54 + std::size_t(picture.height - 1 - y) * rowBytes],
                &picture.pixels[std::size_t(y) * picture.width * 3], std::size_t(picture.width) * 3);
  }
  return bytes;
}

}  // namespace lookmake

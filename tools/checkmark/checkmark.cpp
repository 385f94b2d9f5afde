// norv_checkmark: draws the list box's check mark, a 20 x 15 coverage mask (8 bits, grey-ramp
// colour table) of two strokes, and writes the resource text (tools/rc) that links it into the
// controls library as its "DIBs" 131.
//
//   norv_checkmark OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/dib.h"

namespace {

constexpr int kWidth = 20, kHeight = 15;
// Samples per pixel side: coverage is the share of sample points inside a stroke.
constexpr int kSamples = 4;
constexpr double kHalfThickness = 1.25;

struct Point {
  double x, y;
};
// The short stroke down to the corner, then the long one up to the right.
constexpr Point kStrokes[][2] = {{{3.0, 7.5}, {7.5, 12.0}}, {{7.5, 12.0}, {17.0, 2.5}}};

double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

int Coverage(int x, int y) {
  int inside = 0;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx) {
      const Point p{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
      for (const auto& stroke : kStrokes)
        if (DistanceToSegment(p, stroke[0], stroke[1]) <= kHalfThickness) {
          ++inside;
          break;
        }
    }
  return inside * 255 / (kSamples * kSamples);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: norv_checkmark OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  Dib mask;
  if (!mask.Create(kWidth, kHeight, 8)) return 1;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) mask.Row(y)[x] = static_cast<std::uint8_t>(Coverage(x, y));
  const std::filesystem::path picture = folder / "checkmark.bmp";
  if (mask.WriteBMPFile(picture.string().c_str()) != 0) {
    std::fprintf(stderr, "norv_checkmark: cannot write %s\n", picture.string().c_str());
    return 1;
  }
  std::ofstream text(folder / "checkmark.rc");
  text << "# The list box's check mark, drawn by norv_checkmark.\n"
       << "resource DIBs 131 \"checkmark.bmp\"\n";
  return text.good() ? 0 : 1;
}

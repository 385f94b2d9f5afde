// norv_sliderknob: draws the slider's built-in knobs, a dark grey rounded knob lit from the top
// left on a transparent ground with a half-transparent grey shadow along its right and lower
// edges: 15 x 21 for horizontal sliders and 21 x 15 for vertical ones. Each is written as a
// 40-byte BITMAPINFOHEADER and 32-bit pixels (blue, green, red, alpha; bottom row first), with
// the resource text (tools/rc) that links them into the controls library as its "DIBs" 139
// and 140.
//
//   norv_sliderknob OUTPUT_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kSamples = 4;          // samples per pixel side for the edges' coverage
constexpr double kShadowOffset = 2.0;
constexpr double kCorner = 4.0;
constexpr double kBevel = 3.0;       // how far in from the edge the surface still slopes
constexpr int kShadowGrey = 60, kShadowAlpha = 120;

struct Knob {
  int id, width, height;
  const char* file;
};
constexpr Knob kKnobs[] = {{139, 15, 21, "knob139.dib"}, {140, 21, 15, "knob140.dib"}};

// Signed distance from a point to a rounded rectangle (negative inside).
double RoundedDistance(double x, double y, double left, double top, double right, double bottom) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double qx = std::abs(x - cx) - ((right - left) / 2 - kCorner);
  const double qy = std::abs(y - cy) - ((bottom - top) / 2 - kCorner);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - kCorner;
}

double Coverage(int x, int y, double left, double top, double right, double bottom) {
  int inside = 0;
  for (int sy = 0; sy < kSamples; ++sy)
    for (int sx = 0; sx < kSamples; ++sx)
      if (RoundedDistance(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples, left, top, right, bottom) < 0) ++inside;
  return double(inside) / (kSamples * kSamples);
}

// The body's grey at a pixel: the surface slopes down near the edge, lit from the top left.
int BodyGrey(double x, double y, double left, double top, double right, double bottom) {
  const double d = RoundedDistance(x, y, left, top, right, bottom);
  const double e = 0.25;
  double nx = RoundedDistance(x + e, y, left, top, right, bottom) - RoundedDistance(x - e, y, left, top, right, bottom);
  double ny = RoundedDistance(x, y + e, left, top, right, bottom) - RoundedDistance(x, y - e, left, top, right, bottom);
  const double slope = std::clamp(1.0 + d / kBevel, 0.0, 1.0);  // 1 at the edge, 0 deep inside
  const double length = std::hypot(nx, ny);
  if (length > 0) {
    nx = nx / length * slope;
    ny = ny / length * slope;
  }
  const double nz = 1.0;
  const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Light from the top left, above the screen.
  const double lx = -0.5, ly = -0.5, lz = 0.707;
  const double lit = std::max(0.0, (nx * lx + ny * ly + nz * lz) / n);
  return std::clamp(int(std::lround(16 + 120 * lit * lit)), 0, 255);
}

std::vector<std::uint8_t> Draw(const Knob& knob) {
  const double right = knob.width - kShadowOffset, bottom = knob.height - kShadowOffset;
  std::vector<std::uint8_t> pixels(std::size_t(knob.width) * std::size_t(knob.height) * 4, 0);
  for (int y = 0; y < knob.height; ++y)
    for (int x = 0; x < knob.width; ++x) {
      const double body = Coverage(x, y, 0, 0, right, bottom);
      const double shadow = Coverage(x, y, kShadowOffset, kShadowOffset, knob.width, knob.height);
      const double grey = BodyGrey(x + 0.5, y + 0.5, 0, 0, right, bottom);
      // The body over its shadow, in straight (not premultiplied) alpha.
      const double shadow_alpha = shadow * kShadowAlpha / 255.0;
      const double alpha = body + shadow_alpha * (1 - body);
      const double colour = alpha > 0 ? (grey * body + kShadowGrey * shadow_alpha * (1 - body)) / alpha : 0;
      std::uint8_t* p = &pixels[(std::size_t(knob.height - 1 - y) * std::size_t(knob.width) + std::size_t(x)) * 4];
      const auto value = std::uint8_t(std::lround(colour));
      p[0] = std::uint8_t(std::min(255, value + 6));  // a touch of blue in the grey
      p[1] = value;
      p[2] = value;
      p[3] = std::uint8_t(std::lround(alpha * 255));
    }
  return pixels;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}

bool Write(const std::filesystem::path& path, const Knob& knob) {
  std::vector<std::uint8_t> bytes;
  Put32(bytes, 40);
  Put32(bytes, std::uint32_t(knob.width));
  Put32(bytes, std::uint32_t(knob.height));
  Put16(bytes, 1);   // planes
  Put16(bytes, 32);  // bits per pixel
  Put32(bytes, 0);   // no compression
  Put32(bytes, std::uint32_t(knob.width * knob.height * 4));
  Put32(bytes, 2835);
  Put32(bytes, 2835);
  Put32(bytes, 0);
  Put32(bytes, 0);
  const std::vector<std::uint8_t> pixels = Draw(knob);
  bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: norv_sliderknob OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::ofstream text(folder / "sliderknobs.rc");
  text << "# The slider's built-in knobs, drawn by norv_sliderknob.\n";
  for (const Knob& knob : kKnobs) {
    if (!Write(folder / knob.file, knob)) {
      std::fprintf(stderr, "norv_sliderknob: cannot write %s\n", (folder / knob.file).string().c_str());
      return 1;
    }
    text << "resource DIBs " << knob.id << " \"" << knob.file << "\"\n";
  }
  return text.good() ? 0 : 1;
}
